#pragma once

#include <functional>

#include "ORK/publ/Sql/ORK_I_Sqlite.h"
#include "tests/Support/KernelTest.h"

namespace ork::test {

/// A started kernel, a folder, and SQLite files in it.
class SqliteTest : public KernelTest {
protected:
    /// A database object on the file of that name in the folder, opened when inCreate is set.
    smart_ptr<zsql::I_SqliteDatabase> MakeDatabase(std::string_view inName = "shop.sqlite",
                                                   bool inCreate = true);

    /// The text of each cell of the query's rows, "NULL" for NULL, rows joined by "\n" and cells by "|".
    static std::string Rows(zsql::I_SqliteDatabase& ioDatabase, const char* inQuery);
};

/// Expects an xException of that code whose first two arguments are those given; an argument given as null
/// is not compared.
::testing::AssertionResult ThrowsSqlite(ErrorCode inCode, const char* inFirst, const char* inSecond,
                                        const std::function<void()>& inAction);

#define EXPECT_SQLITE_ERROR(code, first, second, ...) \
    EXPECT_TRUE(::ork::test::ThrowsSqlite(code, first, second, [&] { __VA_ARGS__; }))

}  // namespace ork::test
