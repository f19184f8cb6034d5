#pragma once

#include <span>

#include "ZShared/Objects/Unknown.h"

namespace ork {

class ArraySet;
class BitSet;
class RowSetIterator;

enum class ERowSetKind { kBitSet = 1, kArraySet = 2 };

/// A set of records: a BitSet, which is ascending and suits large sets, or an ArraySet, which keeps any
/// order and suits small ones. Operands may differ in kind and size.
///
/// Where a set is optional, a null selection passed in means "all records" and a null result "none".
/// To walk a set, include RowSetIterator.h and write `for (RecID recID : set)`.
class I_RowSet : public RefCounted<> {
public:
    virtual ERowSetKind get_Kind() const = 0;
    virtual std::uint32_t get_Count() const = 0;
    bool get_IsEmpty() const { return get_Count() == 0; }

    /// Whether the items are known to come in ascending order.
    virtual bool get_IsSorted() const = 0;

    /// Constant time in a BitSet, logarithmic in a sorted ArraySet, linear in any other.
    virtual bool Include(RecID inRecID) const = 0;

    /// The item at a position from 1, or 0 outside the set. Linear in a BitSet.
    virtual RecID get_ItemAt(std::uint32_t inPosition) const = 0;

    /// The position of the first such item, or 0.
    virtual std::uint32_t FindIndex(RecID inRecID) const = 0;

    /// The greatest item, or 0.
    virtual RecID get_GreatestItem() const = 0;

    /// A BitSet ignores repeats and 0, and grows to fit. An ArraySet keeps whatever it is given.
    virtual void Append(RecID inRecID) = 0;
    virtual void AppendItems(std::span<const RecID> inRecIDs) = 0;

    /// Removes the first such item, if there is one.
    virtual void Remove(RecID inRecID) = 0;
    virtual void Clear() = 0;
    virtual void Sort() = 0;

    // An ArraySet keeps its own order in these. Union adds no record twice, and leaves a sorted set sorted.
    virtual void UnionInPlace(const I_RowSet& inOther) = 0;
    virtual void IntersectionInPlace(const I_RowSet& inOther) = 0;
    virtual void DifferenceInPlace(const I_RowSet& inOther) = 0;

    /// A set of the same kind and size, with the same items or with none.
    virtual smart_ptr<I_RowSet> Clone(bool inWithItems = true) const = 0;

    /// This set as its own class, or null when it is of the other kind.
    const BitSet* AsBitSet() const;
    const ArraySet* AsArraySet() const;

    RowSetIterator MakeNewIterator() const;
};

/// These change neither operand, and give the result the order of inLeft.
smart_ptr<I_RowSet> Union(const I_RowSet& inLeft, const I_RowSet& inRight);
smart_ptr<I_RowSet> Intersection(const I_RowSet& inLeft, const I_RowSet& inRight);
smart_ptr<I_RowSet> Difference(const I_RowSet& inLeft, const I_RowSet& inRight);

/// The set itself when it is of that kind, otherwise a converted copy. Null gives null.
smart_ptr<BitSet> toBitSet(const smart_ptr<I_RowSet>& inSet);
smart_ptr<ArraySet> toArraySet(const smart_ptr<I_RowSet>& inSet);

/// The size of a search result, for which null means "none".
inline std::uint32_t CountOf(const smart_ptr<I_RowSet>& inSet) {
    return inSet ? inSet->get_Count() : 0;
}

}  // namespace ork
