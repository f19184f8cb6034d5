/*
 * Carries what one run of SQL text needs: its database, shared text, bind values and base
 * location. Results leave through one path, which wraps a table in a cursor and stores it as the
 * environment's result cursor, replacing the one before. A pending LEAVE, ITERATE or RETURN is
 * also kept here, and becomes an error when nothing has claimed it.
 */
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"

#include "ORK/publ/Schema/ORK_I_Goods.h"
#include "ZSQL/Engine/Cursors/ZSQL_Cursor.h"
#include "ZSQL/Engine/ZSQL_I_SqlDatabaseEx.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {
namespace {

constexpr CursorOptions kValueCursorOptions = {ECursorLocation::kClientSide, ELockType::kNoLocks,
                                               ECursorDirection::kRandom};

// Shared by both publishing methods, which differ in the cursor options and in whether an explain
// node is passed. The returned reference does not own the cursor; mResultCursor does.
Cursor& Publish(SqlEnvironment& ioEnvironment, smart_ptr<I_TableEx> inTable, CursorOptions inOptions,
                Node_Explain* ioExplain) {
    if (!ioEnvironment.mSqlDatabase) {
        throw xDBError(ERR_DB_NO_ACTIVE_DB);
    }
    auto cursor =
        ioEnvironment.mCursorKeeper
            ? ioEnvironment.mCursorKeeper->MakeCursor(*ioEnvironment.mSqlDatabase, std::move(inTable),
                                                      inOptions, ioEnvironment.mSqlText)
            : MakeRef<Cursor>(*ioEnvironment.mSqlDatabase, std::move(inTable), inOptions,
                              ioEnvironment.mSqlText);
    // Runs before the cursor is stored, so if it throws, the earlier result cursor is still in
    // place.
    cursor->OnCreated(ioExplain);
    ioEnvironment.mResultCursor = std::move(cursor);
    return *ioEnvironment.mResultCursor;
}

}  // namespace

SqlEnvironment::SqlEnvironment(I_SqlDatabaseEx& inDatabase, String inSqlText, smart_ptr<BindValues> inBinds,
                               smart_ptr<I_Location> inBaseLocation)
    : SqlEnvironment(inDatabase, std::make_shared<const String>(std::move(inSqlText)), std::move(inBinds),
                     std::move(inBaseLocation)) {}

SqlEnvironment::SqlEnvironment(I_SqlDatabaseEx& inDatabase, std::shared_ptr<const String> inSqlText,
                               smart_ptr<BindValues> inBinds, smart_ptr<I_Location> inBaseLocation)
    : Environment(&inDatabase.get_DatabaseEx()), mSqlDatabase(&inDatabase), mSqlText(std::move(inSqlText)) {
    mBinds = std::move(inBinds);
    // A bind source is made only when bind values were given, and refers to the same object as
    // mBinds.
    if (mBinds) {
        mBindSource = MakeRef<BindSource>();
        mBindSource->values = mBinds.get();
    }
    mBaseLocation = std::move(inBaseLocation);
}

SqlEnvironment& SqlEnvironment::From(Environment& ioEnvironment, const char* inConstruct) {
    // The pointer form of the cast gives null for another kind of environment, so the error can
    // name the construct that needed SQL.
    auto* environment = dynamic_cast<SqlEnvironment*>(&ioEnvironment);
    if (!environment) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, inConstruct);
    }
    return *environment;
}

I_DatabaseEx& SqlEnvironment::get_Database() const {
    if (!mpDatabase) {
        throw xDBError(ERR_DB_NO_ACTIVE_DB);
    }
    return *mpDatabase;
}

Cursor& SqlEnvironment::PublishTable(smart_ptr<I_TableEx> inTable, Node_Explain* ioExplain) {
    return Publish(*this, std::move(inTable), mCursorOptions, ioExplain);
}

Cursor& SqlEnvironment::PublishValues(smart_ptr<I_TableEx> inTable) {
    return Publish(*this, std::move(inTable), kValueCursorOptions, nullptr);
}

void RegisterUsedObjects(const Environment& inEnvironment, I_Consumer& ioConsumer) {
    for (I_Goods* goods : inEnvironment.mGoods.get_Items()) {
        ioConsumer.AddGoods(*goods);
    }
}

void TakeUnclaimedControlFlow(SqlEnvironment& ioEnvironment) {
    // The exchange resets the state to normal before the switch throws, so a pending LEAVE is
    // reported once and a second call returns quietly.
    switch (std::exchange(ioEnvironment.mControlFlow, EControlFlow::kNormal)) {
        case EControlFlow::kNormal: return;
        case EControlFlow::kLeave: throw xZSQL_Semantic(ERR_COMMAND_NOT_ALLOWED, "LEAVE");
        case EControlFlow::kIterate: throw xZSQL_Semantic(ERR_COMMAND_NOT_ALLOWED, "ITERATE");
        case EControlFlow::kReturn: throw xZSQL_Semantic(ERR_COMMAND_NOT_ALLOWED, "RETURN");
    }
}

}  // namespace ork::zsql
