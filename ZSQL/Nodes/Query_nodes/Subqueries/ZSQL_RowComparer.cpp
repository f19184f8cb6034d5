/*
 * Compares two rows pair by pair under SQL's three-valued logic, and turns a row into bytes so
 * that equal rows can be found by lookup. The constructor ties each left value to its right
 * partner and picks the collation for the pair. Compare, Equals and MatchesPartly then differ in
 * what they make of a NULL. MakeKey builds on the form that the same Comparers chose, so keys of
 * the two sides agree with their comparisons, provided that get_HasKeys has answered true.
 */
#include "ZSQL/Nodes/Query_nodes/Subqueries/ZSQL_RowComparer.h"

#include <algorithm>
#include <cmath>

#include "ZShared/Unicode/I_Collator.h"

namespace ork::zsql {
namespace {

using EForm = Comparer::EForm;

const I_Collator* CollatorOfPair(const ENode& inLeft, const ENode& inRight, const I_Collator* inOtherwise) {
    // The right node is asked first, which gives its collation precedence. The collator of a
    // constant is passed over, so two constants go by inOtherwise.
    for (const ENode* node : {&inRight, &inLeft}) {
        if (node->get_Collator() && !node->get_IsConstant()) {
            return node->get_Collator();
        }
    }
    return inOtherwise;
}

void AppendBytes(std::span<const std::byte> inBytes, std::vector<std::uint8_t>& ioKey) {
    const auto* first = reinterpret_cast<const std::uint8_t*>(inBytes.data());
    ioKey.insert(ioKey.end(), first, first + inBytes.size());
}

/// As the nearest double and what that leaves out: a Number has padding, and two zeros.
void AppendNumber(Comparer::Number inNumber, std::vector<std::uint8_t>& ioKey) {
    // Keys are compared as bytes, and -0 equals 0 but has other bytes, so both are stored as plain
    // 0.
    const double nearest = inNumber == 0 ? 0 : static_cast<double>(inNumber);
    // If Number can hold 2^53 + 1, that gives the parts 2^53 and 1, while 2^53 gives 2^53 and 0,
    // so the keys differ. The test for equality also keeps an infinity from being subtracted from
    // itself, which would give a NaN.
    const double parts[] = {nearest, inNumber == nearest ? 0 : static_cast<double>(inNumber - nearest)};
    AppendBytes(std::as_bytes(std::span(parts)), ioKey);
}

}  // namespace

RowComparer::RowComparer(RowView inLeft, RowView inRight, const I_Collator* inCollator) {
    mPairs.reserve(inLeft.size());
    for (std::size_t index = 0; index < inLeft.size(); ++index) {
        ENode& left = *inLeft[index];
        ENode& right = *inRight[index];
        mPairs.emplace_back(left, right, CollatorOfPair(left, right, inCollator));
    }
}

Ordering RowComparer::Compare(RecID inRecID) {
    for (Comparer& pair : mPairs) {
        // An unknown pair ends the comparison just as a difference does: (1, NULL) against (1, 5)
        // is unknown, but against (2, 5) it is less, and the NULL is not reached.
        if (const Ordering ordering = pair.Compare(inRecID); !ordering || *ordering != 0) {
            return ordering;
        }
    }
    return std::partial_ordering::equivalent;
}

Truth RowComparer::Equals(RecID inRecID) {
    Truth result = true;
    for (Comparer& pair : mPairs) {
        const Ordering ordering = pair.Compare(inRecID);
        // The loop goes on after an unknown pair, since a later difference still makes the rows
        // unequal: (NULL, 1) against (5, 2) is false here, while Compare calls it unknown.
        if (!ordering) {
            result.reset();
        } else if (*ordering != 0) {
            return false;
        }
    }
    return result;
}

bool RowComparer::MatchesPartly(RecID inRecID) {
    return std::ranges::all_of(mPairs, [&](Comparer& ioPair) {
        const Ordering ordering = ioPair.Compare(inRecID);
        // An unknown pair passes only for a NULL on the left. So (1, NULL) matches (1, 7), but (1,
        // 7) does not match (1, NULL).
        return ordering ? *ordering == 0 : ioPair.get_Left().get_Node().EvaluatesToNull(inRecID);
    });
}

bool RowComparer::get_HasKeys() const {
    return std::ranges::none_of(mPairs, [](const Comparer& inPair) {
        return inPair.get_Form() == EForm::kArray || inPair.get_Form() == EForm::kValue;
    });
}

std::optional<std::span<const std::byte>> RowComparer::MakeKey(ESide inSide, RecID inRecID) {
    mKey.clear();
    for (Comparer& pair : mPairs) {
        if (!AppendKey(pair, inSide, inRecID)) {
            return std::nullopt;
        }
    }
    return std::as_bytes(std::span(mKey));
}

bool RowComparer::AppendKey(Comparer& ioPair, ESide inSide, RecID inRecID) {
    Comparer::Operand& operand = inSide == ESide::kLeft ? ioPair.get_Left() : ioPair.get_Right();
    if (ioPair.get_Form() == EForm::kNumber) {
        const auto number = operand.Read(inRecID);
        AppendNumber(number.value_or(0), mKey);
        // The 0 written for a NULL does no harm, as false makes MakeKey give up the whole key. A
        // NaN is refused too: it equals nothing, yet its bytes would equal themselves.
        return number && !std::isnan(*number);
    }
    ENode& node = operand.get_Node();
    if (ioPair.get_Form() == EForm::kText) {
        const I_Collator& collator = ioPair.get_Collator() ? *ioPair.get_Collator() : GetDefaultCollator();
        collator.AppendSortKey(node.GetString(inRecID), mKey);
    } else {
        const std::span<const std::byte> bytes = node.GetBytes(inRecID);
        // The length goes first so that neighbouring values cannot run together: without it, the
        // byte values "a", "bc" and "ab", "c" would both give "abc".
        AppendNumber(bytes.size(), mKey);
        AppendBytes(bytes, mKey);
    }
    // This has to follow the read above, because get_IsNull takes no record and tells of the value
    // just evaluated.
    return !node.get_IsNull();
}

bool RowComparer::get_ComparesIntegers() {
    constexpr auto kSigned = Comparer::Operand::EReading::kSigned;
    // The rows must have at least one pair, as the first is taken before their number is tested.
    Comparer& pair = mPairs.front();
    return mPairs.size() == 1 && pair.get_Form() == EForm::kNumber &&
           pair.get_Left().get_Reading() == kSigned && pair.get_Right().get_Reading() == kSigned;
}

std::size_t CountNulls(RowView inRow, RecID inRecID) {
    return std::ranges::count_if(inRow, [&](const auto& inItem) { return inItem->EvaluatesToNull(inRecID); });
}

}  // namespace ork::zsql
