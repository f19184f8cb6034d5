#pragma once

#include "ZShared/Objects/Unknown.h"

namespace ork {

class I_TableEx;
class Table_Indirect;

/// A result table kept by a prepared statement from one run to the next, for as long as it can be renewed
/// (Table_Indirect::Renew). A copy starts without one, as a copied statement makes its own tables.
class KeptTable {
public:
    KeptTable();
    KeptTable(const KeptTable&);
    KeptTable& operator=(const KeptTable&) = delete;
    ~KeptTable();

    /// The kept table renewed for inBase, or null when a new one must be made.
    smart_ptr<Table_Indirect> Take(const I_TableEx& inBase);
    /// Keeps the table for the next run, if its columns all show fields.
    void Keep(const smart_ptr<Table_Indirect>& inTable);
    /// Puts the kept table aside, unless something still holds it.
    void PutAside();

private:
    smart_ptr<Table_Indirect> mTable;
};

}  // namespace ork
