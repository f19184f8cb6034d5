/*
 * Makes the rows of the orders and customers tables, as structs or as the text of an INSERT, and
 * the keys to look up. A batch seeds its own generator from its first ID, so it comes out the same
 * whatever was made before it. Orders seed with the ID, customers with its negative and lookup
 * keys with 0, which keeps the seeds apart.
 */
#include "bench/Sql/Data.h"

#include <algorithm>
#include <random>

namespace bench {
namespace {

constexpr std::string_view kStatuses[] = {"new", "paid", "shipped", "returned", "cancelled"};
constexpr int kLookupCount = 100'000;
constexpr int kRegionCount = 50;
constexpr int kMostCents = 100'000;
constexpr int kNoteNumbers = 1'000'000'000;

class Dice {
public:
    explicit Dice(int inSeed) : mGenerator(inSeed) {}

    int Below(std::size_t inBound) { return static_cast<int>(mGenerator() % inBound); }

private:
    std::mt19937_64 mGenerator;
};

std::string Quote(std::string_view inText) {
    return "'" + std::string(inText) + "'";
}

void AppendRow(std::string& ioInsert, std::initializer_list<std::string> inValues) {
    // Text that ends in a bracket already holds a row, so a comma goes first. inValues must not be
    // empty: its last comma becomes the closing bracket.
    ioInsert += ioInsert.ends_with(')') ? ", (" : " (";
    for (const std::string& value : inValues) {
        ioInsert += value + ',';
    }
    ioInsert.back() = ')';
}

}  // namespace

std::vector<Order> Data::MakeOrders(int inFirstID) const {
    Dice dice(inFirstID);
    std::vector<Order> orders;
    for (int id = inFirstID; id < std::min(inFirstID + kBatchSize, mOrderCount + 1); ++id) {
        // The initialisers draw from the dice in this order, so reordering them changes the data.
        orders.push_back({.id = id,
                          .customer = 1 + dice.Below(get_CustomerCount()),
                          .amount = dice.Below(kMostCents) / 100.0,
                          .status = kStatuses[dice.Below(std::size(kStatuses))],
                          .note = "order reference " + std::to_string(dice.Below(kNoteNumbers))});
    }
    return orders;
}

std::string Data::MakeOrdersInsert(int inFirstID) const {
    std::string insert = "INSERT INTO orders VALUES";
    for (const Order& order : MakeOrders(inFirstID)) {
        std::string amount = std::to_string(order.amount);
        // Cuts the six decimals of to_string to two: 12.340000 has its point at 2, and 2 + 3
        // characters leave 12.34.
        amount.resize(amount.find('.') + std::string_view(".00").size());
        AppendRow(insert, {std::to_string(order.id), std::to_string(order.customer), amount,
                           Quote(order.status), Quote(order.note)});
    }
    return insert;
}

std::string Data::MakeCustomersInsert(int inFirstID) const {
    Dice dice(-inFirstID);
    std::string insert = "INSERT INTO customers VALUES";
    for (int id = inFirstID; id < std::min(inFirstID + kBatchSize, get_CustomerCount() + 1); ++id) {
        AppendRow(insert, {std::to_string(id), Quote("customer " + std::to_string(id)),
                           Quote("region " + std::to_string(dice.Below(kRegionCount)))});
    }
    return insert;
}

std::vector<std::int32_t> Data::MakeLookupKeys() const {
    Dice dice(0);
    std::vector<std::int32_t> keys(kLookupCount);
    std::ranges::generate(keys, [&] { return 1 + dice.Below(mOrderCount); });
    return keys;
}

}  // namespace bench
