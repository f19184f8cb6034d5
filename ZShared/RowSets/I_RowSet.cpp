/*
 * Holds what works on a row set of either kind: telling the kinds apart, combining two sets into a
 * new one and converting between them. Combining clones the left set and changes the clone in
 * place, so its kind decides that of the result, except where Intersection picks a list out of
 * bits.
 */
#include "ZShared/RowSets/I_RowSet.h"

#include "ZShared/RowSets/RowSetIterator.h"

namespace ork {

const BitSet* I_RowSet::AsBitSet() const {
    // The cast is unchecked and relies on get_Kind naming the true class.
    return get_Kind() == ERowSetKind::kBitSet ? static_cast<const BitSet*>(this) : nullptr;
}

const ArraySet* I_RowSet::AsArraySet() const {
    return get_Kind() == ERowSetKind::kArraySet ? static_cast<const ArraySet*>(this) : nullptr;
}

RowSetIterator I_RowSet::MakeNewIterator() const {
    return RowSetIterator(*this);
}

smart_ptr<I_RowSet> Union(const I_RowSet& inLeft, const I_RowSet& inRight) {
    auto result = inLeft.Clone();
    result->UnionInPlace(inRight);
    return result;
}

smart_ptr<I_RowSet> Intersection(const I_RowSet& inLeft, const I_RowSet& inRight) {
    // A few records are picked out of a table-sized set without copying it.
    if (inLeft.AsBitSet() && inRight.AsArraySet()) {
        auto result = MakeRef<ArraySet>(inRight);
        result->IntersectionInPlace(inLeft);
        // Restores the ascending order of inLeft and drops repeats: a list of 9, 4, 9 gives 4, 9.
        result->SortUnique();
        return result;
    }
    auto result = inLeft.Clone();
    result->IntersectionInPlace(inRight);
    return result;
}

smart_ptr<I_RowSet> Difference(const I_RowSet& inLeft, const I_RowSet& inRight) {
    auto result = inLeft.Clone();
    result->DifferenceInPlace(inRight);
    return result;
}

smart_ptr<BitSet> toBitSet(const smart_ptr<I_RowSet>& inSet) {
    if (!inSet || inSet->AsBitSet()) {
        // The result shares the set with inSet, so a change through one shows in the other.
        return static_cast<BitSet*>(inSet.get());
    }
    return MakeRef<BitSet>(*inSet);
}

smart_ptr<ArraySet> toArraySet(const smart_ptr<I_RowSet>& inSet) {
    if (!inSet || inSet->AsArraySet()) {
        return static_cast<ArraySet*>(inSet.get());
    }
    return MakeRef<ArraySet>(*inSet);
}

}  // namespace ork
