#include "ORK/prot/Structure/Database/ORK_Database_imp.h"

#include <ranges>
#include <span>
#include <unordered_set>

#include "ORK/prot/Kernel/Text/ORK_Uuid.h"
#include "ORK/prot/Structure/Database/Schema/ORK_FormatUpgrade.h"
#include "ORK/prot/Structure/Database/Schema/ORK_Schema_OnSysTables.h"
#include "ORK/prot/Structure_Storage/TableStorage/ORK_LockManager.h"
#include "ORK/publ/Constraint/ORK_I_Constraint.h"
#include "ORK/publ/Index/ORK_ReindexFailures.h"
#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Kernel/ORK_I_NotificationCenter.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Schema/ORK_I_Goods.h"
#include "ORK/publ/Table/ORK_I_TableStorage.h"
#include "ORK/publ/Type/ORK_TypeRules.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Files/Location.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Platform/MidBlockCache.h"
#include "ZShared/Properties/PropertyContainer.h"

namespace ork {
namespace {

/// In the order of their IDs.
constexpr ETypeCategory kBuiltInTypes[] = {
    ETypeCategory::kInteger,  ETypeCategory::kUInteger, ETypeCategory::kReal,
    ETypeCategory::kString,   ETypeCategory::kDate,     ETypeCategory::kTime,
    ETypeCategory::kDateTime, ETypeCategory::kBinary,   ETypeCategory::kMoney,
};

/// For the steps of a clean-up, which must go on whatever fails.
template <class Step>
void RunAndLogFailure(Step inStep) {
    try {
        inStep();
    } catch (const std::exception& error) {
        LogWarning("Close database", error.what());
    }
}

/// The tables outlive these objects, and must not go on using expressions that were compiled against them.
template <class T>
void ReleaseWithDependencies(ObjectRegistry<T>& ioObjects) {
    for (const smart_ptr<T>& object : ioObjects) {
        I_Goods& goods = *QueryAs<I_Goods>(object);
        while (I_Consumer* consumer = goods.get_Consumer(1)) {
            consumer->RemoveGoods(goods);
            consumer->Invalidate();
        }
    }
    ioObjects.Truncate();
}

/// Gives a table that the host defined on the closed database its files, and puts its constraints in force.
void CreatePredefinedTable(I_TableEx& ioTable) {
    ioTable.get_Storage()->Create();
    I_Constrainable& constraints = ioTable.get_Constrainable();
    for (std::uint16_t position = 1; position <= constraints.get_ConstraintCount(); ++position) {
        constraints.AddConstraint(*constraints.get_Constraint(position));
    }
}

}  // namespace

smart_ptr<I_Database> CreateDatabase(EStorageType inStorageType, bool inOwnCaches) {
    const auto database = MakeRef<Database_imp>(inStorageType, inOwnCaches);
    database->CreateSchema();
    return database;
}

Database_imp::Database_imp(EStorageType inStorageType, bool inOwnCaches)
    : RefCounted(nullptr, ESchemaItem::kDatabase),
      mLockManager(std::make_unique<LockManager>()),
      mDateTimeSettings(DTFormat::Default()),
      mHasOwnCaches(inOwnCaches) {
    put_Parent(nullptr);
    MakeStorage(inStorageType);
}

Database_imp::~Database_imp() {
    if (get_IsOpen()) {
        RunAndLogFailure([this] { FireClosingTriggers(); });
        RunAndLogFailure([this] { CommitAndClose(); });
    }
    ReleaseAllObjects();
    if (GetCurrentDb() == this) {
        SetCurrentDb(nullptr);
    }
}

void Database_imp::MakeStorage(EStorageType inStorageType) {
    mStorage = MakeRef<DbStorage>(inStorageType, mHasOwnCaches ? MakePrivateCaches() : GetProcessCaches());
}

void Database_imp::CreateSchema() {
    if (!mSchema) {
        mIDs = {};
        mSchema = MakeRef<Schema_OnSysTables>(*this);
        mSchema->SetEncryptors(mStructureCiphers.mEncryptor, mStructureCiphers.mDecryptor);
        put_Schema(mSchema.get());
    }
}

void Database_imp::RegisterBuiltInTypes() {
    if (mTypes.get_Count() > 0) {
        return;
    }
    for (const ETypeCategory category : kBuiltInTypes) {
        mTypes.Add(CreateTypeOfKind(mIDs.mTypes.Next(), *this, category));
    }
    mBuiltInTypeCount = mTypes.get_Count();
}

// Creating

void Database_imp::Create() {
    if (mWasUsed && !get_IsOpen()) {
        StartAfresh();
    }
    mStorage->Create();
    StOnExit abandon([this] { Abandon(); });
    RegisterBuiltInTypes();
    CreateSchemaAndObjects();
    Flush();
    abandon.Dismiss();

    mWasUsed = true;
    DatabaseManager::get_DatabaseManager()->RegisterDatabase(*this);
    NotifySchemaChange(EActionType::kCreate, EObjectType::kDatabase, get_Name());
}

/// Forgets all that belonged to the files used before, but not where and how the host wants the new ones.
void Database_imp::StartAfresh() {
    ReleaseAllObjects();
    get_StoredProperties().Clear();
    mLastRecIDs.clear();
    mLastClientEntry = nullptr;
    mIdentsCaseSensitive = false;
    mReindexMTFlag = mDiagnoseMTFlag = true;

    const smart_ptr<DbStorage> old = mStorage;
    MakeStorage(old->get_StorageType());
    if (const smart_ptr<I_Location> location = old->get_Location()) {
        mStorage->put_Location(location);
    }
    mStorage->put_Mode(old->get_Mode());
    mStorage->put_SegmentSize(old->get_SegmentSize());
    mStorage->put_IsOtherByteOrder(old->get_IsOtherByteOrder());
    CreateSchema();
}

void Database_imp::CreateSchemaAndObjects() {
    mID = Uuid::Generate();
    if (get_NeedByteSwap() && !get_StorageConverter()) {
        put_StorageEncoding("UTF-16");
    }
    AdoptKeyAsOwn();
    StoreStructureKeyExample();
    mSchema->Create();
    put_IsStatic(false);
    Store();
    for (const smart_ptr<I_TableEx>& table : mTables.Snapshot()) {
        CreatePredefinedTable(*table);
    }
    for (const smart_ptr<I_Link>& link : mLinks.Snapshot()) {
        link->Create();
    }
}

// Opening

void Database_imp::Open() {
    mStorage->Open();
    LetGoOfClosedTables(/*inAlsoHeld=*/false);
    const std::uint32_t listedTables = mTables.get_Count();
    const std::uint32_t listedLinks = mLinks.get_Count();
    StOnExit abandon([&] {
        Abandon();
        mStorage->ThrowOutVolumesMadeByOpen();
        mLinks.Truncate(listedLinks);
        while (I_TableEx* loaded = mTables.At(listedTables + 1)) {
            ForgetTable(*loaded);
        }
    });
    RegisterBuiltInTypes();
    mSysTables.ShowNames();
    mTables.ShowNames();
    mLinks.ShowNames();
    mTypes.ShowNames();
    if (get_StorageType() == EStorageType::kRAM) {
        // Nothing of a database in memory outlives its Close.
        mTypes.Truncate(mBuiltInTypeCount);
        CreateSchemaAndObjects();
    } else {
        OpenSchemaAndObjects();
    }
    abandon.Dismiss();

    mWasUsed = true;
    DatabaseManager::get_DatabaseManager()->RegisterDatabase(*this);
    // A start-up or log-on trigger of the host may let go of the host's last reference to the database.
    const smart_ptr<I_DatabaseEx> held(this);
    mEventTriggers.Fire(kOnStartUp);
    if (!GetClientHandler()) {
        FireLogOnTrigger();
    }
}

void Database_imp::OpenSchemaAndObjects() {
    CheckStructureKeyOnOpen();
    FormatUpgrade upgrade(*this, *mStorage, *mSchema);
    put_IsStatic(false);
    mSchema->Open();
    // Every database keeps its ID in its own item, the first of the schema's, from its creation. Where damage
    // took that item, the load would find none of the database's settings, and the new ID would point at a
    // parent that is not there. The file is refused before the load, which makes anew the files of a table
    // that it cannot find, has written anything.
    if (!mSchema->get_IsReadOnly() &&
        !mSchema->get_Items().get_Table().get_RecordExists(Schema_OnSysTables::kDatabaseItem)) {
        mSchema->ThrowDamaged();
    }
    {
        const StOnExit endLoading([&] { mSchema->EndLoading(); });
        put_ItemID(Schema_OnSysTables::kDatabaseItem);
        upgrade.LoadAndUpgrade();
    }
    // Loading skips an object that is damaged, but one that the disk failed to read is not.
    mStorage->CheckNoFailure();
    // The open has read what it checks, so the journal of a recovery gives way to an empty one.
    mStorage->ReplaceRecoveredJournal();
    if (mID.isEmpty()) {
        mID = Uuid::Generate();
        mSchema->get_Items().UseStored(
            [&] { mSchema->PutStringValue(*this, ESchemaItem::kDatabaseID, mID, /*inCountChange=*/true); });
    }
    if (get_IsRolledBack()) {
        FinishRecovery();
    }
}

/// The journal has restored everything but the indexes. Until Reindex commits, another crash or a failed
/// open leaves the recovery to be done again.
void Database_imp::FinishRecovery() {
    ReindexWhileOpening([this] { Reindex(); });
    LogWarning(Diagnose(nullptr, EVerboseLevel::kNone)
                   ? "Rollback from journal is SUCCESSFUL."
                   : "Rollback from journal is SUCCESSFUL but db diagnose failed.",
               get_Name());
}

bool Database_imp::HasPendingRollback() {
    return mStorage->HasPendingRollback();
}

// Committing and closing

void Database_imp::Flush() {
    if (!get_IsOpen() || get_IsReadOnly()) {
        return;
    }
    for (const smart_ptr<I_Sequence>& sequence : mSequences) {
        sequence->Flush();
    }
    mSchema->Flush();
    FlushChangedTables();
    std::ranges::for_each(mLinks, [](const auto& inLink) { inLink->Flush(); });
    std::ranges::for_each(mKeyValues, [](const auto& inStore) { inStore->Flush(); });
    mStorage->Flush();
    mStatistics.Increment(Db_Statistics::kFlush);
}

/// A table keeps in memory what it writes into its files at a flush, and that can only have changed where it
/// changed one of its files since the last flush: a file names its table in its identity. So the cost of a
/// commit follows what changed rather than the size of the schema. A table of files in memory has no volume
/// to say so, and is always flushed, as is one with a compound index that its flush may now build.
void Database_imp::FlushChangedTables() {
    const std::vector<std::uint64_t> changed = mStorage->TakeChangedFiles();
    StOnExit relist([&] { mStorage->RelistChangedFiles(changed); });
    std::unordered_set<std::uint32_t> owners;
    // A table's key-value store has the table's ID spread over its files' identities.
    bool isStoreChanged = false;
    for (const std::uint64_t identity : changed) {
        owners.insert(static_cast<std::uint32_t>(identity));
        isStoreChanged |= (identity >> 32 & 0xFFFF) == static_cast<std::uint16_t>(EFileKind::kTableKeyValue);
    }
    // Few of the tables have changed, and their objects and storages lie all over the heap, so each is asked
    // for some tables ahead of its test: the misses of the walk then overlap instead of coming one after
    // another (a commit on a database of a thousand tables walks them in about 40 % less time).
    const std::span<const smart_ptr<I_TableEx>> tables(mTables.begin(), mTables.end());
    constexpr std::size_t kTableAhead = 8;
    constexpr std::size_t kStorageAhead = 4;
    for (std::size_t at = 0; at < tables.size(); ++at) {
        if (at + kTableAhead < tables.size()) {
            __builtin_prefetch(tables[at + kTableAhead].get());
        }
        if (at + kStorageAhead < tables.size()) {
            __builtin_prefetch(tables[at + kStorageAhead]->get_Storage());
        }
        const smart_ptr<I_TableEx>& table = tables[at];
        I_TableStorage* storage = table->get_Storage();
        if (!table->get_IsTemporary() &&
            (owners.contains(static_cast<std::uint32_t>(table->get_ID())) ||
             (isStoreChanged && !table->get_KeyValues().empty()) ||
             storage->get_StorageType() == EStorageType::kRAM || table->get_HasCompoundIndexToBuild())) {
            storage->Flush();
        }
    }
    relist.Dismiss();
}

void Database_imp::Close() {
    // A shutdown or log-off trigger of the host may let go of the host's last reference to the database.
    const smart_ptr<I_DatabaseEx> held(this);
    if (get_IsOpen()) {
        FireClosingTriggers();
        CommitAndClose();
    }
}

void Database_imp::FireClosingTriggers() {
    mEventTriggers.Fire(kOnShutdown);
    if (!GetClientHandler()) {
        FireLogOffTrigger();
    }
}

void Database_imp::FireEventTriggers(TriggerEvents inEvent) {
    const smart_ptr<I_DatabaseEx> held(this);
    mEventTriggers.Fire(inEvent);
}

/// The database ends up closed in any case: when the commit fails, as it was at the one before.
void Database_imp::CommitAndClose() {
    DatabaseManager::get_DatabaseManager()->UnRegisterDatabase(*this);
    StOnExit abandon([this] { Abandon(); });
    Flush();
    CloseObjects();
    mStorage->Close();
    abandon.Dismiss();
    // What the queries on it kept for their next runs.
    MidBlockCache::Get().Release();
}

/// Closes the database without committing anything.
void Database_imp::Abandon() {
    RunAndLogFailure([this] { mStorage->CloseWithoutCommit(); });
    CloseObjects();
}

/// Everything is closed, or let go of, whatever fails: nothing may keep a file of the closed volumes.
void Database_imp::CloseObjects() {
    const auto close = [](I_Storage* ioObject) {
        if (ioObject) {
            RunAndLogFailure([&] { ioObject->Close(); });
        }
    };
    RunAndLogFailure([this] { mSchema->Close(); });
    std::ranges::for_each(mKeyValues, close, &smart_ptr<I_KeyValueEx>::get);
    RunAndLogFailure([this] { ReleaseSessionObjects(); });
    std::ranges::for_each(mLinks, close, &smart_ptr<I_Link>::get);
    std::ranges::for_each(mTables, close, &I_TableEx::get_Storage);

    mSysTables.HideNames();
    mTables.HideNames();
    mLinks.HideNames();
    mTypes.HideNames();
    mHasStatisticTable.reset();
    put_ItemID(0);
    put_IsStatic(true);
}

/// Lets go of what is temporary, and of what the next Open makes anew.
void Database_imp::ReleaseSessionObjects() {
    for (const smart_ptr<I_Trigger>& trigger : mTriggers) {
        UnbindTrigger(*trigger);
    }
    mEventTriggers = {};
    mTriggers.Truncate();
    ReleaseWithDependencies(mProcedures);
    ReleaseWithDependencies(mViews);
    ReleaseWithDependencies(mSequences);
    mKeyValues.Truncate();

    for (const smart_ptr<I_Link>& link : mLinks.Snapshot()) {
        if (link->get_IsTemporary() || link->get_ID() < 0) {
            DetachLink(*link);
            link->Close();
        }
    }
    const std::vector<smart_ptr<I_TableEx>> tables = mTables.Snapshot();
    for (const smart_ptr<I_TableEx>& table : tables | std::views::reverse) {
        if (table->get_IsTemporary() || table->get_ID() < 0) {
            SetClosedTableAside(*table);
        }
    }
}

/// A trigger of the host may close the database while a statement works on the table, and the statement holds
/// the table. It stays whole, with its storage closed, until an Open finds that nothing else holds it, or the
/// database goes: the statement then fails at its next record as it would on disk, instead of reading freed
/// memory.
void Database_imp::SetClosedTableAside(I_TableEx& ioTable) {
    if (I_TableStorage* storage = ioTable.get_Storage(); storage && storage->get_IsOpen()) {
        RunAndLogFailure([&] { storage->Close(); });
    }
    mClosedTables.emplace_back(&ioTable);
    CutTiesWith(ioTable);
}

/// Those that only the list holds, or all of them.
void Database_imp::LetGoOfClosedTables(bool inAlsoHeld) {
    std::erase_if(mClosedTables, [&](const smart_ptr<I_TableEx>& inTable) {
        if (!inAlsoHeld && inTable->get_RefCount() > 1) {
            return false;
        }
        inTable->PrepareForDestroy();
        return true;
    });
}

void Database_imp::ReleaseAllObjects() {
    ReleaseSessionObjects();
    LetGoOfClosedTables(/*inAlsoHeld=*/true);
    mIndexStyles.Truncate();
    mLinks.Truncate();
    mIndexes.clear();
    mIndexNames.clear();
    while (I_TableEx* last = mTables.At(mTables.get_Count())) {
        ForgetTable(*last);
    }
    for (const smart_ptr<I_TableEx>& table : mSysTables) {
        table->PrepareForDestroy();
    }
    mSysTables.Truncate();
    mTypes.Truncate();
    put_Schema(nullptr);
    mSchema = nullptr;
}

void Database_imp::Drop() {
    // As in Close, whose hold ends when it returns.
    const smart_ptr<I_DatabaseEx> held(this);
    Close();
    mStorage->ThrowOut();
    NotifySchemaChange(EActionType::kDrop, EObjectType::kDatabase, get_Name());
}

}  // namespace ork
