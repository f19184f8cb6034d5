/*
 * Checks that rows written as delimited text and read back are the rows they were, for random
 * values in 31 columns under many choices of encoding, delimiters and header. RowMaker draws the
 * values from a seed and Fill binds them into table t. The test exports t, imports the file into
 * its empty twin u with equal options, and compares the two as texts; where no bound cuts the
 * import short, it also exports u and compares the files. The column list, the table of kinds and
 * the INSERT's placeholders go by position, so they must change together.
 */
#include <charconv>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>

#include "ORK/publ/Dump/ORK_DelimitedText.h"
#include "ZShared/Properties/Property.h"
#include "ZShared/Properties/PropertyContainer.h"
#include "ZShared/Values/I_Value.h"
#include "ZShared/Values/ValueFactory.h"
#include "tests/Support/EveryKindOfReal.h"
#include "tests/Support/Seeds.h"
#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

/// A column of every type but the picture's, whose text is no picture; p is what the pointer points at.
constexpr char kSchema[] =
    "CREATE TYPE colour AS ENUM8('red', 'green', 'blue');"
    "CREATE TABLE p (n LONG); INSERT INTO p VALUES (1), (2), (3);";
// Both t and u are created from this one list, so a value meets the same type on its way out and
// back. The INSERT names no columns: the order here is what pairs a column with its entry in
// kKinds.
constexpr char kColumns[] =
    " (b8 BYTE, i16 SHORT, u16 USHORT, i24 MEDIUM, u24 UMEDIUM, i32 LONG, u32 ULONG, i64 LLONG, u64 ULLONG, "
    "f32 FLOAT, f64 DOUBLE, dc DECIMAL(18, 4), mn MONEY, bo BOOLEAN, da DATE, ti TIME, dt DATETIME, "
    "ts TIMESTAMP, vc VARCHAR(60), st STRING(40), tx TEXT, js JSON, bl BLOB, vb VARBINARY(32), "
    "fb FIXEDBINARY(8), en colour, ar LONG ARRAY[3], va VARIANT, s32 SERIAL32, s64 SERIAL64, "
    "up OBJECTPTR REFERENCES p)";
// Sizes kKinds and counts the placeholders in Fill. Too many entries in kKinds would not compile,
// but a missing one would quietly become an integer from 0 to 0 at the end of the array.
constexpr int kColumnCount = 31;

/// The kinds of value that the generator makes, a column each, in the order of kColumns.
enum class EKind {
    kInteger,
    kFloat,
    kDouble,
    // Stands for both DECIMAL(18, 4) and MONEY, whose texts are made with four decimals.
    kFixed,
    kBoolean,
    kDate,
    kTime,
    kDateTime,
    kText,
    kJson,
    kBytes,
    kColour,
    kArray,
    kVariant,
    kSerial,
    kPointer,
};

// The least is signed and the greatest unsigned, so that one pair can hold INT64_MIN as well as
// UINT64_MAX. Kinds that take no range leave both at zero.
struct ColumnKind {
    EKind kind;
    std::int64_t least = 0;
    std::uint64_t greatest = 0;  ///< Of an integer; the longest text, in units.
};

constexpr ColumnKind kKinds[kColumnCount] = {
    {EKind::kInteger, 0, 255},
    {EKind::kInteger, -32768, 32767},
    {EKind::kInteger, 0, 65535},
    {EKind::kInteger, -8388608, 8388607},
    {EKind::kInteger, 0, 16777215},
    {EKind::kInteger, -2147483648LL, 2147483647},
    {EKind::kInteger, 0, 4294967295ULL},
    {EKind::kInteger, INT64_MIN, INT64_MAX},
    {EKind::kInteger, 0, UINT64_MAX},
    {EKind::kFloat},
    {EKind::kDouble},
    {EKind::kFixed},
    {EKind::kFixed},
    {EKind::kBoolean},
    {EKind::kDate},
    {EKind::kTime},
    {EKind::kDateTime},
    {EKind::kDateTime},
    {EKind::kText, 0, 60},
    {EKind::kText, 0, 40},
    {EKind::kText, 0, 400},
    {EKind::kJson},
    {EKind::kBytes, 0, 100},
    {EKind::kBytes, 0, 32},
    {EKind::kBytes, 8, 8},
    {EKind::kColour},
    {EKind::kArray},
    {EKind::kVariant},
    {EKind::kSerial},
    {EKind::kSerial},
    {EKind::kPointer},
};

/// What a text is made of: the delimiters of every case, quotes, a backslash before a quote, each line
/// end, the word that an unquoted field reads as NULL, and a character of every plane of Unicode.
const std::u16string kFragments[] = {
    u"a",          u"Zz",         u" ",          u",",          u":",          u"\u2028",     u";",
    u"|",          u"\t",         u"::",         u"\u00a7",     u"\"",         u"\"\"",       u"\\\"",
    u"\\",         u"\\\"\"",     u"\r",         u"\n",         u"\r\n",       u"NULL",       u"null",
    u"'",          u"\u00e9",     u"\u00ff",     u"\u4e2d",     u"\uFFFD",     u"\U0001F600", u"\U00020000",
    u"\U00030000", u"\U00040041", u"\U00050041", u"\U00060041", u"\U00070041", u"\U00080041", u"\U00090041",
    u"\U000A0041", u"\U000B0041", u"\U000C0041", u"\U000D0041", u"\U000E0041", u"\U000F0041", u"\U0010FFFD",
};

/// Whether the fragment is Latin-1, which the one encoding of a single byte here can write.
bool IsLatin1(std::u16string_view inText) {
    // Works on UTF-16 units: both halves of a surrogate pair lie above 0xFF, so a character beyond
    // the first plane is refused as well.
    return std::ranges::all_of(inText, [](char16_t inUnit) { return inUnit <= 0xFF; });
}

// Turns each char into one unit with no decoding, which is right for ASCII only; a byte of a
// longer UTF-8 sequence would become a wrong unit.
std::u16string Widened(std::string_view inAscii) {
    return {inAscii.begin(), inAscii.end()};
}

/// Makes a table's rows from one seed, as the texts that are bound into its INSERT, NULL as nothing.
class RowMaker {
public:
    // The standard fixes what the engine gives for a seed, and the draws are remainders of it
    // rather than library distributions, so the seed in a failure message leads back to the same
    // rows.
    RowMaker(std::uint32_t inSeed, bool inLatin1Only) : mRandom(inSeed), mLatin1Only(inLatin1Only) {}

    /// Binary values are bound as bytes, any others as texts.
    std::vector<smart_ptr<I_Value>> Row(std::uint32_t inNumber) {
        std::vector<smart_ptr<I_Value>> row;
        // One value for each column, in the order in which the placeholders take them.
        for (const ColumnKind& column : kKinds) {
            // A serial column draws from its sequence where the line leaves it blank, as an INSERT that names
            // no value does.
            if (column.kind != EKind::kSerial && Chance(10)) {
                // A NULL is bound as an empty text with its null flag set, for binary columns too.
                row.push_back(CreateValueString(u""));
                row.back()->put_IsNull(true);
            } else if (column.kind == EKind::kBytes) {
                // The limit of 1000 is well above the longest binary value that kKinds allows, 100
                // bytes.
                row.push_back(CreateValue(EValueType::kVarBinary, {.maxLength = 1000}));
                const std::vector<std::uint8_t> bytes = Bytes(column);
                row.back()->put_Data(bytes);
            } else {
                row.push_back(CreateValueString(Value(column, inNumber)));
            }
        }
        return row;
    }

private:
    bool Chance(int inPercent) { return static_cast<int>(mRandom() % 100) < inPercent; }
    // The bound must not be zero; the result runs from 0 to one less than it.
    std::uint64_t Below(std::uint64_t inBound) { return mRandom() % inBound; }

    // Gives the text for any kind but bytes, which Row makes and binds itself before it would call
    // here.
    std::u16string Value(const ColumnKind& inColumn, std::uint32_t inNumber) {
        switch (inColumn.kind) {
            case EKind::kInteger: return Widened(Integer(inColumn));
            case EKind::kFloat: return Widened(Real(true));
            case EKind::kDouble: return Widened(Real(false));
            case EKind::kFixed: return Widened(Fixed());
            case EKind::kBoolean: return Chance(50) ? u"1" : u"0";
            case EKind::kDate: return Widened(Date());
            case EKind::kTime: return Widened(Time());
            case EKind::kDateTime: return Widened(Date() + " " + Time());
            case EKind::kText: return Text(inColumn.greatest);
            // The inner text is limited to 20 units before Json escapes it, so the escaped one can
            // be longer. The fixed part puts quotes, commas, colons, blanks and an unquoted null
            // into every document.
            case EKind::kJson: return u"{\"k\": \"" + Json(Text(20)) + u"\", \"n\": [1, 2.5, null]}";
            case EKind::kBytes: return {};
            case EKind::kColour: return std::u16string(std::array{u"red", u"green", u"blue"}[Below(3)]);
            case EKind::kArray:
                // Two elements for a column that is declared with three, such as [42, -7].
                return Widened("[" + std::to_string(Below(100)) + ", " +
                               std::to_string(-std::int64_t(Below(9))) + "]");
            case EKind::kVariant:
                // Half of the variants look like a 32-bit integer and half are free text, which
                // may be empty or the word NULL.
                return Chance(50) ? Widened(std::to_string(static_cast<std::int32_t>(mRandom()))) : Text(20);
            // Rows 0, 1 and 2 get 1, 4 and 7, and so on up to 34 for row 11. Consecutive numbers
            // drawn by an import could not match these.
            case EKind::kSerial: return Widened(std::to_string(inNumber * 3 + 1));
            // Points at one of the three rows that kSchema puts into p.
            case EKind::kPointer: return Widened(std::to_string(1 + Below(3)));
        }
        return {};
    }

    std::string Integer(const ColumnKind& inColumn) {
        // Nearly a third of the draws are one of the two ends of the range, which an even draw
        // from a wide type would hardly ever hit.
        if (Chance(30)) {
            return Chance(50) ? std::to_string(inColumn.least) : std::to_string(inColumn.greatest);
        }
        // Unsigned arithmetic wraps to the right distance even from a negative least: for -32768
        // to 32767 it gives 65535. A range of the full 64 bits has a span of UINT64_MAX, where
        // span + 1 would be zero and the remainder undefined, so the raw draw is taken instead.
        const std::uint64_t span = inColumn.greatest - static_cast<std::uint64_t>(inColumn.least);
        const std::uint64_t offset = span == UINT64_MAX ? mRandom() : mRandom() % (span + 1);
        // The sum wraps back the same way: least -32768 with offset 40000 gives 7232. Read as
        // signed where the range has negatives, it is the number meant; ULLONG's upper half needs
        // the unsigned reading.
        const std::uint64_t value = static_cast<std::uint64_t>(inColumn.least) + offset;
        return inColumn.least < 0 ? std::to_string(static_cast<std::int64_t>(value)) : std::to_string(value);
    }

    std::string Real(bool inIsFloat) {
        double value = 0;
        if (Chance(30)) {
            const std::vector<double> kinds = EveryKindOfReal();
            value = kinds[Below(kinds.size())];
        } else {
            // A number from -1000 to 1000 in steps of a thousandth, scaled by a power of two from
            // -50 to 49, so that very small and very large magnitudes both occur.
            value = std::ldexp(static_cast<double>(mRandom() % 2000001) / 1000 - 1000,
                               static_cast<int>(Below(100)) - 50);
        }
        // Without a precision, to_chars writes the shortest text that reads back as the same
        // value. A FLOAT is narrowed first, or its text would carry digits that only a double can
        // hold. The array gets no terminator, so the string is built from the two ends.
        std::array<char, 40> text{};
        const auto end = inIsFloat ? std::to_chars(text.begin(), text.end(), static_cast<float>(value)).ptr
                                   : std::to_chars(text.begin(), text.end(), value).ptr;
        return {text.begin(), end};
    }

    std::string Fixed() {
        // Counts ten-thousandths, from -100000000.0000 to 99999999.9999.
        const std::int64_t units =
            static_cast<std::int64_t>(mRandom() % 2'000'000'000'000) - 1'000'000'000'000;
        // The sign is kept apart because the whole part may be zero: -5000 units become -0.5000,
        // where dividing the signed number would lose the minus.
        const std::string sign = units < 0 ? "-" : "";
        const std::uint64_t magnitude = static_cast<std::uint64_t>(units < 0 ? -units : units);
        std::string fraction = std::to_string(magnitude % 10000);
        // Fills the fraction up to four digits: 10007 units are 1 and 7, which must read 1.0007
        // and not 1.7.
        fraction.insert(0, 4 - fraction.size(), '0');
        return sign + std::to_string(magnitude / 10000) + "." + fraction;
    }

    std::string Date() {
        char text[16];
        // Days stop at 28, so that any month of any year has the date drawn.
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(1 + Below(9999)),
                      static_cast<int>(1 + Below(12)), static_cast<int>(1 + Below(28)));
        return text;
    }

    std::string Time() {
        char text[20];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", static_cast<int>(Below(24)),
                      static_cast<int>(Below(60)), static_cast<int>(Below(60)),
                      static_cast<int>(Below(1000)));
        return text;
    }

    // Joins up to eleven random fragments; inLongest counts UTF-16 units. The result may well be
    // empty, which must come back as an empty text and not as NULL.
    std::u16string Text(std::uint64_t inLongest) {
        std::u16string text;
        for (std::uint64_t pieces = Below(12); pieces > 0; --pieces) {
            const std::u16string& fragment = kFragments[Below(std::size(kFragments))];
            // A fragment that does not fit is left out whole and still uses up its turn. Cutting
            // it could leave half a surrogate pair, which is no character.
            if ((mLatin1Only && !IsLatin1(fragment)) || text.size() + fragment.size() > inLongest) {
                continue;
            }
            text += fragment;
        }
        return text;
    }

    // Escapes a text for use inside a JSON string, so that a quote or backslash in it cannot end
    // the string early.
    static std::u16string Json(std::u16string_view inText) {
        std::u16string escaped;
        for (const char16_t unit : inText) {
            if (unit == u'"' || unit == u'\\') {
                escaped += u'\\';
                escaped += unit;
            } else if (unit < 0x20) {
                // Line feed, carriage return and tab are the only control characters in
                // kFragments, so whatever is neither of the first two is a tab. A new fragment
                // with another control character needs a case here.
                escaped += unit == u'\n' ? u"\\n" : unit == u'\r' ? u"\\r" : u"\\t";
            } else {
                escaped += unit;
            }
        }
        return escaped;
    }

    /// Bytes with the delimiters, quotes, line ends and backslash among them.
    std::vector<std::uint8_t> Bytes(const ColumnKind& inColumn) {
        // Equal bounds mean a fixed length, as for FIXEDBINARY(8); otherwise the length is drawn
        // from 0 up to the greatest.
        const std::uint64_t length = inColumn.least == static_cast<std::int64_t>(inColumn.greatest)
                                         ? inColumn.greatest
                                         : Below(inColumn.greatest + 1);
        std::vector<std::uint8_t> bytes;
        for (std::uint64_t i = 0; i < length; ++i) {
            bytes.push_back(Chance(20) ? std::array<std::uint8_t, 5>{0x2C, 0x22, 0x0A, 0x0D, 0x5C}[Below(5)]
                                       : static_cast<std::uint8_t>(mRandom()));
        }
        return bytes;
    }

    std::mt19937_64 mRandom;
    bool mLatin1Only;
};

/// The seeds to run: QUILLFERN_IMPORT_SEEDS=FIRST:COUNT, or else the few that a run of the tests takes.
std::vector<std::uint32_t> ImportSeeds() {
    return Seeds("QUILLFERN_IMPORT_SEEDS", 1, 4);
}

smart_ptr<I_Property> Text(const char* inName, const String& inValue) {
    return MakeRef<PropertyString>(inName, inValue);
}

// One way to write and read the file; the label names it in failure messages.
struct OptionSet {
    const char* label;
    std::vector<std::pair<const char*, std::u16string>> texts;
    // With no value the property is left out and the default holds, which is a different case from
    // one set to false.
    std::optional<bool> hasHeader;
    // Must go with an encoding of Latin-1: a single character that the encoding lacks would fail
    // the whole export.
    bool isLatin1 = false;
    std::int32_t bound = 0;  ///< On the records imported, which are then the first so many.

    // Makes a new container at each call, because an import stores its bound in the options it is
    // given, and the export that follows must not see that.
    smart_ptr<I_PropertyContainer> Make() const {
        const smart_ptr<I_PropertyContainer> options = MakeProperties();
        for (const auto& [name, value] : texts) {
            options->Add(Text(name, String(std::u16string_view(value))));
        }
        if (hasHeader) {
            options->Add(MakeRef<PropertyBoolean>("HasColumnHeader", *hasHeader));
        }
        return options;
    }
};

// Bounds of 5 and 7 lie below the twelve rows that Fill adds, so those imports do stop early.
const OptionSet kOptionSets[] = {
    {"defaults", {}, std::nullopt},
    {"a header in UTF-8 after its signature", {{"Encoding", u"UTF-8"}}, true},
    {"UTF-16 and semicolons", {{"Encoding", u"UTF-16"}, {"FieldDelimiter", u";"}}, false},
    {"UTF-16BE, tabs and carriage returns",
     {{"Encoding", u"UTF-16BE"}, {"FieldDelimiter", u"\t"}, {"RecordDelimiter", u"\r"}},
     std::nullopt},
    {"UTF-16LE, bars and line feeds",
     {{"Encoding", u"UTF-16LE"}, {"FieldDelimiter", u"|"}, {"RecordDelimiter", u""}},
     true},
    {"UTF-32 and a bound", {{"Encoding", u"UTF-32"}}, std::nullopt, false, 5},
    {"ISO-8859-1", {{"Encoding", u"ISO-8859-1"}}, true, true},
    {"two-unit delimiters", {{"FieldDelimiter", u"::"}, {"RecordDelimiter", u"|\n"}}, std::nullopt},
    {"delimiters beyond ASCII",
     {{"FieldDelimiter", u"\u00a7"}, {"RecordDelimiter", u"\u2028"}},
     std::nullopt},
    {"an empty field delimiter, CR LF said and a bound",
     {{"FieldDelimiter", u""}, {"RecordDelimiter", u"\r\n"}},
     true,
     false,
     7},
    // Delimiters that values hold: the spaces of dates and texts, the digits, signs, points, colons and
    // letters of numbers and times, the NULL that an unquoted field may be, the brackets of arrays.
    {"a space", {{"FieldDelimiter", u" "}}, std::nullopt},
    {"zero and one", {{"FieldDelimiter", u"0"}, {"RecordDelimiter", u"1"}}, std::nullopt},
    {"e and E", {{"FieldDelimiter", u"e"}, {"RecordDelimiter", u"E\n"}}, std::nullopt},
    {"minus and colon", {{"FieldDelimiter", u"-"}, {"RecordDelimiter", u":"}}, std::nullopt},
    {"N and L", {{"FieldDelimiter", u"N"}, {"RecordDelimiter", u"L"}}, std::nullopt},
    {"brackets", {{"FieldDelimiter", u"]["}, {"RecordDelimiter", u"}\n"}}, std::nullopt},
    {"a backslash", {{"FieldDelimiter", u"\\"}}, std::nullopt},
    {"a line feed between values and CR LF after them",
     {{"FieldDelimiter", u"\n"}, {"RecordDelimiter", u"\r\n"}},
     std::nullopt},
};

/// Each value of each record, in RecID order, as its text, or "(null)".
using Records = std::vector<std::vector<std::string>>;

class DelimitedTextRoundTrip : public SqlTest {
protected:
    // The table must exist. The test drops and creates its tables again for each set of options,
    // so the reference is fetched anew at each use and not kept.
    I_TableEx& Table(const char* inName) { return *mDatabase->FindTable(inName); }

    // The order by RecID lets the rows of two tables be compared by position. Fields are counted
    // from 1.
    Records Read(const char* inTable) {
        Records records;
        const smart_ptr<zsql::I_Cursor> cursor =
            mSql->SqlSelect(String("SELECT * FROM ") + inTable + " ORDER BY RecID");
        while (cursor->NextRecord()) {
            auto& record = records.emplace_back();
            for (std::uint16_t index = 1; index <= cursor->get_FieldCount(); ++index) {
                const smart_ptr<I_Value> value = ReadFieldContent(*cursor->get_Field(index));
                // No fragment holds a parenthesis, so a generated text cannot be taken for this
                // mark of a NULL, while the word NULL as a text can occur.
                record.push_back(value->get_IsNull() ? "(null)" : value->get_String().toUtf8());
            }
        }
        return records;
    }

    // Binds twelve rows through one INSERT with a placeholder for each column. A row that the
    // database refuses is reported with its seed and number, and the others still go in.
    void Fill(std::uint32_t inSeed, bool inLatin1Only) {
        std::string insert = "INSERT INTO t VALUES (";
        for (int column = 0; column < kColumnCount; ++column) {
            insert += column == 0 ? "?" : ", ?";
        }
        insert += ")";
        RowMaker maker(inSeed, inLatin1Only);
        for (std::uint32_t number = 0; number < 12; ++number) {
            const auto binds = MakeRef<zsql::BindValues>();
            for (const smart_ptr<I_Value>& value : maker.Row(number)) {
                binds->AddItem(value);
            }
            try {
                Execute(String(insert), binds);
            } catch (const xException& error) {
                ADD_FAILURE() << "seed " << inSeed << ", record " << number << ": " << error.what();
            }
        }
    }
};

TEST_F(DelimitedTextRoundTrip, EveryRecordComesBackAsItWas) {
    Execute(kSchema);
    std::map<std::string, int> mismatches;
    for (const std::uint32_t seed : ImportSeeds()) {
        for (const OptionSet& options : kOptionSets) {
            Execute(String("DROP TABLE IF EXISTS t; DROP TABLE IF EXISTS u; CREATE TABLE t") + kColumns +
                    "; CREATE TABLE u" + kColumns);
            Fill(seed, options.isLatin1);
            // The comparison starts from what t stored and not from the texts that were bound, so
            // that a conversion made by the INSERT does not count as a loss on the way through the
            // file.
            Records source = Read("t");
            Table("t").Export(kDelimitedText, *mFolder.LocationOf("t.csv"), options.Make().get());
            const smart_ptr<ImportResult> result = Table("u").Import(
                0, kDelimitedText, *mFolder.LocationOf("t.csv"), *options.Make(), options.bound);
            // The bounded import must have taken the first records in order. The smaller of the
            // two sizes is used so that a bound above the row count would not add empty records
            // here.
            if (options.bound != 0) {
                source.resize(std::min<std::size_t>(source.size(), options.bound));
            }
            EXPECT_EQ(result->get_AsULong(), source.size()) << options.label << ", seed " << seed;
            // Nothing in these files should be refused or replaced, so any warning is a failure.
            // Items are counted from 1.
            for (std::uint32_t item = 1; item <= result->get_Warnings()->get_Count(); ++item) {
                ADD_FAILURE() << options.label << ", seed " << seed << ": "
                              << result->get_Warnings()->get_ItemAt(item).toUtf8();
            }
            // Byte for byte, which the texts of binary values read above need not show.
            if (options.bound == 0) {
                Table("u").Export(kDelimitedText, *mFolder.LocationOf("u.csv"), options.Make().get());
                EXPECT_EQ(mFolder.ReadFile("u.csv"), mFolder.ReadFile("t.csv"))
                    << options.label << ", seed " << seed;
            }
            const Records copy = Read("u");
            // Stops the test here if the counts differ, since the loop below indexes copy by the
            // rows of source.
            ASSERT_EQ(copy.size(), source.size()) << options.label << ", seed " << seed;
            for (std::size_t record = 0; record < source.size(); ++record) {
                for (std::size_t column = 0; column < source[record].size(); ++column) {
                    if (copy[record][column] != source[record][column]) {
                        // Counts by column position and label, so that the summary shows which
                        // types fail under which options across the seeds.
                        ++mismatches[std::to_string(column) + " " + options.label];
                        ADD_FAILURE() << options.label << ", seed " << seed << ", record " << record
                                      << ", column " << column << ": " << source[record][column]
                                      << " came back as " << copy[record][column];
                    }
                }
            }
        }
    }
    for (const auto& [kind, count] : mismatches) {
        std::cout << count << " mismatches of column " << kind << "\n";
    }
}

}  // namespace
}  // namespace ork::test
