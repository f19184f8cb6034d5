#define XML_UNICODE
#include <expat.h>

#include <nlohmann/json.hpp>
#include <random>

#include "tests/Support/ExpectError.h"
#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

class ForJsonXml : public SqlTest {
protected:
    ForJsonXml() {
        Execute("CREATE TABLE t (a LONG, b VARCHAR(10)); INSERT INTO t VALUES (1, 'x'), (2, 'y')");
    }

    /// The one value of the one record, or "<NULL>".
    std::string Text(const String& inSqlText) {
        const smart_ptr<zsql::I_Cursor> cursor = mSql->SqlSelect(inSqlText);
        EXPECT_EQ(cursor->get_RecordCount(), 1u);
        EXPECT_EQ(cursor->get_FieldCount(), 1u);
        cursor->FirstRecord();
        const smart_ptr<I_Field> field = cursor->get_Field(1);
        return field->get_IsNull() ? "<NULL>" : field->GetValue()->get_String().toUtf8();
    }
};

bool IsWellFormedXml(const std::string& inText) {
    const std::string document = "<root>" + inText + "</root>";
    XML_Parser parser = XML_ParserCreate(reinterpret_cast<const XML_Char*>(u"UTF-8"));
    const bool parsed =
        XML_Parse(parser, document.data(), static_cast<int>(document.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return parsed;
}

TEST_F(ForJsonXml, TheFormsReadAsDocumented) {
    EXPECT_EQ(Text("SELECT a, b FROM t FOR JSON"),
              "{\r\n\t\"name\": \"t\",\r\n\t\"fields\": [\"a\",\"b\"],\r\n\t\"records\": [\r\n\t\t[1,\"x\"],"
              "\r\n\t\t[2,\"y\"]\r\n\t]\r\n}");
    EXPECT_EQ(Text("SELECT a, b FROM t FOR XML RAW"),
              "<ROW a=\"1\" b=\"x\" />\r\n<ROW a=\"2\" b=\"y\" />\r\n");
    EXPECT_EQ(
        Text("SELECT a, b FROM t FOR XML RAW ELEMENTS"),
        "<ROW>\r\n\t<a>1</a>\r\n\t<b>x</b>\r\n</ROW>\r\n<ROW>\r\n\t<a>2</a>\r\n\t<b>y</b>\r\n</ROW>\r\n");
    EXPECT_EQ(Text("SELECT a, b FROM t FOR XML AUTO"), "<t a=\"1\" b=\"x\" />\r\n<t a=\"2\" b=\"y\" />\r\n");
    EXPECT_EQ(Text("SELECT a FROM t AS u WHERE a = 2 FOR XML AUTO"), "<u a=\"2\" />\r\n");

    // Over no rows.
    EXPECT_EQ(Text("SELECT a, b FROM t WHERE a > 5 FOR JSON"),
              "{\r\n\t\"name\": \"t\",\r\n\t\"fields\": [\"a\",\"b\"]\r\n}");
    EXPECT_EQ(Text("SELECT a, b FROM t WHERE a > 5 FOR XML RAW"), "<NULL>");

    Execute("INSERT INTO t VALUES (NULL, NULL)");
    EXPECT_EQ(Text("SELECT a, b FROM t WHERE a IS NULL FOR JSON"),
              "{\r\n\t\"name\": \"t\",\r\n\t\"fields\": [\"a\",\"b\"],\r\n\t\"records\": [\r\n\t\t[null,null]"
              "\r\n\t]\r\n}");
    EXPECT_EQ(Text("SELECT a, b FROM t WHERE a IS NULL FOR XML RAW"), "<ROW a=\"NULL\" b=\"NULL\" />\r\n");
    EXPECT_EQ(Text("SELECT a, b FROM t WHERE a IS NULL FOR XML RAW ELEMENTS"),
              "<ROW>\r\n\t<a>NULL</a>\r\n\t<b>NULL</b>\r\n</ROW>\r\n");
}

TEST_F(ForJsonXml, AttributesOfOneNameAreRefused) {
    EXPECT_ERROR(ERR_XML_ATTRIBUTE_NAME_NOT_UNIQUE, Text("SELECT a, b, a FROM t FOR XML RAW"));
    EXPECT_NO_THROW(Text("SELECT a, b, a FROM t FOR XML RAW ELEMENTS"));
    Execute("CREATE TABLE u (a LONG); INSERT INTO u VALUES (1)");
    EXPECT_EQ(Text("SELECT t.a, u.a FROM t JOIN u ON t.a = u.a FOR XML AUTO"),
              "<t a=\"1\">\r\n\t<u a=\"1\" />\r\n</t>\r\n");
    EXPECT_ERROR(ERR_XML_ATTRIBUTE_NAME_NOT_UNIQUE,
                 Text("SELECT t.a, u.a FROM t JOIN u ON t.a = u.a FOR XML RAW"));
}

TEST_F(ForJsonXml, JoinsNestTheirTables) {
    Execute(
        "CREATE TABLE A (x LONG); CREATE TABLE B (ax LONG, y VARCHAR(5));"
        "INSERT INTO A VALUES (1), (2); INSERT INTO B VALUES (1, 'p'), (1, 'q'), (2, 'r')");
    const char* join = "SELECT A.x, B.y FROM A JOIN B ON A.x = B.ax ORDER BY B.y";
    EXPECT_EQ(Text(String(join) + " FOR XML AUTO"),
              "<A x=\"1\">\r\n\t<B y=\"p\" />\r\n\t<B y=\"q\" />\r\n</A>\r\n"
              "<A x=\"2\">\r\n\t<B y=\"r\" />\r\n</A>\r\n");
    EXPECT_EQ(
        Text(String(join) + " FOR XML AUTO ELEMENTS"),
        "<A>\r\n\t<x>1</x>\r\n\t<B>\r\n\t\t<y>p</y>\r\n\t</B>\r\n\t<B>\r\n\t\t<y>q</y>\r\n\t</B>\r\n</A>\r\n"
        "<A>\r\n\t<x>2</x>\r\n\t<B>\r\n\t\t<y>r</y>\r\n\t</B>\r\n</A>\r\n");

    // The enclosing record changes while the nested one stays, an outer join gives no record, and the
    // innermost repeats: every start tag still has its end tag.
    Execute("INSERT INTO A VALUES (3), (3)");
    for (const char* query :
         {"SELECT B.y, A.x FROM B CROSS JOIN A WHERE A.x <= 2 ORDER BY A.x, B.y FOR XML AUTO",
          "SELECT B.y, A.x FROM B CROSS JOIN A WHERE A.x <= 2 ORDER BY B.y, A.x FOR XML AUTO ELEMENTS",
          "SELECT A.x, B.y FROM A LEFT JOIN B ON A.x = B.ax FOR XML AUTO",
          "SELECT A.x, B.y FROM A LEFT JOIN B ON A.x = B.ax FOR XML AUTO ELEMENTS",
          "SELECT B.y, A.x FROM B JOIN A ON A.x = B.ax ORDER BY A.x FOR XML AUTO"}) {
        EXPECT_TRUE(IsWellFormedXml(Text(query))) << query << "\n" << Text(query);
    }
}

TEST_F(ForJsonXml, EveryTextParses) {
    Execute(
        "CREATE TABLE \"we<ird\" (\"a b\" LONG, \"q'\" VARCHAR(40), d DOUBLE, dt DATE, bo BOOLEAN, "
        "vb VARBINARY(8), tx TEXT, m MONEY, bl BLOB)");
    Execute(
        "INSERT INTO \"we<ird\" VALUES (1, 'a\"b<&>]]>', 1.5, '2024-02-29', TRUE, x'00ff', 'line\r\n\ttab', "
        "12.5, x'0102'), (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL), (3, '', -0.25, NULL, FALSE, "
        "x'', '', 0, x'')");
    for (const char* query : {"SELECT * FROM \"we<ird\"", "SELECT * FROM \"we<ird\" AS \"x y\""}) {
        const std::string json = Text(String(query) + " FOR JSON");
        EXPECT_NO_THROW((void)nlohmann::json::parse(json)) << json;
        for (const char* form :
             {" FOR XML RAW", " FOR XML AUTO", " FOR XML RAW ELEMENTS CDATA", " FOR XML AUTO ELEMENTS"}) {
            const std::string xml = Text(String(query) + form);
            EXPECT_TRUE(IsWellFormedXml(xml)) << form << "\n" << xml;
        }
    }
    EXPECT_TRUE(
        Text("SELECT * FROM \"we<ird\" FOR XML AUTO").starts_with("<we_x003C_ird a_x0020_b=\"1\" q_x0027_="))
        << Text("SELECT * FROM \"we<ird\" FOR XML AUTO");
    const nlohmann::json document = nlohmann::json::parse(Text("SELECT * FROM \"we<ird\" FOR JSON"));
    EXPECT_EQ(document["name"], "we<ird");
    EXPECT_EQ(document["records"][0][1], "a\"b<&>]]>");
    EXPECT_EQ(document["records"][0][6], "line\r\n\ttab");
    EXPECT_EQ(document["records"][0][4], true);
    EXPECT_TRUE(document["records"][1][0].is_null());
}

TEST_F(ForJsonXml, ReportIsRefused) {
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED,
                 Text("SELECT a FROM t FOR REPORT p.r AS HTML PAGES 2 TO 5 ENCODE BASE64"));
}

}  // namespace
}  // namespace ork::test
