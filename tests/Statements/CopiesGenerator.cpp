/*
 * Builds a database from one random generator and reads it back as text, so that a source and its
 * copy can be compared value by value. Fill creates the schema, then adds records, links, stores
 * and properties through the Make helpers; Read runs a fixed series of queries and returns them in
 * that order, each with its rows. Helpers draw from the shared mRandom, so adding, removing or
 * moving a draw changes the data that later draws give for a seed. RecIDs are not kept by a copy
 * that closes gaps, so Read names such records by their keys.
 */
#include "tests/Statements/CopiesGenerator.h"
#include "tests/Support/Seeds.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <set>

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_FieldContent.h"
#include "ORK/publ/KeyValue/ORK_I_KeyValue.h"
#include "ORK/publ/Schema/ORK_I_SchemaStorable.h"
#include "ORK/publ/Schema/ORK_StoredProperty.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/DateTime/DateTime.h"
#include "ZShared/Values/ValueFactory.h"
#include "tests/Support/EveryKindOfReal.h"
#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

// Fill runs these from first to last, and later statements name objects that earlier ones create,
// so the order counts: kinds comes before child, which refers to it, and ik before fi. Only the
// trigger on child stays enabled, so the rows of journal that come from triggers are those for
// child; an insert into kinds must leave none.
constexpr const char* kSchema[] = {
    "CREATE TYPE \"Co lor\" AS ENUM8('red', 'green', 'blue'), 'de_DE':('rot', 'gruen', 'blau')",
    "CREATE SEQUENCE seq INCREMENT 3 MINVALUE -100 MAXVALUE 1000000 START 7",
    "CREATE KEYVALUE kv",
    "CREATE TABLE kinds (id LONG NOT NULL PRIMARY KEY, b8 BYTE, i16 SHORT, u16 USHORT, i24 MEDIUM, u24 "
    "UMEDIUM, "
    "i32 LONG INDEXED, u32 ULONG, i64 LLONG UNIQUE, u64 ULLONG, f32 FLOAT, f64 DOUBLE INDEXED, dc "
    "DECIMAL(18, 4), "
    "mn MONEY, bo BOOLEAN, da DATE INDEXED, ti TIME, dt DATETIME, ts TIMESTAMP, vc VARCHAR(200) INDEXED, "
    "st STRING(30), tx TEXT, js JSON, bl BLOB, vb VARBINARY(64), fb FIXEDBINARY(8), en \"Co lor\", "
    "ar LONG[3], va VARIANT, nn LONG NOT NULL, df VARCHAR(10) DEFAULT 'x''y', "
    "dm LLONG DEFAULT METHOD('2 * 3 + 1'), twice LLONG METHOD('id * 2'), vlen LONG METHOD('LENGTH(vc)'))",
    "ALTER TABLE kinds ADD CONSTRAINT pos CHECK (id > 0)",
    "ALTER TABLE kinds ADD CONSTRAINT pair INDEX (i16, vc)",
    // Its pointer leads to a record of its own table, which a copy numbers as its source does, and comes
    // before the foreign keys, as it does in a copy; up gets a foreign key to u of the same table.
    "CREATE TABLE tagged (k LONG, u LONG, p OBJECTPTR CONSTRAINT tagged_p REFERENCES tagged ON DELETE SET "
    "NULL, up LONG)",
    "CREATE TABLE child (cid LONG NOT NULL PRIMARY KEY, up OBJECTPTR CONSTRAINT ptr REFERENCES kinds "
    "ON DELETE SET NULL, kid LONG REFERENCES kinds(id) ON DELETE CASCADE, note VARCHAR(60))",
    "CREATE TABLE ik (id LONG IDENTITY UNIQUE, label VARCHAR(20))",
    "CREATE TABLE fi (n LONG, kid LONG REFERENCES ik(id))",
    "CREATE TABLE journal (n LONG, what VARCHAR(10))",
    "CREATE BINARY LINK kc ON TABLES (kinds, child) AS MANY TO MANY",
    "CREATE KEYVALUE notes FOR TABLE kinds",
    "CREATE VIEW even AS SELECT id, vc, f64 FROM kinds WHERE id % 2 = 0",
    "CREATE TRIGGER logged AFTER INSERT ON child FOR EACH ROW BEGIN INSERT INTO journal VALUES (NEW.cid, "
    "'child'); END",
    "CREATE TRIGGER silenced AFTER INSERT ON kinds FOR EACH ROW BEGIN INSERT INTO journal VALUES (NEW.id, "
    "'kinds'); END",
    "ALTER TRIGGER silenced DISABLE",
};

/// The columns of kinds that an INSERT gives, in their order; df and dm are left to their defaults now and
/// then.
constexpr const char* kKindsColumns[] = {
    "id", "b8", "i16", "u16", "i24", "u24", "i32", "u32", "i64", "u64", "f32", "f64", "dc", "mn", "bo", "da",
    "ti", "dt", "ts",  "vc",  "st",  "tx",  "js",  "bl",  "vb",  "fb",  "en",  "ar",  "va", "nn", "df", "dm"};
/// Every column that sorts, the calculated ones too, and the key last, so that the order of the rows is the
/// engine's order of their values; and every column, to be read.
constexpr const char* kKindsSorted =
    "b8, i16, u16, i24, u24, i32, u32, i64, u64, f32, f64, dc, mn, bo, da, ti, dt, ts, "
    "vc, st, en, nn, df, dm, twice, vlen, id";
// Holds what kKindsSorted holds plus tx, js, bl, vb, fb, ar and va, which are read but do not take
// part in the ordering. A column added to kinds belongs here too, or a difference in it goes
// unseen.
constexpr const char* kKindsRead =
    "id, b8, i16, u16, i24, u24, i32, u32, i64, u64, f32, f64, dc, mn, bo, da, ti, dt, ts, "
    "vc, st, tx, js, bl, vb, fb, en, ar, va, nn, df, dm, twice, vlen";

/// Texts that a reader may take for something else.
constexpr const char16_t* kLookalikes[] = {
    u"NULL",
    u"null",
    u"1e5",
    u"-0",
    u"0x1F",
    u"  42  ",
    u"TRUE",
    u"false",
    u"SELECT",
    u"2024-02-29",
    u"nan",
    u"inf",
    u"-Infinity",
    u"1.",
    u".5",
    u"007",
    u"9223372036854775808",
    u"'",
    u"''",
    u"\\",
};
// MakeText strings these together whole. They are quotes, escapes, line ends, markup, comment
// openers, parameter markers, a combining accent, a byte order mark, noncharacters and control
// characters, so chance neighbours form sequences that a writer of dumps has to quote rightly.
constexpr const char16_t* kPieces[] = {
    u"'",         u"\"",     u"`",      u"''",   u"\\",     u"\\'",    u"\\n",    u"\r",
    u"\n",        u"\r\n",   u"\t",     u" ",    u"<",      u">",      u"&",      u"]]>",
    u"<![CDATA[", u"&amp;",  u"--",     u"/*",   u"*/",     u";",      u"?",      u":1",
    u"$(1, 2)",   u"NULL",   u"%",      u"_",    u"\u00e9", u"\u0301", u"\ufeff", u"\ufffe",
    u"\uffff",    u"\ufdd0", u"\u2028", u"\x7f", u"\x01",   u"\x1f",
};

void AppendUnit(std::string& ioText, std::uint32_t inUnit) {
    if (inUnit >= 0x20 && inUnit < 0x7F && inUnit != '\\') {
        ioText += static_cast<char>(inUnit);
        return;
    }
    // A unit of at most 0xFFFF needs seven bytes here: the backslash, the u, four digits and the
    // closing NUL.
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04X", inUnit);
    ioText += escape;
}

// Gives two digits for each byte, the high half first, so 0x0A becomes "0A" and the length of the
// text tells the number of bytes.
std::string Hex(std::span<const std::uint8_t> inBytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (const std::uint8_t byte : inBytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

std::string Bits(std::uint64_t inBits) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(inBits));
    return text;
}

/// A value as a text that tells apart every two values that differ: the units of a text, the bytes of a
/// binary, the bits of a real.
std::string Exactly(const I_Value& inValue) {
    // The bare word stands for a null; a text that reads NULL comes out in quotes below, so the
    // two differ.
    if (inValue.get_IsNull()) {
        return "NULL";
    }
    switch (inValue.get_Category()) {
        case EValueCategory::kSigned: return std::to_string(inValue.get_LLong());
        case EValueCategory::kUnsigned: return std::to_string(inValue.get_ULLong());
        case EValueCategory::kFloat:
        case EValueCategory::kMoney:
            // Reals are compared by their bits because a comparison by value would call -0.0 and
            // 0.0 equal and a NaN unlike itself. A FLOAT is narrowed back to its 32 bits first,
            // and the letter f or d keeps the two widths apart. Money takes the second way, as a
            // double.
            if (inValue.get_Type() == EValueType::kFloat) {
                return "f" + Bits(std::bit_cast<std::uint32_t>(static_cast<float>(inValue.get_Double())));
            }
            return "d" + Bits(std::bit_cast<std::uint64_t>(inValue.get_Double()));
        case EValueCategory::kDate:
        case EValueCategory::kTime:
        case EValueCategory::kDateTime: return "t" + std::to_string(inValue.get_LLong());
        case EValueCategory::kBinary: {
            // The x keeps binary apart from text: the byte 0x41 gives x'41', while the text 41
            // gives '41'.
            return "x'" + Hex(inValue.get_Data()) + "'";
        }
        case EValueCategory::kVariant: {
            // The image holds the held type's code and its value's bytes.
            const auto* variant = dynamic_cast<const I_ValueVariant*>(&inValue);
            if (!variant) {
                return "variant of no kind";
            }
            // The held type's code is written beside the value, so an integer 1 held in one type
            // differs from a 1 held in another. The held value goes through Exactly again, and an
            // empty variant reads as "none".
            const I_Value* inner = variant->get_VariantValue();
            return "type " + std::to_string(static_cast<int>(variant->get_VariantValueType())) + " " +
                   "variant(" + (inner ? Exactly(*inner) : std::string("none")) + ")";
        }
        default: break;
    }
    String text;
    inValue.AppendString(text);
    std::string exact = "'";
    for (const char16_t unit : std::u16string_view(text.c_str(), text.length())) {
        AppendUnit(exact, unit);
    }
    return exact + "'";
}

/// RecID to the key that a copy keeps, so that RecIDs, which a copy numbers anew, compare.
std::map<std::string, std::string> KeysOf(zsql::I_SqlDatabase& ioSql, const std::string& inTable,
                                          const std::string& inKey) {
    std::map<std::string, std::string> keys;
    // Both cells come from ReadExactly, so a RecID has the same spelling here as in the pairs and
    // notes that Read looks up with Find.
    for (const Row& row : ReadExactly(ioSql, "SELECT RecID, " + inKey + " FROM " + inTable)) {
        keys[row[0]] = row[1];
    }
    return keys;
}

// A RecID that leads nowhere becomes a text of its own, such as "no record 17", so a dangling link
// shows up as a difference in the rows and does not stop the reading.
std::string Find(const std::map<std::string, std::string>& inKeys, const std::string& inRecID) {
    const auto found = inKeys.find(inRecID);
    return found == inKeys.end() ? "no record " + inRecID : found->second;
}

/// An XML dump keeps properties and the keys of stores in attributes, where it refuses control characters
/// but line ends and tabs, and U+FFFE and U+FFFF; and an SQL dump refuses a NUL in a store, which takes only
/// literals.
std::u16string WithoutControls(std::u16string inText) {
    // Units are removed and not replaced, so the result can be shorter than the input and even
    // empty; a caller that needs a key has to check for that. Surrogates lie below 0xFFFE and
    // stay, so their pairs remain whole.
    std::erase_if(inText, [](char16_t inUnit) {
        return (inUnit < 0x20 && inUnit != u'\t' && inUnit != u'\n' && inUnit != u'\r') || inUnit >= 0xFFFE;
    });
    return inText;
}

// Appends one UTF-16 unit for a code point below 0x10000 and a surrogate pair for one above. The
// caller must pass no surrogate and nothing beyond 0x10FFFF.
void AppendCodePoint(std::u16string& ioText, std::uint32_t inCodePoint) {
    if (inCodePoint < 0x10000) {
        ioText += static_cast<char16_t>(inCodePoint);
        return;
    }
    // For U+1F600 the remainder is 0xF600; its upper ten bits, 0x3D, give the unit 0xD83D and its
    // lower ten, 0x200, give 0xDE00.
    inCodePoint -= 0x10000;
    ioText += static_cast<char16_t>(0xD800 + (inCodePoint >> 10));
    ioText += static_cast<char16_t>(0xDC00 + (inCodePoint & 0x3FF));
}

}  // namespace

// Runs a query and turns each value into text by Exactly, leaving out the columns named in
// inLeftOut. A query that fails yields a single row with a single cell that holds the error, which
// callers that expect two cells tell by its size.
Rows ReadExactly(zsql::I_SqlDatabase& ioSql, const std::string& inQuery,
                 const std::set<std::string>& inLeftOut) {
    smart_ptr<zsql::I_Cursor> cursor;
    try {
        cursor = ioSql.SqlSelect(String(inQuery.c_str()));
    } catch (const xException& error) {
        // A copy that lacks the object shows it as a difference.
        return {{std::string("error: ") + error.what()}};
    }
    Rows rows;
    // A statement that gives no cursor reads as no rows.
    if (!cursor) {
        return rows;
    }
    // The choice of columns is made once, before the first record. Fields are numbered from 1 and
    // this vector from 0, hence the shift by one between the two loops.
    std::vector<bool> isKept;
    for (std::uint16_t index = 1; index <= cursor->get_FieldCount(); ++index) {
        isKept.push_back(!inLeftOut.contains(cursor->get_Field(index)->get_Name().toUtf8()));
    }
    while (cursor->NextRecord()) {
        Row& row = rows.emplace_back();
        for (std::uint16_t index = 0; index < cursor->get_FieldCount(); ++index) {
            if (isKept[index]) {
                row.push_back(Exactly(*ReadFieldContent(*cursor->get_Field(index + 1))));
            }
        }
    }
    return rows;
}

// The list is built at the first call and kept for the process, so a row count set in the
// environment after that no longer adds bulk to it.
const std::vector<std::string>& CopiesGenerator::TableNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> tables = {"kinds", "child", "ik", "fi", "journal", "tagged"};
        if (LargeRowCount() > 0) {
            tables.emplace_back("bulk");
        }
        return tables;
    }();
    return names;
}

// Makes a text of at most inMaxLength UTF-16 units: empty, one of the lookalikes, or a chain of
// random pieces. inMaxLength must be at least 1, since the length is drawn by a division by it.
std::u16string CopiesGenerator::MakeText(std::uint32_t inMaxLength, bool inIsLong) {
    if (Chance(10)) {
        return u"";
    }
    if (Chance(10)) {
        std::u16string text = kLookalikes[mRandom() % std::size(kLookalikes)];
        // A lookalike that does not fit is dropped and not cut, as a part of it would no longer
        // look like anything: the 19 digits of 9223372036854775808 give an empty text for a column
        // of 10.
        return text.size() <= inMaxLength ? text : u"";
    }
    // The length drawn is at least 1 and at most 40 or the limit, whichever is less; only with
    // inIsLong can it reach the full limit. Thus a limit of 20000 yields mainly short texts with a
    // long one among them.
    const std::uint32_t length =
        static_cast<std::uint32_t>(mRandom() %
                                   (inIsLong && Chance(30) ? inMaxLength : std::min(inMaxLength, 40u))) +
        1;
    std::u16string text;
    while (text.size() < length) {
        std::u16string piece;
        switch (mRandom() % 6) {
            case 0: piece = kPieces[mRandom() % std::size(kPieces)]; break;
            case 1: {
                // A character of any plane but the surrogates' own range.
                const std::uint32_t plane = mRandom() % 17;
                // The plane fills the bits above the lower sixteen, so the greatest value is
                // 0x10FFFF, the last code point of Unicode.
                std::uint32_t codePoint = (plane << 16) | static_cast<std::uint32_t>(mRandom() % 0x10000);
                // Only plane 0 can meet this test. The shift moves 0xD800 to 0xC800 and 0xDFFF to
                // 0xCFFF, so a lone surrogate never reaches AppendCodePoint.
                if (codePoint >= 0xD800 && codePoint < 0xE000) {
                    codePoint -= 0x1000;
                }
                AppendCodePoint(piece, codePoint);
                break;
            }
            // Control characters, the NUL among them; callers whose target refuses those pass the
            // text through WithoutControls.
            case 2: AppendCodePoint(piece, static_cast<std::uint32_t>(mRandom() % 0x20)); break;
            default:
                // Counting down to 0 inclusive gives one to eight letters.
                for (int i = static_cast<int>(mRandom() % 8); i >= 0; --i) {
                    piece += static_cast<char16_t>(u'a' + mRandom() % 26);
                }
                break;
        }
        // A piece that would overrun ends the text, so a surrogate pair is never split. The text
        // may therefore fall short of the length drawn: with a length of 1 and "]]>" as the first
        // piece it stays empty.
        if (text.size() + piece.size() > length) {
            break;
        }
        text += piece;
    }
    return text;
}

// Returns bytes in a string that serves only as a container. They may include zeros, so a caller
// has to pass the size along and not rely on a terminator. Where the bytes run in order, a limit
// of 8 gives 0 to 7 and a limit of 4096 gives 0 to 255.
std::string CopiesGenerator::MakeBytes(std::uint32_t inMaxLength) {
    std::string bytes;
    if (Chance(20)) {
        // Every byte, in order.
        for (std::uint32_t byte = 0; byte < std::min(inMaxLength, 256u); ++byte) {
            bytes += static_cast<char>(byte);
        }
        return bytes;
    }
    // The added 1 lets both the empty value and one of the full length occur.
    const std::uint32_t length = static_cast<std::uint32_t>(mRandom() % (inMaxLength + 1));
    for (std::uint32_t i = 0; i < length; ++i) {
        bytes += static_cast<char>(mRandom());
    }
    return bytes;
}

// Mixes four sources: the listed special values, a random bit pattern, decimals of three places
// and numbers spread over many powers of two. The list is static, so it is built once for all
// generators.
double CopiesGenerator::MakeReal() {
    static const std::vector<double> kinds = EveryKindOfReal();
    switch (mRandom() % 4) {
        case 0: return kinds[mRandom() % kinds.size()];
        // Any bit pattern may come, infinities, NaNs and subnormals too, which is why readings
        // compare bits.
        case 1: return std::bit_cast<double>(static_cast<std::uint64_t>(mRandom()));
        // Gives values such as 123456 / 1000 = 123.456, which have no exact binary form and so
        // test how many digits a dump writes.
        case 2: return static_cast<double>(MakeInteger(-1000000, 1000000)) / 1000;
        default:
            // Scales a whole number below a million by a power of two from -100 to 99, which stays
            // finite and exact.
            return std::ldexp(static_cast<double>(mRandom() % 1000000),
                              static_cast<int>(mRandom() % 200) - 100);
    }
}

// Draws from inLeast to inGreatest, both included, and favours the two ends, where the limits of a
// column type lie. inLeast must not exceed inGreatest.
std::int64_t CopiesGenerator::MakeInteger(std::int64_t inLeast, std::int64_t inGreatest) {
    if (Chance(25)) {
        return Chance(50) ? inLeast : inGreatest;
    }
    // The distance is taken in unsigned arithmetic, as the signed difference of the extreme 64-bit
    // values would overflow. For the full range it is 2^64 - 1, and adding 1 would make the
    // divisor zero; that range therefore takes the random number as it is.
    const auto span = static_cast<std::uint64_t>(inGreatest) - static_cast<std::uint64_t>(inLeast);
    const std::uint64_t offset =
        span == std::numeric_limits<std::uint64_t>::max() ? mRandom() : mRandom() % (span + 1);
    // The sum wraps modulo 2^64 and lands in the range again: for -3 to 3 the span is 6, and an
    // offset of 5 gives 2.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(inLeast) + offset);
}

// Expects a database without these objects, since it begins by creating them. Records come in the
// order of their references: kinds before child and its links, ik before fi, and the deletions
// before anything that picks a surviving record.
void CopiesGenerator::Fill(zsql::I_SqlDatabase& ioSql) {
    for (const char* statement : kSchema) {
        ioSql.SqlExecute(statement);
    }
    for (const char* target :
         {"colour OF TABLE kinds", "tint OF FIELD kinds.vc", "note OF DATABASE", "tag OF SEQUENCE seq"}) {
        const auto property =
            ioSql.CreateSqlStatement(String((std::string("SET PROPERTY ") + target + " TO ?").c_str()));
        // The text is bound and not pasted into the statement, so its quotes and markers need no
        // escaping here.
        property->BindString(0, WithoutControls(MakeText(60, false)));
        property->SqlExecute();
    }

    FillTagged(ioSql);

    std::string columns;
    std::string markers;
    for (const char* column : kKindsColumns) {
        columns += (columns.empty() ? "" : ", ") + std::string(column);
        markers += markers.empty() ? "?" : ", ?";
    }
    const auto insert = ioSql.CreateSqlStatement(
        String(("INSERT INTO kinds (" + columns + ") VALUES (" + markers + ")").c_str()));
    // Cuts the last two columns, df and dm, off the list. Each of their markers is ", ?", three
    // characters, so 6 go from the markers, and 30 of the 32 columns remain. Both must stay last
    // in kKindsColumns; a new column goes before them.
    const std::size_t withoutDefaults = columns.rfind(", df");
    const auto insertWithDefaults =
        ioSql.CreateSqlStatement(String(("INSERT INTO kinds (" + columns.substr(0, withoutDefaults) +
                                         ") VALUES (" + markers.substr(0, markers.size() - 6) + ")")
                                            .c_str()));

    const int count = 10 + static_cast<int>(mRandom() % 40);
    std::vector<std::int32_t> ids;
    // The integers given to i64 so far: the column is UNIQUE, and MakeInteger returns the ends of
    // its range often enough to repeat them.
    std::set<std::int64_t> lls;
    for (int row = 0; row < count; ++row) {
        // Such a row does not mention df and dm at all, so their defaults apply; a bound NULL
        // would be a value given for them.
        const bool isDefaulted = Chance(30);
        zsql::I_SqlStatement& statement = isDefaulted ? *insertWithDefaults : *insert;
        // The two statements are reused for all rows, so the bindings of the row before are
        // cleared first.
        statement.ClearBindings();
        // Rises by one with each bind below, whether a value or a NULL is bound. The binds must
        // therefore follow the order of kKindsColumns exactly; one left out would shift all after
        // it into the wrong columns.
        std::uint32_t position = 0;
        const auto bindInteger = [&](std::int64_t inLeast, std::int64_t inGreatest) {
            if (Chance(15)) {
                statement.BindNull(position++);
            } else {
                statement.BindLLong(position++, MakeInteger(inLeast, inGreatest));
            }
        };
        const auto bindOr = [&](auto&& inBind) {
            if (Chance(15)) {
                statement.BindNull(position++);
            } else {
                inBind(position++);
            }
        };
        std::int32_t id = 0;
        // Draws again until the id is new, as it is the primary key and the favoured ends 1 and
        // 1000000 soon repeat.
        do {
            id = static_cast<std::int32_t>(MakeInteger(1, 1000000));
        } while (std::find(ids.begin(), ids.end(), id) != ids.end());
        ids.push_back(id);
        statement.BindLong(position++, id);
        // From here on the bounds are those of each column's type, so its least and greatest
        // values turn up often; -8388608 to 8388607, for example, is the range of a signed integer
        // of 24 bits.
        bindInteger(0, 255);
        bindInteger(-32768, 32767);
        bindInteger(0, 65535);
        bindInteger(-8388608, 8388607);
        bindInteger(0, 16777215);
        bindInteger(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
        bindInteger(0, std::numeric_limits<std::uint32_t>::max());
        bindOr([&](std::uint32_t inPosition) {
            std::int64_t ll = 0;
            // insert tells by its second member whether the number was new. A NULL does not come
            // this way, so several rows may hold one.
            do {
                ll = MakeInteger(std::numeric_limits<std::int64_t>::min(),
                                 std::numeric_limits<std::int64_t>::max());
            } while (!lls.insert(ll).second);
            statement.BindLLong(inPosition, ll);
        });
        bindOr([&](std::uint32_t inPosition) {
            statement.BindULLong(inPosition,
                                 Chance(25) ? std::numeric_limits<std::uint64_t>::max() : mRandom());
        });
        bindOr([&](std::uint32_t inPosition) {
            statement.BindFloat(inPosition, static_cast<float>(MakeReal()));
        });
        bindOr([&](std::uint32_t inPosition) { statement.BindDouble(inPosition, MakeReal()); });
        // Fourteen digits divided by 10000 leave ten before the point and four after,
        // 9999999999.9999 at most. That fits DECIMAL(18, 4) and the 15 decimal digits that a
        // double keeps.
        bindOr([&](std::uint32_t inPosition) {
            statement.BindDouble(inPosition,
                                 static_cast<double>(MakeInteger(-99999999999999, 99999999999999)) / 10000);
        });
        // Sixteen digits can pass 2^53, up to which a double holds each whole number:
        // 9999999999999999 rounds to 10^16, so the greatest draw binds 10^12. Readings compare
        // what was stored, not what was drawn here.
        bindOr([&](std::uint32_t inPosition) {
            statement.BindDouble(
                inPosition, static_cast<double>(MakeInteger(-9999999999999999, 9999999999999999)) / 10000);
        });
        bindOr([&](std::uint32_t inPosition) { statement.BindBoolean(inPosition, Chance(50)); });
        const auto makeDate = [&] {
            const std::int32_t year = static_cast<std::int32_t>(
                Chance(30) ? (Chance(50) ? kMinYear : kMaxYear) : MakeInteger(kMinYear, kMaxYear));
            const std::int32_t month = static_cast<std::int32_t>(MakeInteger(1, 12));
            // The last day follows from the year and month drawn before it, so February 29 comes
            // only in leap years.
            const std::int32_t day = static_cast<std::int32_t>(MakeInteger(1, GetDaysInMonth(year, month)));
            return EncodeDate({year, month, day});
        };
        const auto makeTime = [&] {
            return EncodeTime({static_cast<std::int32_t>(MakeInteger(0, 23)),
                               static_cast<std::int32_t>(MakeInteger(0, 59)),
                               static_cast<std::int32_t>(MakeInteger(0, 59)),
                               static_cast<std::int32_t>(MakeInteger(0, 999))});
        };
        // The value is encoded by the caller before bindOr decides on a NULL, so a date or time is
        // drawn from the generator even when the row ends up without it.
        const auto bindTemporal = [&](EValueType inType, std::int64_t inEncoded) {
            bindOr([&](std::uint32_t inPosition) {
                const auto value = CreateValue(inType);
                value->put_LLong(inEncoded);
                statement.BindValue(inPosition, value);
            });
        };
        bindTemporal(EValueType::kDate, makeDate());
        bindTemporal(EValueType::kTime, makeTime());
        bindTemporal(EValueType::kDateTime, EncodeDateTime(makeDate(), makeTime()));
        bindTemporal(EValueType::kDateTime, EncodeDateTime(makeDate(), makeTime()));
        // The limits of this and the next text are the declared widths of vc and st; tx has none,
        // and takes up to 20000 units.
        bindOr([&](std::uint32_t inPosition) { statement.BindString(inPosition, MakeText(200, true)); });
        bindOr([&](std::uint32_t inPosition) { statement.BindString(inPosition, MakeText(30, false)); });
        bindOr([&](std::uint32_t inPosition) { statement.BindString(inPosition, MakeText(20000, true)); });
        bindOr([&](std::uint32_t inPosition) {
            static constexpr const char16_t* kDocuments[] = {
                u"{}",   u"[]", u"{\"a\": [1, \"x\\u0000y\", null, true, -0.0, 1e308]}",
                u"\"\"", u"0",  u"{\"k\": \"\\\"quoted\\\" \\\\ \\n\", \"\u00e9\": {\"deep\": [[[]]]}}"};
            statement.BindString(inPosition, kDocuments[mRandom() % std::size(kDocuments)]);
        });
        // One pass each for bl, vb and fb, in that order; 64 and 8 are the declared sizes of the
        // last two.
        for (const std::uint32_t maxLength : {4096u, 64u, 8u}) {
            bindOr([&](std::uint32_t inPosition) {
                const std::string bytes = MakeBytes(maxLength);
                statement.BindBinary(inPosition, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
            });
        }
        bindOr([&](std::uint32_t inPosition) {
            static constexpr const char16_t* kColours[] = {u"red", u"green", u"blue"};
            statement.BindString(inPosition, kColours[mRandom() % 3]);
        });
        // Builds the array as a text such as [12, NULL, -5], with the three items that ar
        // declares. The digits are ASCII, so widening them one by one gives valid UTF-16.
        bindOr([&](std::uint32_t inPosition) {
            std::u16string items = u"[";
            for (int item = 0; item < 3; ++item) {
                items += item == 0 ? u"" : u", ";
                const std::string number =
                    Chance(20) ? "NULL" : std::to_string(static_cast<std::int32_t>(mRandom()));
                items += std::u16string(number.begin(), number.end());
            }
            statement.BindString(inPosition, items + u"]");
        });
        // Four held types, so that a copy has to keep the type along with the value.
        bindOr([&](std::uint32_t inPosition) {
            switch (mRandom() % 4) {
                case 0:
                    statement.BindValue(
                        inPosition, CreateValueLLong(MakeInteger(std::numeric_limits<std::int64_t>::min(),
                                                                 std::numeric_limits<std::int64_t>::max())));
                    break;
                case 1: statement.BindValue(inPosition, CreateValueDouble(MakeReal())); break;
                case 2: statement.BindValue(inPosition, CreateValueString(MakeText(40, false))); break;
                default: {
                    const auto value = CreateValue(EValueType::kDate);
                    value->put_LLong(makeDate());
                    statement.BindValue(inPosition, value);
                    break;
                }
            }
        });
        bindInteger(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
        // The shorter statement has no markers for df and dm, so binding them would run past its
        // end.
        if (!isDefaulted) {
            bindOr([&](std::uint32_t inPosition) { statement.BindString(inPosition, MakeText(10, false)); });
            bindInteger(std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
        }
        statement.SqlExecute();
    }
    // Gaps among the RecIDs, which a copy closes.
    for (const std::int32_t id : ids) {
        if (Chance(15)) {
            ioSql.SqlExecute(String(("DELETE FROM kinds WHERE id = " + std::to_string(id)).c_str()));
        }
    }
    // Read after the deletions, so that the pointers, keys, links and notes below pick only
    // records that still exist. The first cell is the RecID, the second the id.
    const Rows kinds = FetchRows(*ioSql.SqlSelect("SELECT RecID, id FROM kinds"));

    const auto insertChild = ioSql.CreateSqlStatement("INSERT INTO child VALUES (?, ?, ?, ?)");
    const int children = static_cast<int>(mRandom() % 30);
    for (int cid = 1; cid <= children; ++cid) {
        insertChild->ClearBindings();
        // Multiples of 7 differ from the RecIDs 1, 2, 3 and so on, so a copy that took one for the
        // other would show.
        insertChild->BindLong(0, cid * 7);
        if (kinds.empty() || Chance(20)) {
            insertChild->BindNull(1);
            insertChild->BindNull(2);
        } else {
            // The pointer takes a RecID and the foreign key an id, each from a draw of its own, so
            // the two may lead to different records of kinds.
            insertChild->BindULong(
                1, static_cast<std::uint32_t>(std::stoul(kinds[mRandom() % kinds.size()][0])));
            insertChild->BindLong(2, std::stoi(kinds[mRandom() % kinds.size()][1]));
        }
        insertChild->BindString(3, MakeText(60, false));
        insertChild->SqlExecute();
    }
    // Both sides must have records, since the draws below divide by their numbers. No child is
    // deleted, so its RecIDs run from 1 to children.
    if (children > 0 && !kinds.empty()) {
        for (int pair = static_cast<int>(mRandom() % 30); pair > 0; --pair) {
            // The same pair may be drawn twice, which IF NOT EXISTS lets pass.
            ioSql.SqlExecute(
                String(("LINK RECORDS (" + kinds[mRandom() % kinds.size()][0] + ") OF kinds WITH RECORDS (" +
                        std::to_string(1 + mRandom() % children) + ") OF child USING kc IF NOT EXISTS")
                           .c_str()));
        }
    }
    for (int label = 0; label < 12; ++label) {
        const auto insertLabel = ioSql.CreateSqlStatement("INSERT INTO ik (label) VALUES (?)");
        insertLabel->BindString(0, MakeText(20, false));
        insertLabel->SqlExecute();
    }
    // Removes one record in five, before fi refers to any. With RecIDs 1 to 12 and a remainder of
    // 2, the records 2, 7 and 12 go, and gaps stay among the identity values.
    ioSql.SqlExecute(String(("DELETE FROM ik WHERE RecID % 5 = " + std::to_string(mRandom() % 5)).c_str()));
    const Rows identities = FetchRows(*ioSql.SqlSelect("SELECT id FROM ik"));
    for (int n = 0; n < 10 && !identities.empty(); ++n) {
        ioSql.SqlExecute(String(("INSERT INTO fi VALUES (" + std::to_string(n) + ", " +
                                 identities[mRandom() % identities.size()][0] + ")")
                                    .c_str()));
    }
    // At most nine entries, texts or reals. A key drawn twice is written over, so the store may
    // hold fewer.
    for (int pair = static_cast<int>(mRandom() % 10); pair > 0; --pair) {
        const auto put = ioSql.CreateSqlStatement("KEYVALUE kv UPSERT (? : ?)");
        std::u16string key = WithoutControls(MakeText(127, false));
        // A text can be empty from the start or lose all its units in WithoutControls; a fixed key
        // then takes its place.
        if (key.empty()) {
            key = u"k";
        }
        put->BindString(0, key);
        if (Chance(50)) {
            put->BindString(1, WithoutControls(MakeText(100, false)));
        } else {
            put->BindDouble(1, MakeReal());
        }
        put->SqlExecute();
    }
    // Three possible names for a few records, so that one record may have several notes and a
    // repeated name replaces the earlier one.
    for (int note = static_cast<int>(mRandom() % 6); note > 0 && !kinds.empty(); --note) {
        const auto put = ioSql.CreateSqlStatement(
            String(("KEYVALUE notes OF TABLE kinds UPSERT ('n" + std::to_string(mRandom() % 3) +
                    "' : ?) FOR RECORD " + kinds[mRandom() % kinds.size()][0])
                       .c_str()));
        put->BindString(0, WithoutControls(MakeText(50, false)));
        put->SqlExecute();
    }
    // Moves the sequence on by none to four steps, so that its state need not be that of a newly
    // created one.
    for (int next = static_cast<int>(mRandom() % 5); next > 0; --next) {
        ioSql.SqlExecute("SELECT NEXTVAL('seq')");
    }
    if (LargeRowCount() > 0 && !kinds.empty()) {
        FillLarge(ioSql, kinds[0][0]);
    }
}

// Builds the constraints first, then the records, then their references, and last the properties
// of constraints and stores. Each constraint can be made by one of two statements, which a copy
// has to reproduce alike.
void CopiesGenerator::FillTagged(zsql::I_SqlDatabase& ioSql) {
    // A column's index constraint beside its unique one, each a constraint of the column or of the table.
    if (Chance(60)) {
        ioSql.SqlExecute(Chance(50) ? "CREATE INDEX tagged_ix ON tagged (u)"
                                    : "ALTER TABLE tagged ADD CONSTRAINT tagged_ix INDEX (u)");
    }
    // Made in every seed and before the foreign key below, which refers to u.
    ioSql.SqlExecute(Chance(50) ? "CREATE UNIQUE INDEX tagged_ux ON tagged (u)"
                                : "ALTER TABLE tagged ADD CONSTRAINT tagged_ux UNIQUE (u)");
    ioSql.SqlExecute(Chance(50) ? "CREATE INDEX tagged_k ON tagged (k)"
                                : "ALTER TABLE tagged ADD CONSTRAINT tagged_k INDEX (k)");
    // A unique object pointer, by a constraint of its column or of the table, and one that is not.
    const bool isUniquePointer = Chance(60);
    if (isUniquePointer) {
        ioSql.SqlExecute(Chance(50) ? "CREATE UNIQUE INDEX tagged_pu ON tagged (p)"
                                    : "ALTER TABLE tagged ADD CONSTRAINT tagged_pu UNIQUE (p)");
    }
    ioSql.SqlExecute(Chance(50) ? "ALTER TABLE tagged MODIFY up LONG REFERENCES tagged(u) ON DELETE SET NULL"
                                : "ALTER TABLE tagged ADD CONSTRAINT tagged_up FOREIGN KEY (up) REFERENCES "
                                  "tagged(u) ON DELETE SET NULL");
    // None to eleven records; with none, the loops below do nothing.
    const int rows = static_cast<int>(mRandom() % 12);
    std::vector<std::string> keys;
    for (int row = rows; row > 0; --row) {
        const bool isNull = Chance(20);
        if (!isNull) {
            // The row counts down while RecIDs rise, so with three rows the records 1, 2 and 3 get
            // 21, 14 and 7. The keys are distinct, as the unique index on u demands, and their
            // order runs against that of the records.
            keys.push_back(std::to_string(row * 7));
        }
        ioSql.SqlExecute(String(("INSERT INTO tagged (k, u) VALUES (" + std::to_string(mRandom() % 5) + ", " +
                                 (isNull ? std::string("NULL") : keys.back()) + ")")
                                    .c_str()));
    }
    // Each record leads, by its pointer and by its key, to a record before it, after it, to itself or to
    // none, so that chains run either way and close in cycles. A unique pointer's targets are a
    // permutation of the records.
    std::vector<int> targets;
    for (int row = 1; row <= rows; ++row) {
        targets.push_back(row);
    }
    std::shuffle(targets.begin(), targets.end(), mRandom);
    // References are set in a second pass because a record may lead to one that comes after it,
    // which has to exist first.
    for (int row = 1; row <= rows; ++row) {
        std::string set;
        if (Chance(80)) {
            // With a unique pointer each record takes its own place in the shuffled list, so no
            // target is used twice. Otherwise targets are drawn freely and may repeat.
            const int target = isUniquePointer ? targets[row - 1] : 1 + static_cast<int>(mRandom() % rows);
            set = "p = " + std::to_string(target);
        }
        if (!keys.empty() && Chance(70)) {
            set += (set.empty() ? "up = " : ", up = ") + keys[mRandom() % keys.size()];
        }
        // A record that drew neither reference is left with both NULL, as an UPDATE with an empty
        // SET would be no statement.
        if (!set.empty()) {
            ioSql.SqlExecute(
                String(("UPDATE tagged SET " + set + " WHERE RecID = " + std::to_string(row)).c_str()));
        }
    }
    // The stored properties of constraints, and of stores, which only the object model sets.
    for (const char* constraint :
         {"kinds.pos", "tagged.tagged_ix", "tagged.tagged_ux", "tagged.tagged_k", "tagged.tagged_pu"}) {
        if (Chance(70)) {
            const auto property = ioSql.CreateSqlStatement(
                String((std::string("SET PROPERTY mark OF CONSTRAINT ") + constraint + " TO ?").c_str()));
            property->BindString(0, WithoutControls(MakeText(40, false)));
            try {
                property->SqlExecute();
            } catch (const xException&) {
                // tagged_ix and tagged_pu are not there in every seed.
            }
        }
    }
    auto& database = *QueryAs<I_DatabaseEx>(&ioSql);
    for (I_KeyValueEx* store : {database.FindKeyValue("kv"), StoreOf(database, "kinds", "notes")}) {
        // A missing store is passed over without a draw, so the random numbers that follow depend
        // on which stores exist.
        if (!store || !Chance(70)) {
            continue;
        }
        auto& storable = *QueryAs<I_SchemaStorable>(store);
        const smart_ptr<I_Property> property = MakeStoredProperty("mark");
        property->put_String(String(WithoutControls(MakeText(40, false))));
        storable.get_StoredProperties().Add(property);
        storable.Store();
    }
}

// Adds a table of LargeRowCount() records, and a very long text in the tx of the record of kinds
// that inRecID names. That record must exist, or the UPDATE finds nothing to change.
void CopiesGenerator::FillLarge(zsql::I_SqlDatabase& ioSql, const std::string& inRecID) {
    ioSql.SqlExecute("CREATE TABLE bulk (n LLONG, r DOUBLE, s VARCHAR(40), d DATE)");
    const auto insert = ioSql.CreateSqlStatement("INSERT INTO bulk VALUES (?, ?, ?, ?)");
    // One value object serves all rows; it is set anew before each bind.
    const auto date = CreateValue(EValueType::kDate);
    for (std::uint32_t row = 0; row < LargeRowCount(); ++row) {
        insert->BindLLong(0, MakeInteger(std::numeric_limits<std::int64_t>::min(),
                                         std::numeric_limits<std::int64_t>::max()));
        insert->BindDouble(1, MakeReal());
        insert->BindString(2, MakeText(40, false));
        // February 28 exists in every year, so only the year needs a draw.
        date->put_LLong(EncodeDate({static_cast<std::int32_t>(MakeInteger(kMinYear, kMaxYear)), 2, 28}));
        insert->BindValue(3, date);
        insert->SqlExecute();
    }
    // A text of megabytes, which a dump writes and reads in many pieces.
    std::u16string text;
    // The line end added in each turn makes the loop advance even where MakeText returns nothing.
    // The text ends somewhat above three million units, as the last part is not cut.
    while (text.size() < 3'000'000) {
        text += MakeText(20000, true);
        text += u'\n';
    }
    const auto update =
        ioSql.CreateSqlStatement(String(("UPDATE kinds SET tx = ? WHERE RecID = " + inRecID).c_str()));
    update->BindString(0, text);
    update->SqlExecute();
}

// Each query adds a reading whether it succeeds or not, so a source and a copy read under the same
// settings give lists of the same order, which can be compared entry by entry.
std::vector<CopiesGenerator::Reading> CopiesGenerator::Read(zsql::I_SqlDatabase& ioSql) {
    std::vector<Reading> readings;
    // The query itself is kept as the name of the reading, so a difference tells which statement
    // showed it.
    const auto read = [&](const std::string& inQuery, const std::set<std::string>& inLeftOut = {}) {
        readings.push_back({inQuery, ReadExactly(ioSql, inQuery, inLeftOut)});
    };
    // Rows whose order follows the names left out.
    const auto readSorted = [&](const std::string& inQuery, const std::set<std::string>& inLeftOut) {
        // The engine's order may follow a name that a copy changed, so the rows are sorted again
        // by the cells that remain.
        read(inQuery, inLeftOut);
        std::sort(readings.back().mRows.begin(), readings.back().mRows.end());
    };
    read(std::string("SELECT ") + kKindsRead + " FROM kinds ORDER BY " + kKindsSorted);
    // Joins kinds to show the id that up leads to in place of the pointer's RecID, which may
    // differ in a copy. A pointer of NULL gives a NULL id by the LEFT JOIN, and the record stays
    // in the reading.
    read(
        "SELECT c.cid, k.id, c.kid, c.note FROM child c LEFT JOIN kinds k ON c.up = k.RecID ORDER BY c.cid, "
        "k.id, "
        "c.kid, c.note");
    read("SELECT label FROM ik ORDER BY label");
    // Names the record by its label, so what is compared is where kid leads and not the identity
    // value itself.
    read("SELECT fi.n, ik.label FROM fi LEFT JOIN ik ON fi.kid = ik.id ORDER BY fi.n, ik.label");
    read("SELECT n, what FROM journal ORDER BY n, what");
    // No record of tagged is deleted, so a copy numbers its records as the source does.
    read("SELECT RecID, k, u, p, up FROM tagged");
    if (LargeRowCount() > 0) {
        read("SELECT n, r, s, d FROM bulk ORDER BY n, r, s, d");
    }
    read("SELECT id, vc, f64 FROM even ORDER BY id, vc, f64");
    read("KEYVALUE kv GET (ALL)");
    {
        // RecIDs are numbered anew in a copy: pairs and a table's store name the records by their keys.
        const auto kinds = KeysOf(ioSql, "kinds", "id");
        const auto children = KeysOf(ioSql, "child", "cid");
        Reading pairs{"LINK kc", {}};
        for (const Row& pair : ReadExactly(ioSql, "LINK kc")) {
            // A failed query gives one cell; that row is kept as it is, so the error is compared
            // too.
            if (pair.size() < 2) {
                pairs.mRows.push_back(pair);
                continue;
            }
            pairs.mRows.push_back({Find(kinds, pair[0]), Find(children, pair[1])});
        }
        // The pairs came in an order that may depend on RecIDs, so they are sorted by the keys
        // that replaced those.
        std::sort(pairs.mRows.begin(), pairs.mRows.end());
        readings.push_back(pairs);
        Reading notes{"KEYVALUE notes OF TABLE kinds GET (ALL)", {}};
        for (Row note : ReadExactly(ioSql, notes.mWhat)) {
            if (note.size() < 2) {
                notes.mRows.push_back(note);
                continue;
            }
            // 'RecID.key'
            const std::size_t dot = note[0].find('.');
            // The cell is quoted by Exactly: '12.n1' has its dot at 3, so two characters from
            // position 1 give 12. If that record has the id 500, the cell becomes 500.n1' with its
            // closing quote, the same way in source and copy.
            note[0] = Find(kinds, note[0].substr(1, dot - 1)) + note[0].substr(dot);
            notes.mRows.push_back(note);
        }
        std::sort(notes.mRows.begin(), notes.mRows.end());
        readings.push_back(notes);
    }
    read("SHOW SEQUENCES", {"fld_id"});
    // The indexes and constraints as the engine lists them. The columns' own flags of key and index, the
    // tables' counts of keys and links, and the links are compared always.
    const bool isWithKeys = std::getenv("QUILLFERN_COPY_KEYS") != nullptr;
    // A copy closes the gaps that deletions left among the RecIDs.
    read("SHOW TABLES", {"fld_id", "fld_physicalrecord_count"});
    for (const std::string& table : TableNames()) {
        read("SHOW COLUMNS FROM " + table, {"fld_id"});
        if (isWithKeys) {
            // Indexes and keys that the engine named may be named anew by a copy, and an index's size is
            // its pages'.
            read("SHOW INDEXES FROM " + table,
                 {"fld_name", "fld_constraint_name", "fld_size", "fld_distinct_values_count"});
            // Once the distinct counts as listed and once checked against the columns, as two
            // readings of their own.
            readings.push_back(ReadIndexValues(ioSql, table, false));
            readings.push_back(ReadIndexValues(ioSql, table, true));
            readSorted("SHOW CONSTRAINTS FROM " + table, {"fld_name", "fld_index_name"});
        }
        read("SHOW CHECKS FROM " + table);
    }
    read("SHOW LINKS", {"fld_id"});
    read("SHOW TRIGGERS", {"fld_id"});
    // A database's store names the database as its owner.
    read("SHOW KEYVALUES", {"fld_id", "fld_owner_name"});
    read("SHOW TYPES", {"fld_id"});
    read("GET PROPERTY colour OF TABLE kinds");
    read("GET PROPERTY tint OF FIELD kinds.vc");
    read("GET PROPERTY tag OF SEQUENCE seq");
    read("GET PROPERTY note OF DATABASE");
    // The constraints that their statements named, with their names, and their properties.
    readSorted("SHOW CONSTRAINTS FROM tagged", {});
    // Here the names stay in, as the statements in FillTagged give them; only the size is left
    // out.
    read("SHOW INDEXES FROM tagged", {"fld_size"});
    for (const char* constraint :
         {"kinds.pos", "tagged.tagged_ix", "tagged.tagged_ux", "tagged.tagged_k", "tagged.tagged_pu"}) {
        // For a constraint that the seed did not create, ReadExactly turns a refusal into a row,
        // which has to be the same on both sides.
        read(std::string("GET PROPERTY mark OF CONSTRAINT ") + constraint);
    }
    // An index keeps no properties.
    read("GET PROPERTY mark OF INDEX tagged_ux");
    const auto& database = *QueryAs<I_DatabaseEx>(&ioSql);
    for (I_KeyValueEx* store : {database.FindKeyValue("kv"), StoreOf(database, "kinds", "notes")}) {
        Reading properties{std::string(kStoreProperties) + (store ? store->get_Name().toUtf8() : "none"), {}};
        if (auto* storable = store ? QueryAs<I_SchemaStorable>(store) : nullptr) {
            for (const smart_ptr<I_Property>& property : storable->get_StoredProperties()) {
                properties.mRows.push_back({property->get_Name().toUtf8(), property->get_String().toUtf8()});
            }
        }
        // Added even for a store that is missing, under the name "none", so that the lists keep
        // the same length.
        readings.push_back(properties);
    }
    return readings;
}

// Reads the distinct count of each index of a table. With inAgainstColumns it says instead whether
// that count agrees with a count over the column itself, which tells a wrong index from one that
// merely differs between two databases.
CopiesGenerator::Reading CopiesGenerator::ReadIndexValues(zsql::I_SqlDatabase& ioSql,
                                                          const std::string& inTable, bool inAgainstColumns) {
    Reading reading{(inAgainstColumns ? kIndexValuesAgainstColumns : kIndexValues) + inTable, {}};
    const Rows indexes = FetchColumns(*ioSql.SqlSelect(String(("SHOW INDEXES FROM " + inTable).c_str())),
                                      {"fld_field_name", "fld_distinct_values_count"});
    for (const Row& index : indexes) {
        if (!inAgainstColumns) {
            reading.mRows.push_back(index);
            continue;
        }
        // A compound index counts what no one column holds.
        if (index[0].find(',') != std::string::npos) {
            continue;
        }
        const std::string counted = FetchRows(*ioSql.SqlSelect(
            String(("SELECT COUNT(DISTINCT \"" + index[0] + "\") FROM " + inTable).c_str())))[0][0];
        // An index that lists 5 over a column with 5 distinct values reads "as its column"; if the
        // column has 4, it reads "column 4".
        reading.mRows.push_back({index[0], index[1] == counted ? "as its column" : "column " + counted});
    }
    return reading;
}

// Finds a store of a table by name and returns null if the table or the store is missing. The
// pointer is borrowed: the table's list keeps the ownership, so it must not be released or outlive
// the table.
I_KeyValueEx* StoreOf(const I_DatabaseEx& inDatabase, const char* inTable, const char* inStore) {
    I_TableEx* table = inDatabase.FindTable(inTable);
    if (!table) {
        return nullptr;
    }
    for (const smart_ptr<I_KeyValueEx>& store : table->get_KeyValues()) {
        if (store->get_Name() == inStore) {
            return store.get();
        }
    }
    return nullptr;
}

// Reads the number of rows from the environment at each call, and 0 turns the large data off. An
// unset variable gives 0, and so do text without leading digits, a minus sign and a number too
// great for 32 bits, since from_chars then leaves count as it was; "12abc" gives 12.
std::uint32_t LargeRowCount() {
    const char* rows = std::getenv("QUILLFERN_COPY_ROWS");
    std::uint32_t count = 0;
    if (rows) {
        std::from_chars(rows, rows + std::strlen(rows), count);
    }
    return count;
}

std::vector<std::uint32_t> CopySeeds() {
    return Seeds("QUILLFERN_COPY_SEEDS", 1, 3);
}

}  // namespace ork::test
