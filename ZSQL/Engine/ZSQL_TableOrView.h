#pragma once

#include "ZShared/Objects/Unknown.h"

namespace ork {
class I_TableEx;
class I_View;
class String;
}  // namespace ork

namespace ork::zsql {

class I_SqlNode;
struct SqlEnvironment;

/// At most one is set. The database owns the view. The table is held, since a statement that works on a
/// temporary table must keep it whole while it runs, even if the database closes meanwhile.
struct TableOrView {
    smart_ptr<I_TableEx> table;
    I_View* view = nullptr;
};

/// Looks up a name that a statement gives as a table, and records that the statement depends on what it
/// finds. Finding nothing is only a warning; a name of both kinds is ERR_DATABASE_AMBIGUOUS_IDENTIFIER.
TableOrView GetTableOrViewNode(SqlEnvironment& ioEnvironment, const String& inName);

/// A new, unprepared tree of the view's CREATE VIEW statement. The text is parsed at the first call only.
smart_ptr<I_SqlNode> CloneViewDefinition(const SqlEnvironment& inEnvironment, I_View& ioView);

}  // namespace ork::zsql
