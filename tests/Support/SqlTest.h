#pragma once

#include "ORK/publ/Quillfern.h"
#include "tests/Support/DatabaseTest.h"

namespace ork::test {

/// The rows from the cursor's next one to its last.
Rows FetchRows(zsql::I_Cursor& ioCursor);
/// The same of the columns named, in that order.
Rows FetchColumns(zsql::I_Cursor& ioCursor, const std::vector<std::string>& inColumns);

smart_ptr<zsql::BindValues> Binds(std::initializer_list<smart_ptr<I_Value>> inValues);

/// A new, open SQL database in the temporary folder.
class SqlTest : public KernelTest {
protected:
    /// inFileName names the database's file in the folder, and so the database.
    explicit SqlTest(std::uint32_t inCacheSize = StartedKernel::kDefaultCacheSize,
                     std::string inFileName = "test.zdb");

    /// Closes the database and opens its files through a new object.
    void Reopen();

    std::uint32_t Execute(const String& inSqlText, const smart_ptr<zsql::BindValues>& inBinds = nullptr);
    Rows Query(const String& inSqlText, const smart_ptr<zsql::BindValues>& inBinds = nullptr);

    /// Makes the tables d, of the digits, and three, of 0 to 2, whose cross join kCountedRows gives 300,000
    /// rows, numbered 0 to 299,999 by kRowNumber.
    void MakeCountingTables();
    static constexpr char kRowNumber[] =
        "(a.n * 10000 + b.n * 1000 + c.n * 100 + e.n * 10 + f.n + 100000 * t.n)";
    static constexpr char kCountedRows[] =
        " FROM d a CROSS JOIN d b CROSS JOIN d c CROSS JOIN d e CROSS JOIN d f CROSS JOIN three t";

    // Two faces of one object.
    smart_ptr<zsql::I_SqlDatabase> mSql;
    smart_ptr<I_DatabaseEx> mDatabase;

private:
    void OpenOrCreate();

    std::string mFileName;
};

}  // namespace ork::test
