#pragma once

#include <cstdint>

#include "ZShared/Strings/String.h"

namespace ork {

class I_DatabaseEx;
class I_TableEx;

// A monitored database has a system table with a row for each distinct statement: how often it ran, and
// its shortest, longest and total time.

/// Null when there is no table of that name, or it has another kind or layout.
I_TableEx* FindStatisticTable(const I_DatabaseEx& inDatabase);
void CreateStatisticTable(I_DatabaseEx& ioDatabase);

/// Statements that differ only in letter case and surrounding blanks share a row. The string literals of a
/// statement that deals with passwords or keys are masked before anything is derived from its text.
void RecordStatement(I_TableEx& ioStatisticTable, const String& inSqlText, std::uint64_t inElapsedTime);

}  // namespace ork
