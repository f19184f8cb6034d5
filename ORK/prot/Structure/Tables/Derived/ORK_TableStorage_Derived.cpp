/*
 * Walks the positions of a table without files; every move goes through the virtual RecIDAt, so a
 * subclass that overrides it redirects the whole walk.
 */
#include "ORK/prot/Structure/Tables/Derived/ORK_TableStorage_Derived.h"

#include "ZShared/Errors/Exception.h"
#include "ZShared/RowSets/BitSet.h"

namespace ork {

RecID TableStorage_Derived::RecIDAt(std::uint32_t inPosition) const {
    return inPosition <= get_RecCount() ? inPosition : 0;
}

void TableStorage_Derived::put_IsReadOnly(bool) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Read-only access for particular indirect table");
}

smart_ptr<I_RowSet> TableStorage_Derived::SelectAllRecords() const {
    const auto all = MakeRef<BitSet>(get_RecCount());
    all->SetAll();
    return all;
}

RecID TableStorage_Derived::GoToRecID(RecID inPosition) {
    const RecID recID = RecIDAt(inPosition);
    // A failed move leaves mPosition alone: stepping past the last record stays on it.
    if (recID != 0) {
        mPosition = inPosition;
    }
    return recID;
}

}  // namespace ork
