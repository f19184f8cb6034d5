/*
 * Hands a prepared statement's result table from run to run: Keep stores it, PutAside parks it,
 * and Take returns it renewed or forgets it if Renew refuses.
 */
#include "ORK/prot/Structure/Tables/Derived/ORK_KeptTable.h"

#include "ORK/prot/Structure/Tables/Derived/ORK_Table_Indirect.h"

namespace ork {

KeptTable::KeptTable() = default;

KeptTable::KeptTable(const KeptTable&) {}

KeptTable::~KeptTable() = default;

smart_ptr<Table_Indirect> KeptTable::Take(const I_TableEx& inBase) {
    if (mTable && mTable->Renew(inBase)) {
        return mTable;
    }
    mTable.reset();
    return nullptr;
}

void KeptTable::Keep(const smart_ptr<Table_Indirect>& inTable) {
    mTable = inTable->get_ShowsFieldsOnly() ? inTable : nullptr;
}

void KeptTable::PutAside() {
    // A count of 1 means that mTable is the only reference left.
    if (mTable && mTable->get_RefCount() == 1) {
        mTable->PutAside();
    }
}

}  // namespace ork
