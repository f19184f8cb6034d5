/*
 * Runs SELECT statements that end in FOR JSON or FOR XML and checks the one text that each gives.
 * Some texts are compared exactly; others go to independent parsers, nlohmann for JSON and expat
 * for XML, so that odd names, values and joins are covered without spelling out their output. The
 * fixture makes the table t and hands out result texts, and each test adds the rows and tables it
 * needs, so its later checks depend on its earlier inserts. XML_UNICODE must be defined before
 * expat.h is included, because it makes XML_Char a 16-bit type.
 */
#define XML_UNICODE
#include <expat.h>

#include <nlohmann/json.hpp>
#include <random>

#include "ORK/publ/Dump/ORK_TableText.h"
#include "ORK/publ/Sql/ORK_I_Cursor.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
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
        // These are EXPECT and not ASSERT because ASSERT needs a function that returns void; after
        // a failed count the function still goes on to read the first field.
        EXPECT_EQ(cursor->get_RecordCount(), 1u);
        EXPECT_EQ(cursor->get_FieldCount(), 1u);
        cursor->FirstRecord();
        const smart_ptr<I_Field> field = cursor->get_Field(1);
        // The marker for NULL is itself an unclosed tag, so a NULL result passed straight to
        // IsWellFormedXml fails the check. Callers that accept NULL must compare with the marker
        // first.
        return field->get_IsNull() ? "<NULL>" : field->GetValue()->get_String().toUtf8();
    }
};

// XML allows one top-level element, while a result has one for each row or outer record, so the
// text is parsed inside a root of its own. An empty text therefore counts as well formed.
bool IsWellFormedXml(const std::string& inText) {
    const std::string document = "<root>" + inText + "</root>";
    // Only the encoding's name is 16-bit, as XML_Char is here; the document itself is passed as
    // UTF-8 bytes, and naming the encoding tells expat to read it so.
    XML_Parser parser = XML_ParserCreate(reinterpret_cast<const XML_Char*>(u"UTF-8"));
    // The last argument marks this as the final piece of input, which makes expat report elements
    // still open at the end instead of waiting for more.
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
    // XML over no rows is NULL, whereas JSON above is still an object with name and fields, only
    // without its "records" member. Code that reads the JSON has to allow for that missing member.
    EXPECT_EQ(Text("SELECT a, b FROM t WHERE a > 5 FOR XML RAW"), "<NULL>");

    Execute("INSERT INTO t VALUES (NULL, NULL)");
    EXPECT_EQ(Text("SELECT a, b FROM t WHERE a IS NULL FOR JSON"),
              "{\r\n\t\"name\": \"t\",\r\n\t\"fields\": [\"a\",\"b\"],\r\n\t\"records\": [\r\n\t\t[null,null]"
              "\r\n\t]\r\n}");
    // XML shows a missing value as the word NULL in the attribute or element, where JSON has its
    // own null.
    EXPECT_EQ(Text("SELECT a, b FROM t WHERE a IS NULL FOR XML RAW"), "<ROW a=\"NULL\" b=\"NULL\" />\r\n");
    EXPECT_EQ(Text("SELECT a, b FROM t WHERE a IS NULL FOR XML RAW ELEMENTS"),
              "<ROW>\r\n\t<a>NULL</a>\r\n\t<b>NULL</b>\r\n</ROW>\r\n");
}

TEST_F(ForJsonXml, AttributesOfOneNameAreRefused) {
    // RAW writes all columns as attributes of one element, and XML forbids two attributes of one
    // name there. Child elements may repeat, so the same query passes with ELEMENTS.
    EXPECT_ERROR(ERR_XML_ATTRIBUTE_NAME_NOT_UNIQUE, Text("SELECT a, b, a FROM t FOR XML RAW"));
    EXPECT_NO_THROW(Text("SELECT a, b, a FROM t FOR XML RAW ELEMENTS"));
    Execute("CREATE TABLE u (a LONG); INSERT INTO u VALUES (1)");
    // AUTO gives each table its own element, so t.a and u.a do not meet; RAW puts both on one ROW
    // and must refuse them.
    EXPECT_EQ(Text("SELECT t.a, u.a FROM t JOIN u ON t.a = u.a FOR XML AUTO"),
              "<t a=\"1\">\r\n\t<u a=\"1\" />\r\n</t>\r\n");
    EXPECT_ERROR(ERR_XML_ATTRIBUTE_NAME_NOT_UNIQUE,
                 Text("SELECT t.a, u.a FROM t JOIN u ON t.a = u.a FOR XML RAW"));
    // A value of no table stands in the innermost table's element, beside that table's own columns.
    EXPECT_ERROR(ERR_XML_ATTRIBUTE_NAME_NOT_UNIQUE,
                 Text("SELECT t.a, u.a, u.a + 1 AS a FROM t JOIN u ON t.a = u.a FOR XML AUTO"));
}

TEST_F(ForJsonXml, JoinsNestTheirTables) {
    Execute(
        "CREATE TABLE A (x LONG); CREATE TABLE B (ax LONG, y VARCHAR(5));"
        "INSERT INTO A VALUES (1), (2); INSERT INTO B VALUES (1, 'p'), (1, 'q'), (2, 'r')");
    // Ordering by y yields (1,p), (1,q), (2,r). The two rows with x = 1 are adjacent and share one
    // A element, and the change to 2 closes it and opens the next.
    const char* join = "SELECT A.x, B.y FROM A JOIN B ON A.x = B.ax ORDER BY B.y";
    EXPECT_EQ(Text(String(join) + " FOR XML AUTO"),
              "<A x=\"1\">\r\n\t<B y=\"p\" />\r\n\t<B y=\"q\" />\r\n</A>\r\n"
              "<A x=\"2\">\r\n\t<B y=\"r\" />\r\n</A>\r\n");
    EXPECT_EQ(
        Text(String(join) + " FOR XML AUTO ELEMENTS"),
        "<A>\r\n\t<x>1</x>\r\n\t<B>\r\n\t\t<y>p</y>\r\n\t</B>\r\n\t<B>\r\n\t\t<y>q</y>\r\n\t</B>\r\n</A>\r\n"
        "<A>\r\n\t<x>2</x>\r\n\t<B>\r\n\t\t<y>r</y>\r\n\t</B>\r\n</A>\r\n");
    // A value of no table, such as an expression, is written with the innermost table, which has an element
    // for each row.
    EXPECT_EQ(
        Text("SELECT A.x + 1 AS e, B.y FROM A JOIN B ON A.x = B.ax WHERE A.x = 1 ORDER BY B.y FOR XML AUTO"),
        "<A>\r\n\t<B e=\"2\" y=\"p\" />\r\n\t<B e=\"2\" y=\"q\" />\r\n</A>\r\n");
    // A is the outer element although B.y is selected first: the nesting here follows FROM, not
    // the select list. Within B, y and e keep their order from the select list.
    EXPECT_EQ(
        Text("SELECT B.y, 'k' AS e, A.x FROM A JOIN B ON A.x = B.ax WHERE A.x = 2 FOR XML AUTO ELEMENTS"),
        "<A>\r\n\t<x>2</x>\r\n\t<B>\r\n\t\t<y>r</y>\r\n\t\t<e>k</e>\r\n\t</B>\r\n</A>\r\n");

    // The enclosing record changes while the nested one stays, an outer join gives no record, and the
    // innermost repeats: every start tag still has its end tag.
    Execute("INSERT INTO A VALUES (3), (3)");
    // The first query gives B outside A in the order 1p, 1q, 1r, 2p and so on, so the outer B
    // changes while the nested A stays 1. The two rows with x = 3 match nothing in B, and the left
    // joins therefore give two equal rows without an inner record.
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
    // The first row holds markup characters and "]]>", which would end a CDATA section early; the
    // second is all NULL; the third has empty texts and binaries, a zero and a negative fraction.
    Execute(
        "INSERT INTO \"we<ird\" VALUES (1, 'a\"b<&>]]>', 1.5, '2024-02-29', TRUE, x'00ff', 'line\r\n\ttab', "
        "12.5, x'0102'), (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL), (3, '', -0.25, NULL, FALSE, "
        "x'', '', 0, x'')");
    // The alias gives AUTO a second element name that needs escaping, this time for a space.
    for (const char* query : {"SELECT * FROM \"we<ird\"", "SELECT * FROM \"we<ird\" AS \"x y\""}) {
        const std::string json = Text(String(query) + " FOR JSON");
        EXPECT_TRUE(nlohmann::json::accept(json)) << json;
        for (const char* form :
             {" FOR XML RAW", " FOR XML AUTO", " FOR XML RAW ELEMENTS CDATA", " FOR XML AUTO ELEMENTS"}) {
            const std::string xml = Text(String(query) + form);
            EXPECT_TRUE(IsWellFormedXml(xml)) << form << "\n" << xml;
        }
    }
    // A character that an XML name may not hold is written as _x, its four hex digits and _: "<"
    // is U+003C and becomes _x003C_, a space becomes _x0020_, and the apostrophe _x0027_.
    EXPECT_TRUE(
        Text("SELECT * FROM \"we<ird\" FOR XML AUTO").starts_with("<we_x003C_ird a_x0020_b=\"1\" q_x0027_="))
        << Text("SELECT * FROM \"we<ird\" FOR XML AUTO");
    // The forms that no clause reaches, which have the table's name as their root.
    const smart_ptr<zsql::I_Cursor> rows = mSql->SqlSelect("SELECT * FROM \"we<ird\"");
    const smart_ptr<I_TableEx> table = QueryAs<I_TableEx>(rows->get_Table());
    for (const auto build :
         {&Dumper_XML_Table_To_String::BuildDataXML, &Dumper_XML_Table_To_String::BuildStructureXML,
          &Dumper_XML_Table_To_String::BuildStructureAndDataXML}) {
        // Each form gets a new writer, so its text holds the output of that one call.
        const auto writer = MakeRef<Dumper_XML_Table_To_String>(table);
        ((*writer).*build)();
        const std::string xml = writer->get_Text().toUtf8();
        EXPECT_TRUE(IsWellFormedXml(xml)) << xml;
        // The two forms with a structure list the columns as values of a single-quoted attribute,
        // so the apostrophe in the name q' has to appear as an entity there.
        if (build != &Dumper_XML_Table_To_String::BuildDataXML) {
            EXPECT_NE(xml.find("<field name='q&apos;'/>"), xml.npos) << xml;
        }
    }

    // Accepting the text above proves only its syntax; reading values back shows that the escapes
    // restore them. Records and columns count from 0, so [0][6] is tx of the first row and [0][4]
    // is bo, which must be a JSON true and not a text.
    const nlohmann::json document = nlohmann::json::parse(Text("SELECT * FROM \"we<ird\" FOR JSON"));
    EXPECT_EQ(document["name"], "we<ird");
    EXPECT_EQ(document["records"][0][1], "a\"b<&>]]>");
    EXPECT_EQ(document["records"][0][6], "line\r\n\ttab");
    EXPECT_EQ(document["records"][0][4], true);
    EXPECT_TRUE(document["records"][1][0].is_null());
}

TEST_F(ForJsonXml, WhatXmlCannotWriteAsItIs) {
    Execute(
        "CREATE TABLE odd (s VARCHAR(10), l LLONG ARRAY[2]);"
        "INSERT INTO odd VALUES ('a\uFFFF<\x01', ARRAY[1, NULL])");
    // XML 1.0 allows neither U+FFFF nor U+0001, even as a reference. Inside CDATA a reference is
    // plain text to the parser, so it may stand there; elsewhere both characters are replaced by
    // U+FFFD.
    const struct {
        const char* query;
        const char* text;
    } cases[] = {
        // An array's items are named by their positions, which may not begin an XML name.
        {"SELECT l FROM odd FOR XML RAW ELEMENTS",
         "<ROW>\r\n\t<l>\r\n\t\t<_x0031_>1</_x0031_>\r\n\t\t<_x0032_>NULL</_x0032_>\r\n</l>\r\n</ROW>\r\n"},
        // A CDATA section may hold only what XML carries: U+FFFF is a reference inside it, as U+0001 is.
        {"SELECT s FROM odd FOR XML RAW ELEMENTS CDATA",
         "<ROW>\r\n\t<s><![CDATA[a&#65535;&lt;&#1;]]></s>\r\n</ROW>\r\n"},
        {"SELECT s FROM odd FOR XML AUTO ELEMENTS", "<odd>\r\n\t<s>a\uFFFD&lt;\uFFFD</s>\r\n</odd>\r\n"},
        {"SELECT s FROM odd FOR XML RAW CDATA", "<ROW s=\"a\uFFFD&lt;\uFFFD\" />\r\n"},
    };
    for (const auto& [query, text] : cases) {
        const std::string xml = Text(query);
        EXPECT_EQ(xml, text) << query;
        EXPECT_TRUE(IsWellFormedXml(xml)) << query << "\n" << xml;
    }
}

TEST_F(ForJsonXml, BlankDocumentsAreNull) {
    // A JSON column takes an empty text and one of blanks only as its blank value, which holds no value.
    Execute(
        "CREATE TABLE docs (j JSON, n LONG); INSERT INTO docs VALUES ('', 1), (' \t\r\n ', 2), (' [1] ', 3)");
    // The lambda returns void, as ASSERT_TRUE requires, and a failed assertion leaves only the
    // lambda. Text that is not JSON stops there, before parse would throw.
    const auto expect = [](const std::string& inText) {
        ASSERT_TRUE(nlohmann::json::accept(inText)) << inText;
        const nlohmann::json records = nlohmann::json::parse(inText)["records"];
        // The document ' [1] ' stands in the record as a nested array, not as a quoted text.
        EXPECT_EQ(records, nlohmann::json::parse(R"([[null,1],[null,2],[[1],3]])")) << inText;
    };
    expect(Text("SELECT * FROM docs FOR JSON"));
    // The same records are expected when the dumper reads the table directly, without a SELECT.
    // The build call has to come before the buffer is read.
    Dumper_JSON_Table_To_String data({}, QueryAs<I_TableEx>(mDatabase->get_Table("docs")));
    data.BuildDataOnlyJSON();
    expect(data.GetBuffer().toUtf8());
}

/// A value of the column type for an SQL literal, NULL a time in five.
std::string RandomLiteral(std::mt19937& ioRandom, const std::string& inType) {
    if (ioRandom() % 5 == 0) {
        return "NULL";
    }
    // These go between single quotes unescaped, so a quote inside a text must already be doubled
    // for SQL, as in uo''te.
    static const char* const kTexts[] = {
        "plain", "",          " both ends ",  "a<b&c>d",   "q\"uo''te",
        "]]>",   "tab\there", "line\r\nnext", "caf\u00e9", "\U0001F600 beyond"};
    // The range is -1000 to 1000. The fraction is appended as text, so -3 becomes -3.25.
    const int number = static_cast<int>(ioRandom() % 2001) - 1000;
    if (inType == "LONG") {
        return std::to_string(number);
    }
    if (inType == "DOUBLE" || inType == "MONEY") {
        return std::to_string(number) + ".25";
    }
    if (inType == "BOOLEAN") {
        // An odd negative number gives -1 here, which also counts as true.
        return number % 2 ? "TRUE" : "FALSE";
    }
    if (inType == "DATE") {
        // Years run from 2010 to 2029, months from 01 to 09 and days from 10 to 18, so every date
        // exists in its month.
        return "'20" + std::to_string(10 + ioRandom() % 20) + "-0" + std::to_string(1 + ioRandom() % 9) +
               "-1" + std::to_string(ioRandom() % 9) + "'";
    }
    if (inType == "VARBINARY(8)" || inType == "BLOB") {
        return ioRandom() % 2 ? "x'00ff10'" : "x''";
    }
    return std::string("'") + kTexts[ioRandom() % std::size(kTexts)] + "'";
}

TEST_F(ForJsonXml, SeededRandomResultsAndJoinsParse) {
    constexpr int kTables = 12;
    static const char* const kTypes[] = {"LONG", "VARCHAR(20)", "DOUBLE",       "DATE", "BOOLEAN",
                                         "TEXT", "MONEY",       "VARBINARY(8)", "BLOB"};
    static const char* const kNames[] = {"v", "a b", "q'", "l<t", "amp&", "x>y"};
    std::mt19937 random(20261230);
    for (int table = 1; table <= kTables; ++table) {
        const std::string name = "\"r " + std::to_string(table) + "\"";
        std::vector<std::string> types;
        std::string create = "CREATE TABLE " + name + " (k" + std::to_string(table) + " LONG";
        for (int column = 0; column < 2; ++column) {
            // The table's number and the column's index end each name, as in "a b3_0", so no two
            // columns of a join share a name; FOR XML RAW would refuse them otherwise.
            types.push_back(kTypes[random() % std::size(kTypes)]);
            create += std::string(", \"") + kNames[random() % std::size(kNames)] + std::to_string(table) +
                      "_" + std::to_string(column) + "\" " + types.back();
        }
        Execute(create + ")");
        // Keys of each table are unique, so that a join of all of them stays small; most joins are outer, so
        // that most results have rows.
        std::vector<int> keys = {1, 2, 3, 4};
        std::shuffle(keys.begin(), keys.end(), random);
        // The bound is drawn again at each pass and lies between 1 and 4. Each table thus gets at
        // least one row, and row stays below 4, the number of keys.
        for (std::size_t row = 0; row < 1 + random() % 4; ++row) {
            std::string insert = "INSERT INTO " + name + " VALUES (" + std::to_string(keys[row]);
            for (const std::string& type : types) {
                insert += ", " + RandomLiteral(random, type);
            }
            Execute(insert + ")");
        }
    }
    for (int count = 1; count <= kTables; ++count) {
        for (int round = 0; round < 3; ++round) {
            std::string query = "SELECT * FROM \"r 1\"";
            for (int table = 2; table <= count; ++table) {
                const std::string t = std::to_string(table);
                // Every table joins to the key of the first, where it matches at most one row, so
                // a result has at most four rows. An inner join can leave none.
                query += std::string(random() % 5 != 0 ? " LEFT JOIN " : " JOIN ") + "\"r " + t +
                         "\" ON \"r 1\".k1 = \"r " + t + "\".k" + t;
            }
            if (random() % 2) {
                query += " ORDER BY k" + std::to_string(1 + random() % count) + (random() % 2 ? " DESC" : "");
            }
            const std::string json = Text(query + " FOR JSON");
            if (json != "<NULL>") {
                EXPECT_TRUE(nlohmann::json::accept(json)) << query << "\n" << json;
                // The records are the query's rows in its order: each table's key, or null where an outer
                // join found none, stands where the rows have it.
                const Rows rows = Query(query);
                // A result without rows has no "records" member, so an empty array stands in and
                // the sizes still compare as 0 and 0.
                const nlohmann::json records =
                    nlohmann::json::parse(json).value("records", nlohmann::json::array());
                // This has to stop the test on a mismatch, since the loop below indexes records by
                // the positions of rows.
                ASSERT_EQ(records.size(), rows.size()) << query;
                for (std::size_t row = 0; row < rows.size(); ++row) {
                    // Each table adds three columns, its key and two random ones, so the keys
                    // stand at 0, 3, 6 and so on. Only they are compared, as plain integers whose
                    // JSON form equals the row's text.
                    for (std::size_t key = 0; key < rows[row].size(); key += 3) {
                        const nlohmann::json& cell = records[row][key];
                        EXPECT_EQ(cell.is_null() ? std::string("NULL") : cell.dump(), rows[row][key])
                            << query << " row " << row;
                    }
                }
            }
            for (const char* form : {" FOR XML RAW", " FOR XML AUTO", " FOR XML RAW ELEMENTS CDATA",
                                     " FOR XML AUTO ELEMENTS", " FOR XML AUTO ELEMENTS CDATA"}) {
                const std::string xml = Text(query + form);
                // Inner joins may leave no rows, and XML is then NULL, which has to be let through
                // before the parser sees the marker.
                EXPECT_TRUE(xml == "<NULL>" || IsWellFormedXml(xml)) << query << form << "\n" << xml;
            }
        }
    }
}

TEST_F(ForJsonXml, ReportIsRefused) {
    // The clause is written out with its format, page range and encoding, and the expected answer
    // is that the feature is not supported.
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED,
                 Text("SELECT a FROM t FOR REPORT p.r AS HTML PAGES 2 TO 5 ENCODE BASE64"));
}

}  // namespace
}  // namespace ork::test
