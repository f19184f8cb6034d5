#pragma once

#include <vector>

#include "ORK/prot/Structure/Database/ORK_Database_imp.h"
#include "ZSQL/Engine/Driver/ZSQL_SqlPlanPool.h"
#include "ZSQL/Engine/ZSQL_I_SqlDatabaseEx.h"

namespace ork::zsql {

struct SqlCall;
class SqlFailure;

/// A database of the object model that also runs SQL.
class SqlDatabase final : public RefCounted<Database_imp, I_SqlDatabaseEx> {
public:
    SqlDatabase(EStorageType inStorageType, bool inOwnCaches) : RefCounted(inStorageType, inOwnCaches) {}
    ~SqlDatabase() override;

    /// Also detaches the cursors, invalidates the prepared statements and empties the plan pool.
    void Close() override;
    /// The copy is an SQL database too, so that it takes the triggers.
    void Clone(I_Location& inTarget, bool inWithData) override;

    smart_ptr<I_Database> get_Database() override { return this; }
    I_DatabaseEx& get_DatabaseEx() override { return *this; }
    bool get_IsClosedAfterUse() const override { return get_WasUsed() && !get_IsOpen(); }

    std::uint32_t SqlExecute(const String& inSqlText, const smart_ptr<BindValues>& inBinds) override;
    std::uint32_t SqlExecute(const String& inSqlText, const BindRows& inRows) override;
    smart_ptr<I_Cursor> SqlSelect(const String& inSqlText, CursorOptions inCursor,
                                  const smart_ptr<BindValues>& inBinds) override;
    smart_ptr<QueryResult> SqlQuery(const String& inSqlText, CursorOptions inCursor,
                                    const smart_ptr<BindValues>& inBinds) override;
    smart_ptr<QueryResult> SqlQueryEx(const String& inSqlText, std::uint16_t inOptions,
                                      CursorOptions inCursor, const smart_ptr<BindValues>& inBinds,
                                      I_Location* inBaseLocation) override;

    /// SqlSelect with the default options and no bind values, for a host that runs many texts that fail:
    /// the error of a syntax error or of a statement that fails goes into outFailure instead of being
    /// thrown, with the error variables set as for SqlSelect, and the answer is then null. What fails
    /// before the text is parsed or outside its statements is thrown as SqlSelect throws it.
    smart_ptr<I_Cursor> SqlSelectOrFailure(const String& inSqlText, SqlFailure& outFailure);

    smart_ptr<I_SqlStatement> CreateSqlStatement(const String& inSqlText) override;
    void DropSqlStatement(const SqlStatement& inStatement) override;
    std::uint32_t get_SqlStatementCount() const override { return mStatements.get_Count(); }
    smart_ptr<I_SqlStatement> get_SqlStatement(std::uint32_t inPosition) const override;

    void AddCursor(Cursor& inCursor) override { mCursors.AddItem(&inCursor); }
    /// The cursor that goes is mostly the one made last, as each run of a statement makes one and lets it go.
    void RemoveCursor(const Cursor& inCursor) override {
        if (auto& cursors = mCursors.get_Items(); !cursors.empty() && cursors.back() == &inCursor) {
            cursors.pop_back();
        } else {
            RemoveEarlierCursor(inCursor);
        }
    }
    std::uint32_t get_CursorCount() const override { return mCursors.get_Count(); }
    smart_ptr<I_Cursor> get_Cursor(std::uint32_t inPosition) const override;
    LockOwner AllocateID() override;
    void ReleaseID(LockOwner inID) override;

    DumpResult SqlLoadDump(I_Location& inDump, I_Location* inSideFile, I_Location* inDatabaseLocation,
                           const String& inEncoding) override;
    DumpResult SqlLoadTableDump(I_Location& inDump, const String& inEncoding) override;
    /// Runs a statement of a script that is being loaded into this database: its CREATE DATABASE and USE
    /// mean this database, whatever name they give. The markers "$(offset, length)" read from inSideFile.
    void ExecuteScriptStatement(const String& inSqlText, I_Location* inSideFile);
    void SqlDump(I_Location& inLocation, const BlobFileOptions& inSideFile,
                 const String& inEncoding) override;
    DumpResult LoadDump(std::uint16_t inResultOptions, I_Location& inDump, I_Location* inDatabaseLocation,
                        EDumpFormat inFormat, const String& inEncoding) override;
    /// The SQL script is this database's own format; the others go to the plain database.
    void LoadDump(I_Location& inDump, I_Location* inDatabaseLocation, EDumpFormat inFormat,
                  const String& inEncoding) override;
    void LoadTableDump(I_Table& ioTable, I_Location& inDump, EDumpFormat inFormat,
                       const String& inEncoding) override;
    void Dump(I_Location& inLocation, EDumpFormat inFormat, EDumpData inData, bool inIndent, OS_Type inStyle,
              const String& inEncoding) override;
    void DumpTable(I_Table& inTable, I_Location& inLocation, EDumpFormat inFormat, EDumpData inData,
                   bool inIndent, OS_Type inStyle, const String& inEncoding) override;

    SqlPlanPool& get_PlanPool() override { return mPlanPool; }
    bool get_QueryPoolEnabled() const override { return mQueryPoolEnabled; }
    void put_QueryPoolEnabled(bool inEnabled) override { mQueryPoolEnabled = inEnabled; }

private:
    /// Throws the error of the text, or puts it into outFailure where SqlPlan does.
    void RunText(const String& inSqlText, const SqlCall& inCall, QueryResult& ioResult,
                 SqlFailure* outFailure = nullptr);
    void ReleaseSqlObjects();
    /// AllocateID where the lowest free number is not the one after the last taken: the search, the growth
    /// of the list and its bound, apart from the common road.
    [[gnu::cold]] std::size_t TakeFreeID(std::size_t inFrom);

    /// RemoveCursor of a cursor that another made after it outlives.
    [[gnu::cold]] void RemoveEarlierCursor(const Cursor& inCursor);

    ArrayOfPtrs<Cursor> mCursors;
    ArrayOfPtrs<SqlStatement> mStatements;
    std::vector<bool> mCursorIDInUse;
    std::size_t mFirstFreeID = 0;  ///< Of mCursorIDInUse: all before it are in use.
    SqlPlanPool mPlanPool;
    bool mQueryPoolEnabled = gEnableQueryPool;
};

}  // namespace ork::zsql
