/*
 * Tests how a table is written as delimited text and read back: what gets quoted, what becomes
 * NULL, which input is refused with a warning and which stops the call. The cases run mostly
 * through the fixture's helpers, which export to or import from files in the test's folder; others
 * drive the lexer, the importer object, the registries or a cursor directly. Two rules hold
 * throughout: an unquoted empty field is NULL while a quoted one is an empty text, and lines and
 * columns in warnings count from 0, though lists are indexed from 1. Failing disks and damaged
 * values come near the end.
 */
#include "ORK/prot/Features/Importers/ORK_ImporterText_Lexer.h"
#include "ORK/prot/Structure_Storage/FieldStorage/ORK_SegmentStorage.h"
#include "ORK/publ/Dump/ORK_DelimitedText.h"
#include "ORK/publ/Dump/ORK_Dumper.h"
#include "ORK/publ/Dump/ORK_I_Exporter.h"
#include "ORK/publ/Dump/ORK_I_Importer.h"
#include "ZShared/Properties/Property.h"
#include "ZShared/Properties/PropertyContainer.h"
#include "ZShared/Properties/StandardProperties.h"
#include "ZShared/RowSets/ArraySet.h"
#include "tests/Support/ExpectError.h"
#include "tests/Support/FailingDisk.h"
#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

class DelimitedText : public SqlTest {
protected:
    // The table must exist, since the result of the lookup is dereferenced at once.
    I_TableEx& Table(const char* inName) { return *mDatabase->FindTable(inName); }

    // Returns the number of records written, without the header line.
    std::uint32_t ExportTo(const char* inTable, const char* inFile,
                           const smart_ptr<I_PropertyContainer>& inOptions) {
        return Table(inTable).Export(kDelimitedText, *mFolder.LocationOf(inFile), inOptions.get());
    }
    // An inMax of 0 sets no bound. The leading 0 is a number of the caller's own, which the result
    // hands back as its kind.
    smart_ptr<ImportResult> ImportFrom(const char* inTable, const char* inFile,
                                       const smart_ptr<I_PropertyContainer>& inOptions,
                                       std::int32_t inMax = 0) {
        return Table(inTable).Import(0, kDelimitedText, *mFolder.LocationOf(inFile), *inOptions, inMax);
    }
    // Writes the bytes to a.csv, replacing what a test put there before, and analyses them with
    // the default options.
    std::uint32_t Analyse(std::string_view inBytes) {
        mFolder.WriteFile("a.csv", inBytes);
        return ImportAnalyse(kDelimitedText, *mFolder.LocationOf("a.csv"), nullptr);
    }
};

smart_ptr<I_Property> Text(const char* inName, const String& inValue) {
    return MakeRef<PropertyString>(inName, inValue);
}

TEST_F(DelimitedText, ExportQuotesWhatWouldNotReadBack) {
    Execute(
        "CREATE TABLE t (n LONG, s VARCHAR(20), d DOUBLE); INSERT INTO t VALUES (1, 'a\"b', 1.5), "
        "(NULL, '', NULL), (3, NULL, -2), (4, 'NULL', 0)");
    EXPECT_EQ(ExportTo("t", "t.csv", MakeProperties({MakeRef<PropertyBoolean>("HasColumnHeader", true)})),
              4u);
    // Texts are quoted and numbers are not. A NULL is an empty field, so the empty text needs its
    // quotes to stay apart from it, and so does the text NULL, which would read as a NULL without
    // them.
    EXPECT_EQ(mFolder.ReadFile("t.csv"),
              "\"n\",\"s\",\"d\"\r\n1,\"a\"\"b\",1.5\r\n,\"\",\r\n3,,-2\r\n4,\"NULL\",0\r\n");
    // A number that holds the field delimiter is quoted.
    ExportTo("t", "t.csv", MakeProperties({Text("FieldDelimiter", u"."), Text("RecordDelimiter", u"")}));
    // The empty record delimiter ends lines with a lone line feed. With no header property set, no
    // header is written.
    EXPECT_EQ(mFolder.ReadFile("t.csv"), "1.\"a\"\"b\".\"1.5\"\n.\"\".\n3..-2\n4.\"NULL\".0\n");

    // So is one whose last units and the delimiter after it would read as a delimiter that begins within it.
    Execute(
        "CREATE TABLE v (a VARIANT, b VARIANT); CREATE TABLE w (a VARIANT, b VARIANT);"
        "INSERT INTO v VALUES ('a:', 'x'), (':', 'y:'), ('b', ':z')");
    // Unquoted, a: before the delimiter :: would give a:::x, which splits after the a and leaves
    // :x. In the same way y: before the line end would show a :: that is not there. The value :z
    // needs no quotes, as b:::z splits at the first :: and keeps its colon.
    const auto options = MakeProperties({Text("FieldDelimiter", u"::"), Text("RecordDelimiter", u":\n")});
    ExportTo("v", "v.csv", options);
    EXPECT_EQ(mFolder.ReadFile("v.csv"), "\"a:\"::x:\n\":\"::\"y:\":\nb:::z:\n");
    EXPECT_EQ(ImportFrom("w", "v.csv", options)->get_AsULong(), 3u);
    EXPECT_EQ(Query("SELECT * FROM w"), Query("SELECT * FROM v"));
}

// A BLOB's value names its stored chain, which neither the export nor the import may take for its bytes; and
// an empty value of a type that is not always quoted would read back as NULL unquoted.
TEST_F(DelimitedText, ABlobGoesAsItsBytesAndAnEmptyValueInQuotes) {
    const char* const columns = " (b BLOB, p PICTURE, v VARBINARY(4), va VARIANT)";
    Execute(std::string("CREATE TABLE t") + columns + "; CREATE TABLE u" + columns +
            "; INSERT INTO t VALUES ('AB,', NULL, '', ''), (NULL, NULL, NULL, NULL), ('', NULL, 'z', 'x')");
    EXPECT_EQ(ExportTo("t", "t.csv", MakeProperties()), 3u);
    // The three bytes of the first BLOB appear as the hexadecimal 41422C. The empty BLOB, binary
    // and variant values are quoted, and the second line is a row of NULLs.
    const std::string lines = "41422C,,\"\",\"\"\r\n,,,\r\n\"\",,7A,x\r\n";
    EXPECT_EQ(mFolder.ReadFile("t.csv"), lines);
    // The added lines end with a line feed alone and use small hexadecimal digits; both are
    // accepted under the default options.
    mFolder.WriteFile("u.csv", lines + "00ff,,,\nzz,,,\n");
    const smart_ptr<ImportResult> result = ImportFrom("u", "u.csv", MakeProperties());
    // The line with zz still counts as a record, with only its bad value left out.
    EXPECT_EQ(result->get_AsULong(), 5u);
    // What is no hexadecimal is refused as a value.
    ASSERT_EQ(result->get_Warnings()->get_Count(), 1u);
    EXPECT_TRUE(result->get_Warnings()->get_ItemAt(1).toUtf8().starts_with(
        "Value was not imported. LINE : 4. COLUMN: 0. Reason: "));
    ExportTo("u", "u.csv", MakeProperties());
    // The second export writes 00FF in capitals and ends the lines with CR LF again. The refused
    // value went in as NULL, so its line is blank.
    EXPECT_EQ(mFolder.ReadFile("u.csv"), lines + "00FF,,,\r\n,,,\r\n");
    // Reads the NULLs straight from the table: the empty BLOB and the empty variant are values,
    // and the refused one is not.
    EXPECT_EQ(Query("SELECT b IS NULL, va IS NULL FROM u"),
              (Rows{{"0", "0"}, {"1", "1"}, {"0", "0"}, {"0", "1"}, {"1", "1"}}));
}

TEST_F(DelimitedText, WhatIsExportedImportsAsItWas) {
    Execute(
        "CREATE TABLE t (n LONG, s VARCHAR(40), d DOUBLE, dt DATE, tx TEXT, b BOOLEAN, m MONEY);"
        "CREATE TABLE u (n LONG, s VARCHAR(40), d DOUBLE, dt DATE, tx TEXT, b BOOLEAN, m MONEY);"
        "INSERT INTO t VALUES (1, ' a,b ', 1.25, '2024-02-29', 'line\r\nnext\ttab \"q\"', TRUE, 12.5),"
        "(NULL, NULL, NULL, NULL, NULL, NULL, NULL), (-3, '', -0.5, '1999-12-31', '', FALSE, 0),"
        "(4, 'NULL', 1e10, NULL, 'caf\u00e9 \u00fc', NULL, -1), (5, 'x\\\\\"', 2, NULL, '.-,', TRUE, 3)");
    // The rows hold blanks around a delimiter, quoted line ends, a tab, backslashes before a
    // quote, a record of nothing but NULLs, and empty texts beside NULL ones.
    const Rows source = Query("SELECT * FROM t");
    struct Case {
        const char* label;
        smart_ptr<I_PropertyContainer> options;
    };
    // The full stop and the dash also occur inside numbers and dates, so under those options such
    // values must be quoted. The accented letters of the rows exist in ISO-8859-1, so that export
    // can succeed.
    const Case cases[] = {
        {"defaults", MakeProperties()},
        {"UTF-16 with a header",
         MakeProperties({Text("Encoding", u"UTF-16"), MakeRef<PropertyBoolean>("HasColumnHeader", true)})},
        {"ISO-8859-1", MakeProperties({Text("Encoding", u"ISO-8859-1")})},
        {"full stop", MakeProperties({Text("FieldDelimiter", u".")})},
        {"dash and a two-unit line end",
         MakeProperties({Text("FieldDelimiter", u"-"), Text("RecordDelimiter", u"|\n")})},
    };
    for (const Case& test : cases) {
        // Empties the target, so that a case is compared with its own import only.
        Execute("DELETE FROM u");
        EXPECT_EQ(ExportTo("t", "t.csv", test.options), 5u) << test.label;
        const smart_ptr<ImportResult> result = ImportFrom("u", "t.csv", test.options);
        EXPECT_EQ(result->get_AsULong(), 5u) << test.label;
        EXPECT_EQ(result->get_Warnings()->get_Count(), 0u) << test.label;
        EXPECT_EQ(Query("SELECT * FROM u"), source) << test.label;
    }
}

TEST_F(DelimitedText, ImportReadsLinesAcrossBlocksAndWarns) {
    Execute("CREATE TABLE u (n LONG, s VARCHAR(300))");
    // More than a block of lines with characters of two to four bytes and quoted line ends.
    std::string file;
    for (int i = 0; i < 40000; ++i) {
        // The number of letters after the quoted line end changes from line to line, from 0 to 89,
        // so block ends fall at many different points of a line. The file comes to some megabytes.
        file += std::to_string(i) + ",\"\xC3\xA9\xF0\x9F\x98\x80 \r\n" + std::string(i % 90, 'x') + "\"\r\n";
    }
    mFolder.WriteFile("big.csv", file);
    EXPECT_EQ(ImportFrom("u", "big.csv", MakeProperties())->get_AsULong(), 40000u);
    // Lets the database build the expected text from n and count the matches, which checks all
    // 40000 rows without reading them out; row 91, for one, must end in a single x.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM u WHERE s = '\u00e9\U0001F600 \r\n' || REPEAT('x', n % 90)"),
              (Rows{{"40000"}}));

    Execute("DELETE FROM u");
    // The x is no number and gives the one warning. The surplus third value is dropped without a
    // word, both ways to write a quote inside quotes are read, and the last line lacks its second
    // field and its line end.
    mFolder.WriteFile("a.csv", "1,a\nx,b,surplus\n3,\"c\"\"d\"\n4,\"e\\\"f\"\n5");
    const smart_ptr<ImportResult> result = ImportFrom("u", "a.csv", MakeProperties());
    EXPECT_EQ(result->get_AsULong(), 5u);
    ASSERT_EQ(result->get_Warnings()->get_Count(), 1u);
    const std::string warning = result->get_Warnings()->get_ItemAt(1).toUtf8();
    EXPECT_TRUE(warning.starts_with("Value was not imported. LINE : 1. COLUMN: 0. Reason: ")) << warning;
    EXPECT_EQ(Query("SELECT n, s FROM u"),
              (Rows{{"1", "a"}, {"NULL", "b"}, {"3", "c\"d"}, {"4", "e\"f"}, {"5", "NULL"}}));
    // Bytes of another encoding than UTF-8 go in as substitution characters, and the import says so.
    Execute("DELETE FROM u");
    // Three bytes here form no UTF-8 character. They are counted over the whole file and told in
    // one warning, not in one for each value.
    mFolder.WriteFile("latin.csv", "1,caf\xE9\n2,\xA4 and \xFF\n");
    const smart_ptr<ImportResult> latin = ImportFrom("u", "latin.csv", MakeProperties());
    EXPECT_EQ(latin->get_AsULong(), 2u);
    ASSERT_EQ(latin->get_Warnings()->get_Count(), 1u);
    EXPECT_EQ(
        latin->get_Warnings()->get_ItemAt(1).toUtf8(),
        "Bytes that the encoding has no character for were imported as substitution characters. COUNT : 3");
    // An import that its bound stops has decoded the text after its last record too, and says so.
    Execute("DELETE FROM u");
    const smart_ptr<ImportResult> bounded = ImportFrom("u", "latin.csv", MakeProperties(), 1);
    // The first record holds just one of the three bytes, yet the count is 3, which is why this
    // warning speaks of the text read after the records as well.
    EXPECT_EQ(bounded->get_AsULong(), 1u);
    ASSERT_EQ(bounded->get_Warnings()->get_Count(), 1u);
    EXPECT_EQ(bounded->get_Warnings()->get_ItemAt(1).toUtf8(),
              "Bytes that the encoding has no character for were read as substitution characters, in the "
              "records imported or in the text read after them. COUNT : 3");
    Execute("DELETE FROM u");
    // A bound equal to the number of lines leaves no text after the last record, so the wording is
    // that of an import without a bound.
    const smart_ptr<ImportResult> whole = ImportFrom("u", "latin.csv", MakeProperties(), 2);
    EXPECT_EQ(whole->get_AsULong(), 2u);
    ASSERT_EQ(whole->get_Warnings()->get_Count(), 1u);
    EXPECT_EQ(
        whole->get_Warnings()->get_ItemAt(1).toUtf8(),
        "Bytes that the encoding has no character for were imported as substitution characters. COUNT : 3");
    // A value that the end of the file cuts inside its quotes, as a cut in a file's copy leaves it, may have
    // lost its end, and a quote that no other closes takes the lines after it: the value is left NULL.
    for (const char* cut : {"1,\"abc\"\n2,\"de", "1,\"abc\"\n2,\"de\"\"", "1,\"abc\"\n2,\"d,e\"\"\n3,x\n"}) {
        Execute("DELETE FROM u");
        mFolder.WriteFile("cut.csv", cut);
        const smart_ptr<ImportResult> result = ImportFrom("u", "cut.csv", MakeProperties());
        EXPECT_EQ(result->get_AsULong(), 2u) << cut;
        ASSERT_EQ(result->get_Warnings()->get_Count(), 1u) << cut;
        EXPECT_EQ(
            result->get_Warnings()->get_ItemAt(1).toUtf8(),
            "Value was not imported. LINE : 1. COLUMN: 1. Reason: the file ends inside the quotes of the "
            "value, which may have cut it short")
            << cut;
        EXPECT_EQ(Query("SELECT n, s FROM u"), (Rows{{"1", "abc"}, {"2", "NULL"}})) << cut;
    }

    Execute("DELETE FROM u");
    const auto options = MakeProperties();
    for (const bool header : {false, true}) {
        // The container serves both rounds, so the old header setting is taken out before the new
        // one goes in.
        options->RemoveByName(u"HasColumnHeader");
        options->Add(MakeRef<PropertyBoolean>("HasColumnHeader", header));
        // The bound of each call is its own, and the caller's options keep the last one.
        for (const std::int32_t bound : {2, 4, 0}) {
            // With a header the first line is skipped, which leaves 4 of the 5. Without one, the 5
            // records at bound 0 show that the 4 stored in the options by the call before no
            // longer holds. The rows pile up in u, as only the counts matter here.
            EXPECT_EQ(Table("u").Import(kDelimitedText, *mFolder.LocationOf("a.csv"), *options, bound),
                      bound == 0 ? (header ? 4u : 5u) : static_cast<std::uint32_t>(bound));
            EXPECT_EQ(GetLongProperty(options.get(), Prop_MaxRecordsToImport::kName, -1), bound);
        }
    }
    // This call takes no bound of its own and finds it in the options.
    EXPECT_EQ(Import(kDelimitedText, Table("u"), *mFolder.LocationOf("a.csv"),
                     MakeProperties({MakeRef<Prop_MaxRecordsToImport>(3)}).get()),
              3u);
}

/// The values of every line, NULL as nullopt.
using Lines = std::vector<std::vector<std::optional<std::u16string>>>;

// Reads a whole file through the lexer with blocks of the given size. NextLine sets the count of
// values in the line and returns false after the last one; the values are copied, so the result
// outlives the lexer.
Lines ReadLines(const I_Location& inFile, const DelimitedOptions& inOptions, std::size_t inBlockSize) {
    ImporterText_Lexer lexer(inFile, inOptions, inBlockSize);
    Lines lines;
    for (std::size_t count = 0; lexer.NextLine(count);) {
        auto& line = lines.emplace_back();
        for (std::size_t index = 0; index < count; ++index) {
            line.push_back(lexer.get_IsNull(index) ? std::nullopt
                                                   : std::optional(std::u16string(lexer.get_Value(index))));
        }
    }
    return lines;
}

TEST_F(DelimitedText, LinesReadTheSameWhereverABlockEnds) {
    // '$' stands for the field delimiter, '#' for the line end.
    const std::string_view lines =
        "1$\"a \xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\"$NULL$\"NULL\"$$\"\"#"
        "2$\"q\"\"d \\\"b\\\" e\"$\"\r\nin\rside\"\"\"$x\"y#"
        "3$\xF0\x9F\x98\x80\xF0\x9F\x98\x81$\"\\\"\"\"$\"a\\\"$tail";
    const auto spell = [&](std::string_view inField, std::string_view inLineEnd) {
        std::string bytes;
        for (const char byte : lines) {
            bytes += byte == '$' ? inField : byte == '#' ? inLineEnd : std::string_view(&byte, 1);
        }
        return bytes;
    };
    const std::string utf8 = spell(",", "\r\n");
    DelimitedOptions defaults;
    DelimitedOptions twoUnits;
    twoUnits.fieldDelimiter = u";;";
    twoUnits.recordDelimiter = u"|\n";
    twoUnits.hasRecordDelimiter = true;
    DelimitedOptions utf16 = defaults;
    utf16.encoding = "UTF-16LE";
    std::string utf16File;
    const String decoded{std::string_view(utf8)};
    // Writes each unit with its low byte first: U+4E2D becomes 2D 4E, and a character beyond the
    // first plane becomes two such pairs. No signature goes in front, as the encoding is named in
    // the options.
    for (const char16_t unit : decoded.view()) {
        utf16File += static_cast<char>(unit & 0xFF);
        utf16File += static_cast<char>(unit >> 8);
    }
    // NULL and an empty field are nulls when unquoted and texts when quoted. A backslash before a
    // quote inside a value stands for that quote, but before a doubled quote or the closing one it
    // stays as a character. A quote in the middle of an unquoted value is kept as it is.
    const Lines expected = {
        {u"1", u"a \u00e9\u4e2d\U0001F600", std::nullopt, u"NULL", std::nullopt, u""},
        {u"2", u"q\"d \"b\" e", u"\r\nin\rside\"", u"x\"y"},
        {u"3", u"\U0001F600\U0001F601", u"\\\"", u"a\\", u"tail"},
    };
    const std::tuple<const char*, std::string, DelimitedOptions> cases[] = {
        {"defaults", utf8, defaults},
        {"two-unit delimiters", spell(";;", "|\n"), twoUnits},
        {"UTF-16", utf16File, utf16}};
    for (const auto& [label, bytes, options] : cases) {
        mFolder.WriteFile("b.csv", bytes);
        const smart_ptr<I_Location> file = mFolder.LocationOf("b.csv");
        // The file in a single block comes first, then all smaller sizes down to one byte, so that
        // a block ends inside every longer character, delimiter and pair of quotes. The assertion
        // stops at the first size that differs, rather than report hundreds.
        ASSERT_EQ(ReadLines(*file, options, bytes.size()), expected) << label;
        for (std::size_t block = 1; block < bytes.size(); ++block) {
            ASSERT_EQ(ReadLines(*file, options, block), expected) << label << ", blocks of " << block;
        }
    }
}

// A plain number is read by a shorter road than one with a blank before it, which the full reader takes: in
// every numeric type both must come to the same rows and the same warnings.
TEST_F(DelimitedText, PlainNumbersGoInAsTheirTextsWould) {
    const char* const columns =
        "(b BYTE, s SHORT, us USHORT, l LONG, ul ULONG, ll LLONG, ull ULLONG, f FLOAT, d DOUBLE, m MONEY)";
    Execute(std::string("CREATE TABLE plain ") + columns + "; CREATE TABLE blank " + columns);
    // Besides plain values there are signs, a negative zero, numbers without a leading digit,
    // fractions for whole-number columns such as 1.9 for a LONG, and numbers outside their type,
    // such as 300 for a BYTE. The refusals are thus compared along with the values.
    const std::vector<std::string> lines = {
        "1,2,3,4,5,6,7,8.5,9.25,10.125",
        "-0,+12,-1,2147483648,-5,999999999999999999,18446744073709551615,1.5,-0.0,-3.14159",
        "300,40000,70000,1.9,4294967296,-9223372036854775808,-1,3.4e39,123456789012345.6,.5",
        "255,-32768,65535,-2147483648,4294967295,1234567890123456789,0.7,0.1,0.30000000000000004,-.25",
    };
    std::string plain;
    std::string blank;
    for (const std::string& line : lines) {
        plain += line + "\n";
        // Puts a blank before each number, at the start of the line and after each comma: 1,2
        // becomes " 1, 2".
        blank += " ";
        for (const char unit : line) {
            blank += unit == ',' ? std::string(", ") : std::string(1, unit);
        }
        blank += "\n";
    }
    mFolder.WriteFile("plain.csv", plain);
    mFolder.WriteFile("blank.csv", blank);
    const smart_ptr<ImportResult> plainResult = ImportFrom("plain", "plain.csv", MakeProperties());
    const smart_ptr<ImportResult> blankResult = ImportFrom("blank", "blank.csv", MakeProperties());
    EXPECT_EQ(plainResult->get_AsULong(), lines.size());
    EXPECT_EQ(Query("SELECT * FROM plain"), Query("SELECT * FROM blank"));
    // Equal counts are needed before the warnings can be compared item by item, and at least one
    // must exist for that comparison to show anything.
    ASSERT_EQ(plainResult->get_Warnings()->get_Count(), blankResult->get_Warnings()->get_Count());
    EXPECT_GT(plainResult->get_Warnings()->get_Count(), 0u);
    for (std::uint32_t item = 1; item <= plainResult->get_Warnings()->get_Count(); ++item) {
        EXPECT_EQ(plainResult->get_Warnings()->get_ItemAt(item),
                  blankResult->get_Warnings()->get_ItemAt(item));
    }
}

TEST_F(DelimitedText, AnalyseCountsTheFirstLine) {
    EXPECT_EQ(Analyse("a,b,c"), 3u);
    EXPECT_EQ(Analyse("a,b,c\r\nd\n"), 3u);
    EXPECT_EQ(Analyse("\"a,b\",c\n"), 2u);
    // A lone line end still makes a line with one empty value, while an empty file has no line and
    // so no columns.
    EXPECT_EQ(Analyse("\n"), 1u);
    EXPECT_EQ(Analyse(""), 0u);
}

TEST_F(DelimitedText, RefusalsComeBeforeTheTargetIsTouched) {
    Execute("CREATE TABLE t (n LONG); INSERT INTO t VALUES (1)");
    // The same file serves as the target of the exports and the source of the imports. Its text
    // shows whether a refused export has touched it.
    mFolder.WriteFile("t.csv", "kept");
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED_EXPORT_FORMAT,
                 Export(1, Table("t"), *mFolder.LocationOf("t.csv"), nullptr));
    EXPECT_ERROR(ERR_INVALID_CHARACTER_SET,
                 ExportTo("t", "t.csv", MakeProperties({Text("Encoding", u"no-such")})));
    EXPECT_EQ(mFolder.ReadFile("t.csv"), "kept");
    // The delimited text format is not among these numbers, and no importer answers to them, so
    // import and analysis both refuse them.
    for (const std::uint32_t kind : {1u, 2u, 7u}) {
        EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED_EXPORT_FORMAT,
                     Import(kind, Table("t"), *mFolder.LocationOf("t.csv"), nullptr));
        EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED_EXPORT_FORMAT,
                     ImportAnalyse(kind, *mFolder.LocationOf("t.csv"), nullptr));
    }
    EXPECT_ERROR(ERR_INVALID_CHARACTER_SET,
                 ImportFrom("t", "t.csv", MakeProperties({Text("Encoding", u"no-such")})));
    // A character that the encoding lacks fails the export, and the target stays.
    Execute("CREATE TABLE s (s VARCHAR(5)); INSERT INTO s VALUES ('\u4e2d')");
    // Unlike the refusals above, this one depends on a value in the table and not on the options
    // alone.
    EXPECT_ERROR(ERR_INVALID_CHARACTER_SET,
                 ExportTo("s", "t.csv", MakeProperties({Text("Encoding", u"ISO-8859-1")})));
    EXPECT_EQ(mFolder.ReadFile("t.csv"), "kept");
}

/// Counts what the export hands it, in the order it comes.
class CountingExporter final : public RefCounted<I_Exporter> {
public:
    // Has the signature that the registry expects of a factory and ignores what it is given, so
    // nothing is opened or written.
    static smart_ptr<I_Exporter> Create(I_TableEx&, const I_Location&, const I_PropertyContainer*) {
        return MakeRef<CountingExporter>();
    }
    void ExportHeader() override { sCalls += "h"; }
    void ExportRecord() override { sCalls += "r"; }
    void Commit() override { sCalls += "c"; }

    // Static because the export makes the object itself and the test never holds it. It must be
    // cleared before a run whose calls are to be checked.
    static inline std::string sCalls;
};

TEST_F(DelimitedText, FormatKindsGoThroughTheRegistries) {
    Execute("CREATE TABLE t (n LONG); INSERT INTO t VALUES (1), (2), (3)");
    // The first registration of a kind stays.
    EXPECT_FALSE(RegisterExporterFactory(kDelimitedText, CountingExporter::Create));
    // The kind is taken already, so even a null factory is turned away and does not replace the
    // working one.
    EXPECT_FALSE(RegisterImporterFactory(kDelimitedText, nullptr));
    // Nothing takes this registration back. Its result is not checked, so running the test twice
    // in one process still works, as the first registration is the same factory.
    RegisterExporterFactory(40, CountingExporter::Create);
    CountingExporter::sCalls.clear();
    EXPECT_EQ(Export(40, Table("t"), *mFolder.LocationOf("t.any"), nullptr), 3u);
    // The header is asked for once, then a record for each row, then the commit. The count of 3
    // comes from Export, since this exporter returns none.
    EXPECT_EQ(CountingExporter::sCalls, "hrrrc");
    EXPECT_FALSE(mFolder.LocationOf("t.any")->get_Exists());
}

TEST_F(DelimitedText, TheImporterKeepsItsRecordsAndFailedLines) {
    Execute("CREATE TABLE k (n LONG UNIQUE); CREATE TABLE lg (n LONG)");
    // Logs each insert into k for which the trigger fires, so that lg shows whether an import
    // fired it.
    Execute("CREATE TRIGGER counts AFTER INSERT ON k FOR EACH ROW BEGIN INSERT INTO lg VALUES (NEW.n); END");
    mFolder.WriteFile("k.csv", "1\nx\n1\n2\n");
    const smart_ptr<I_Importer> importer =
        CreateImporter(kDelimitedText, *mFolder.LocationOf("k.csv"), &Table("k"), nullptr);
    ASSERT_TRUE(importer);
    EXPECT_EQ(importer->get_MaxRecordsToImport(), I_Importer::kNoBound);
    EXPECT_EQ(importer->get_InputSize(), 8u);
    // The list of failed lines is null until there is a failure.
    EXPECT_FALSE(importer->get_FailedLines());
    // The call returns false at the end of the input. A refused record does not end the loop: the
    // 2 after the duplicate is still imported.
    while (importer->ImportRecord()) {
    }
    // Line 1's value is refused and its record added with the field blank; line 2's record is refused.
    EXPECT_EQ(importer->get_ImportedRecords()->get_Count(), 3u);
    ASSERT_TRUE(importer->get_FailedLines());
    // A line counts as failed both when only a value was refused and when its whole record was.
    // The lines are numbered from 0, so these are the x and the second 1, which breaks the unique
    // key.
    EXPECT_EQ(importer->get_FailedLines()->get_Count(), 2u);
    EXPECT_EQ(importer->get_FailedLines()->get_ItemAt(1), 1u);
    EXPECT_EQ(importer->get_FailedLines()->get_ItemAt(2), 2u);
    EXPECT_EQ(Query("SELECT n FROM k ORDER BY n"), (Rows{{"NULL"}, {"1"}, {"2"}}));

    // Through the table: the same refusals as warnings, and no trigger fired.
    Execute("DELETE FROM k; DELETE FROM lg");
    const auto options = MakeProperties();
    const smart_ptr<ImportResult> result =
        Table("k").Import(9, kDelimitedText, *mFolder.LocationOf("k.csv"), *options, 0);
    EXPECT_EQ(result->get_Kind(), 9u);
    EXPECT_EQ(result->get_AsULong(), 3u);
    ASSERT_EQ(result->get_Warnings()->get_Count(), 2u);
    EXPECT_TRUE(result->get_Warnings()->get_ItemAt(2).toUtf8().starts_with(
        "Exception caught during import of the record at line : 2. Reason: "));
    EXPECT_EQ(Query("SELECT COUNT(*) FROM lg"), (Rows{{"0"}}));
    // An ordinary INSERT after the import fires the trigger again, so it was held back for the
    // import only.
    Execute("INSERT INTO k VALUES (5)");
    EXPECT_EQ(Query("SELECT COUNT(*) FROM lg"), (Rows{{"1"}}));

    // A missing file refuses the import before the options are touched.
    const auto untouched = MakeProperties();
    EXPECT_ERROR(ERR_OS_FILE_NOT_FOUND,
                 Table("k").Import(kDelimitedText, *mFolder.LocationOf("none.csv"), *untouched, 4));
    // The bound of 4 would have been stored in the options had the call come that far.
    EXPECT_EQ(untouched->get_Count(), 0u);
}

TEST_F(DelimitedText, AFailingDiskIsToldAndLeavesTheTarget) {
    Execute("CREATE TABLE t (n LONG, s VARCHAR(300)); CREATE TABLE u (n LONG, s VARCHAR(300))");
    std::string file;
    // About two and a half megabytes, so that writing and reading the file take several disk
    // calls, each of which can be made to fail.
    for (int i = 0; i < 12000; ++i) {
        file += std::to_string(i) + ",\"" + std::string(200, 'x') + "\"\n";
    }
    mFolder.WriteFile("u.csv", file);
    EXPECT_EQ(ImportFrom("t", "u.csv", MakeProperties())->get_AsULong(), 12000u);
    // An export with no failures, kept as the text that t.csv must hold in the end.
    const std::uint32_t whole = ExportTo("t", "whole.csv", MakeProperties());
    ExpectEachFailedCallKeeps("t.csv", "kept", [&] { ExportTo("t", "t.csv", MakeProperties()); });
    EXPECT_EQ(whole, 12000u);
    EXPECT_EQ(mFolder.ReadFile("t.csv"), mFolder.ReadFile("whole.csv"));

    // A file that stops being readable fails the import, whichever of its blocks the disk refuses.
    for (std::size_t call = 1; call <= 4; ++call) {
        // Each round sets up its own failing disk and refuses a later read than the round before.
        // Nothing is checked about the rows that u may have received by then.
        FailingDisk disk;
        disk.FailOnce(call, {EDiskCall::kRead});
        EXPECT_ERROR(ERR_OS_FILE, ImportFrom("u", "u.csv", MakeProperties())) << call;
    }
}

// Where the table reads tolerantly, a run of a column that cannot be read at once is read record by record,
// and a damaged value is blanked with a warning: the export writes what those reads give, and nothing of the
// run's texts, which were never read.
TEST_F(DelimitedText, ADamagedValueOfATableReadTolerantlyIsWrittenBlank) {
    Execute("CREATE TABLE t (n LONG, s TEXT); INSERT INTO t VALUES (1, 'one'), (2, 'two'), (3, 'three')");
    Reopen();
    I_TableEx& table = Table("t");
    // Damages record 2 alone by letting its text start at segment 9, so that the values beside it
    // can still be read.
    dynamic_cast<BLOBStorage&>(*table.get_FieldPtr(String("s"))->get_FldStorage()).PutFirstSegment(2, 9);
    // Before the table is marked for tolerant reading, the damage fails the export.
    EXPECT_ANY_THROW(ExportTo("t", "t.csv", MakeProperties()));
    table.put_HasMark(true);
    // The damaged record is still counted and written. Its text is an empty field without quotes,
    // which reads back as NULL and not as an empty text.
    EXPECT_EQ(ExportTo("t", "t.csv", MakeProperties()), 3u);
    EXPECT_EQ(mFolder.ReadFile("t.csv"), "1,\"one\"\r\n2,\r\n3,\"three\"\r\n");
}

TEST_F(DelimitedText, AFailedLastFlushFailsTheImport) {
    Execute("CREATE TABLE t (n LONG, s VARCHAR(20)); CREATE INDEX tn ON t (n)");
    std::string file;
    for (int i = 0; i < 500; ++i) {
        file += std::to_string(i) + ",row " + std::to_string(i) + "\n";
    }
    mFolder.WriteFile("t.csv", file);
    {
        // The rows fit in the cache, so the first write that reaches the disk is the flush's.
        FailingDisk disk;
        Reopen();
        // Set after the reopen, so that opening the database is not disturbed. From here on
        // writes, changes of length and syncs fail until StopFailing, while reads go on.
        disk.FailFrom(1, {EDiskCall::kWrite, EDiskCall::kSetLength, EDiskCall::kSync},
                      ERR_INSUFFICIENT_DISKSPACE);
        EXPECT_ERROR(ERR_INSUFFICIENT_DISKSPACE, ImportFrom("t", "t.csv", MakeProperties()));
        // Makes sure that the error came from a refused disk call.
        EXPECT_TRUE(disk.get_HasFailed());
        // The disk must work again before the queries and before the database is closed.
        disk.StopFailing();
        // The index holds every record that went in.
        EXPECT_EQ(Query("SELECT COUNT(*) FROM t WHERE n = 250"), (Rows{{"1"}}));
        // Together with the search for 250, this shows that the failed flush did not take back the
        // records: all 500 are still found.
        EXPECT_EQ(Query("SELECT COUNT(*) FROM t WHERE n >= 0"), (Rows{{"500"}}));
    }
}

TEST_F(DelimitedText, ACursorExportsItsRowsAndImportsIntoItsTable) {
    Execute("CREATE TABLE t (n LONG, s VARCHAR(9)); INSERT INTO t VALUES (1, 'a'), (2, 'b'), (3, 'c')");
    // The export follows the query and not the table: its columns in their order, its condition
    // and its sorting.
    const smart_ptr<zsql::I_Cursor> rows = mSql->SqlSelect("SELECT s, n FROM t WHERE n > 1 ORDER BY n DESC");
    EXPECT_EQ(rows->Export(kDelimitedText, *mFolder.LocationOf("c.csv"), nullptr), 2u);
    EXPECT_EQ(mFolder.ReadFile("c.csv"), "\"c\",3\r\n\"b\",2\r\n");

    mFolder.WriteFile("c.csv", "7,\"g\"\n");
    const smart_ptr<zsql::I_Cursor> target = mSql->SqlSelect("SELECT * FROM t");
    // The cursor passes the import on to the table it selects from, so the new row is found by a
    // separate query.
    EXPECT_EQ(target->Import(kDelimitedText, *mFolder.LocationOf("c.csv"), *MakeProperties()), 1u);
    EXPECT_EQ(Query("SELECT s FROM t WHERE n = 7"), (Rows{{"g"}}));
}

TEST_F(DelimitedText, ATableDumpsAndLoadsThroughItsDatabase) {
    Execute("CREATE TABLE t (n LONG, s VARCHAR(9)); INSERT INTO t VALUES (1, 'a'), (2, 'b')");
    Table("t").Dump(*mFolder.LocationOf("t.xml"), EDumpFormat::kXml, EDumpData::kRecords, true,
                    OS_Type::kUnix, u"UTF-8");
    // The table still holds its rows when the dump is loaded, and loading adds to them, so each
    // row is there twice afterwards.
    Table("t").LoadDump(*mFolder.LocationOf("t.xml"), EDumpFormat::kXml, u"UTF-8");
    EXPECT_EQ(Query("SELECT n, s FROM t ORDER BY n"), (Rows{{"1", "a"}, {"1", "a"}, {"2", "b"}, {"2", "b"}}));
}

}  // namespace
}  // namespace ork::test
