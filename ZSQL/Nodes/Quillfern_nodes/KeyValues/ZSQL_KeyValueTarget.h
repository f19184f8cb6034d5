#pragma once

#include "ORK/publ/KeyValue/ORK_I_KeyValue.h"

namespace ork::zsql {

/// The store that a statement names, and its owner.
struct KeyValueTarget {
    enum class EOwner { kDatabase, kTable, kLink };

    /// Calls inAction with the database, the table or the link, whose operations on stores have the same
    /// names. Throws when the owner does not exist.
    template <class Action>
    auto VisitOwner(I_DatabaseEx& inDatabase, Action inAction) const {
        switch (owner) {
            case EOwner::kTable: return inAction(GetTable(inDatabase));
            case EOwner::kLink: return inAction(GetLink(inDatabase));
            default: return inAction(inDatabase);
        }
    }

    /// Throws when the owner or the store does not exist.
    smart_ptr<I_KeyValueEx> GetStore(I_DatabaseEx& inDatabase) const;

    String name;
    EOwner owner = EOwner::kDatabase;
    String ownerName;

private:
    I_TableEx& GetTable(I_DatabaseEx& inDatabase) const;
    I_Link& GetLink(I_DatabaseEx& inDatabase) const;
};

}  // namespace ork::zsql
