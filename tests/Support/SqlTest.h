#pragma once

#include "ORK/publ/Quillfern.h"
#include "tests/Support/DatabaseTest.h"

namespace ork::test {

/// The rows from the cursor's next one to its last.
Rows FetchRows(zsql::I_Cursor& ioCursor);

smart_ptr<zsql::BindValues> Binds(std::initializer_list<smart_ptr<I_Value>> inValues);

/// A new, open SQL database in the temporary folder.
class SqlTest : public KernelTest {
protected:
    explicit SqlTest(std::uint32_t inCacheSize = StartedKernel::kDefaultCacheSize);

    /// Closes the database and opens its files through a new object.
    void Reopen();

    std::uint32_t Execute(const String& inSqlText, const smart_ptr<zsql::BindValues>& inBinds = nullptr);
    Rows Query(const String& inSqlText, const smart_ptr<zsql::BindValues>& inBinds = nullptr);

    // Two faces of one object.
    smart_ptr<zsql::I_SqlDatabase> mSql;
    smart_ptr<I_DatabaseEx> mDatabase;

private:
    void OpenOrCreate();
};

}  // namespace ork::test
