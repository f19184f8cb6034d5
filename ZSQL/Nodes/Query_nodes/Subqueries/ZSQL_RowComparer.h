#pragma once

#include "ORK/prot/Nodes/Predicates/ORK_Comparer.h"

namespace ork::zsql {

/// The values in parentheses that a predicate takes as one operand.
using Row = Children<ENode>;
using RowView = std::span<const Child<ENode>>;

/// Compares two resolved rows of equal length. Like a Comparer, it holds for one execution.
class RowComparer {
public:
    enum class ESide { kLeft, kRight };

    /// Texts go by the collation of the right column, else by that of the left one, else by inCollator.
    RowComparer(RowView inLeft, RowView inRight, const I_Collator* inCollator);

    /// The first pair that is not equal decides, also when it has a NULL.
    Ordering Compare(RecID inRecID);

    /// False when any pair differs, else unknown when any has a NULL.
    Truth Equals(RecID inRecID);

    /// Whether each value on the left that is not NULL equals its partner.
    bool MatchesPartly(RecID inRecID);

    /// Whether MakeKey can be used: not for arrays and variants.
    bool get_HasKeys() const;

    /// Bytes that are the same on both sides exactly when the rows are equal, valid until the next call.
    /// Empty for a row that equals none, as it holds a NULL or a NaN.
    std::optional<std::span<const std::byte>> MakeKey(ESide inSide, RecID inRecID);

    /// Whether the rows are one signed integer each.
    bool get_ComparesIntegers();

private:
    bool AppendKey(Comparer& ioPair, ESide inSide, RecID inRecID);

    std::vector<Comparer> mPairs;
    std::vector<std::uint8_t> mKey;
};

/// How many of the values are NULL for the record.
std::size_t CountNulls(RowView inRow, RecID inRecID);

}  // namespace ork::zsql
