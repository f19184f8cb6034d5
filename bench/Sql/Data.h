#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

struct Order {
    std::int32_t id;
    std::int32_t customer;
    double amount;
    std::string_view status;
    std::string note;
};

/// Seeded random rows. They are made a batch at a time, so that they count for nothing in the peak memory.
class Data {
public:
    static constexpr int kBatchSize = 500;

    /// There is a customer for every ten orders.
    explicit Data(int inOrderCount) : mOrderCount(inOrderCount) {}

    int get_OrderCount() const { return mOrderCount; }
    int get_CustomerCount() const { return (mOrderCount + 9) / 10; }

    // The batch that begins with inFirstID. IDs count from 1.

    std::vector<Order> MakeOrders(int inFirstID) const;
    std::string MakeOrdersInsert(int inFirstID) const;
    std::string MakeCustomersInsert(int inFirstID) const;

    /// 100,000 IDs of orders, at random.
    std::vector<std::int32_t> MakeLookupKeys() const;

private:
    int mOrderCount;
};

}  // namespace bench
