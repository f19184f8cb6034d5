#pragma once

#include "ZShared/Strings/String.h"

namespace ork {
class I_Link;
class I_TableEx;
}  // namespace ork

namespace ork::zsql {

struct SqlEnvironment;

// What the statements on links name. Each throws its kind's "not found" error.

I_Link& RequireLink(const SqlEnvironment& inEnvironment, const String& inName);
I_TableEx& RequireTable(const SqlEnvironment& inEnvironment, const String& inName);

/// Null when no link joins the tables; ERR_LINK_LINKS_AMBIGUITY when several do.
I_Link* FindOnlyLinkBetween(const I_TableEx& inOne, const I_TableEx& inOther);

/// Throws ERR_DB_READ_ONLY.
void RequireWritableDatabase(const SqlEnvironment& inEnvironment);

}  // namespace ork::zsql
