#pragma once

#include "tests/Support/DatabaseTest.h"

namespace ork::test {

/// A table with a file of every sort: id (primary key), name (unique VARCHAR), age (nullable, with a
/// compound index on age and id) and story (TEXT).
I_TableEx& CreatePeople(I_DatabaseEx& ioDatabase, const String& inName = "people");

void AddPeople(I_TableEx& ioPeople, int inFirstID, int inLastID);

/// Expects the people 1 to inCount, and that the indexes find them.
void ExpectPeople(I_TableEx& inPeople, int inCount);

}  // namespace ork::test
