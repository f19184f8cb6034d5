/*
 * Compares the JSON and XML texts that are made from a cursor, first letter by letter, then by
 * giving them to a real parser. The fixture's Select prepares a query and returns its cursor,
 * which the conversion functions read through to the end. nlohmann's parser checks the JSON and
 * expat the XML. XML_UNICODE has to be defined before expat.h is included, because it decides the
 * character type which that header declares, and it has to fit the expat library that is linked.
 */
#define XML_UNICODE
#include <expat.h>

#include <nlohmann/json.hpp>

#include "tests/Sqlite/SqliteFixture.h"

namespace ork::test {
namespace {

using namespace zsql;

class SqliteTextTest : public SqliteTest {
protected:
    SqliteTextTest() : mDatabase(MakeDatabase()) {}

    // The statement is kept in mStatement so that it outlives this call while the cursor is read.
    // The next call replaces it, so a test finishes with one cursor before it selects again.
    // Location 1 gives the client cursor that the last test needs.
    smart_ptr<I_SqliteCursor> Select(const char* inText, std::int32_t inLocation = 2) {
        mStatement = mDatabase->CreateStatement(inText);
        mStatement->Prepare();
        return mStatement->SqlSelect(inLocation);
    }

    smart_ptr<I_SqliteDatabase> mDatabase;
    smart_ptr<I_SqliteStatement> mStatement;
};

bool IsWellFormedXml(const String& inText) {
    const std::string bytes = inText.toUtf8();
    // Under XML_UNICODE a character of expat has 16 bits, so the name of the encoding is a UTF-16
    // literal although the document itself is passed as UTF-8 bytes.
    XML_Parser parser = XML_ParserCreate(reinterpret_cast<const XML_Char*>(u"UTF-8"));
    // The final argument 1 marks this as the last piece of the document, so an element left open
    // counts as an error too.
    const bool parsed = XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return parsed;
}

TEST_F(SqliteTextTest, TheFormsReadAsTheirExamples) {
    // The second row holds NULL to tell the forms apart: JSON writes null, and XML writes NULL
    // without the quotes that it puts around every value, numbers included.
    mDatabase->SqlExecute("CREATE TABLE t (id, name); INSERT INTO t VALUES (1, 'a'), (2, NULL)");
    const char* query = "SELECT id, name FROM t ORDER BY id";
    EXPECT_EQ(CursorToJSON(Select(query)).toUtf8(),
              "{\r\n\t\"fields\": [\"id\",\"name\"],\r\n\t\"records\": "
              "[\r\n\t\t[1,\"a\"],\r\n\t\t[2,null]\r\n\t]\r\n}");
    EXPECT_EQ(CursorStructureToJSON(Select(query)).toUtf8(), "{\r\n\t\"fields\": [\"id\",\"name\"]\r\n}");
    // The data form keeps the line on which the fields would stand, as a lone tab, so the layout
    // of the rest does not shift.
    EXPECT_EQ(CursorDataToJSON(Select(query)).toUtf8(),
              "{\r\n\t\r\n\t\"records\": [\r\n\t\t[1,\"a\"],\r\n\t\t[2,null]\r\n\t]\r\n}");
    // Without rows the records part is left out altogether, together with the comma before it; no
    // empty array is written.
    EXPECT_EQ(CursorToJSON(Select("SELECT id FROM t WHERE id > 5")).toUtf8(),
              "{\r\n\t\"fields\": [\"id\"]\r\n}");
    EXPECT_EQ(CursorDataToJSON(Select("SELECT id FROM t WHERE id > 5")).toUtf8(), "{\r\n\t\r\n}");
    EXPECT_EQ(CursorToJSON(nullptr).toUtf8(), "{}");

    EXPECT_EQ(
        CursorToXML(Select(query)).toUtf8(),
        "<SqliteCursor>\r\n\t<structure>\r\n\t\t<field name=\"id\"/>\r\n\t\t<field name=\"name\"/>\r\n\r\n"
        "\t</structure>\r\n\t<data>\r\n\t\t<ROW>\r\n\t\t\t<id>\"1\"</id>\r\n\t\t\t<name>\"a\"</name>\r\n"
        "\t\t</ROW>\r\n\t\t<ROW>\r\n\t\t\t<id>\"2\"</id>\r\n\t\t\t<name>NULL</name>\r\n\t\t</ROW>\r\n\r\n"
        "\t</data>\r\n</SqliteCursor>\r\n");
    EXPECT_EQ(CursorDataToXML(nullptr).toUtf8(),
              "<SqliteCursor>\r\n\t<data>\r\n\r\n\t</data>\r\n</SqliteCursor>\r\n");
    EXPECT_EQ(CursorStructureToXML(nullptr).toUtf8(),
              "<SqliteCursor>\r\n\t<Structure>\r\n\r\n\t</Structure>\r\n</SqliteCursor>\r\n");

    // The statement's own JSON select keeps no cursor afterwards.
    const auto statement = mDatabase->CreateStatement(query);
    statement->Prepare();
    EXPECT_EQ(statement->SqlSelectAsJSON(), CursorToJSON(Select(query)));
}

TEST_F(SqliteTextTest, AwkwardNamesAndValuesGiveDocumentsThatParse) {
    const char* query =
        "SELECT count(*), 1 AS \"a\"\"b\", 'q\"\\\\' || char(1) || '<&>' AS \"<x>\", x'00ff' AS b, x'' AS e, "
        "1e999 AS inf, -1e999 AS ninf, 2.5 AS r, NULL AS n";
    // 1e999 is beyond the range of a double and becomes infinity. JSON has no number for that, so
    // both signs are expected as null.
    const String json = CursorToJSON(Select(query));
    const nlohmann::json document = nlohmann::json::parse(json.toUtf8());
    EXPECT_EQ(document["fields"][1], "a\"b");
    const nlohmann::json& row = document["records"][0];
    EXPECT_EQ(row[2], "q\"\\\\\x01<&>");
    // JSON carries a BLOB in Base64, where the bytes 00 FF are AP8=. XML writes the same bytes as
    // the hex digits 00FF.
    EXPECT_EQ(row[3], "AP8=");
    EXPECT_EQ(row[4], "");
    EXPECT_TRUE(row[5].is_null());
    EXPECT_TRUE(row[6].is_null());
    EXPECT_EQ(row[7], 2.5);
    EXPECT_TRUE(row[8].is_null());

    const String xml = CursorToXML(Select(query));
    // XML 1.0 allows no character 1, not even escaped, so a document that parses shows that the
    // one in the query was replaced or left out.
    EXPECT_TRUE(IsWellFormedXml(xml)) << xml.toUtf8();
    EXPECT_NE(xml.find(u"<b>\"00FF\"</b>"), -1) << xml.toUtf8();
    EXPECT_NE(xml.find(u"<e>\"\"</e>"), -1) << xml.toUtf8();

    // Characters that no element name may hold give way, the noncharacter U+FFFE in a name's text too;
    // the letters of the earlier editions of XML stay.
    const String odd =
        CursorToXML(Select("SELECT 1 AS \"a\xC3\x97"
                           "b\", 2 AS \"\xE2\xAC\xA1x\", 3 AS \"\xD0\xB6\xEF\xBF\xBE\""));
    EXPECT_TRUE(IsWellFormedXml(odd)) << odd.toUtf8();
    EXPECT_NE(odd.find(u"<a_b>\"1\"</a_b>"), -1) << odd.toUtf8();
    EXPECT_NE(odd.find(u"<_x>\"2\"</_x>"), -1) << odd.toUtf8();
    EXPECT_NE(odd.find(u"<\u0436_>\"3\"</\u0436_>"), -1) << odd.toUtf8();
    EXPECT_NE(odd.find(u"<field name=\"\u0436\uFFFD\"/>"), -1) << odd.toUtf8();
}

TEST_F(SqliteTextTest, AClientCursorGivesOnlyTheRowsAheadOfIt) {
    mDatabase->SqlExecute("CREATE TABLE t (id); INSERT INTO t VALUES (1), (2), (3)");
    const auto cursor = Select("SELECT id FROM t ORDER BY id", 1);
    // The step takes row 1, so the first text holds rows 2 and 3. Writing them uses up the cursor,
    // and the second text has no records.
    cursor->NextRecord();
    EXPECT_EQ(CursorDataToJSON(cursor).toUtf8(),
              "{\r\n\t\r\n\t\"records\": [\r\n\t\t[2],\r\n\t\t[3]\r\n\t]\r\n}");
    EXPECT_EQ(CursorDataToJSON(cursor).toUtf8(), "{\r\n\t\r\n}");
}

}  // namespace
}  // namespace ork::test
