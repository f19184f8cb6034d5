/*
 * Draws random tables and a run of SQL steps over them, and keeps a model of what the tables hold
 * after each step. MakeStep() changes the model in the same call that hands out a step, so steps
 * must be run in the order given. A drawn value goes two ways: through Operand() into the
 * statement, as a literal or a bound marker, and through Stored() into the model. Lengths cluster
 * around the storage limits that BoundsOf() works out. After a reopen, AfterReopen() empties the
 * RAM tables in the model and returns the statements that create them again.
 */
#include "tests/Fields/GeneratedValuesGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

#include "tests/Support/UnicodeUnits.h"

// The model keeps what the dialect says a column keeps: a NOT NULL column stores zero or the empty text for
// NULL, a text too long for its column is cut after as many UTF-16 units as it takes (one fewer where the cut
// would part the halves of a character), and so are bytes; a real number has one zero, so that equal numbers
// have equal bytes. A FLOAT refuses a number that it cannot hold, so none is drawn for it.
//
// A NUL can only be bound, as no literal holds one, and so can a variant's NULL, as a text's, since no marker
// takes a variant. Literals are written so that they read back exactly: reals with 17 digits; the least
// integer of 64 bits, and times with milliseconds, have none.

namespace ork::test {
namespace {

using std::string;
using std::to_string;

using EType = ValuesGenerator::EType;
using Value = ValuesGenerator::Value;
using Bytes = ValuesGenerator::Bytes;

// A segment's declared size includes this header, so a TEXT or BLOB segment holds its size less 36
// bytes; see DataPerSegment().
constexpr std::uint32_t kSegmentHeaderSize = 36;
constexpr std::uint32_t kMinSegmentSize = 128;
constexpr std::uint32_t kPageSize = 4096;
/// An index cuts the key of a VARCHAR or STRING at this many units, and that of a TEXT at this many bytes.
constexpr std::uint32_t kTextKeyUnits = 127;
// Halved wherever a length is counted in units: 2048 bytes are 1024 UTF-16 units.
constexpr std::uint32_t kLongTextKeyBytes = 2048;
constexpr std::uint32_t kBinaryKeyBytes = 3998;
/// The longest entry of a var-char file, and the longest image that a variant keeps in its entry.
constexpr std::uint32_t kLongestEntry = 4088;
constexpr std::uint32_t kLongestInlineImage = 2048;
/// A compressed chain is a zlib stream of blocks of this size.
constexpr std::uint32_t kCompressedBlock = 32768;

// The separator goes in once the text is non-empty, so an empty list gives an empty string. Empty
// parts at the front would leave no separator behind; callers pass non-empty parts.
string Join(const std::vector<string>& inParts, const string& inSeparator) {
    string text;
    for (const string& part : inParts) {
        text += (text.empty() ? "" : inSeparator) + part;
    }
    return text;
}

string Hex(const Bytes& inBytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    string text;
    text.reserve(inBytes.size() * 2);
    for (const std::uint8_t byte : inBytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

/// UTF-8 of the units, each lone surrogate as U+FFFD, which no literal then holds: the caller binds those.
bool ToUtf8(const std::u16string& inText, string& outText) {
    // Also doubles each quote, so the result can go straight between quotes. On false, outText
    // holds what was converted so far and must not be used.
    outText.clear();
    outText.reserve(inText.size());
    for (std::size_t i = 0; i < inText.size(); ++i) {
        std::uint32_t code = inText[i];
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < inText.size() && inText[i + 1] >= 0xDC00 &&
            inText[i + 1] < 0xE000) {
            // A pair becomes one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600. The increment steps over the low half, which would otherwise be met as a
            // lone surrogate on the next turn.
            code = 0x10000 + ((code - 0xD800) << 10) + (inText[++i] - 0xDC00);
        } else if (code >= 0xD800 && code < 0xE000) {
            return false;
        }
        if (code == 0) {
            return false;
        }
        if (code == '\'') {
            outText += "''";
        } else {
            AppendUtf8(outText, code);
        }
    }
    return true;
}

string Pad(std::int64_t inNumber, int inWidth) {
    string text = to_string(inNumber);
    // The number is not cut when it is wider than asked. The max keeps the count from going
    // negative, which the cast would turn into a huge size. Pad(7, 2) gives "07".
    return string(static_cast<std::size_t>(std::max<int>(0, inWidth - static_cast<int>(text.size()))), '0') +
           text;
}

// Day in bits 0 to 4, month in bits 5 to 8, year above. 2024-03-05 is 2024 * 512 + 3 * 32 + 5 =
// 1036389. DateText() takes the same layout apart, so both must change together.
std::int64_t PackDate(int inYear, int inMonth, int inDay) {
    return (std::int64_t{inYear} << 9) | (inMonth << 5) | inDay;
}

// Milliseconds take the low 15 bits, seconds start at bit 15, minutes at bit 21 and hours at bit
// 27. Hour 23 fills bit 31, so the hour is widened before the shift; the whole still fits in 32
// bits, which lets a DATETIME carry it below its date.
std::int64_t PackTime(int inHour, int inMinute, int inSecond, int inMilliseconds) {
    return (std::int64_t{inHour} << 27) | (inMinute << 21) | (inSecond << 15) | inMilliseconds;
}

string DateText(std::int64_t inPacked) {
    return Pad(inPacked >> 9, 4) + "-" + Pad((inPacked >> 5) & 15, 2) + "-" + Pad(inPacked & 31, 2);
}

// Leaves out the milliseconds: Literal() refuses a time that has some before it gets here.
string TimeText(std::int64_t inPacked) {
    return Pad(inPacked >> 27, 2) + ":" + Pad((inPacked >> 21) & 63, 2) + ":" + Pad((inPacked >> 15) & 63, 2);
}

// Money, dates and times are left out although a date or time is also held as a 64-bit number:
// BindTypeFor() may swap one integer type for another, but must bind those as what they are.
bool IsInteger(EType inType) {
    return inType == EType::kLLong || inType == EType::kLong || inType == EType::kShort ||
           inType == EType::kByte || inType == EType::kBoolean || inType == EType::kMedium ||
           inType == EType::kUShort || inType == EType::kULong;
}

// Both ends are included. A MEDIUM has 24 bits with a sign, -8388608 to 8388607, and a TINYINT has
// no sign. Types not named here, BIGINT among them, get the full 64-bit range.
std::pair<std::int64_t, std::int64_t> RangeOf(EType inType) {
    switch (inType) {
        case EType::kLong: return {INT32_MIN, INT32_MAX};
        case EType::kShort: return {INT16_MIN, INT16_MAX};
        case EType::kByte: return {0, UINT8_MAX};
        case EType::kMedium: return {-(1 << 23), (1 << 23) - 1};
        case EType::kUShort: return {0, UINT16_MAX};
        case EType::kULong: return {0, UINT32_MAX};
        case EType::kBoolean: return {0, 1};
        default: return {INT64_MIN, INT64_MAX};
    }
}

// Bytes of a value that one segment carries. A declared size below 128 counts as 128, so the
// result is at least 92 and the subtraction cannot wrap; a size of 300 gives 264.
std::uint32_t DataPerSegment(const ValuesGenerator::Column& inColumn) {
    return std::max(inColumn.length, kMinSegmentSize) - kSegmentHeaderSize;
}

}  // namespace

// Column

string ValuesGenerator::Column::Declaration() const {
    static const std::map<EType, string> kNames = {
        {EType::kLLong, "BIGINT"},        {EType::kLong, "INTEGER"},
        {EType::kShort, "SMALLINT"},      {EType::kByte, "TINYINT"},
        {EType::kMedium, "MEDIUM"},       {EType::kUShort, "USHORT"},
        {EType::kULong, "ULONG"},         {EType::kMoney, "MONEY"},
        {EType::kBoolean, "BOOLEAN"},     {EType::kDouble, "DOUBLE"},
        {EType::kFloat, "FLOAT"},         {EType::kDate, "DATE"},
        {EType::kTime, "TIME"},           {EType::kDateTime, "DATETIME"},
        {EType::kString, "STRING"},       {EType::kVarChar, "VARCHAR"},
        {EType::kText, "TEXT"},           {EType::kFixedBinary, "FIXEDBINARY"},
        {EType::kVarBinary, "VARBINARY"}, {EType::kBlob, "BLOB"},
        {EType::kVariant, "VARIANT"}};
    string text = name + " " + kNames.at(type);
    // For a TEXT or BLOB the number is the size of a segment, for the other text and binary types
    // it is the longest value. The storage encoding is not part of the declaration; MakeSchema()
    // sets it with a statement of its own.
    if (IsText() || IsBinary()) {
        text += "(" + to_string(length) + ")";
    }
    text += isNotNull ? " NOT NULL" : "";
    text += isUnique ? " UNIQUE" : "";
    text += isIndexed ? " INDEXED" : "";
    text += isCompressed ? " COMPRESSED" : "";
    return text;
}

// The longest value in units or bytes, where 0 means that nothing is cut. Callers must test for 0
// before they compare or index with it.
std::uint32_t ValuesGenerator::Column::get_Limit() const {
    return IsChained() || type == EType::kVariant ? 0 : length;
}

// ValuesGenerator

ValuesGenerator::ValuesGenerator(std::uint32_t inSeed) : mRandom(inSeed) {
    const int count = 1 + Below(3);
    for (int i = 0; i < count; ++i) {
        // An odd seed makes the first table wide and an even one does not, so two neighbouring
        // seeds cover both kinds. Later tables are left to chance.
        const bool isWide = i == 0 ? inSeed % 2 == 1 : OneIn(2);
        const bool isTall = !isWide && OneIn(3);
        // A tall table has the columns of a wide one.
        mTables.push_back(MakeTable("t" + to_string(i + 1), i > 0 && OneIn(3), isWide || isTall));
        // MakeTable() has marked the table wide if it got wide columns. The flag is set again
        // here, since a tall table has such columns but must not count as wide when lengths and
        // record counts are chosen.
        mTables.back().isWide = isWide;
        mTables.back().isTall = isTall;
    }
}

ValuesGenerator::Table ValuesGenerator::MakeTable(const string& inName, bool inIsRam, bool inIsWide) {
    Table table{inName, inIsRam, inIsWide, false, {}, {}};
    // The id has to be column 0. IdOf() and the WHERE clauses rely on it, and the loops that
    // change values start at 1 to leave it alone.
    Column id{"id", EType::kLLong};
    id.isUnique = true;
    table.columns.push_back(id);
    // Each table has a long text, a BLOB and a VARCHAR; every other type now and then.
    std::vector<EType> types = {EType::kText, EType::kBlob, EType::kVarChar};
    for (EType type : {EType::kLLong,   EType::kLong,  EType::kShort,       EType::kByte,      EType::kMedium,
                       EType::kUShort,  EType::kULong, EType::kMoney,       EType::kBoolean,   EType::kDouble,
                       EType::kFloat,   EType::kDate,  EType::kTime,        EType::kDateTime,  EType::kString,
                       EType::kVarChar, EType::kText,  EType::kFixedBinary, EType::kVarBinary, EType::kBlob,
                       EType::kVariant}) {
        if (OneIn(2)) {
            types.push_back(type);
        }
    }
    std::shuffle(types.begin(), types.end(), mRandom);
    // The numbers are given after the shuffle, so column cN stands at index N of the table, behind
    // the id at 0.
    for (std::size_t i = 0; i < types.size(); ++i) {
        table.columns.push_back(MakeColumn(types[i], static_cast<int>(i + 1), inIsWide));
    }
    return table;
}

ValuesGenerator::Column ValuesGenerator::MakeColumn(EType inType, int inNumber, bool inIsWide) {
    auto pick = [this](std::initializer_list<std::uint32_t> inChoices) {
        return *(inChoices.begin() + Below(static_cast<int>(inChoices.size())));
    };
    Column column{"c" + to_string(inNumber), inType};
    column.isUtf8 = column.IsText() && OneIn(4);
    // For VARCHAR, STRING and the binary types the length is a limit, for TEXT and BLOB a segment
    // size. The choices sit on and beside the sizes that matter in storage: 2044 units are 4088
    // bytes, the longest entry, and 128 is one unit more than an index key takes.
    switch (inType) {
        case EType::kVarChar:
            column.length =
                inIsWide ? pick({127, 128, 200, 255, 1000, 1022, 2044}) : pick({1, 10, 127, 128, 200});
            column.isIndexed = OneIn(2);
            column.isNotNull = OneIn(4);
            break;
        case EType::kString:
            column.length = pick({1, 8, 20, 127, 128, 300});
            column.isIndexed = OneIn(3);
            column.isNotNull = OneIn(4);
            break;
        case EType::kFixedBinary: column.length = pick({1, 4, 20, 300}); break;
        case EType::kVarBinary:
            // 3998 bytes is the most that a binary key holds, and 3999 is the first length past
            // it.
            column.length = inIsWide ? pick({16, 2048, 3998, 3999, kLongestEntry}) : pick({1, 16, 100});
            column.isIndexed = OneIn(3);
            break;
        case EType::kText:
            column.length = pick({128, 129, 300, 512, 1000, 1024, 2000, 4096, 5000});
            column.isIndexed = OneIn(3);
            column.isCompressed = OneIn(5);
            break;
        case EType::kBlob:
            column.length = pick({128, 129, 300, 512, 1000, 1024, 2000, 4096, 5000});
            column.isCompressed = OneIn(3);
            break;
        case EType::kVariant: break;
        default: column.isNotNull = OneIn(3); column.isIndexed = OneIn(4);
    }
    return column;
}

std::vector<string> ValuesGenerator::MakeSchema() const {
    std::vector<string> statements;
    // One string for each table, in the order of mTables, which AfterReopen() needs to match them
    // by index. The columns are read as they are now, so a later call reflects what Alter()
    // changed.
    for (const Table& table : mTables) {
        std::vector<string> columns;
        string encodings;
        for (const Column& column : table.columns) {
            columns.push_back(column.Declaration());
            if (column.isUtf8) {
                // The encoding follows the CREATE in the same string after a semicolon, so one
                // entry may hold several statements.
                encodings += "; SET PROPERTY StorageEncoding OF FIELD " + table.name + "." + column.name +
                             " TO 'UTF-8'";
            }
        }
        statements.push_back(string("CREATE ") + (table.isRam ? "RAM " : "") + "TABLE " + table.name + " (" +
                             Join(columns, ", ") + ")" + encodings);
    }
    return statements;
}

std::vector<string> ValuesGenerator::AfterReopen() {
    std::vector<string> statements;
    const std::vector<string> schema = MakeSchema();
    for (std::size_t i = 0; i < mTables.size(); ++i) {
        // A RAM table loses its records and its definition on a reopen, so the model is emptied
        // and the CREATE is returned for the caller to run. The other tables keep their records.
        // mNextId goes on from where it was, so no id comes back.
        if (mTables[i].isRam) {
            mTables[i].records.clear();
            statements.push_back(schema[i]);
        }
    }
    return statements;
}

// Lengths worth trying for a column, in units for text and in bytes for binary. Duplicates are
// kept and make a length more likely to be drawn. Since 0 and 1 are put in first and no filter
// here drops them, the list is not empty.
std::vector<std::uint32_t> ValuesGenerator::BoundsOf(const Column& inColumn) const {
    std::vector<std::uint32_t> bounds = {0, 1};
    const std::uint32_t limit = inColumn.get_Limit();
    // Adds the length just below a bound, the bound and the one just above: 127 gives 126, 127 and
    // 128. The numbers are unsigned, so the one is taken off last and the test skips a result
    // below 0.
    auto around = [&](std::uint32_t inBound) {
        for (std::uint32_t delta : {0u, 1u, 2u}) {
            if (inBound + delta >= 1) {
                bounds.push_back(inBound + delta - 1);
            }
        }
    };
    if (limit != 0) {
        around(limit);
    }
    switch (inColumn.type) {
        case EType::kVarChar:
        case EType::kString:
            around(kTextKeyUnits);
            // An entry of 4088 bytes holds 2044 units; divided by one to four that gives 2044,
            // 1022, 681 and 511 units. Those past the column's limit are dropped at the end.
            for (std::uint32_t parts : {1u, 2u, 3u, 4u}) {
                around(kLongestEntry / 2 / parts);
            }
            break;
        case EType::kVarBinary:
            around(kBinaryKeyBytes);
            around(kLongestInlineImage);
            around(kLongestEntry);
            break;
        case EType::kText:
        case EType::kBlob: {
            const std::uint32_t unit = inColumn.type == EType::kText ? 2 : 1;
            const std::uint32_t data = DataPerSegment(inColumn);
            // Where a value fills one to four segments exactly. A TEXT of segment size 300 has 264
            // bytes to a segment, so the bounds are 132, 264, 396 and 528 units.
            for (std::uint32_t k = 1; k <= 4; ++k) {
                around(k * data / unit);
            }
            around(kPageSize / unit);
            around(2 * kPageSize / unit);
            if (inColumn.type == EType::kText) {
                around(kTextKeyUnits);
                around(kLongTextKeyBytes / 2);
            }
            if (inColumn.isCompressed) {
                around(kCompressedBlock / unit);
            }
            break;
        }
        case EType::kVariant:
            // A text's image is a code and two bytes a unit; a binary value's a code and its bytes.
            around((kLongestInlineImage - 1) / 2);
            around(kLongestInlineImage - 1);
            around(kLongestEntry);
            break;
        default: break;
    }
    // Beyond the limit only a little: the column cuts it anyway.
    if (limit != 0) {
        // Keeps one length past the limit and adds one well past it: for a limit of 200 these are
        // 201 and 301. Stored() then has a cut to model, both by a single unit and by many.
        std::erase_if(bounds, [&](std::uint32_t inBound) { return inBound > limit + 1; });
        bounds.push_back(limit + 1 + limit / 2);
    }
    return bounds;
}

std::uint32_t ValuesGenerator::DrawLength(const Column& inColumn, const Table& inTable) {
    // Now and then a chained value gets 1 MiB up to just under 3 MiB. The chance falls as tables
    // hold more records: 1 in 25 when wide, 1 in 200 for ordinary ones and 1 in 2000 when tall. A
    // TEXT takes half the number, as a unit is two bytes.
    if (inColumn.IsChained() && OneIn(inTable.isWide ? 25 : inTable.isTall ? 2000 : 200)) {
        const std::uint32_t bytes = (1u << 20) + static_cast<std::uint32_t>(Below(2 << 20));
        return inColumn.type == EType::kText ? bytes / 2 : bytes;
    }
    std::vector<std::uint32_t> bounds = BoundsOf(inColumn);
    // In seven draws of eight, an ordinary table gets no length over 200. The lengths 0 and 1
    // survive the filter, so the pick at the end has something to choose from. Half of these draws
    // skip the bounds and take 0 to 11 instead.
    if (!inTable.isWide && !inTable.isTall && !OneIn(8)) {
        // Many records on few pages: mostly short values.
        std::erase_if(bounds, [](std::uint32_t inBound) { return inBound > 200; });
        if (OneIn(2)) {
            return static_cast<std::uint32_t>(Below(12));
        }
    }
    return bounds[static_cast<std::size_t>(Below(static_cast<int>(bounds.size())))];
}

// Gives exactly inUnits units, with surrogates in whole pairs. A NUL can occur only with
// inMayHoldNul, since Literal() cannot write one.
std::u16string ValuesGenerator::DrawText(std::uint32_t inUnits, const Column& inColumn, bool inMayHoldNul) {
    static constexpr char16_t kOthers[] = u"\u00e9\u0416\u4e2d\u00a0\ufffd\u2028\u00df";
    std::u16string text;
    text.reserve(inUnits);
    // Indexed texts often share a long beginning, so that their keys, cut, are equal.
    if (inColumn.isIndexed && OneIn(3)) {
        // The shared run is 125 to 129 or 1022 to 1026 units, so it ends shortly before, on or
        // after the place where a key is cut. It is no longer than the text asked for.
        const std::uint32_t shared = std::min<std::uint32_t>(
            inUnits, (OneIn(2) ? kTextKeyUnits : kLongTextKeyBytes / 2) + Below(5) - 2);
        text.assign(shared, u'k');
    }
    // A var-char entry holds at most a page, which three bytes a unit could pass.
    const bool mustFitPage = inColumn.isUtf8 && inColumn.type == EType::kVarChar &&
                             std::min(inUnits, inColumn.length) * 3 > kLongestEntry;
    // One mode holds for the whole text: 0 to 11 give letters and quotes, 12 to 16 add other
    // characters of one unit, and 17 to 19 add surrogate pairs too.
    const int mode = mustFitPage ? 0 : Below(20);
    // One text in ten that may hold a NUL gets them, at about one unit in fifty. Zero means none.
    const int nulOneIn = inMayHoldNul && OneIn(10) ? 50 : 0;
    while (text.size() < inUnits) {
        const int draw = Below(100);
        if (nulOneIn != 0 && OneIn(nulOneIn)) {
            text += u'\0';
        } else if (mode >= 17 && draw < 10 && text.size() + 2 <= inUnits) {
            text += OneIn(2) ? u"\U0001F600" : u"\U00010437";
        } else if (mode >= 12 && draw < 25) {
            // The literal ends in a NUL that std::size counts. The minus one keeps it from being
            // drawn into a text that may not hold one.
            text += kOthers[Below(static_cast<int>(std::size(kOthers) - 1))];
        } else if (draw < 3 && !mustFitPage) {
            text += u'\'';
        } else {
            text += static_cast<char16_t>(u'a' + Below(26));
        }
    }
    text.resize(inUnits);
    return text;
}

Bytes ValuesGenerator::DrawBytes(std::uint32_t inCount, const Column& inColumn) {
    Bytes bytes(inCount);
    // A compressed column draws among one repeated byte, four letters and random bytes evenly, so
    // streams that shrink a lot, somewhat and hardly at all come up equally often. Other columns
    // get random bytes in four cases of six.
    const int mode = Below(inColumn.isCompressed ? 3 : 6);
    if (mode == 0) {
        // As much as a stream can pack into one byte.
        std::fill(bytes.begin(), bytes.end(), static_cast<std::uint8_t>(Below(2) * 0xFF));
    } else if (mode == 1) {
        std::ranges::generate(bytes, [&] { return static_cast<std::uint8_t>('a' + Below(4)); });
    } else {
        std::ranges::generate(bytes, [&] { return static_cast<std::uint8_t>(mRandom()); });
    }
    return bytes;
}

// Draws a value as it is sent, before any cut or rounding; the caller passes it through Stored()
// for the model. With inWillBind the draw may give values that have no literal. It does not decide
// how the value is sent: Operand() does, and binds what Literal() refuses.
Value ValuesGenerator::DrawValue(const Column& inColumn, const Table& inTable, bool inWillBind) {
    if (OneIn(12)) {
        return std::nullopt;
    }
    auto inRange = [&](std::int64_t inLeast, std::int64_t inGreatest) {
        // Worked out unsigned, since the width of the full 64-bit range would overflow a signed
        // number. For that range span + 1 would wrap to 0 and the remainder would divide by zero,
        // so span itself is used and the greatest value is not reached here; the caller draws it
        // separately. A MEDIUM has span 16777215 and draws among 16777216 numbers.
        const auto span = static_cast<std::uint64_t>(inGreatest) - static_cast<std::uint64_t>(inLeast);
        const std::uint64_t draw =
            (std::uint64_t{mRandom()} << 32 | mRandom()) % (span == UINT64_MAX ? span : span + 1);
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(inLeast) + draw);
    };
    switch (inColumn.type) {
        case EType::kLLong:
        case EType::kLong:
        case EType::kShort:
        case EType::kByte:
        case EType::kMedium:
        case EType::kUShort:
        case EType::kULong:
        case EType::kBoolean: {
            const auto [least, greatest] = RangeOf(inColumn.type);
            const int draw = Below(8);
            if (draw == 0) {
                // The least 64-bit integer has no literal, so one more is taken when the value is
                // not meant for a marker.
                return least == INT64_MIN && !inWillBind ? least + 1 : least;
            }
            if (draw == 1) {
                return greatest;
            }
            if (draw < 4) {
                // Small numbers around zero, -10 to 10, pulled into the type's range. An unsigned
                // type gets 0 for each negative draw and a BOOLEAN gets 0 or 1, so equal values
                // are common in a column.
                return std::clamp<std::int64_t>(Below(21) - 10, least, greatest);
            }
            return inRange(least, greatest);
        }
        case EType::kDouble:
        case EType::kFloat: {
            static constexpr double kEdges[] = {0.0,
                                                -0.0,
                                                1.0 / 3,
                                                -2.5,
                                                1e300,
                                                -1e-300,
                                                5e-324,
                                                1.7976931348623157e308,
                                                2.2250738585072014e-308,
                                                3.4028234663852886e38,
                                                1.401298464324817e-45,
                                                123456789.125};
            // A FLOAT refuses what it cannot hold.
            if (const double edge = kEdges[Below(static_cast<int>(std::size(kEdges)))];
                OneIn(3) &&
                (inColumn.type == EType::kDouble || std::abs(edge) <= std::numeric_limits<float>::max())) {
                return edge;
            }
            // Random bits taken as a double spread over all exponents, where a drawn range would
            // bunch at the large end. Infinities, NaNs and numbers too large for a FLOAT give way
            // to a 32-bit integer divided by 7.
            std::uint64_t bits = std::uint64_t{mRandom()} << 32 | mRandom();
            double number = 0;
            std::memcpy(&number, &bits, sizeof number);
            if (!std::isfinite(number) ||
                (inColumn.type == EType::kFloat && std::abs(number) > std::numeric_limits<float>::max())) {
                number = static_cast<double>(static_cast<std::int32_t>(mRandom())) / 7;
            }
            return number;
        }
        case EType::kMoney:
            // Sixteenths, which four decimals hold exactly.
            return static_cast<double>(inRange(-(std::int64_t{1} << 40), std::int64_t{1} << 40)) / 16;
        // The day stops at 28 so that each month has it, and years from 1000 have the four digits
        // that the literal writes.
        case EType::kDate: return PackDate(1000 + Below(9000), 1 + Below(12), 1 + Below(28));
        case EType::kTime:
            return PackTime(Below(24), Below(60), Below(60), inWillBind && OneIn(2) ? Below(1000) : 0);
        case EType::kDateTime:
            // The date goes above the 32 bits that the time fills. Literal() splits it with the
            // same shift and mask.
            return PackDate(1000 + Below(9000), 1 + Below(12), 1 + Below(28)) << 32 |
                   PackTime(Below(24), Below(60), Below(60), inWillBind && OneIn(2) ? Below(1000) : 0);
        case EType::kString:
        case EType::kVarChar:
        case EType::kText:
            // A STRING gets no NUL even when bound, since it ends at one and would not keep what
            // the model expects.
            return DrawText(DrawLength(inColumn, inTable), inColumn,
                            inWillBind && inColumn.type != EType::kString);
        case EType::kFixedBinary:
        case EType::kVarBinary:
        case EType::kBlob: return DrawBytes(DrawLength(inColumn, inTable), inColumn);
        case EType::kVariant: {
            // A variant has no limit of its own, so its lengths come from the inline image and
            // entry sizes in BoundsOf(). Whether it holds text or bytes is drawn anew for each
            // value.
            const std::uint32_t length = DrawLength(inColumn, inTable);
            if (OneIn(2)) {
                return DrawText(length, inColumn, inWillBind);
            }
            return DrawBytes(length, inColumn);
        }
    }
    return std::nullopt;
}

// Turns a value as sent into the value that the column keeps; whatever goes into a record after
// its id passes through here. Values already stored may pass again, as Alter() and CopyColumn() do
// to fit them to another column. A value shorter than the limit keeps its length, a FIXEDBINARY
// too.
Value ValuesGenerator::Stored(const Column& inColumn, Value inValue) {
    if (!inValue) {
        // NULL is settled first, as the code below looks into the value. Dates, times and integers
        // share the zero at the end of this block.
        if (!inColumn.isNotNull) {
            return inValue;
        }
        if (inColumn.IsText()) {
            return std::u16string();
        }
        if (inColumn.IsBinary()) {
            return Bytes();
        }
        if (inColumn.type == EType::kDouble || inColumn.type == EType::kFloat ||
            inColumn.type == EType::kMoney) {
            return 0.0;
        }
        return std::int64_t{0};
    }
    const std::uint32_t limit = inColumn.get_Limit();
    if (auto* text = std::get_if<std::u16string>(&*inValue); text && limit != 0 && text->size() > limit) {
        // Never between the two halves of a character.
        const bool splitsPair = (*text)[limit - 1] >= 0xD800 && (*text)[limit - 1] < 0xDC00 &&
                                (*text)[limit] >= 0xDC00 && (*text)[limit] < 0xE000;
        text->resize(splitsPair ? limit - 1 : limit);
    }
    if (auto* bytes = std::get_if<Bytes>(&*inValue); bytes && limit != 0 && bytes->size() > limit) {
        bytes->resize(limit);
    }
    // A real number keeps one zero, so that equal numbers have equal bytes.
    if (inColumn.type == EType::kFloat) {
        // The trip through float gives the rounding of the column: 0.1 becomes
        // 0.10000000149011612. Something as small as 5e-324 becomes zero, which is why zero is
        // tested after the rounding. Minus zero equals 0 and so also comes back as 0.0.
        const auto number = static_cast<double>(static_cast<float>(std::get<double>(*inValue)));
        return number == 0 ? 0.0 : number;
    }
    if ((inColumn.type == EType::kDouble || inColumn.type == EType::kMoney) &&
        std::get<double>(*inValue) == 0) {
        return 0.0;
    }
    return inValue;
}

// An empty string means that the value has no literal and must be bound. An empty text or binary
// value still gives its quotes, so the two cannot be confused.
string ValuesGenerator::Literal(const Column& inColumn, const Value& inValue) {
    if (!inValue) {
        return "NULL";
    }
    if (const auto* number = std::get_if<std::int64_t>(&*inValue)) {
        switch (inColumn.type) {
            case EType::kDate: return "DATE '" + DateText(*number) + "'";
            // The low 15 bits are the milliseconds, which the literal cannot carry. The DATETIME
            // below tests the same bits, since its time sits in the low half.
            case EType::kTime: return (*number & 0x7FFF) != 0 ? string() : "TIME '" + TimeText(*number) + "'";
            case EType::kDateTime:
                return (*number & 0x7FFF) != 0 ? string()
                                               : "DATETIME '" + DateText(*number >> 32) + " " +
                                                     TimeText(*number & 0xFFFFFFFF) + "'";
            default: return *number == INT64_MIN ? string() : to_string(*number);
        }
    }
    if (const auto* real = std::get_if<double>(&*inValue)) {
        char text[40];
        // Seventeen significant digits bring back the same double. The numbers drawn are finite,
        // so no text such as inf or nan comes out, and 40 characters leave room for sign and
        // exponent.
        std::snprintf(text, sizeof text, "%.17g", *real);
        string literal = text;
        // A literal without a point or an exponent is an integer, which would lose the sign of zero.
        if (literal.find_first_of(".e") == string::npos) {
            // Minus zero prints as -0 and becomes -0.0.
            literal += ".0";
        }
        return literal;
    }
    if (const auto* text = std::get_if<std::u16string>(&*inValue)) {
        string utf8;
        return ToUtf8(*text, utf8) ? "'" + utf8 + "'" : string();
    }
    return "x'" + Hex(std::get<Bytes>(*inValue)) + "'";
}

// Picks the type under which a marker gets the value, often not the column's own, so that
// conversions are tried as well. The choice must hold the value exactly, because the model stores
// the value as drawn and knows nothing of the bound type.
ValuesGenerator::EType ValuesGenerator::BindTypeFor(const Column& inColumn, const Value& inValue) {
    if (IsInteger(inColumn.type)) {
        // A narrower integer where it fits; the column's range is its own.
        const std::int64_t number = inValue ? std::get<std::int64_t>(*inValue) : 0;
        std::vector<EType> fitting = {EType::kLLong};
        for (EType type :
             {EType::kLong, EType::kShort, EType::kByte, EType::kMedium, EType::kUShort, EType::kULong}) {
            if (number >= RangeOf(type).first && number <= RangeOf(type).second) {
                fitting.push_back(type);
            }
        }
        return fitting[static_cast<std::size_t>(Below(static_cast<int>(fitting.size())))];
    }
    if (inColumn.type == EType::kMoney) {
        return OneIn(2) ? EType::kMoney : EType::kDouble;
    }
    if (inColumn.type == EType::kDouble || inColumn.type == EType::kFloat) {
        const double number = inValue ? std::get<double>(*inValue) : 0;
        // A FLOAT is used only where the number survives the trip to float and back. Otherwise the
        // bound value would be rounded before it reached a DOUBLE column, and the model would not
        // match.
        return static_cast<double>(static_cast<float>(number)) == number && OneIn(2) ? EType::kFloat
                                                                                     : EType::kDouble;
    }
    if (inValue && std::holds_alternative<std::u16string>(*inValue)) {
        static constexpr EType kTexts[] = {EType::kString, EType::kVarChar, EType::kText};
        return kTexts[Below(3)];
    }
    if (inValue && std::holds_alternative<Bytes>(*inValue)) {
        return OneIn(2) ? EType::kVarBinary : EType::kBlob;
    }
    // A variant is no value that a marker takes: its NULL comes as a text's.
    return inColumn.type == EType::kVariant ? EType::kVarChar : inColumn.type;
}

// Gives the text to put in the statement and, for a marker, adds the bind. Markers are matched by
// position, so a caller must place the results in its SQL in the order in which it asked for them.
string ValuesGenerator::Operand(const Column& inColumn, const Value& inValue, std::vector<Bind>& ioBinds) {
    const bool isLong =
        inValue && ((std::holds_alternative<std::u16string>(*inValue) &&
                     std::get<std::u16string>(*inValue).size() > 100'000) ||
                    (std::holds_alternative<Bytes>(*inValue) && std::get<Bytes>(*inValue).size() > 100'000));
    // Values over 100,000 units or bytes are bound, which keeps the statement short. The others
    // are bound when they have no literal, and otherwise one time in three.
    const string literal = isLong ? string() : Literal(inColumn, inValue);
    if (literal.empty() || OneIn(3)) {
        ioBinds.push_back({BindTypeFor(inColumn, inValue), inValue});
        return "?";
    }
    return literal;
}

ValuesGenerator::Table& ValuesGenerator::PickTable() {
    return mTables[static_cast<std::size_t>(Below(static_cast<int>(mTables.size())))];
}

// The table must not be empty. The records are a map, so this walks to the chosen one.
std::uint32_t ValuesGenerator::PickRecID(const Table& inTable) {
    auto at = inTable.records.begin();
    std::advance(at, Below(static_cast<int>(inTable.records.size())));
    return at->first;
}

std::uint32_t ValuesGenerator::NextRecID(const Table& inTable) {
    // Finds the lowest free number by walking the keys in rising order until one is skipped: with
    // 1, 2 and 4 in use it gives 3, and for an empty table 1. The model must hand out RecIDs just
    // as the database does, since later steps name records by them.
    std::uint32_t recID = 1;
    for (const auto& [used, record] : inTable.records) {
        if (used != recID) {
            break;
        }
        ++recID;
    }
    return recID;
}

// The id is set for each record when it is made and is not NULL, so it can be read without a test.
// A RecID that is not in the table throws.
std::int64_t ValuesGenerator::IdOf(const Table& inTable, std::uint32_t inRecID) {
    return std::get<std::int64_t>(*inTable.records.at(inRecID)[0]);
}

// Both forms name the same one record, as ids are unique. The id is read from the model as it is
// now, so the clause must be built before a step changes or erases the record.
string ValuesGenerator::Where(const Table& inTable, std::uint32_t inRecID) {
    return OneIn(2) ? " WHERE RecID = " + to_string(inRecID)
                    : " WHERE id = " + to_string(IdOf(inTable, inRecID));
}

ValuesGenerator::Step ValuesGenerator::MakeStep() {
    // A waiting step comes before any new draw. Nothing can therefore delete its record, alter its
    // column or reopen the database in between, and the record and column that it names are still
    // there. Its change to the model was held back until now.
    if (!mQueued.empty()) {
        Queued queued = std::move(mQueued.front());
        mQueued.pop_front();
        mTables[queued.table].records.at(queued.recID)[queued.column] = std::move(queued.stored);
        return queued.step;
    }
    Table& table = PickTable();
    const std::size_t least = table.isWide ? 2 : 30;
    const std::size_t most = table.isWide ? 14 : 300;
    // One draw is compared with rising thresholds, so the share of a step is the distance to the
    // threshold before it, and the order of the tests matters. A step whose extra condition fails
    // falls through to a later one: with a full table, draws from 14 to 39 end up as updates.
    const int draw = Below(100);
    if (draw < 3) {
        return {EStep::kFlush, "", {}, "", "flush"};
    }
    if (draw < 5) {
        return {EStep::kReopen, "", {}, "", "reopen"};
    }
    if (draw < 9) {
        return Maintenance();
    }
    if (draw < 14 && !table.records.empty()) {
        return Failure(table);
    }
    // Below the least count a table gets records whatever the draw. From here on it holds at least
    // two, which the steps below need to pick a record.
    if (table.records.size() < least || (draw < 40 && table.records.size() < most)) {
        return !table.isWide && OneIn(2) ? InsertMany(table) : Insert(table);
    }
    if (draw < 60) {
        return Update(table);
    }
    if (draw < 67) {
        return GrowAndShrink(table);
    }
    if (draw < 70) {
        return UpdateAll(table);
    }
    if (draw < 73) {
        return CopyColumn(table);
    }
    if (draw < 76 && table.records.size() < most) {
        return !table.isWide && table.records.size() <= 600 && OneIn(8) ? CopyAll(table) : CopyRecord(table);
    }
    if (draw < 78) {
        return Alter(table);
    }
    if (draw < 81) {
        return CursorChange(table);
    }
    if (draw < 79 && !table.isWide && OneIn(3)) {
        table.records.clear();
        return {EStep::kChange, "DELETE FROM " + table.name, {}, table.name, "delete all"};
    }
    if (draw < 84 && !table.isWide) {
        return DeleteRange(table);
    }
    // Most of the high draws delete, which balances the inserts. A table that is down to its least
    // count is mostly updated instead, so that it does not fall further.
    if (table.records.size() > least || draw < 85) {
        return Delete(table);
    }
    return Update(table);
}

ValuesGenerator::Step ValuesGenerator::Insert(Table& ioTable) {
    Step step{EStep::kChange, "", {}, ioTable.name, "insert"};
    Record record(ioTable.columns.size());
    std::vector<string> names = {"id"};
    std::vector<string> values;
    record[0] = mNextId++;
    values.push_back(Operand(ioTable.columns[0], record[0], step.binds));
    for (std::size_t i = 1; i < ioTable.columns.size(); ++i) {
        const Column& column = ioTable.columns[i];
        // A column that the statement leaves out takes its default, which is what Stored() makes
        // of NULL: zero or an empty text where the column is NOT NULL.
        if (OneIn(6)) {
            record[i] = Stored(column, std::nullopt);
            continue;
        }
        // Some values have no literal, and go to a marker.
        const Value value = DrawValue(column, ioTable, OneIn(3));
        names.push_back(column.name);
        values.push_back(Operand(column, value, step.binds));
        record[i] = Stored(column, value);
    }
    step.sql =
        "INSERT INTO " + ioTable.name + " (" + Join(names, ", ") + ") VALUES (" + Join(values, ", ") + ")";
    // The RecID is worked out before the record goes in, so a gap left by a delete is filled
    // first.
    ioTable.records[NextRecID(ioTable)] = std::move(record);
    return step;
}

ValuesGenerator::Step ValuesGenerator::InsertMany(Table& ioTable) {
    Step step{EStep::kChange, "", {}, ioTable.name, "insert rows"};
    std::vector<string> names;
    for (const Column& column : ioTable.columns) {
        names.push_back(column.name);
    }
    std::vector<string> rows;
    const int count = 2 + Below(30);
    for (int row = 0; row < count; ++row) {
        Record record(ioTable.columns.size());
        std::vector<string> values;
        record[0] = mNextId++;
        for (std::size_t i = 0; i < ioTable.columns.size(); ++i) {
            const Column& column = ioTable.columns[i];
            // The id goes through the same path as the rest, so it too may become a marker. Binds
            // are gathered row by row and column by column, the order in which the markers stand
            // in the statement.
            const Value value = i == 0 ? record[0] : DrawValue(column, ioTable, false);
            values.push_back(Operand(column, value, step.binds));
            record[i] = Stored(column, value);
        }
        rows.push_back("(" + Join(values, ", ") + ")");
        // Inserted at once, so that the next row sees this RecID as taken.
        ioTable.records[NextRecID(ioTable)] = std::move(record);
    }
    step.sql = "INSERT INTO " + ioTable.name + " (" + Join(names, ", ") + ") VALUES " + Join(rows, ", ");
    return step;
}

ValuesGenerator::Step ValuesGenerator::Update(Table& ioTable) {
    Step step{EStep::kChange, "", {}, ioTable.name, "update"};
    const std::uint32_t recID = PickRecID(ioTable);
    // Built before the values change. The id may be replaced below, and the clause has to name the
    // record by the id that it still has in the database.
    const string where = Where(ioTable, recID);
    Record& record = ioTable.records.at(recID);
    std::vector<string> sets;
    // Shuffles the indexes of the columns after the id and keeps one to three of them, so that no
    // column is set twice in one statement.
    std::vector<std::size_t> columns(ioTable.columns.size() - 1);
    std::iota(columns.begin(), columns.end(), std::size_t{1});
    std::shuffle(columns.begin(), columns.end(), mRandom);
    columns.resize(std::min<std::size_t>(columns.size(), 1 + static_cast<std::size_t>(Below(3))));
    for (const std::size_t i : columns) {
        const Column& column = ioTable.columns[i];
        const Value value = DrawValue(column, ioTable, OneIn(3));
        sets.push_back(column.name + " = " + Operand(column, value, step.binds));
        record[i] = Stored(column, value);
    }
    if (OneIn(10)) {
        // A fresh id cannot clash with another record. It is written as a number rather than
        // bound, so the order of the markers is not touched.
        record[0] = mNextId++;
        sets.push_back("id = " + to_string(std::get<std::int64_t>(*record[0])));
    }
    step.sql = "UPDATE " + ioTable.name + " SET " + Join(sets, ", ") + where;
    // An update adds and removes no record, and even a new id leaves the RecID as it was.
    step.keepsRecords = true;
    return step;
}

ValuesGenerator::Step ValuesGenerator::UpdateAll(Table& ioTable) {
    Step step{EStep::kChange, "", {}, ioTable.name, "update many"};
    const std::size_t i = 1 + static_cast<std::size_t>(Below(static_cast<int>(ioTable.columns.size() - 1)));
    const Column& column = ioTable.columns[i];
    if (column.IsText() && OneIn(2)) {
        return UpdateAllToLengths(ioTable, i);
    }
    // A long value goes to few records only.
    Value value = DrawValue(column, ioTable, false);
    // Taken from a record that exists, so the condition meets at least that one.
    const std::int64_t from = IdOf(ioTable, PickRecID(ioTable));
    step.sql = "UPDATE " + ioTable.name + " SET " + column.name + " = " + Operand(column, value, step.binds) +
               " WHERE id >= " + to_string(from);
    if (value && ioTable.isWide && OneIn(2)) {
        step.sql += " AND id < " + to_string(from + 3);
    }
    // The upper bound is read off the statement. This works because drawn texts have neither
    // capitals nor plain spaces, so no literal can contain this word; DrawText() must keep to
    // that.
    const std::int64_t to = step.sql.find(" AND ") != string::npos ? from + 3 : INT64_MAX;
    step.keepsRecords = true;
    for (auto& [recID, record] : ioTable.records) {
        const std::int64_t id = std::get<std::int64_t>(*record[0]);
        if (id >= from && id < to) {
            record[i] = Stored(column, value);
        }
    }
    return step;
}

// Gives each record a length of its own in one statement, (id * factor) % modulus, which the model
// works out in the same way.
ValuesGenerator::Step ValuesGenerator::UpdateAllToLengths(Table& ioTable, std::size_t inColumn) {
    const Column& column = ioTable.columns[inColumn];
    const std::vector<std::uint32_t> bounds = BoundsOf(column);
    // The one added makes the bound itself a possible length and keeps the modulus above 0. For a
    // bound of 128, factor 3 and id 50 the length is 150 % 129 = 21.
    const std::int64_t modulus = 1 + bounds[static_cast<std::size_t>(Below(static_cast<int>(bounds.size())))];
    const std::int64_t factor = 1 + Below(7);
    const std::u16string pad = OneIn(2) ? u"x" : u"x\u00e9";
    const std::int64_t from = IdOf(ioTable, PickRecID(ioTable));
    Step step{EStep::kChange,
              "UPDATE " + ioTable.name + " SET " + column.name + " = RPAD('', (id * " + to_string(factor) +
                  ") % " + to_string(modulus) + ", '" + (pad.size() == 1 ? "x" : "x\u00e9") +
                  "') WHERE id >= " + to_string(from),
              {},
              ioTable.name,
              "update many to lengths of their own"};
    step.keepsRecords = true;
    for (auto& [recID, record] : ioTable.records) {
        const std::int64_t id = std::get<std::int64_t>(*record[0]);
        if (id >= from) {
            // Rebuilds what RPAD makes from an empty text: x throughout, and with the pad of two
            // characters the other one at each odd position, so that a length of 5 ends in x.
            // Lengths may pass the column's limit, which Stored() then cuts.
            std::u16string text(static_cast<std::size_t>((id * factor) % modulus), u'x');
            for (std::size_t unit = 1; unit < text.size() && pad.size() > 1; unit += 2) {
                text[unit] = pad[1];
            }
            record[inColumn] = Stored(column, std::move(text));
        }
    }
    return step;
}

ValuesGenerator::Step ValuesGenerator::GrowAndShrink(Table& ioTable) {
    std::vector<std::size_t> longColumns;
    for (std::size_t i = 1; i < ioTable.columns.size(); ++i) {
        const EType type = ioTable.columns[i].type;
        if (type != EType::kString && type != EType::kFixedBinary &&
            (ioTable.columns[i].IsText() || ioTable.columns[i].IsBinary() || type == EType::kVariant)) {
            longColumns.push_back(i);
        }
    }
    // There is at least one: a table starts with a TEXT, a BLOB and a VARCHAR, and Alter() turns
    // none of them into a type that is left out above.
    const std::size_t i = longColumns[static_cast<std::size_t>(Below(static_cast<int>(longColumns.size())))];
    const Column& column = ioTable.columns[i];
    std::vector<std::uint32_t> bounds = BoundsOf(column);
    // The shrunken length is the bound less 1 or 2, which would wrap below zero for a smaller
    // bound. A bound of 128 grows to 129, 130 or 131 units and shrinks to 127 or 126.
    std::erase_if(bounds, [](std::uint32_t inBound) { return inBound < 2; });
    const std::uint32_t bound = bounds[static_cast<std::size_t>(Below(static_cast<int>(bounds.size())))];
    const std::uint32_t recID = PickRecID(ioTable);
    // A variant chooses between text and bytes on each call, so growing and shrinking may also
    // change the kind of value.
    auto valueOf = [&](std::uint32_t inLength) -> Value {
        if (column.type == EType::kBlob || column.type == EType::kVarBinary ||
            (column.type == EType::kVariant && OneIn(2))) {
            return DrawBytes(inLength, column);
        }
        return DrawText(inLength, column, false);
    };
    // Builds the statement but leaves the model alone. It returns the stored value beside the
    // step, since the two changes reach the model at different times.
    auto stepTo = [&](std::uint32_t inLength, const string& inWhat) {
        Step step{EStep::kChange, "", {}, ioTable.name, inWhat};
        const Value value = valueOf(inLength);
        step.sql = "UPDATE " + ioTable.name + " SET " + column.name + " = " +
                   Operand(column, value, step.binds) + Where(ioTable, recID);
        step.keepsRecords = true;
        return std::pair{step, Stored(column, value)};
    };
    auto [grow, grown] = stepTo(bound + 1 + static_cast<std::uint32_t>(Below(3)), "grow past a bound");
    auto [shrink, shrunk] = stepTo(bound - 1 - static_cast<std::uint32_t>(Below(2)), "shrink below it");
    // The shrink comes next, and changes the model once it is made.
    ioTable.records.at(recID)[i] = grown;
    // The table is kept as its index in mTables, so ioTable must be an element of that vector and
    // not a copy.
    mQueued.push_back({shrink, static_cast<std::size_t>(&ioTable - mTables.data()), recID, i, shrunk});
    return grow;
}

ValuesGenerator::Step ValuesGenerator::CopyRecord(Table& ioTable) {
    const std::uint32_t recID = PickRecID(ioTable);
    Record record = ioTable.records.at(recID);
    std::vector<string> names;
    for (const Column& column : ioTable.columns) {
        names.push_back(column.name);
    }
    const std::int64_t id = mNextId++;
    // The copy keeps the stored values but needs an id of its own, which is why the id is taken
    // out of the column list and written as a number.
    record[0] = id;
    names.erase(names.begin());
    Step step{EStep::kChange,
              "INSERT INTO " + ioTable.name + " (id, " + Join(names, ", ") + ") SELECT " + to_string(id) +
                  ", " + Join(names, ", ") + " FROM " + ioTable.name + Where(ioTable, recID),
              {},
              ioTable.name,
              "copy of a record"};
    ioTable.records[NextRecID(ioTable)] = std::move(record);
    return step;
}

ValuesGenerator::Step ValuesGenerator::CopyAll(Table& ioTable) {
    std::vector<string> names;
    for (const Column& column : ioTable.columns) {
        names.push_back(column.name);
    }
    names.erase(names.begin());
    // Old ids are below mNextId, so adding it moves the copies past them. With ids 3 and 7 and
    // mNextId at 10 the copies get 13 and 17, and mNextId moves to 18.
    const std::int64_t shift = mNextId;
    // The copies are gathered first and inserted afterwards. Inserting inside the loop would let
    // it meet its own copies.
    std::vector<Record> copies;
    for (const auto& [recID, record] : ioTable.records) {
        copies.push_back(record);
        const std::int64_t id = std::get<std::int64_t>(*record[0]) + shift;
        copies.back()[0] = id;
        mNextId = std::max(mNextId, id + 1);
    }
    // The rows come in the order of the RecIDs, and each takes the lowest free one.
    for (Record& copy : copies) {
        ioTable.records[NextRecID(ioTable)] = std::move(copy);
    }
    return {EStep::kChange,
            "INSERT INTO " + ioTable.name + " (id, " + Join(names, ", ") + ") SELECT id + " +
                to_string(shift) + ", " + Join(names, ", ") + " FROM " + ioTable.name,
            {},
            ioTable.name,
            "copy of every record"};
}

ValuesGenerator::Step ValuesGenerator::CopyColumn(Table& ioTable) {
    // Between the columns of one family, which convert without a loss but for the cut of their limits.
    auto familyOf = [](const Column& inColumn) {
        // 0 stands for a column that takes no part.
        return inColumn.IsText() ? 1 : inColumn.IsBinary() ? 2 : 0;
    };
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (std::size_t to = 1; to < ioTable.columns.size(); ++to) {
        const Column& target = ioTable.columns[to];
        // A STRING ends at a NUL, and a UTF-8 VARCHAR may not hold three bytes for each unit.
        const bool isNarrow =
            target.type == EType::kString ||
            (target.isUtf8 && target.type == EType::kVarChar && target.length * 3 > kLongestEntry);
        for (std::size_t from = 1; from < ioTable.columns.size(); ++from) {
            // A narrow target takes from a STRING only, which holds no NUL and at most 300 units;
            // even at three bytes a unit that is 900, well within an entry.
            if (from != to && familyOf(target) != 0 && familyOf(target) == familyOf(ioTable.columns[from]) &&
                (!isNarrow || ioTable.columns[from].type == EType::kString)) {
                pairs.emplace_back(to, from);
            }
        }
    }
    if (pairs.empty()) {
        return Update(ioTable);
    }
    const auto [to, from] = pairs[static_cast<std::size_t>(Below(static_cast<int>(pairs.size())))];
    const Column& target = ioTable.columns[to];
    // A wide table copies within one record, others within one or from some id upwards. The same
    // flag chooses the clause and the records of the model, which must agree.
    const bool isOne = ioTable.isWide || OneIn(2);
    const std::uint32_t recID = PickRecID(ioTable);
    const std::int64_t least = IdOf(ioTable, recID);
    Step step{EStep::kChange,
              "UPDATE " + ioTable.name + " SET " + target.name + " = " + ioTable.columns[from].name +
                  (isOne ? Where(ioTable, recID) : " WHERE id >= " + to_string(least)),
              {},
              ioTable.name,
              "copy of a column"};
    step.keepsRecords = true;
    for (auto& [each, record] : ioTable.records) {
        if (isOne ? each == recID : std::get<std::int64_t>(*record[0]) >= least) {
            // Starts from what the source holds, already cut to its own limit, and cuts again to
            // the target's. A NULL becomes an empty text where the target is NOT NULL.
            record[to] = Stored(target, record[from]);
        }
    }
    return step;
}

ValuesGenerator::Step ValuesGenerator::Alter(Table& ioTable) {
    std::vector<std::size_t> alterable;
    for (std::size_t i = 1; i < ioTable.columns.size(); ++i) {
        const Column& column = ioTable.columns[i];
        // Declaration() says nothing of the encoding, and UTF-8 columns take no part here.
        if ((column.IsText() || column.IsBinary()) && !column.isUtf8) {
            alterable.push_back(i);
        }
    }
    if (alterable.empty()) {
        return Update(ioTable);
    }
    const std::size_t i = alterable[static_cast<std::size_t>(Below(static_cast<int>(alterable.size())))];
    Column column = ioTable.columns[i];
    auto pick = [this](std::initializer_list<std::uint32_t> inChoices) {
        return *(inChoices.begin() + Below(static_cast<int>(inChoices.size())));
    };
    switch (column.type) {
        case EType::kVarChar:
            if (OneIn(3)) {
                // With the change to TEXT the length turns from a limit into a segment size, and
                // nothing is cut any more. The other way round, long texts are cut to the new
                // limit.
                column.type = EType::kText;
                column.length = pick({128, 300, 1024});
            } else {
                column.length = pick({1, 10, 127, 128, 200, 1000, 2044});
            }
            break;
        case EType::kText:
            if (OneIn(3) && !column.isNotNull) {
                column.type = EType::kVarChar;
                column.length = pick({10, 128, 2044});
            } else {
                column.length = pick({128, 129, 300, 1024, 5000});
                column.isCompressed = OneIn(2);
            }
            break;
        case EType::kString: column.length = pick({1, 8, 20, 128, 300}); break;
        case EType::kFixedBinary: column.length = pick({1, 4, 20, 300}); break;
        case EType::kVarBinary: column.length = pick({1, 16, 100, 2048, kLongestEntry}); break;
        case EType::kBlob:
            column.length = pick({128, 129, 300, 1024, 5000});
            column.isCompressed = OneIn(2);
            break;
        default: break;
    }
    column.isIndexed = column.isIndexed && column.type != EType::kBlob;
    // A TEXT or a BLOB is nullable whatever it declares.
    column.isNotNull = column.isNotNull && !column.IsChained();
    Step step{EStep::kChange,
              "ALTER TABLE " + ioTable.name + " MODIFY " + column.Declaration(),
              {},
              ioTable.name,
              "change of a column"};
    // Existing values are cut to the new limit: going from 200 to 10 leaves 10 units. A longer
    // limit brings nothing back, as the model holds only what was left.
    for (auto& [recID, record] : ioTable.records) {
        record[i] = Stored(column, record[i]);
    }
    ioTable.columns[i] = column;
    return step;
}

ValuesGenerator::Step ValuesGenerator::CursorChange(Table& ioTable) {
    // The step has no SQL. It names the record by recID and carries the new values in columns and
    // binds, which run in parallel: binds[n] belongs to columns[n].
    Step step{EStep::kCursorChange, "", {}, ioTable.name, "change through a cursor"};
    step.recID = PickRecID(ioTable);
    if (OneIn(4)) {
        step.what = "delete through a cursor";
        ioTable.records.erase(step.recID);
        return step;
    }
    Record& record = ioTable.records.at(step.recID);
    step.keepsRecords = true;
    const int count = 1 + Below(2);
    for (int n = 0; n < count; ++n) {
        const std::size_t i =
            1 + static_cast<std::size_t>(Below(static_cast<int>(ioTable.columns.size() - 1)));
        const Column& column = ioTable.columns[i];
        // A column drawn twice is skipped, so that the step sets it once. The first draw goes in,
        // so at least one column changes.
        if (std::ranges::find(step.columns, i) != step.columns.end()) {
            continue;
        }
        // The values here are all bound, so those without a literal, such as a text with a NUL,
        // are welcome.
        const Value value = DrawValue(column, ioTable, true);
        step.columns.push_back(i);
        step.binds.push_back({BindTypeFor(column, value), value});
        record[i] = Stored(column, value);
    }
    return step;
}

ValuesGenerator::Step ValuesGenerator::Delete(Table& ioTable) {
    // One time in four the last record goes, which frees the highest RecID rather than leaving a
    // gap further down.
    const std::uint32_t recID = OneIn(4) ? ioTable.records.rbegin()->first : PickRecID(ioTable);
    // The clause may read the id from the model, so it is built before the record is erased.
    Step step{
        EStep::kChange, "DELETE FROM " + ioTable.name + Where(ioTable, recID), {}, ioTable.name, "delete"};
    ioTable.records.erase(recID);
    return step;
}

ValuesGenerator::Step ValuesGenerator::DeleteRange(Table& ioTable) {
    const std::int64_t from = IdOf(ioTable, PickRecID(ioTable));
    // BETWEEN includes both ends, as the test below does. The range spans 1 to 20 ids and holds at
    // least the record that was picked.
    const std::int64_t to = from + Below(20);
    Step step{
        EStep::kChange,
        "DELETE FROM " + ioTable.name + " WHERE id BETWEEN " + to_string(from) + " AND " + to_string(to),
        {},
        ioTable.name,
        "delete range"};
    std::erase_if(ioTable.records, [&](const auto& inEntry) {
        const std::int64_t id = std::get<std::int64_t>(*inEntry.second[0]);
        return id >= from && id <= to;
    });
    return step;
}

// Makes a statement that the database must refuse as a whole. The model is left as it is, so a
// later comparison shows if any part of it landed.
ValuesGenerator::Step ValuesGenerator::Failure(Table& ioTable) {
    Step step{EStep::kFailure, "", {}, ioTable.name, ""};
    step.keepsRecords = true;
    const std::uint32_t recID = PickRecID(ioTable);
    const std::int64_t takenId = IdOf(ioTable, PickRecID(ioTable));
    // Beside the value that fails, long values that must not land either.
    std::vector<std::size_t> others;
    std::vector<std::size_t> narrow;
    for (std::size_t i = 1; i < ioTable.columns.size(); ++i) {
        // Sorts the columns into integers narrower than 64 bits, for which a number too wide can
        // be made, and the rest, a BOOLEAN among them.
        const EType type = ioTable.columns[i].type;
        (type == EType::kShort || type == EType::kByte || type == EType::kLong || type == EType::kMedium ||
                 type == EType::kUShort || type == EType::kULong
             ? narrow
             : others)
            .push_back(i);
    }
    std::vector<string> names;
    std::vector<string> values;
    std::vector<std::size_t> wideUtf8;
    for (std::size_t i = 1; i < ioTable.columns.size(); ++i) {
        const Column& column = ioTable.columns[i];
        if (column.isUtf8 && column.type == EType::kVarChar && column.length * 3 > kLongestEntry) {
            wideUtf8.push_back(i);
        }
    }
    if (!wideUtf8.empty() && OneIn(4)) {
        // Within the column's units, but in UTF-8 longer than the entry that would hold it.
        const Column& column =
            ioTable.columns[wideUtf8[static_cast<std::size_t>(Below(static_cast<int>(wideUtf8.size())))]];
        // Of the lengths that MakeColumn() gives, only 2044 qualifies. At least 2035 units remain,
        // and at three bytes each they take 6105 bytes against the 4088 of an entry.
        const Value text = std::u16string(column.length - static_cast<std::uint32_t>(Below(10)), u'\u4e2d');
        step.what = "a text that its encoding makes too long";
        step.sql = "UPDATE " + ioTable.name + " SET " + column.name + " = " +
                   Operand(column, text, step.binds) + Where(ioTable, recID);
        return step;
    }
    // 0 inserts and 1 updates with a taken id; 2 inserts and 3 updates with a number too wide. The
    // last two need a narrow column.
    const int kind = Below(narrow.empty() ? 2 : 4);
    auto addOthers = [&] {
        for (std::size_t i : others) {
            if (OneIn(2)) {
                const Column& column = ioTable.columns[i];
                names.push_back(column.name);
                values.push_back(Operand(column, DrawValue(column, ioTable, false), step.binds));
            }
        }
    };
    auto tooWide = [&] {
        const Column& column =
            ioTable.columns[narrow[static_cast<std::size_t>(Below(static_cast<int>(narrow.size())))]];
        const auto [least, greatest] = RangeOf(column.type);
        names.push_back(column.name);
        // Up to 1000 past either end: for a SMALLINT 32768 to 33767, or -32769 down to -33768. The
        // columns have at most 32 bits, so the sum cannot overflow.
        const std::int64_t number = OneIn(2) ? greatest + 1 + Below(1000) : least - 1 - Below(1000);
        if (OneIn(2)) {
            // Bound as a BIGINT, so that the number arrives whole and it is the column that
            // refuses it.
            step.binds.push_back({EType::kLLong, number});
            values.push_back("?");
        } else {
            values.push_back(to_string(number));
        }
    };
    if (kind == 0 || kind == 2) {
        step.what = kind == 0 ? "insert of a taken id" : "insert of a number too wide";
        names.push_back("id");
        // The id for kind 2 is fresh, so that the number is the one reason to fail. It is used up
        // even though no record appears.
        values.push_back(to_string(kind == 0 ? takenId : mNextId++));
        // The long values come before the number that fails, in the list and in the order of their
        // binds.
        addOthers();
        if (kind == 2) {
            tooWide();
        }
        step.sql = "INSERT INTO " + ioTable.name + " (" + Join(names, ", ") + ") VALUES (" +
                   Join(values, ", ") + ")";
        return step;
    }
    step.what = kind == 1 ? "update to a taken id" : "update to a number too wide";
    addOthers();
    if (kind == 1) {
        // Setting a record's id to the one it has would succeed. An ordinary update is made
        // instead, and the step begun here is dropped together with its binds.
        if (takenId == IdOf(ioTable, recID)) {
            return Update(ioTable);
        }
        names.push_back("id");
        values.push_back(to_string(takenId));
    } else {
        tooWide();
    }
    std::vector<string> sets;
    for (std::size_t n = 0; n < names.size(); ++n) {
        sets.push_back(names[n] + " = " + values[n]);
    }
    step.sql = "UPDATE " + ioTable.name + " SET " + Join(sets, ", ") + Where(ioTable, recID);
    return step;
}

// None of these statements changes a value, so the model stays as it is. It picks a table of its
// own, which need not be the one that MakeStep() drew.
ValuesGenerator::Step ValuesGenerator::Maintenance() {
    const Table& table = PickTable();
    const Column& column =
        table.columns[static_cast<std::size_t>(Below(static_cast<int>(table.columns.size())))];
    // COMPACT stands twice to be drawn twice as often.
    const string statements[] = {"COMPACT",
                                 "COMPACT",
                                 "DEFRAGMENT",
                                 "REINDEX TABLE " + table.name,
                                 "REPAIR TABLE " + table.name,
                                 "REINDEX FIELD " + table.name + "." + column.name,
                                 "REPAIR FIELD " + table.name + "." + column.name,
                                 "REINDEX DATABASE",
                                 "REPAIR DATABASE",
                                 "DIAGNOSE TABLE " + table.name};
    const string& sql = statements[Below(static_cast<int>(std::size(statements)))];
    // The description is the first word. For COMPACT, find gives npos and substr returns the whole
    // statement.
    return {EStep::kMaintenance, sql, {}, "", sql.substr(0, sql.find(' '))};
}

// Positions in units, below inLength, where one stored piece ends and the next begins. A value
// that fits in the first piece gives an empty list.
std::vector<std::uint32_t> ValuesGenerator::PieceBounds(const Column& inColumn, std::uint32_t inLength) {
    std::vector<std::uint32_t> bounds;
    if (inColumn.type != EType::kText) {
        // The first piece has 127 units and the later ones 2044 each, so a length of 5000 gives
        // 127, 2171 and 4215.
        for (std::uint32_t at = kTextKeyUnits; at < inLength; at += kLongestEntry / 2) {
            bounds.push_back(at);
        }
        return bounds;
    }
    const std::uint32_t data = DataPerSegment(inColumn);
    // Counts in bytes and halves last, so that an odd segment does not drift: 93 bytes give 46, 93
    // and 139. The 64-bit counter cannot wrap, and the list stops at 10,000 entries.
    for (std::uint64_t bytes = data; bytes / 2 < inLength && bounds.size() < 10'000; bytes += data) {
        bounds.push_back(static_cast<std::uint32_t>(bytes / 2));
    }
    return bounds;
}

}  // namespace ork::test
