/*
 * Implements what the SQLite tests share: making a database object in the test's folder, turning a
 * query's result into comparable text, and checking the error an action throws. Rows leaves no
 * statement registered when it succeeds, so tests can count statements around it.
 */
#include "tests/Sqlite/SqliteFixture.h"

namespace ork::test {

smart_ptr<zsql::I_SqliteDatabase> SqliteTest::MakeDatabase(std::string_view inName, bool inCreate) {
    smart_ptr<zsql::I_SqliteDatabase> database =
        zsql::CreateSqliteDatabase(mFolder.LocationOf(inName), 10, 50);
    if (inCreate) {
        database->Create();
    }
    return database;
}

std::string SqliteTest::Rows(zsql::I_SqliteDatabase& ioDatabase, const char* inQuery) {
    const smart_ptr<zsql::I_SqliteStatement> statement = ioDatabase.CreateStatement(inQuery);
    statement->Prepare();
    const smart_ptr<zsql::I_SqliteCursor> cursor = statement->SqlSelect(2);
    std::string text;
    // A null cursor is read as no rows and gives an empty text.
    while (cursor && cursor->NextRecord()) {
        if (!text.empty()) {
            text += "\n";
        }
        for (std::uint32_t column = 0; column < cursor->get_ColumnCount(); ++column) {
            const smart_ptr<I_Value> value = cursor->get_Value(column);
            text += (column ? "|" : "") +
                    (value->get_IsNull() ? std::string("NULL") : value->get_String().toUtf8());
        }
    }
    // The database would otherwise keep the statement and count it. A query that throws earlier
    // does not get this far.
    ioDatabase.RemoveStatement(statement);
    return text;
}

::testing::AssertionResult ThrowsSqlite(ErrorCode inCode, const char* inFirst, const char* inSecond,
                                        const std::function<void()>& inAction) {
    // Only an xException is judged here; anything else passes on to the test.
    try {
        inAction();
    } catch (const xException& error) {
        const auto argument = [&](std::size_t inPosition) {
            const char16_t* text = error.get_Argument(inPosition);
            return text ? String(text).toUtf8() : std::string("(absent)");
        };
        // Argument positions start at 1. A missing argument reads as "(absent)", so it fails
        // against an expected text without a null being read.
        if (error.get_ErrorCode() != inCode || (inFirst && argument(1) != inFirst) ||
            (inSecond && argument(2) != inSecond)) {
            return ::testing::AssertionFailure() << "got " << std::hex << error.get_ErrorCode() << " \""
                                                 << argument(1) << "\" \"" << argument(2) << "\"";
        }
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "nothing was thrown";
}

}  // namespace ork::test
