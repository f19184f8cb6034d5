/*
 * Reads and changes the settings of a database, which live in three places. Location, read-only
 * state and journaling belong to the storage; the key delimiter and the case rule are members with
 * a copy in the schema; date formats and the last RecID depend on the client that calls.
 * Monitoring has no setting of its own: it is on exactly when the statistic table is found.
 */
#include "ORK/prot/Structure/Database/ORK_Database_imp.h"

#include "ORK/prot/Structure/Database/ORK_QueryStatistics.h"
#include "ORK/prot/Structure/Database/Schema/ORK_Schema_OnSysTables.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Storage/ORK_I_Volume.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Files/Location.h"

namespace ork {
namespace {

// Takes the result of a search for a clash, where null means that there was none.
template <class Error, class T>
void RefuseAmbiguousName(const T* inObject, ErrorCode inCode) {
    if (inObject) {
        throw Error(inCode, inObject->get_Name());
    }
}

// Finds a field whose name matches another's once case is ignored, such as "Code" and "CODE",
// which may stand side by side while names are case-sensitive. Null if there is none.
const I_FieldEx* FindAmbiguousField(const I_TableEx& inTable) {
    HashMap<const I_FieldEx> names;
    for (const smart_ptr<I_FieldEx>& field : inTable.get_Fields()) {
        names.Add(field->get_Name(), field.get());
    }
    return names.FindDuplicateName(/*inCaseSensitive=*/false);
}

}  // namespace

// The files

I_Schema* Database_imp::get_Schema() const {
    return mSchema.get();
}

String Database_imp::get_Name() const {
    const smart_ptr<I_Location> mainFile = get_Location();
    return mainFile ? mainFile->get_Name() : String();
}

smart_ptr<I_Location> Database_imp::get_Location() const {
    return mStorage->get_Location();
}

void Database_imp::put_Location(I_Location* inLocation) {
    mStorage->put_Location(inLocation);
}

// Without a main volume there is nothing to swap, and the answer is false.
bool Database_imp::get_NeedByteSwap() const {
    const smart_ptr<I_Volume> mainVolume = mStorage->get_Volume(EVolumeRole::kMain);
    return mainVolume && mainVolume->get_NeedSwap();
}

void Database_imp::put_IsReadOnly(bool inReadOnly) {
    const ClientContext& client = *GetClientContext();
    // Under a slave server, a client may switch the state in neither direction unless its context
    // carries the host flag.
    if (client.mClientHandler && client.mClientHandler->get_IsSlaveServer() && !client.mHostFlag) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, inReadOnly
                                                           ? "Turn on RO for database under slave-server"
                                                           : "Turn off RO for database under slave-server");
    }
    if (inReadOnly) {
        // Pending changes are written while the storage still accepts writes.
        Flush();
    }
    mStorage->put_IsReadOnly(inReadOnly);
}

void Database_imp::CheckWritable() const {
    // A closed database passes even if it is marked read-only, so that objects can be defined on
    // it before it is created.
    if (get_IsOpen() && get_IsReadOnly()) {
        throw xDBError(ERR_DB_READ_ONLY);
    }
}

void Database_imp::put_Journaled(bool inJournaled) {
    if (!get_IsOpen()) {
        LogWarning("Db is closed, put_Journaled() call ignored.", get_Name());
        return;
    }
    // What is pending is written under the old journaling mode before the mode changes.
    Flush();
    mStorage->put_Journaled(inJournaled);
}

// Settings that are kept in the schema

std::uint64_t Database_imp::get_SchemaChangesCounter(bool inCurrent) const {
    if (!mSchema) {
        return 0;
    }
    return inCurrent ? mSchema->get_ChangesCounter() : mSchema->get_StoredChangesCounter();
}

void Database_imp::put_KeyDelimiter(char16_t inDelimiter) {
    // The schema is written before the member is set, and only for a new value. If the write
    // throws, the old delimiter stays in force.
    if (CheckWriteThrough() && inDelimiter != mKeyDelimiter) {
        mSchema->PutIntValue(*this, ESchemaItem::kDatabaseKeyDelimiter, inDelimiter);
    }
    mKeyDelimiter = inDelimiter;
}

void Database_imp::put_IdentsCaseSensitive(bool inCaseSensitive) {
    const bool isStored = CheckWriteThrough();
    if (inCaseSensitive == mIdentsCaseSensitive) {
        return;
    }
    // Only this direction can make names clash: names that differ when case is ignored also differ
    // when it counts. The check runs before anything changes, so a refused switch leaves the old
    // rule everywhere.
    if (!inCaseSensitive) {
        CheckNamesAreUniqueInAnyCase();
    }
    ApplyIdentsCaseSensitive(inCaseSensitive);
    if (isStored) {
        mSchema->PutIntValue(*this, ESchemaItem::kDatabaseIdentsCaseSensitive, inCaseSensitive);
    }
}

void Database_imp::CheckNamesAreUniqueInAnyCase() const {
    RefuseAmbiguousName<xTableError>(mTables.FindAmbiguousName(), ERR_TABLE_NAME_NOT_UNIQUE);
    // The search above sees user tables only, so the name of each system table is looked up among
    // them separately.
    for (const smart_ptr<I_TableEx>& table : mSysTables) {
        RefuseAmbiguousName<xTableError>(mTables.Find(table->get_Name()), ERR_TABLE_NAME_NOT_UNIQUE);
    }
    for (const smart_ptr<I_TableEx>& table : mTables) {
        RefuseAmbiguousName<xFieldError>(FindAmbiguousField(*table), ERR_FIELD_NAME_NOT_UNIQUE);
    }
    RefuseAmbiguousName<xViewError>(mViews.FindAmbiguousName(), ERR_VIEW_NAME_NOT_UNIQUE);
    RefuseAmbiguousName<xLinkError>(mLinks.FindAmbiguousName(), ERR_LINK_NAME_NOT_UNIQUE);
    RefuseAmbiguousName<xTriggerError>(mTriggers.FindAmbiguousName(), ERR_TRIGGER_NAME_NOT_UNIQUE);
}

// Neither checks names nor stores the value, which lets LoadOwnValues use it as well. The tables
// keep copies of the rule, so all of them, system tables included, must be told.
void Database_imp::ApplyIdentsCaseSensitive(bool inCaseSensitive) {
    mIdentsCaseSensitive = inCaseSensitive;
    for (const auto* tables : {&mSysTables, &mTables}) {
        for (const smart_ptr<I_TableEx>& table : *tables) {
            table->put_IdentsCaseSensitive(inCaseSensitive);
        }
    }
}

// Settings of each connection

const DTFormat* Database_imp::get_DateTimeSettings() const {
    I_ClientHandler* handler = GetClientHandler();
    // Reading must not create settings for a client that has none; such a client sees the shared
    // ones.
    const DTFormat* own = handler ? handler->get_DatabaseSettings(*this, /*inCreate=*/false) : nullptr;
    return own ? own : &mDateTimeSettings;
}

DTFormat& Database_imp::SettingsToChange() {
    I_ClientHandler* handler = GetClientHandler();
    // Here the client's own settings are made on demand, so that its change does not reach the
    // other connections. Without a client handler, the shared settings are changed.
    DTFormat* own = handler ? handler->get_DatabaseSettings(*this, /*inCreate=*/true) : nullptr;
    return own ? *own : mDateTimeSettings;
}

RecID& Database_imp::CallersLastRecID() const {
    const ClientContext& client = *GetClientContext();
    // Every insert asks twice, nearly always for the same client.
    if (const ClientKey caller = {client.mUserID, client.mClientHandler};
        caller != ClientKey() && caller != mLastClient) {
        mLastClient = caller;
        mLastClientEntry = nullptr;
    }
    if (!mLastClientEntry) {
        // Points into the map, so whoever erases entries must clear it, as OnClientDestroy does.
        mLastClientEntry = &mLastRecIDs[mLastClient];
    }
    return *mLastClientEntry;
}

// Monitoring

bool Database_imp::get_IsMonitored() const {
    return FindStatisticTable(*this) != nullptr;
}

bool Database_imp::get_HasStatisticTable() const {
    // The cached answer counts only while the database is open. On a closed one the table is
    // looked up at each call.
    if (!mHasStatisticTable || !get_IsOpen()) {
        mHasStatisticTable = get_IsMonitored();
    }
    return *mHasStatisticTable;
}

void Database_imp::put_IsMonitored(bool inMonitored) {
    mHasStatisticTable.reset();
    if (!get_IsOpen()) {
        LogWarning("Db is closed, put_IsMonitored() call ignored.", get_Name());
        return;
    }
    const StWarningsMuter muter;
    // Dropped in both cases, so turning monitoring on again starts with a new table. DropTable
    // ignores the null that comes when there is none.
    DropTable(FindStatisticTable(*this));
    if (!inMonitored) {
        return;
    }
    // A table that still has this name after the drop is not one that FindStatisticTable
    // recognises. It is left alone, and monitoring stays off.
    if (FindTable(gSysStatisticTableName)) {
        const String warning =
            "Table " + String(gSysStatisticTableName) +
            " exists, but it's type or structure is unexpected. Monitored property is OFF.";
        LogWarning(warning.toUtf8().c_str(), get_Name());
    } else {
        CreateStatisticTable(*this);
    }
}

void Database_imp::AddQueryStatistic(const String& inSqlText, std::uint64_t inElapsedTime) {
    // Does nothing if the database is not monitored, or cannot be written.
    if (I_TableEx* table = FindStatisticTable(*this); table && !get_IsReadOnly()) {
        RecordStatement(*table, inSqlText, inElapsedTime);
    }
}

}  // namespace ork
