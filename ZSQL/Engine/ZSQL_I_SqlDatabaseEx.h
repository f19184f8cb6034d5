#pragma once

#include "ORK/publ/Sql/ORK_I_SqlDatabase.h"

namespace ork {
class I_DatabaseEx;
}

namespace ork::zsql {

class Cursor;
class SqlPlanPool;
class SqlStatement;

/// An SQL database as the SQL layer sees it. It holds no reference to its cursors and prepared statements:
/// they take themselves off its lists, unless it has detached them by closing.
class I_SqlDatabaseEx : public Interface<I_SqlDatabaseEx, 455, I_SqlDatabase> {
public:
    virtual I_DatabaseEx& get_DatabaseEx() = 0;
    virtual SqlPlanPool& get_PlanPool() = 0;

    /// Closed after it was created or opened, such as by a drop: its SQL has no files to work on. A database
    /// that never had files takes tables and properties before it is created.
    virtual bool get_IsClosedAfterUse() const = 0;

    virtual void AddCursor(Cursor& inCursor) = 0;
    virtual void RemoveCursor(const Cursor& inCursor) = 0;
    virtual void DropSqlStatement(const SqlStatement& inStatement) = 0;

    /// The lowest free cursor number, which also names the owner of record locks.
    virtual LockOwner AllocateID() = 0;
    virtual void ReleaseID(LockOwner inID) = 0;
};

}  // namespace ork::zsql
