/*
 * Creates and drops tables, and clears up the tables and other traces of a client that leaves. A
 * create settles kind, name and storage type, lists the table, then creates its storage and stores
 * it in the schema if the database is open. A drop makes its checks first, then takes away
 * triggers, constraints, links and stored data, and ends in ForgetTable, which also undoes a
 * create whose storage fails. Listing a table ties it to several members, such as mClientTables,
 * mIndexes and the encryption dependents, and CutTiesWith has to undo all of them.
 */
#include "ORK/prot/Structure/Database/ORK_Database_imp.h"

#include "ORK/prot/Structure/Tables/Derived/ORK_TableOnValues.h"
#include "ORK/prot/Structure/Tables/ORK_CompiledExpressions.h"
#include "ORK/publ/Constraint/ORK_I_Constraint.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Kernel/ORK_I_NotificationCenter.h"
#include "ORK/publ/Schema/ORK_I_Goods.h"
#include "ORK/publ/Schema/ORK_NameRules.h"
#include "ORK/publ/Table/ORK_I_TableStorage.h"
#include "ORK/publ/Table/ORK_TableFactory.h"
#include "ORK/publ/Table/ORK_TableUse.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"

namespace ork {
namespace {

// Pairs the counters of a kind, so that a create and the matching drop are always counted under
// the same heading.
struct TableCounters {
    Db_Statistics::ECounter mCreate;
    Db_Statistics::ECounter mDrop;
};

TableCounters CountersOf(ETableKind inKind) {
    switch (inKind) {
        case ETableKind::kPermanent: return {Db_Statistics::kCreateTable, Db_Statistics::kDropTable};
        case ETableKind::kSystem: return {Db_Statistics::kCreateTableSystem, Db_Statistics::kDropTableSystem};
        // Takes in both the temporary and the internal temporary kind.
        default: return {Db_Statistics::kCreateTableTmp, Db_Statistics::kDropTableTmp};
    }
}

ETableKind EffectiveKind(const String& inName, ETableKind inKind, EStorageType inStorageType,
                         ETableLayout inLayout) {
    if (inLayout == ETableLayout::kValues) {
        return ETableKind::kInternalTemporary;
    }
    // Goes by the storage type as requested: a permanent table asked for in RAM becomes temporary,
    // but one asked for with the default type stays permanent even if the database itself is in
    // memory. A client's table name makes any kind temporary, except for the values layout handled
    // above.
    const bool isInRam = inKind == ETableKind::kPermanent && inStorageType == EStorageType::kRAM;
    return isInRam || IsClientTableName(inName) ? ETableKind::kTemporary : inKind;
}

// Returns a copy of the list, so that callers can drop constraints while they go through it.
// Positions count from 1.
std::vector<smart_ptr<I_Constraint>> ConstraintsOf(I_TableEx& inTable) {
    const I_Constrainable& list = inTable.get_Constrainable();
    std::vector<smart_ptr<I_Constraint>> constraints;
    for (std::uint16_t position = 1; position <= list.get_ConstraintCount(); ++position) {
        constraints.push_back(list.get_Constraint(position));
    }
    return constraints;
}

void CheckKeysAreNotReferenced(I_TableEx& inTable) {
    const bool isReferenced = std::ranges::any_of(inTable.get_Links(), [&](const smart_ptr<I_Link>& inLink) {
        // A link whose second table is this table itself does not count, so a table that only
        // references itself can be dropped.
        return inLink->get_Kind() == ELinkKind::kOnValues && inLink->GetTable(2) != &inTable;
    });
    if (isReferenced) {
        std::ranges::for_each(ConstraintsOf(inTable), &I_Constraint::CheckCanDetach);
    }
}

void DropConstraints(I_TableEx& ioTable) {
    I_Constrainable& list = ioTable.get_Constrainable();
    // The foreign keys go first: one of them may reference a key of the table itself.
    for (const smart_ptr<I_Constraint>& constraint : ConstraintsOf(ioTable)) {
        if (constraint->get_Kind() == EConstraintKind::kForeignKey) {
            list.DropConstraint(*constraint);
        }
    }
    // Dropping one constraint may take others with it, so the current count is read again at each
    // step. The starting count bounds the loop even if a drop removes nothing.
    for (auto left = list.get_ConstraintCount(); left > 0 && list.get_ConstraintCount() > 0; --left) {
        list.DropConstraint(*list.get_Constraint(list.get_ConstraintCount()));
    }
    for (auto left = ioTable.get_CompoundIndexCount(); left > 0; --left) {
        // Always the first, since the rest move up: with two indexes, the second is at position 1
        // once the first is gone.
        ioTable.DropCompoundIndex(*ioTable.get_CompoundIndex(1));
    }
}

/// A table's own calculated field is no reason to keep the table, nor is a stored routine, which is
/// prepared again at its next use and then finds the table or not.
bool IsPartOf(I_Consumer& inConsumer, const I_TableEx& inTable) {
    if (inConsumer.get_DependencyKind() == EDependencyKind::kStoredProcedure) {
        return true;
    }
    const auto* field = QueryAs<I_FieldEx>(&inConsumer);
    return field && field->get_TablePtr() == &inTable;
}

}  // namespace

// Refuses a table that is held by a cursor or used by a consumer that is not part of it. The error
// carries the description of the first such consumer.
void CheckTableIsNotInUse(I_TableEx& inTable) {
    if (inTable.get_InScope()) {
        throw xTableError(ERR_TABLE_IN_USE, inTable.get_Name(), "some cursor");
    }
    const auto* goods = QueryAs<I_Goods>(&inTable);
    for (std::uint32_t position = 1; goods && position <= goods->get_ConsumerCount(); ++position) {
        if (I_Consumer& consumer = *goods->get_Consumer(position); !IsPartOf(consumer, inTable)) {
            throw xTableError(ERR_TABLE_IN_USE, inTable.get_Name(), consumer.get_Description());
        }
    }
}

smart_ptr<I_Table> Database_imp::CreateTable(const String& inName, ETableKind inKind,
                                             EStorageType inStorageType, ETableLayout inLayout) {
    return CreateTableEx(inName, inKind, inStorageType, inLayout);
}

smart_ptr<I_TableEx> Database_imp::CreateTableEx(const String& inName, ETableKind inKind,
                                                 EStorageType inStorageType, ETableLayout inLayout) {
    const ETableKind kind = EffectiveKind(inName, inKind, inStorageType, inLayout);
    const String name = inName.isEmpty() ? MakeTableName(kind) : inName;
    // Tables that are temporary or asked for in RAM may be made in a read-only database.
    if (!IsTemporary(kind) && inStorageType != EStorageType::kRAM) {
        CheckWritable();
    }
    if (!IsIdentifierName(name, /*inAllowHash=*/true)) {
        throw xTableError(ERR_TABLE_BAD_NAME, name);
    }
    if (inName.isEmpty()) {
        // The name was made free of every table and link.
        WarnOfHidingView(*this, name);
    } else {
        CheckTableNameIsUnique(*this, name);
    }

    // Most names are no client's, and are taken as they stand, without a copy.
    const bool isClients = IsClientTableName(name);
    const smart_ptr<I_TableEx> table =
        isClients ? CreateJoinTable(AddClientSuffix(name), kind, inStorageType, inLayout)
                  : CreateJoinTable(name, kind, inStorageType, inLayout);
    if (isClients) {
        // Remembers whose table it is, so that OnClientDestroy can drop it with its client.
        mClientTables[table.get()] = GetClientContext()->mUserID;
    }
    // On a closed database the table is only listed. StoreChildren later stores the listed tables
    // that are not temporary.
    if (!get_IsOpen()) {
        return table;
    }

    // The table is already listed here. If its storage cannot be created, it must come off the
    // lists again, or the database would keep a table without data.
    StOnExit forget([&] { ForgetTable(*table); });
    table->get_Storage()->Create();
    forget.Dismiss();
    // A temporary table only counts as a schema change, an internal temporary one leaves no trace
    // in the schema at all, and the other kinds are stored.
    if (kind == ETableKind::kTemporary) {
        get_Schema()->IncrementChangesCounter();
    } else if (kind != ETableKind::kInternalTemporary) {
        StoreObject(*table, /*inBatch=*/true);
    }
    mStatistics.Increment(CountersOf(kind).mCreate);
    if (kind == ETableKind::kPermanent) {
        NotifySchemaChange(EActionType::kCreate, EObjectType::kTable, name);
    }
    return table;
}

String Database_imp::MakeTableName(ETableKind inKind) const {
    // The last temporary ID is negated for the name: -3 is passed on as 3.
    return IsTemporary(inKind) ? MakeUniqueTableName(*this, -get_LastTableID(/*inTemporary=*/true))
                               : MakeUniquePermanentTableName(*this, get_LastTableID(/*inTemporary=*/false));
}

// Makes and lists a table of any layout, not just a join, and leaves creating the storage to the
// caller.
smart_ptr<I_TableEx> Database_imp::CreateJoinTable(const String& inName, ETableKind inKind,
                                                   EStorageType inStorageType, ETableLayout inLayout) {
    const EStorageType storageType = EffectiveStorageType(inStorageType);
    // A table in RAM draws a temporary ID even if its kind is permanent, as in a database that is
    // itself in memory.
    const std::int32_t id = get_NextTableID(IsTemporary(inKind) || storageType == EStorageType::kRAM);
    smart_ptr<I_TableEx> table;
    switch (inLayout) {
        case ETableLayout::kJoin: table = MakeJoinTable(*this, inName, id); break;
        case ETableLayout::kValues:
            table = MakeRef<TableOnValues>(*this, inName, id, EStorageType::kRAM);
            break;
        default: table = MakeTable(*this, inName, id, inKind, storageType); break;
    }
    table->put_IdentsCaseSensitive(mIdentsCaseSensitive);
    // The tables that are made before the schema exists are the schema's own.
    if (mSchema) {
        ShareEncryptionWith(*table);
        mTables.Add(table);
    } else {
        mSysTables.Add(table);
    }
    return table;
}

EStorageType Database_imp::EffectiveStorageType(EStorageType inRequested) const {
    const EStorageType own = get_StorageType();
    // A database in memory keeps all its tables there, whatever was asked for. Elsewhere, the
    // request counts unless it is the default.
    return inRequested == EStorageType::kDefault || own == EStorageType::kRAM ? own : inRequested;
}

void Database_imp::ShareEncryptionWith(I_TableEx& ioTable) {
    if (auto* encryptable = QueryAs<I_EncryptableEx>(&ioTable)) {
        encryptable->put_Encryptors(get_Encryptor(), get_Decryptor());
        // Undone by RemoveDependent in CutTiesWith.
        AddDependent(*encryptable);
    }
}

void Database_imp::DropTable(smart_ptr<I_Table> inTable) {
    I_TableEx* table = QueryAs<I_TableEx>(inTable);
    if (table && mSysTables.Contains(*table)) {
        throw xTableError(ERR_TABLE_IN_USE, table->get_Name(), "the schema");
    }
    // Null, a table already dropped and one that is not listed here are ignored, so a second drop
    // does no harm.
    if (!table || !mTables.Contains(*table)) {
        return;
    }
    I_TableStorage* storage = table->get_Storage();
    // Read now, because the counters and the notification need the kind after the storage is gone.
    const ETableKind kind = storage ? storage->get_TableKind() : ETableKind::kTemporary;
    // A table in memory that the schema keeps, as the tables of a database in memory are, is refused as
    // CREATE TABLE refuses it.
    if (!IsTemporary(kind)) {
        CheckWritable();
    }
    // Both checks come before the first change, so a table that is in use or referenced keeps its
    // triggers and constraints.
    CheckTableIsNotInUse(*table);
    CheckKeysAreNotReferenced(*table);

    DropTriggersOf(*table);
    DropConstraints(*table);
    table->RemoveAllLinks();
    table->RemoveAllKeyValues();
    // Matches CreateTableEx, which neither stores an internal temporary table nor counts it as a
    // change.
    if (kind != ETableKind::kInternalTemporary) {
        UnstoreObject(*table);
    }
    if (storage && get_IsOpen()) {
        storage->ThrowOut();
    }
    ForgetTable(*table);
    if (kind != ETableKind::kInternalTemporary) {
        ForgetCompiledExpressions(*this);
    }

    mStatistics.Increment(CountersOf(kind).mDrop);
    if (kind == ETableKind::kPermanent) {
        NotifySchemaChange(EActionType::kDrop, EObjectType::kTable, table->get_Name());
    }
}

/// Cuts every tie between the database and the table, which a host may hold for longer.
void Database_imp::ForgetTable(I_TableEx& ioTable) {
    // The list may hold the last reference. Without this one, CutTiesWith could destroy the table
    // before PrepareForDestroy is called on it.
    const smart_ptr<I_TableEx> keepAlive = &ioTable;
    CutTiesWith(ioTable);
    ioTable.PrepareForDestroy();
}

void Database_imp::CutTiesWith(I_TableEx& ioTable) {
    // Spares a search through the indexes of the whole database for a table that has none.
    if (ioTable.get_IndexCount() > 0 || ioTable.get_CompoundIndexCount() > 0) {
        std::erase_if(mIndexes, [&](const smart_ptr<I_Index>& inIndex) {
            // An index belongs to the table of its first field.
            const I_FieldEx* field = inIndex->get_Field(1);
            const bool isTables = field && field->get_TablePtr() == &ioTable;
            if (isTables) {
                UnfileIndexName(*inIndex);
            }
            return isTables;
        });
    }
    if (auto* encryptable = QueryAs<I_EncryptableEx>(&ioTable)) {
        RemoveDependent(*encryptable);
    }
    // The key is a bare address. Left behind, it could later match a new table at the same place
    // and give it a wrong owner.
    mClientTables.erase(&ioTable);
    mTables.Remove(ioTable);
}

void Database_imp::OnClientDestroy(std::uint32_t inClientID) {
    std::erase_if(mLastRecIDs, [&](const auto& inEntry) { return inEntry.first.first == inClientID; });
    // The entry it points to may just have been erased; CallersLastRecID looks it up again.
    mLastClientEntry = nullptr;
    for (const smart_ptr<I_Sequence>& sequence : mSequences) {
        sequence->OnClientDestroy(inClientID);
    }
    for (const smart_ptr<I_TableEx>& table : mTables) {
        table->OnClientDestroy(inClientID);
    }
    // The newest first: a later table may reference an earlier one.
    const std::vector<smart_ptr<I_TableEx>> tables = mTables.Snapshot();
    for (auto table = tables.rbegin(); table != tables.rend(); ++table) {
        // Looked up afresh for each table, because DropTable erases from this map as it goes.
        // Tables without an owner, or with another one, stay.
        const auto owner = mClientTables.find(table->get());
        if (owner != mClientTables.end() && owner->second == inClientID) {
            DropTable(*table);
        }
    }
}

}  // namespace ork
