#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Values/I_Value.h"
#include "tests/Support/FailingDisk.h"
#include "tests/Support/KernelTest.h"

namespace ork::test {

/// The values of one record as texts; "NULL" stands for NULL.
using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

/// Gives the first fields these values and the others their defaults.
RecID AddRow(I_TableEx& ioTable, const Row& inRow);
/// Every record, in the order of the RecIDs.
Rows ReadRows(I_TableEx& inTable);

/// For each call number from 1 on, opens the closed database and runs inWork with that disk call of those
/// kinds failing, which must come out as an xException; then inCheck(call, hasFailed) sees the open database
/// on a sound disk again, and must leave it closed. Ends with the first run that meets no failure.
void FailEachCallInTurn(I_DatabaseEx& ioDatabase, const DiskCalls& inKinds,
                        const std::function<void()>& inWork,
                        const std::function<void(std::size_t, bool)>& inCheck);

/// A new, open database in the temporary folder.
class DatabaseTest : public KernelTest {
protected:
    static constexpr char kFileName[] = "test.zdb";

    explicit DatabaseTest(std::uint32_t inCacheSize = StartedKernel::kDefaultCacheSize);

    /// A closed database object for the file of that name in the folder.
    smart_ptr<I_DatabaseEx> MakeDatabase(std::string_view inFileName = kFileName) const;
    /// Closes the database and opens its files through a new object, so nothing survives in memory.
    void Reopen();

    /// The table must exist.
    I_TableEx& Table(const String& inName) const;

    /// Closes the database, then for each page of its file after the first writes the file with that page
    /// zeroed and runs inTry, which must leave the database closed; at the end the file is as it was.
    void ForEachPageZeroed(const std::function<void()>& inTry);

    /// Writes the format version into the header of the closed database's file.
    void StampVersion(std::uint16_t inVersion) const;

    /// Opens the closed database's file through a new object, and expects the open to refuse it as a damaged
    /// file and to leave the file as it was.
    void ExpectOpenRefusedAsDamaged();

    smart_ptr<I_DatabaseEx> mDatabase;
};

}  // namespace ork::test
