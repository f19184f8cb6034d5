/*
 * Turns table records into rows of text and back, and puts a database through reopening, damaged
 * files and failing disk calls. The tests work on one database object, mDatabase, which some
 * helpers replace with a new one on the same file, so table references taken earlier belong to the
 * old object. Helpers that rewrite the file's bytes need the database closed first.
 */
#include "tests/Support/DatabaseTest.h"

#include "tests/Support/ExpectError.h"

namespace ork::test {

// The row may be shorter than the table's field list but not longer, since its index goes straight
// into the fields. The text "NULL" cannot be stored as a string this way.
RecID AddRow(I_TableEx& ioTable, const Row& inRow) {
    ioTable.SetBlank();
    for (std::size_t i = 0; i < inRow.size(); ++i) {
        I_FieldEx& field = *ioTable.get_Fields()[i];
        if (inRow[i] == "NULL") {
            field.put_IsNull(true, EUpdateMode::kForAdd);
        } else {
            field.get_ValueForUpdate(EUpdateMode::kForAdd)->put_String(String(inRow[i]));
        }
    }
    return ioTable.AddRecord();
}

Rows ReadRows(I_TableEx& inTable) {
    Rows rows;
    for (bool isOnRecord = inTable.FirstRecord(); isOnRecord; isOnRecord = inTable.NextRecord()) {
        Row& row = rows.emplace_back();
        for (const smart_ptr<I_FieldEx>& field : inTable.get_Fields()) {
            row.push_back(field->get_IsNull() ? "NULL" : field->get_Value()->get_String().toUtf8());
        }
    }
    return rows;
}

DatabaseTest::DatabaseTest(std::uint32_t inCacheSize) : KernelTest(inCacheSize), mDatabase(MakeDatabase()) {
    mDatabase->Create();
}

smart_ptr<I_DatabaseEx> DatabaseTest::MakeDatabase(std::string_view inFileName) const {
    const smart_ptr<I_Database> database = CreateDatabase();
    database->put_Location(mFolder.LocationOf(inFileName).get());
    return QueryAs<I_DatabaseEx>(database);
}

void DatabaseTest::ForEachPageZeroed(const std::function<void()>& inTry) {
    mDatabase->Close();
    const std::string sound = mFolder.ReadFile(kFileName);
    constexpr std::size_t kPage = 4096;
    // Counts whole pages only: a file of 20480 bytes has pages 1 to 4 zeroed in turn, and a
    // shorter tail is not tried.
    for (std::size_t page = 1; page < sound.size() / kPage; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        mFolder.WriteFile(kFileName, std::string(sound).replace(page * kPage, kPage, kPage, '\0'));
        inTry();
    }
    mFolder.WriteFile(kFileName, sound);
}

void DatabaseTest::StampVersion(std::uint16_t inVersion) const {
    constexpr std::size_t kVersionOffset = 1024 + 6;
    std::string bytes = mFolder.ReadFile(kFileName);
    // Low byte first: version 0x0102 is stored as 02 at offset 1030 and 01 at offset 1031.
    bytes[kVersionOffset] = static_cast<char>(inVersion);
    bytes[kVersionOffset + 1] = static_cast<char>(inVersion >> 8);
    mFolder.WriteFile(kFileName, bytes);
}

void DatabaseTest::ExpectOpenRefusedAsDamaged() {
    const std::string damaged = mFolder.ReadFile(kFileName);
    mDatabase = MakeDatabase();
    EXPECT_ERROR(ERR_OS_FILE_NOT_QUILLFERN_DATABASE, mDatabase->Open());
    EXPECT_TRUE(mFolder.ReadFile(kFileName) == damaged) << "the refused open wrote to the file";
}

void DatabaseTest::Reopen() {
    mDatabase->Close();
    mDatabase = MakeDatabase();
    mDatabase->Open();
}

I_TableEx& DatabaseTest::Table(const String& inName) const {
    I_TableEx* table = mDatabase->FindTable(inName);
    if (!table) {
        throw xTableError(ERR_TABLE_NOT_FOUND, inName);
    }
    return *table;
}

void FailEachCallInTurn(I_DatabaseEx& ioDatabase, const DiskCalls& inKinds,
                        const std::function<void()>& inWork,
                        const std::function<void(std::size_t, bool)>& inCheck) {
    for (std::size_t call = 1;; ++call) {
        FailingDisk disk;
        // The open comes after the disk is made, so that the files go through it, and before the
        // plan is set, so that its own calls are not numbered.
        ioDatabase.Open();
        disk.FailOnce(call, inKinds);
        try {
            inWork();
        } catch (const xException&) {
            ASSERT_TRUE(disk.get_HasFailed()) << call;
        }
        const bool hasFailed = disk.get_HasFailed();
        disk.StopFailing();
        inCheck(call, hasFailed);
        // Work that makes three such calls fails in rounds 1 to 3 and ends in round 4. A fatal
        // failure in inCheck ends the loop too.
        if (!hasFailed || ::testing::Test::HasFatalFailure()) {
            EXPECT_GT(call, 1u) << "no call of those kinds was made";
            return;
        }
    }
}

}  // namespace ork::test
