/*
 * Draws random but repeatable statements around ALTER TABLE and predicts, from a model in memory,
 * what each does or which errors may refuse it. NextSetup creates and fills the first tables;
 * after that Next chooses among inserts, updates, deletes, alterations, indexes, flushes and
 * reopens. The statements are drawn from mModel, and their effect is worked out on a copy that
 * travels as the statement's after, so mModel has to be moved on to that state before the next
 * draw. The methods at the end turn a model table into rows, columns, indexes and conditions that
 * can be compared with a real database. Every draw uses the one generator mRandom, so one more or
 * one fewer draw anywhere changes all that follows for a seed.
 */
#include "tests/Statements/AlterGenerator.h"
#include "tests/Support/Seeds.h"
#include "tests/Support/UnicodeUnits.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>

namespace ork::test {

using Value = AlterGenerator::Value;
using Type = AlterGenerator::Type;
using Column = AlterGenerator::Column;
using Table = AlterGenerator::Table;
using Model = AlterGenerator::Model;
using EKind = AlterGenerator::EKind;
using Errors = std::set<std::string>;

/// An action of an ALTER TABLE: what its preparation refuses, seen on the table as the statement found it,
/// and what its execution does to the table, or refuses, seen as the actions before it left it.
struct AlterGenerator::Action {
    // The text behind the table's name, without the comma that Alter sets between two actions.
    std::string sql;
    // Runs for all actions before the first execute, so it cannot know a column that an earlier
    // action of the same statement adds, renames or drops.
    std::function<Errors(const Model&)> prepare;
    // Changes the model in place and returns an empty set on success. A refusal does not take back
    // what the actions before it did.
    std::function<Errors(Model&)> execute;
};

namespace {

// LONG has 32 bits and LLONG 64, whatever the sizes of the C++ types with similar names.
constexpr std::int64_t kLongLeast = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kLongGreatest = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kLLongLeast = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kLLongGreatest = std::numeric_limits<std::int64_t>::max();

// Both limits belong to the range. ConvertNumber refuses what lies outside, and MakeValue folds
// its numbers into it.
Type Integer(const char* inName, std::int64_t inLeast, std::int64_t inGreatest) {
    return {
        .sql = inName, .shown = inName, .kind = EKind::kInteger, .least = inLeast, .greatest = inGreatest};
}

// The length counts UTF-16 units. Length 0 is reserved for TEXT, which Cut and IsAlwaysNullable
// recognize by it, so a VARCHAR needs at least 1.
Type Varchar(std::uint32_t inLength) {
    return {.sql = "VARCHAR(" + std::to_string(inLength) + ")",
            .shown = "VARCHAR",
            .kind = EKind::kText,
            .length = inLength};
}

// The types that Modify converts to, drawn by index: adding, removing or moving an entry changes
// the run of every seed. Convert must be able to read and write each kind in this list.
const std::vector<Type>& ConvertibleTypes() {
    static const std::vector<Type> types = {
        Integer("BYTE", 0, 255),
        Integer("SHORT", -32768, 32767),
        Integer("USHORT", 0, 65535),
        Integer("MEDIUM", -8388608, 8388607),
        Integer("LONG", kLongLeast, kLongGreatest),
        Integer("ULONG", 0, 4294967295LL),
        Integer("LLONG", kLLongLeast, kLLongGreatest),
        {.sql = "DOUBLE", .shown = "DOUBLE", .kind = EKind::kReal},
        Varchar(3),
        Varchar(8),
        Varchar(20),
        Varchar(200),
        {.sql = "TEXT", .shown = "TEXT", .kind = EKind::kText},
    };
    return types;
}

/// Types whose values only ride along while other columns change.
const std::vector<Type>& OtherTypes() {
    // The name in shown is what ColumnsOf expects to be reported, and it can differ from the
    // declaration: DECIMAL(10, 2) is reported as DOUBLE. FLOAT has the kind kReal but carries
    // isFloat, which keeps it out of conversions.
    static const std::vector<Type> types = {
        {.sql = "BOOLEAN", .shown = "BOOLEAN", .kind = EKind::kBoolean},
        {.sql = "DATE", .shown = "DATE", .kind = EKind::kDate},
        {.sql = "DATETIME", .shown = "DATETIME", .kind = EKind::kDateTime},
        {.sql = "TIME", .shown = "TIME", .kind = EKind::kTime},
        {.sql = "MONEY", .shown = "MONEY", .kind = EKind::kMoney},
        {.sql = "DECIMAL(10, 2)", .shown = "DOUBLE", .kind = EKind::kMoney},
        {.sql = "BLOB", .shown = "BLOB", .kind = EKind::kBinary},
        {.sql = "VARBINARY(16)", .shown = "VARBINARY", .kind = EKind::kBinary, .length = 16},
        {.sql = "FLOAT", .shown = "FLOAT", .kind = EKind::kReal, .isFloat = true},
    };
    return types;
}

// Decides more than conversions: MakeColumn makes only these types NOT NULL, AddKey turns only
// these into a primary key, and IndexReads compares only these through an index.
bool IsConvertible(const Type& inType) {
    return !inType.isFloat &&
           (inType.kind == EKind::kInteger || inType.kind == EKind::kReal || inType.kind == EKind::kText);
}

/// A TEXT column holds NULL also when it is declared NOT NULL.
bool IsAlwaysNullable(const Type& inType) {
    return inType.kind == EKind::kText && inType.length == 0;
}

/// The shortest text that reads back, without an exponent from 1e-5 to 1e16.
std::string RealText(double inValue) {
    // The buffer suffices for both forms: the longest plain text has a sign, a zero, the point,
    // four more zeros and 17 digits, which is 24 characters.
    char text[40];
    const double size = std::fabs(inValue);
    const bool isPlain = size == 0 || (size >= 1e-5 && size < 1e16);
    // Without a precision to_chars writes the shortest digits that read back, so 3.0 gives 3 and
    // 0.25 gives 0.25. The test against 0 turns a negative zero into a plain one, which would
    // otherwise be written as -0.
    const char* end = std::to_chars(text, std::end(text), inValue == 0 ? 0.0 : inValue,
                                    isPlain ? std::chars_format::fixed : std::chars_format::scientific)
                          .ptr;
    return std::string(static_cast<const char*>(text), end);
}

// Expects well-formed UTF-8. The first byte tells the length and gives the upper bits, and each
// further byte adds six: E2 82 AC starts as 0x2, becomes 0x82 and ends as 0x20AC.
std::u16string Utf16(const std::string& inText) {
    std::u16string units;
    for (std::size_t at = 0; at < inText.size();) {
        const auto byte = static_cast<unsigned char>(inText[at]);
        std::uint32_t code = byte;
        std::size_t length = 1;
        if (byte >= 0xF0) {
            code = byte & 0x07;
            length = 4;
        } else if (byte >= 0xE0) {
            code = byte & 0x0F;
            length = 3;
        } else if (byte >= 0xC0) {
            code = byte & 0x1F;
            length = 2;
        }
        // The second condition stops at the end of a text that breaks off inside a character, so
        // nothing behind it is read.
        for (std::size_t more = 1; more < length && at + more < inText.size(); ++more) {
            code = (code << 6) | (static_cast<unsigned char>(inText[at + more]) & 0x3F);
        }
        at += length;
        if (code >= 0x10000) {
            // A code above 0xFFFF takes two units. For 0x1F600 the rest is 0xF600: its upper bits
            // 0x3D give 0xD83D and its lower ten bits 0x200 give 0xDE00.
            code -= 0x10000;
            units += static_cast<char16_t>(0xD800 + (code >> 10));
            units += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            units += static_cast<char16_t>(code);
        }
    }
    return units;
}

std::string Utf8(const std::u16string& inUnits) {
    std::string text;
    for (std::size_t at = 0; at < inUnits.size(); ++at) {
        std::uint32_t code = inUnits[at];
        if (code >= 0xD800 && code < 0xDC00 && at + 1 < inUnits.size()) {
            // Takes the next unit for the lower half without looking at it, which holds for units
            // that Utf16 made from a well-formed text. The ++at skips that unit, so a pair gives
            // one character.
            code = 0x10000 + ((code - 0xD800) << 10) + (inUnits[++at] - 0xDC00);
        }
        AppendUtf8(text, code);
    }
    return text;
}

/// A text too long for its column is cut, before a pair of surrogates that the cut would split.
std::string Cut(const std::string& inText, std::uint32_t inLength) {
    // Length 0 is the TEXT type, which has no limit.
    if (inLength == 0) {
        return inText;
    }
    // The length is measured in UTF-16 units, not in bytes: three letters é fill a VARCHAR(3)
    // although they take six bytes.
    const std::u16string units = Utf16(inText);
    if (units.size() <= inLength) {
        return inText;
    }
    // A cut leaves no half of a surrogate pair.
    const bool isInPair = units[inLength - 1] >= 0xD800 && units[inLength - 1] < 0xDC00;
    // With a limit of 3 and the units a, b, upper half, lower half, the third unit is an upper
    // half, so only ab is kept and the text ends one unit short of the limit.
    return Utf8(units.substr(0, isInPair ? inLength - 1 : inLength));
}

// Doubles each quote, as SQL asks: it's becomes 'it''s'.
std::string Quoted(const std::string& inText) {
    std::string quoted = "'";
    for (const char c : inText) {
        quoted += c;
        if (c == '\'') {
            quoted += '\'';
        }
    }
    return quoted + "'";
}

/// What a NOT NULL column holds for NULL.
std::string ZeroOf(const Type& inType) {
    // Fits numbers and texts only. A date would get 0 as well, which is why NOT NULL is given to
    // convertible types alone.
    return inType.kind == EKind::kText ? "" : "0";
}

/// The value as a column of that type holds it, or the name of the error that refuses it.
struct Converted {
    // An empty value together with an empty error is a NULL that stays NULL. When error is set,
    // the value has no meaning.
    Value value;
    std::string error;
};

// When inExact is set it counts and inNumber is ignored. Whole numbers come that way because a
// double keeps only 53 bits: 9007199254740993 would turn into 9007199254740992.
Converted ConvertNumber(double inNumber, std::optional<std::int64_t> inExact, const Type& inTo) {
    if (inTo.kind == EKind::kReal) {
        return {RealText(inExact ? static_cast<double>(*inExact) : inNumber), ""};
    }
    if (inTo.kind == EKind::kText) {
        // A text column refuses no number but cuts it like any text: 12345 in a VARCHAR(3) becomes
        // 123.
        return {Cut(inExact ? std::to_string(*inExact) : RealText(inNumber), inTo.length), ""};
    }
    std::int64_t whole = 0;
    if (inExact) {
        whole = *inExact;
    } else {
        // The fraction is dropped towards zero, so 2.9 gives 2 and -2.9 gives -2.
        const double truncated = std::trunc(inNumber);
        // Written as a negation so that a NaN, for which both comparisons are false, is refused
        // too. The bounds lie just inside the 64-bit range, because converting a larger double to
        // an integer is undefined in C++.
        if (!(truncated >= -9.2e18 && truncated <= 9.2e18)) {
            return {{}, "ERR_NUMERIC_VALUE_OUT_OF_RANGE"};
        }
        whole = static_cast<std::int64_t>(truncated);
    }
    // The limits are those of the target type: 300 for a BYTE is an error, not a wrapped 44.
    if (whole < inTo.least || whole > inTo.greatest) {
        return {{}, "ERR_NUMERIC_VALUE_OUT_OF_RANGE"};
    }
    return {std::to_string(whole), ""};
}

// Expects two convertible types. The kind of the old type decides how the stored text is read, and
// only a text can fail to be a number. NULL is settled first, so everything after it has a text to
// work on.
Converted Convert(const Value& inValue, const Type& inFrom, const Type& inTo, bool inIsNotNull) {
    if (!inValue) {
        return {inIsNotNull ? Value(ZeroOf(inTo)) : Value(), ""};
    }
    const std::string& text = *inValue;
    if (inFrom.kind == EKind::kInteger) {
        return ConvertNumber(0, std::stoll(text), inTo);
    }
    if (inFrom.kind == EKind::kReal) {
        return ConvertNumber(std::stod(text), std::nullopt, inTo);
    }
    // Between two text types nothing is parsed; the text is only cut to the new length.
    if (inTo.kind == EKind::kText) {
        return {Cut(text, inTo.length), ""};
    }
    // A text that is blank reads as zero.
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {ZeroOf(inTo), ""};
    }
    const std::size_t last = text.find_last_not_of(' ');
    // Blanks on both sides are removed here, because from_chars accepts none in front and the
    // checks for the end of the number would stumble over those behind.
    const std::string number = text.substr(first, last - first + 1);
    std::int64_t exact = 0;
    // A whole number is tried first, so that 64-bit values in a text keep all their digits. The
    // number must use up the text: 12.5 stops at the point and goes on to strtod, as does an
    // integer too large for 64 bits.
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), exact);
    if (error == std::errc() && end == number.data() + number.size()) {
        return ConvertNumber(0, exact, inTo);
    }
    char* parsedEnd = nullptr;
    const double real = std::strtod(number.c_str(), &parsedEnd);
    // strtod reads more than SQL numbers: hex forms such as 0x10 and the words inf and nan. The
    // search for x and n refuses these, and the end pointer refuses leftovers such as the b in
    // 12b.
    if (parsedEnd != number.c_str() + number.size() || number.find_first_of("xXnN") != std::string::npos) {
        return {{}, "ERR_VALUE_INVALID"};
    }
    return ConvertNumber(real, std::nullopt, inTo);
}

// The position is also that of the value in every record of the table. Names are compared letter
// by letter with their case, and a missing name gives -1, which callers must check before they use
// it as an index.
int IndexOf(const Table& inTable, const std::string& inName) {
    for (std::size_t at = 0; at < inTable.columns.size(); ++at) {
        if (inTable.columns[at].name == inName) {
            return static_cast<int>(at);
        }
    }
    return -1;
}

// Finds a calculated column that takes the length of this one. DropColumn, RenameColumn and Modify
// ask here, since such a column names its source and would lose it.
bool IsReadByMethod(const Table& inTable, const std::string& inName) {
    return std::any_of(inTable.columns.begin(), inTable.columns.end(), [&](const Column& inColumn) {
        return inColumn.calculated == AlterGenerator::ECalculated::kLengthOf &&
               inColumn.calculatedFrom == inName;
    });
}

// Looks at keys or at indexes, not at both: inIsUnique chooses which kind of compound counts.
bool IsInCompound(const Table& inTable, const std::string& inName, bool inIsUnique) {
    return std::any_of(inTable.compounds.begin(), inTable.compounds.end(), [&](const auto& inCompound) {
        return inCompound.isUnique == inIsUnique &&
               std::find(inCompound.columns.begin(), inCompound.columns.end(), inName) !=
                   inCompound.columns.end();
    });
}

/// The refusals of a change to a column that a compound key or a compound index holds, both where both do.
Errors CompoundRefusals(const Table& inTable, const std::string& inName) {
    Errors errors;
    if (IsInCompound(inTable, inName, true)) {
        errors.insert("ERR_CONSTRAINT_RESTRICT_VIOLATION");
    }
    if (IsInCompound(inTable, inName, false)) {
        errors.insert("ERR_COMPOUND_INDEX_EXISTS");
    }
    return errors;
}

/// The values of a key in a record, as the key compares them, or none where the key leaves the record
/// free: a key on one column takes NULL for no value, and a compound one takes it for a value unless all
/// its columns are NULL.
std::optional<std::vector<std::string>> KeyOf(const std::vector<Value>& inRecord,
                                              const std::vector<int>& inColumns) {
    std::vector<std::string> key;
    std::size_t nulls = 0;
    for (const int column : inColumns) {
        // Counts the NULLs, since one NULL and nothing but NULLs are treated differently for a
        // compound.
        nulls += inRecord[column] ? 0 : 1;
        // The prefixes keep a NULL apart from every stored text: the text n becomes vn, while NULL
        // becomes n.
        key.push_back(inRecord[column] ? "v" + *inRecord[column] : "n");
    }
    // On a pair, (NULL, 5) is a key and can clash with another (NULL, 5), while (NULL, NULL)
    // leaves the record free.
    if (nulls == inColumns.size() || (inColumns.size() == 1 && nulls > 0)) {
        return std::nullopt;
    }
    return key;
}

/// Whether two records hold the same key in those columns.
bool HasDuplicates(const Table& inTable, const std::vector<int>& inColumns) {
    std::set<std::vector<std::string>> seen;
    for (const auto& [id, record] : inTable.records) {
        const auto key = KeyOf(record, inColumns);
        const bool isNull = !key;
        // Records without a key are passed over, so a unique column may hold NULL more than once.
        if (!isNull && !seen.insert(*key).second) {
            return true;
        }
    }
    return false;
}

// A column is known by name in five places: its own entry, calculated columns, compounds, the
// primary key and the foreign key. All must change together, or a later IndexOf finds nothing. It
// does not check that the new name is free; that is up to the caller. Modify also calls it the
// other way round to undo a rename.
void RenameEverywhere(Table& ioTable, const std::string& inOld, const std::string& inNew) {
    for (Column& column : ioTable.columns) {
        if (column.name == inOld) {
            column.name = inNew;
        }
        if (column.calculatedFrom == inOld) {
            column.calculatedFrom = inNew;
        }
    }
    for (auto& compound : ioTable.compounds) {
        std::replace(compound.columns.begin(), compound.columns.end(), inOld, inNew);
    }
    if (ioTable.primaryKey == inOld) {
        ioTable.primaryKey = inNew;
    }
    if (ioTable.foreignKey == inOld) {
        ioTable.foreignKey = inNew;
    }
}

// Pad(7, 2) gives 07; a number that already has the width stays as it is.
std::string Pad(std::int64_t inNumber, int inWidth) {
    std::string text = std::to_string(inNumber);
    return std::string(inWidth > static_cast<int>(text.size()) ? inWidth - text.size() : 0, '0') + text;
}

}  // namespace

AlterGenerator::AlterGenerator(std::uint32_t inSeed, EScale inScale) : mRandom(inSeed), mScale(inScale) {}

// Both ends belong to the range: Between(-5, 5) has the span 10 and takes the remainder by 11. The
// sums are unsigned because the distance between two 64-bit numbers need not fit in a signed one.
std::int64_t AlterGenerator::Between(std::int64_t inLeast, std::int64_t inGreatest) {
    const auto span = static_cast<std::uint64_t>(inGreatest) - static_cast<std::uint64_t>(inLeast);
    // For the full 64-bit range span + 1 would wrap to 0 and the remainder would divide by zero,
    // so the random number is used as it is.
    if (span == std::numeric_limits<std::uint64_t>::max()) {
        return static_cast<std::int64_t>(mRandom());
    }
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(inLeast) + mRandom() % (span + 1));
}

// One counter serves all prefixes and only goes up, so a name does not come back after its column
// or key has been dropped.
std::string AlterGenerator::FreshName(const char* inPrefix) {
    return inPrefix + std::to_string(++mNameCounter);
}

// The length counts pieces, not bytes or units, and ignores the limit of the column except for the
// very long texts, which only TEXT gets. Texts can therefore be longer than their column, and the
// caller passes them through Cut to get the stored value.
std::string AlterGenerator::MakeText(std::uint32_t inLongest) {
    static const char* const kPieces[] = {"a",
                                          "b",
                                          "c",
                                          "d",
                                          "e",
                                          "k",
                                          "m",
                                          "q",
                                          "x",
                                          "z",
                                          "0",
                                          "1",
                                          "7",
                                          " ",
                                          "-",
                                          ".",
                                          "'",
                                          "\xC3\xA9",
                                          "\xC3\xBC",
                                          "\xE2\x82\xAC",
                                          "\xF0\x9F\x98\x80"};
    // Mostly 0 to 8 pieces, now and then up to 59, and for TEXT sometimes 500 to 5499.
    std::uint32_t length = static_cast<std::uint32_t>(mRandom() % 9);
    if (Chance(10)) {
        length = static_cast<std::uint32_t>(mRandom() % 60);
    }
    if (inLongest == 0 && Chance(5)) {
        length = 500 + static_cast<std::uint32_t>(mRandom() % 5000);
    }
    std::string text;
    for (std::uint32_t at = 0; at < length; ++at) {
        text += kPieces[mRandom() % std::size(kPieces)];
    }
    // Texts that end in blanks or are empty are left to the conversions.
    while (!text.empty() && text.back() == ' ') {
        // This runs at most once, since the text then ends in y; blanks further inside stay.
        text.back() = 'y';
    }
    return text.empty() && Chance(70) ? "w" : text;
}

// Returns the literal for the SQL text and the value that the column then holds. The two differ: a
// text loses its quotes and may be cut, and TRUE is held as 1. An empty value is NULL. The id
// matters only for unique columns, so callers that need a default pass 0.
std::pair<std::string, Value> AlterGenerator::MakeValue(const Column& inColumn, std::int64_t inId) {
    const Type& type = inColumn.type;
    const bool isUnique = inColumn.isUnique || inColumn.name == "id";
    switch (type.kind) {
        case EKind::kInteger: {
            std::int64_t number = 0;
            if (isUnique) {
                // Each id gives another number, so a unique column has no clash among its numbers.
                // The type can run out, though: for a BYTE id 84 gives 253 and id 85 gives 256,
                // which is too large.
                number = inId * 3 + 1;
            } else {
                static constexpr std::int64_t kPool[] = {0,   1,    -1,  7,   42,    100,
                                                         127, -128, 255, 300, 32767, 70000};
                number = Chance(70) ? kPool[mRandom() % std::size(kPool)] : Between(-100000, 100000);
                if (Chance(5)) {
                    // A draw from nearly the whole range of the type. For an LLONG the limits are
                    // divided by 4, which leaves the middle quarter.
                    number = Between(std::max(type.least, kLLongLeast / 4),
                                     std::min(type.greatest, kLLongGreatest / 4));
                }
            }
            // The check asks for more than checkAbove, so with -50 the least number allowed is
            // -49.
            const std::int64_t least =
                inColumn.checkAbove ? std::max(type.least, *inColumn.checkAbove + 1) : type.least;
            if (number < least || number > type.greatest) {
                if (isUnique) {
                    // A unique number must not be folded into the range, where it could meet
                    // another one. NULL is used instead, which a key on one column leaves free.
                    return {"NULL", {}};
                }
                // In unsigned arithmetic, since the range of an LLONG does not fit in one.
                const std::uint64_t span = std::min<std::uint64_t>(
                    static_cast<std::uint64_t>(type.greatest) - static_cast<std::uint64_t>(least), 1000);
                // Folds a number into the range, at most 1000 above its lower end. For a BYTE, 300
                // becomes 0 + 300 % 256 = 44.
                number = static_cast<std::int64_t>(static_cast<std::uint64_t>(least) +
                                                   static_cast<std::uint64_t>(number) % (span + 1));
            }
            return {std::to_string(number), std::to_string(number)};
        }
        case EKind::kReal: {
            // Eighths have an exact binary form, so nothing is rounded on the way: 27 gives 3.375.
            // A unique column gets the id plus a quarter, such as 3.25 for id 3, which no other id
            // gives.
            const std::int64_t eighths =
                isUnique ? inId * 8 + 2 : (Chance(60) ? Between(-80, 80) : Between(-1 << 20, 1 << 20));
            const std::string text = RealText(static_cast<double>(eighths) / 8);
            return {text, text};
        }
        case EKind::kText: {
            std::string text;
            if (isUnique) {
                // These texts are not sure to be unique: u1 followed by a random 2 equals u12, and
                // a VARCHAR(3) cuts u100 to u10. Insert therefore checks the keys itself.
                text = "u" + std::to_string(inId) + (Chance(50) ? MakeText(type.length) : "");
            } else if (inColumn.holdsNumbers) {
                // Texts that read as numbers, so that a later change of the column to a number
                // type can succeed.
                text = Chance(50) ? std::to_string(Between(-2000, 2000))
                                  : RealText(static_cast<double>(Between(-800, 800)) / 8);
                if (Chance(10)) {
                    // Leading blanks must not keep the text from being read as a number; Convert
                    // trims them as well.
                    text = "  " + text;
                }
            } else {
                text = MakeText(type.length);
            }
            // The literal carries the whole text and the value only what fits, so the database has
            // to do the cutting itself.
            return {Quoted(text), Cut(text, type.length)};
        }
        case EKind::kBoolean: {
            const bool truth = Chance(50);
            return {truth ? "TRUE" : "FALSE", truth ? "1" : "0"};
        }
        case EKind::kDate:
        case EKind::kDateTime:
        case EKind::kTime: {
            std::string text;
            if (type.kind != EKind::kTime) {
                // Days end at 28, which every month has, so no date needs a look at the calendar.
                text =
                    Pad(Between(1900, 2100), 4) + "-" + Pad(Between(1, 12), 2) + "-" + Pad(Between(1, 28), 2);
            }
            if (type.kind != EKind::kDate) {
                // A date and time joins both parts with a blank, while a TIME has no date part and
                // thus no blank in front.
                text += (text.empty() ? "" : " ") + Pad(Between(0, 23), 2) + ":" + Pad(Between(0, 59), 2) +
                        ":" + Pad(Between(0, 59), 2);
            }
            return {Quoted(text), text};
        }
        case EKind::kMoney: {
            const std::int64_t cents = Between(-1000000, 1000000);
            char text[40];
            // The sign is written on its own, because -50 / 100 is 0 and would lose it: -50 cents
            // must give -0.50.
            std::snprintf(text, sizeof text, "%s%lld.%02lld", cents < 0 ? "-" : "",
                          static_cast<long long>(std::abs(cents) / 100),
                          static_cast<long long>(std::abs(cents) % 100));
            // MONEY shows its two decimals, DECIMAL the digits that it needs.
            return {text,
                    type.sql == "MONEY" ? std::string(text) : RealText(static_cast<double>(cents) / 100)};
        }
        case EKind::kBinary: {
            static constexpr char kDigits[] = "0123456789ABCDEF";
            std::string hex;
            const std::int64_t length = Between(1, 12);
            // Two digits for each byte, so the number of digits is even. At most 12 bytes also fit
            // in a VARBINARY(16).
            for (std::int64_t at = 0; at < length * 2; ++at) {
                hex += kDigits[mRandom() % 16];
            }
            return {"x'" + hex + "'", hex};
        }
    }
    return {"NULL", {}};
}

AlterGenerator::Type AlterGenerator::MakeConvertibleType() {
    const auto& types = ConvertibleTypes();
    return types[mRandom() % types.size()];
}

// Draws the type first, since everything after it depends on it. The key comes after the default,
// so the default is an ordinary value and not one made for a unique column.
AlterGenerator::Column AlterGenerator::MakeColumn(const std::string& inName, bool inMayBeKey) {
    Column column;
    column.name = inName;
    column.type = Chance(70) ? MakeConvertibleType() : OtherTypes()[mRandom() % OtherTypes().size()];
    const bool isConvertible = IsConvertible(column.type);
    column.holdsNumbers = column.type.kind == EKind::kText && Chance(50);
    column.isNotNull = isConvertible && Chance(25) && !IsAlwaysNullable(column.type);
    // A BLOB-like column takes no default.
    if (Chance(30) && column.type.kind != EKind::kBinary) {
        // The check is not chosen yet at this point, so the default may break it; the check's own
        // branch below deals with that.
        auto [literal, value] = MakeValue(column, 0);
        column.defaultLiteral = literal;
        column.defaultValue = value;
    }
    if (inMayBeKey && column.type.kind != EKind::kBoolean && column.type.kind != EKind::kBinary &&
        Chance(25)) {
        (Chance(40) ? column.isUnique : column.isIndexed) = true;
    }
    if (column.type.kind == EKind::kInteger && !column.isUnique && Chance(15) && column.type.least < -50) {
        // The condition asks for a type that reaches below -50. On a BYTE or USHORT no value could
        // ever break this check.
        column.checkAbove = -50;
        column.isNotNull = false;
        if (column.defaultValue && std::stoll(*column.defaultValue) <= -50) {
            // A default of -128, for example, would break the check in every row that leaves the
            // column out, so it is removed together with its literal.
            column.defaultValue.reset();
            column.defaultLiteral.clear();
        }
    }
    // Only a boolean's own index, which every boolean column has.
    if (column.type.kind == EKind::kBoolean) {
        column.isIndexed = true;
    }
    return column;
}

// Writes the statement that gives exactly the model's table, so each property a column can have
// needs its place here. The names of a foreign key's target come from mModel, which must already
// hold the parent table.
std::string AlterGenerator::CreateSql(const Table& inTable) const {
    std::string sql =
        std::string(inTable.isRam ? "CREATE RAM TABLE " : "CREATE TABLE ") + inTable.name + " (";
    bool isFirst = true;
    for (const Column& column : inTable.columns) {
        sql += (isFirst ? "" : ", ") + column.name + " " + column.type.sql;
        isFirst = false;
        // A calculated column gets its METHOD and at most INDEXED. The continue skips the parts
        // below, none of which the model keeps for it.
        if (column.calculated == ECalculated::kTwiceId) {
            sql += std::string(" METHOD('id * 2')") + (column.isIndexed ? " INDEXED" : "");
            continue;
        }
        if (column.calculated == ECalculated::kLengthOf) {
            sql += " METHOD('LENGTH(" + column.calculatedFrom + ")')";
            continue;
        }
        if (column.isNotNull) {
            sql += " NOT NULL";
        }
        if (column.isDefaultMethod) {
            // The expression gives 7, the value that MakeRecord expects for this column.
            sql += " DEFAULT METHOD('3 * 2 + 1')";
        } else if (column.defaultValue) {
            sql += " DEFAULT " + column.defaultLiteral;
        }
        // One key word at most per column, the strongest first. A boolean and a foreign key get no
        // INDEXED, since the model counts them as indexed without it.
        if (inTable.primaryKey == column.name) {
            sql += " PRIMARY KEY";
        } else if (column.isUnique) {
            sql += " UNIQUE";
        } else if (column.isIndexed && column.type.kind != EKind::kBoolean &&
                   column.name != inTable.foreignKey) {
            sql += " INDEXED";
        }
        if (column.checkAbove) {
            sql += " CHECK (" + column.name + " > " + std::to_string(*column.checkAbove) + ")";
        }
        if (column.name == inTable.foreignKey) {
            sql += " REFERENCES " + mModel.tables[Parent()].name + "(id)";
        }
    }
    // Compounds follow the columns as named constraints; the name is needed later to drop them.
    for (const auto& compound : inTable.compounds) {
        sql += ", CONSTRAINT " + compound.name + (compound.isUnique ? " UNIQUE (" : " INDEX (");
        for (std::size_t at = 0; at < compound.columns.size(); ++at) {
            sql += (at ? ", " : "") + compound.columns[at];
        }
        sql += ")";
    }
    return sql + ")";
}

// The column id is always the first one. The other methods rely on this: they choose columns from
// position 1 on, so id is not updated, dropped, renamed or modified through a random choice of
// position.
AlterGenerator::Table AlterGenerator::MakeTable(const std::string& inName, bool inIsParent, bool inIsChild,
                                                bool inIsRam) {
    Table table;
    table.name = inName;
    table.isRam = inIsRam;
    Column id;
    id.name = "id";
    id.type = Integer("LONG", kLongLeast, kLongGreatest);
    if (inIsParent) {
        // Only the parent starts with a primary key, which the child's foreign key refers to.
        table.primaryKey = "id";
        id.isNotNull = true;
    }
    table.columns.push_back(id);
    if (inIsChild) {
        Column key;
        key.name = "pid";
        key.type = Integer("LONG", kLongLeast, kLongGreatest);
        key.isIndexed = true;
        table.columns.push_back(key);
        table.foreignKey = "pid";
    }
    // Between 4 and 11 random columns, before those that every table gets.
    const int count = 4 + static_cast<int>(mRandom() % 8);
    for (int at = 0; at < count; ++at) {
        table.columns.push_back(MakeColumn(FreshName("c"), true));
    }
    // The types that every table holds at least once.
    for (const Type& type : {Varchar(20), Type{.sql = "TEXT", .shown = "TEXT", .kind = EKind::kText},
                             Type{.sql = "DOUBLE", .shown = "DOUBLE", .kind = EKind::kReal},
                             Integer("LLONG", kLLongLeast, kLLongGreatest)}) {
        // The column is drawn for a random type and then given a fixed one. What depended on the
        // old type has to be made anew: the number texts, NOT NULL, the default and the check.
        Column column = MakeColumn(FreshName("c"), true);
        column.type = type;
        column.holdsNumbers = type.kind == EKind::kText && Chance(50);
        column.isNotNull = column.isNotNull && !IsAlwaysNullable(type);
        if (column.defaultValue) {
            // The old default was made for another type, so a new literal and value are drawn for
            // the type the column has now.
            auto [literal, value] = MakeValue(column, 0);
            column.defaultLiteral = literal;
            column.defaultValue = value;
        }
        column.checkAbove.reset();
        table.columns.push_back(column);
    }
    Column twice;
    twice.name = FreshName("m");
    twice.type = Integer("LLONG", kLLongLeast, kLLongGreatest);
    twice.calculated = ECalculated::kTwiceId;
    twice.isIndexed = Chance(40);
    table.columns.push_back(twice);
    if (Chance(60)) {
        // Takes the first stored text column. The break right after push_back is needed: the
        // vector may have moved its columns, and going on with the loop would read the old ones.
        for (const Column& column : table.columns) {
            if (column.type.kind == EKind::kText && column.calculated == ECalculated::kStored) {
                Column length;
                length.name = FreshName("len");
                length.type = Integer("LONG", kLongLeast, kLongGreatest);
                length.calculated = ECalculated::kLengthOf;
                length.calculatedFrom = column.name;
                table.columns.push_back(length);
                break;
            }
        }
    }
    if (Chance(60)) {
        Column next;
        next.name = FreshName("dm");
        next.type = Integer("LLONG", kLLongLeast, kLLongGreatest);
        // Insert leaves this column out every time, so that its value comes from the method.
        next.isDefaultMethod = true;
        table.columns.push_back(next);
    }
    // A compound index and a compound key now and then, over columns that no check or key holds.
    std::vector<std::string> free;
    for (const Column& column : table.columns) {
        if (column.name != "id" && column.name != table.foreignKey &&
            column.calculated == ECalculated::kStored && !column.isUnique && !column.checkAbove &&
            column.type.kind != EKind::kBoolean) {
            free.push_back(column.name);
        }
    }
    // Shuffled so that the compounds fall on different columns. The index takes entries 0 and 1
    // and the key entry 2, so no column is in both.
    std::shuffle(free.begin(), free.end(), mRandom);
    if (free.size() >= 2 && Chance(60)) {
        table.compounds.push_back({FreshName("ix"), false, {free[0], free[1]}});
    }
    if (free.size() >= 4 && Chance(40)) {
        // A key over id keeps the pairs apart.
        table.compounds.push_back({FreshName("ux"), true, {free[2], "id"}});
    }
    return table;
}

// Tables are known by their position, not by name, so a rename does not matter. RAM tables are
// added behind the fixed ones, and their removal on a reopen does not move this position or the
// child's.
int AlterGenerator::Parent() const {
    return 0;
}

int AlterGenerator::Child() const {
    return 1;
}

// The vector outGiven is only read: it says which columns the INSERT names. The others get an
// empty literal and the value that the database fills in. Calculated columns stay empty in the
// record, and Filled works them out when it is read.
std::vector<Value> AlterGenerator::MakeRecord(const Table& inTable, std::int64_t inId,
                                              std::vector<std::string>& outLiterals,
                                              std::vector<bool>& outGiven) {
    std::vector<Value> record(inTable.columns.size());
    outLiterals.assign(inTable.columns.size(), "");
    for (std::size_t at = 0; at < inTable.columns.size(); ++at) {
        // A copy, because isUnique is changed below for this draw only; the table itself keeps its
        // primary key apart from its unique columns.
        Column column = inTable.columns[at];
        if (column.calculated != ECalculated::kStored) {
            continue;
        }
        // A primary key takes values as a unique column does.
        column.isUnique = column.isUnique || inTable.primaryKey == column.name;
        if (column.name == "id") {
            outLiterals[at] = std::to_string(inId);
            record[at] = outLiterals[at];
            continue;
        }
        if (!outGiven[at]) {
            if (column.isDefaultMethod) {
                // The result of 3 * 2 + 1 in the column's DEFAULT METHOD.
                record[at] = "7";
            } else {
                // A column that is left out takes its default. Without one, a NOT NULL column
                // takes the zero of its type and any other column NULL.
                record[at] = column.defaultValue ? column.defaultValue
                                                 : (column.isNotNull ? Value(ZeroOf(column.type)) : Value());
            }
            continue;
        }
        if (column.name == inTable.foreignKey) {
            const Table& parent = mModel.tables[Parent()];
            // Without parents the key can only be NULL, and the choice below would divide by zero.
            if (parent.records.empty() || Chance(15)) {
                outLiterals[at] = "NULL";
            } else {
                auto it = parent.records.begin();
                // One of the first 50 parents or the last one. The id comes from the model's
                // parent records, so the reference is valid.
                std::advance(it, mRandom() % std::min<std::size_t>(parent.records.size(), 50));
                if (Chance(50)) {
                    it = std::prev(parent.records.end());
                }
                outLiterals[at] = std::to_string(it->first);
                record[at] = outLiterals[at];
            }
            continue;
        }
        if (!column.checkAbove && !column.isUnique && Chance(12)) {
            outLiterals[at] = "NULL";
            // The statement says NULL in either case, but a NOT NULL column then holds the zero of
            // its type instead of refusing the row.
            record[at] = column.isNotNull ? Value(ZeroOf(column.type)) : Value();
            continue;
        }
        auto [literal, value] = MakeValue(column, inId);
        outLiterals[at] = literal;
        // MakeValue gives no value when a unique number has outgrown its type. The NOT NULL rule
        // is applied to that NULL as well, so a second such row can clash on 0, which Insert
        // notices.
        record[at] = value || !column.isNotNull ? value : Value(ZeroOf(column.type));
    }
    return record;
}

// Gives one statement per call: the CREATE of a table, then its rows in batches, then the next
// table, until it returns nothing. mSetupTable is the table being filled and mSetupLeft holds the
// rows still to come for each. The first call draws all tables, so the model and each statement's
// after already list tables whose CREATE has yet to come.
std::optional<AlterGenerator::Statement> AlterGenerator::NextSetup() {
    if (mSetupLeft.empty()) {
        // The order fixes the positions 0 and 1 that Parent and Child return, and the parent's
        // CREATE thus comes before that of the child, which refers to it.
        mModel.tables.push_back(MakeTable("p", true, false, false));
        mModel.tables.push_back(MakeTable("c", false, true, false));
        mModel.tables.push_back(MakeTable("w", false, false, false));
        mModel.tables.push_back(MakeTable(FreshName("r"), false, false, true));
        const std::size_t scale = mScale == EScale::kSmall ? 1 : 40;
        // 200 to 599 rows for the parent, 300 to 1499 for the child, 200 to 1999 for the third
        // table, times 40 at the larger scale, and 50 to 249 for the RAM table.
        mSetupLeft = {200 + mRandom() % 400, 300 + mRandom() % 1200, (200 + mRandom() % 1800) * scale,
                      50 + mRandom() % 200};
        mSetupTable = -1;
    }
    const int tableCount = static_cast<int>(mSetupLeft.size());
    if (mSetupTable >= 0 && mSetupTable < tableCount && mSetupLeft[mSetupTable] > 0) {
        // At most 400 rows in one INSERT: 1000 rows go as 400, 400 and 200.
        const std::size_t batch = std::min<std::size_t>(mSetupLeft[mSetupTable], 400);
        mSetupLeft[mSetupTable] -= batch;
        return Insert(mSetupTable, batch);
    }
    if (mSetupTable >= tableCount - 1) {
        // Set past the last table, so that every further call ends here as well.
        mSetupTable = tableCount;
        return std::nullopt;
    }
    ++mSetupTable;
    return Statement{"create", CreateSql(mModel.tables[mSetupTable]), {}, mModel, -1};
}

// Builds one INSERT of many rows and plays it through row by row, since a refused row ends the
// statement but leaves the rows before it in the table.
AlterGenerator::Statement AlterGenerator::Insert(int inTable, std::size_t inCount) {
    Model after = mModel;
    Table& table = after.tables[inTable];
    // All rows share one column list, so the choice of what to leave out is made once for the
    // statement.
    std::vector<bool> given(table.columns.size(), true);
    for (std::size_t at = 0; at < table.columns.size(); ++at) {
        const Column& column = table.columns[at];
        if (column.calculated != ECalculated::kStored) {
            given[at] = false;
        } else if (column.name != "id" && column.name != table.foreignKey && !column.isUnique &&
                   table.primaryKey != column.name &&
                   !(column.checkAbove &&
                     !(column.defaultValue && std::stoll(*column.defaultValue) > *column.checkAbove)) &&
                   (Chance(15) || column.isDefaultMethod)) {
            // A stored column is left out only where that breaks nothing: not for id, unique or
            // key columns, and for a checked one only if its default passes the check. Without a
            // default it would get NULL, which the check refuses.
            given[at] = false;
        }
    }
    Statement statement{"insert", "INSERT INTO " + table.name + " (", {}, {}, inTable};
    bool isFirst = true;
    for (std::size_t at = 0; at < table.columns.size(); ++at) {
        if (given[at]) {
            statement.sql += (isFirst ? "" : ", ") + table.columns[at].name;
            isFirst = false;
        }
    }
    statement.sql += ") VALUES ";
    // The keys of the table, and the values that its records hold of each.
    std::vector<std::vector<int>> keys;
    for (std::size_t at = 0; at < table.columns.size(); ++at) {
        if (table.columns[at].isUnique || table.primaryKey == table.columns[at].name) {
            // A key on one column and a compound key are handled alike, as a list of positions.
            keys.push_back({static_cast<int>(at)});
        }
    }
    for (const auto& compound : table.compounds) {
        if (compound.isUnique) {
            std::vector<int>& key = keys.emplace_back();
            for (const std::string& name : compound.columns) {
                key.push_back(IndexOf(table, name));
            }
        }
    }
    // Filled once from the present records, so that each new row needs a lookup and no pass over
    // the whole table.
    std::vector<std::set<std::vector<std::string>>> taken(keys.size());
    for (std::size_t at = 0; at < keys.size(); ++at) {
        for (const auto& [id, values] : table.records) {
            if (const auto key = KeyOf(values, keys[at])) {
                taken[at].insert(*key);
            }
        }
    }
    for (std::size_t row = 0; row < inCount; ++row) {
        // The number is used up also by rows that are refused, so a later INSERT does not take the
        // same id again.
        const std::int64_t id = table.nextId++;
        std::vector<std::string> literals;
        // Make the record against the table as it is now, which the rows before it are part of.
        std::swap(mModel, after);
        std::vector<Value> record = MakeRecord(mModel.tables[inTable], id, literals, given);
        // Swapped back at once: outside this draw mModel must show the state before the statement,
        // and after the state that is being built.
        std::swap(mModel, after);
        statement.sql += row ? ", (" : "(";
        isFirst = true;
        for (std::size_t at = 0; at < table.columns.size(); ++at) {
            if (given[at]) {
                statement.sql += (isFirst ? "" : ", ") + literals[at];
                isFirst = false;
            }
        }
        statement.sql += ")";
        // Rows behind a refused one are still written into the SQL, but the model takes none of
        // them.
        if (!statement.errors.empty()) {
            continue;
        }
        // A row that breaks a key stops the statement, and the rows before it stay.
        for (std::size_t at = 0; at < keys.size(); ++at) {
            if (const auto key = KeyOf(record, keys[at]); key && taken[at].contains(*key)) {
                // Both names are listed because the clash may lie on a unique key or on the
                // primary key, and the loop does not tell them apart.
                statement.errors = {"ERR_CONSTRAINT_UNIQUE_VIOLATION",
                                    "ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION"};
            }
        }
        // A primary key takes no NULL.
        if (table.primaryKey && !record[IndexOf(table, *table.primaryKey)]) {
            statement.errors = {"ERR_CONSTRAINT_UNIQUE_VIOLATION", "ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION"};
        }
        // The keys of a row are entered only when the whole row has been accepted; a refused row
        // must not block its values.
        for (std::size_t at = 0; at < keys.size() && statement.errors.empty(); ++at) {
            if (const auto key = KeyOf(record, keys[at])) {
                taken[at].insert(*key);
            }
        }
        if (statement.errors.empty()) {
            table.records[id] = record;
        }
    }
    statement.after = after;
    return statement;
}

// Sets one column to one value in a fraction of the rows. Columns of a key are left out, since the
// same value in several rows would break it.
AlterGenerator::Statement AlterGenerator::Update(int inTable) {
    Model after = mModel;
    Table& table = after.tables[inTable];
    std::vector<int> candidates;
    for (std::size_t at = 1; at < table.columns.size(); ++at) {
        const Column& column = table.columns[at];
        if (column.calculated == ECalculated::kStored && !column.isUnique &&
            table.primaryKey != column.name && column.name != table.foreignKey &&
            !IsInCompound(table, column.name, true)) {
            candidates.push_back(static_cast<int>(at));
        }
    }
    if (candidates.empty()) {
        // Without a suitable column the method inserts three rows, so the caller gets a statement
        // in any case.
        return Insert(inTable, 3);
    }
    const int column = candidates[mRandom() % candidates.size()];
    // Divisors from 2 to 10. With 4 and the remainder 1 the rows with the ids 1, 5, 9 and so on
    // are changed.
    const std::int64_t modulus = 2 + static_cast<std::int64_t>(mRandom() % 9);
    const std::int64_t remainder = static_cast<std::int64_t>(mRandom() % modulus);
    auto [literal, value] = MakeValue(table.columns[column], 0);
    if (!value && table.columns[column].isNotNull) {
        value = ZeroOf(table.columns[column].type);
    }
    Statement statement{"update",
                        "UPDATE " + table.name + " SET " + table.columns[column].name + " = " + literal +
                            " WHERE id % " + std::to_string(modulus) + " = " + std::to_string(remainder),
                        {},
                        {},
                        inTable};
    for (auto& [id, record] : table.records) {
        // The same condition as in the SQL text; the two must be changed together.
        if (id % modulus == remainder) {
            record[column] = value;
        }
    }
    statement.after = after;
    return statement;
}

// Deletes one id in every 3 to 22, by the same rule of divisor and remainder as Update. Deletes on
// the parent spare the records that children refer to, so the foreign key has no reason to refuse.
AlterGenerator::Statement AlterGenerator::Delete(int inTable) {
    Model after = mModel;
    Table& table = after.tables[inTable];
    const std::int64_t modulus = 3 + static_cast<std::int64_t>(mRandom() % 20);
    const std::int64_t remainder = static_cast<std::int64_t>(mRandom() % modulus);
    Statement statement{"delete",
                        "DELETE FROM " + table.name + " WHERE id % " + std::to_string(modulus) + " = " +
                            std::to_string(remainder),
                        {},
                        {},
                        inTable};
    std::set<std::int64_t> referenced;
    const Table& child = after.tables[Child()];
    // The child's foreign key is empty once its column has been dropped; then nothing holds the
    // parent's records any more.
    if (inTable == Parent() && !child.foreignKey.empty()) {
        // The NULLs must be left out of the inner query: NOT IN over a list that contains NULL is
        // never true, and the statement would delete nothing.
        statement.sql += " AND id NOT IN (SELECT " + child.foreignKey + " FROM " + child.name + " WHERE " +
                         child.foreignKey + " IS NOT NULL)";
        const int at = IndexOf(child, child.foreignKey);
        for (const auto& [id, record] : child.records) {
            if (record[at]) {
                referenced.insert(std::stoll(*record[at]));
            }
        }
    }
    // Mirrors the SQL condition: the remainder has to fit and no child may name the id.
    std::erase_if(table.records, [&](const auto& inRecord) {
        return inRecord.first % modulus == remainder && !referenced.contains(inRecord.first);
    });
    statement.after = after;
    return statement;
}

// Prepares an ADD of a random column. Its name goes into ioNames.
AlterGenerator::Action AlterGenerator::AddColumn(int inTable, std::set<std::string>& ioNames) {
    const Table& table = mModel.tables[inTable];
    Column column = MakeColumn(FreshName("a"), true);
    if (Chance(8) && table.columns.size() > 1) {
        // Now and then the name of an existing column, which the preparation must refuse.
        column.name = table.columns[1 + mRandom() % (table.columns.size() - 1)].name;
    }
    ioNames.insert(column.name);
    if (Chance(8)) {
        // A calculated column, which the existing records take at once.
        Column twice;
        twice.name = column.name;
        twice.type = Integer("LLONG", kLLongLeast, kLLongGreatest);
        twice.calculated = ECalculated::kTwiceId;
        twice.isIndexed = Chance(50);
        return {"ADD " + twice.name + " LLONG METHOD('id * 2')" + (twice.isIndexed ? " INDEXED" : ""),
                [=](const Model& inModel) -> Errors {
                    if (IndexOf(inModel.tables[inTable], twice.name) >= 0) {
                        return {"ERR_FIELD_NAME_NOT_UNIQUE"};
                    }
                    return {};
                },
                [=](Model& ioModel) -> Errors {
                    Table& now = ioModel.tables[inTable];
                    now.columns.push_back(twice);
                    // Each record gets an empty place for the new column. The value itself is
                    // worked out by Filled, but a record must have as many values as the table has
                    // columns.
                    for (auto& [id, record] : now.records) {
                        record.emplace_back();
                    }
                    return {};
                }};
    }
    if (column.isNotNull && !column.defaultValue && Chance(50)) {
        auto [literal, value] = MakeValue(column, 0);
        // Gives some of the NOT NULL columns a default after all, so that the accepted case comes
        // up as well as the refused one.
        column.defaultLiteral = literal;
        column.defaultValue = value;
    }
    std::string sql = "ADD " + std::string(Chance(50) ? "COLUMN " : "") + column.name + " " + column.type.sql;
    if (column.isNotNull) {
        sql += " NOT NULL";
    }
    if (column.defaultValue) {
        sql += " DEFAULT " + column.defaultLiteral;
    }
    if (column.isUnique) {
        sql += " UNIQUE";
    } else if (column.isIndexed && column.type.kind != EKind::kBoolean) {
        sql += " INDEXED";
    }
    if (column.checkAbove) {
        // Existing records hold NULL, which the check refuses; a check comes with the column only on an empty
        // table.
        column.checkAbove.reset();
    }
    // The functions hold copies of the column and the table's position, since Alter runs them
    // after this method has returned.
    return {sql,
            [=](const Model& inModel) -> Errors {
                const Table& now = inModel.tables[inTable];
                if (IndexOf(now, column.name) >= 0) {
                    return {"ERR_FIELD_NAME_NOT_UNIQUE"};
                }
                // An empty table takes such a column; only existing records would be left without
                // a value.
                if (column.isNotNull && !column.defaultValue && !now.records.empty()) {
                    return {"ERR_CONSTRAINT_NOT_NULL_AND_NO_DEFAULT_VALUE_VIOLATION"};
                }
                return {};
            },
            [=](Model& ioModel) -> Errors {
                Table& now = ioModel.tables[inTable];
                Column added = column;
                // Existing records take the default only when the column is NOT NULL. A nullable
                // column holds NULL in them even if it has a default.
                const Value value = column.isNotNull ? (column.defaultValue ? column.defaultValue
                                                                            : Value(ZeroOf(column.type)))
                                                     : Value();
                // Marked unique only after the records have been checked. A NOT NULL UNIQUE column
                // on two records fails, for instance, since both would get the same value.
                added.isUnique = false;
                now.columns.push_back(added);
                for (auto& [id, record] : now.records) {
                    record.push_back(value);
                }
                if (column.isUnique) {
                    // A column whose key is refused is not added.
                    if (HasDuplicates(now, {static_cast<int>(now.columns.size()) - 1})) {
                        now.columns.pop_back();
                        for (auto& [id, record] : now.records) {
                            record.pop_back();
                        }
                        return {"ERR_CONSTRAINT_UNIQUE_VIOLATION"};
                    }
                    now.columns.back().isUnique = true;
                }
                return {};
            }};
}

// Chooses from position 1 on, so id stays. The checks run in execution, not in preparation, so a
// refusal leaves standing what earlier actions of the statement did.
AlterGenerator::Action AlterGenerator::DropColumn(int inTable, std::set<std::string>& ioUsed) {
    const Table& table = mModel.tables[inTable];
    std::string name = table.columns[1 + mRandom() % (table.columns.size() - 1)].name;
    const bool isIfExists = Chance(20);
    if (Chance(5) || ioUsed.contains(name)) {
        // A column that another action of this statement uses is exchanged for a name that does
        // not exist. The result is a plain refusal, or no effect with IF EXISTS, instead of two
        // actions on one column.
        name = FreshName("gone");
    }
    ioUsed.insert(name);
    return {"DROP " +
                std::string(isIfExists   ? "IF EXISTS "
                            : Chance(50) ? "COLUMN "
                                         : "") +
                name,
            [=](const Model& inModel) -> Errors {
                if (IndexOf(inModel.tables[inTable], name) < 0 && !isIfExists) {
                    return {"ERR_FIELD_NOT_FOUND"};
                }
                return {};
            },
            [=](Model& ioModel) -> Errors {
                Table& now = ioModel.tables[inTable];
                const int at = IndexOf(now, name);
                // Only an IF EXISTS gets here with a missing column, and it does nothing.
                if (at < 0) {
                    return {};
                }
                // The order decides which error is expected when several reasons apply: a
                // dependent calculated column comes before the primary key, and that before the
                // compounds.
                if (IsReadByMethod(now, name)) {
                    return {"ERR_FIELD_METHOD_DEPENDS"};
                }
                if (now.primaryKey == name) {
                    return {"ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION"};
                }
                if (Errors errors = CompoundRefusals(now, name); !errors.empty()) {
                    return errors;
                }
                now.columns.erase(now.columns.begin() + at);
                for (auto& [id, record] : now.records) {
                    // The value goes from the same position in each record, or every later column
                    // would read its neighbour's value.
                    record.erase(record.begin() + at);
                }
                if (now.foreignKey == name) {
                    // The foreign key goes with its column; from then on Delete no longer spares
                    // the parents.
                    now.foreignKey.clear();
                }
                return {};
            }};
}

// Gives a column another name and leaves its values alone. The old name goes into ioUsed and the
// new one into ioNames.
AlterGenerator::Action AlterGenerator::RenameColumn(int inTable, std::set<std::string>& ioUsed,
                                                    std::set<std::string>& ioNames) {
    const Table& table = mModel.tables[inTable];
    std::string name = table.columns[1 + mRandom() % (table.columns.size() - 1)].name;
    if (ioUsed.contains(name)) {
        name = FreshName("gone");
    }
    ioUsed.insert(name);
    std::string newName = FreshName("n");
    if (Chance(8)) {
        // May be the name of any column, including id and the column itself.
        newName = table.columns[mRandom() % table.columns.size()].name;
    }
    ioNames.insert(newName);
    return {"ALTER " + std::string(Chance(50) ? "COLUMN " : "") + name + " RENAME " +
                (Chance(50) ? "AS " : "") + newName,
            [=](const Model& inModel) -> Errors {
                if (IndexOf(inModel.tables[inTable], name) < 0) {
                    return {"ERR_FIELD_NOT_FOUND"};
                }
                return {};
            },
            [=](Model& ioModel) -> Errors {
                Table& now = ioModel.tables[inTable];
                const int at = IndexOf(now, name);
                // Renaming a column to its own name succeeds without effect. The test comes first,
                // as the next one would take the column for a clash with itself.
                if (newName == name) {
                    return {};
                }
                // A taken name is found in execution here, while AddColumn and Modify refuse it in
                // preparation. Earlier actions of the statement therefore stay in effect.
                if (IndexOf(now, newName) >= 0) {
                    return {"ERR_FIELD_NAME_NOT_UNIQUE"};
                }
                // The check names its column, so a column with a check keeps its name.
                if (now.columns[at].checkAbove) {
                    return {"ERR_CONSTRAINT_RESTRICT_VIOLATION"};
                }
                if (IsReadByMethod(now, name)) {
                    return {"ERR_FIELD_METHOD_DEPENDS"};
                }
                // A column of a compound index keeps its name.
                if (IsInCompound(now, name, true) || IsInCompound(now, name, false)) {
                    return {"ERR_COMPOUND_INDEX_EXISTS"};
                }
                RenameEverywhere(now, name, newName);
                return {};
            }};
}

// Covers both forms: MODIFY keeps the name and CHANGE may give a new one. The column gets a whole
// new definition and its values are converted, or the column stays as it was.
AlterGenerator::Action AlterGenerator::Modify(int inTable, std::set<std::string>& ioUsed,
                                              std::set<std::string>& ioNames) {
    const Table& table = mModel.tables[inTable];
    std::vector<std::string> candidates;
    for (const Column& column : table.columns) {
        // Leaves out what Convert cannot handle, calculated columns and those filled by a method.
        // A column that a method reads is kept as a candidate now and then, so that its refusal is
        // met too.
        if (column.name != "id" && column.name != table.foreignKey &&
            column.calculated == ECalculated::kStored && !column.isDefaultMethod &&
            IsConvertible(column.type) && (!IsReadByMethod(table, column.name) || Chance(50)) &&
            !ioUsed.contains(column.name)) {
            candidates.push_back(column.name);
        }
    }
    // Without a candidate the statement names a column that does not exist and is expected to
    // fail.
    const std::string name =
        candidates.empty() ? FreshName("gone") : candidates[mRandom() % candidates.size()];
    ioUsed.insert(name);
    const bool isChange = Chance(40);
    std::string newName = name;
    if (isChange && Chance(70)) {
        newName = FreshName("n");
        if (Chance(10)) {
            newName = table.columns[mRandom() % table.columns.size()].name;
        }
    }
    ioNames.insert(newName);
    // Only the name and the choice of UNIQUE or INDEXED are kept from this draw; type, NOT NULL,
    // default and check are set anew below.
    Column column = MakeColumn(newName, true);
    column.type = MakeConvertibleType();
    const int old = IndexOf(table, name);
    if (old >= 0 && Chance(30)) {
        // Wider or narrower within the family.
        for (const Type& type : ConvertibleTypes()) {
            if (type.kind == table.columns[old].type.kind && Chance(40)) {
                column.type = type;
            }
        }
    }
    // Numbers turned into text still read as numbers. Keeping the mark lets later values of the
    // column be numbers too, so that a change back can succeed.
    column.holdsNumbers =
        old >= 0 && (table.columns[old].type.kind != EKind::kText || table.columns[old].holdsNumbers);
    column.checkAbove.reset();
    column.isNotNull = Chance(25) && !IsAlwaysNullable(column.type);
    column.defaultValue.reset();
    column.defaultLiteral.clear();
    if (Chance(30)) {
        auto [literal, value] = MakeValue(column, 0);
        if (value) {
            column.defaultLiteral = literal;
            column.defaultValue = value;
        }
    }
    std::string sql = isChange ? "CHANGE " + std::string(Chance(50) ? "COLUMN " : "") + name + " " + newName
                               : "MODIFY " + std::string(Chance(50) ? "COLUMN " : "") + name;
    sql += " " + column.type.sql;
    if (column.isNotNull) {
        sql += " NOT NULL";
    }
    if (column.defaultValue) {
        sql += " DEFAULT " + column.defaultLiteral;
    }
    if (column.isUnique) {
        sql += " UNIQUE";
    } else if (column.isIndexed) {
        sql += " INDEXED";
    }
    return {sql,
            [=](const Model& inModel) -> Errors {
                const Table& now = inModel.tables[inTable];
                if (IndexOf(now, name) < 0) {
                    return {"ERR_FIELD_NOT_FOUND"};
                }
                // Names are compared as the statement found them, before any of its actions has
                // run.
                if (newName != name && IndexOf(now, newName) >= 0) {
                    return {"ERR_FIELD_NAME_NOT_UNIQUE"};
                }
                // A calculated column names the columns that it reads.
                if (newName != name && IsReadByMethod(now, name)) {
                    return {"ERR_FIELD_METHOD_DEPENDS"};
                }
                return {};
            },
            [=](Model& ioModel) -> Errors {
                Table& now = ioModel.tables[inTable];
                // A compound key refuses the change before the column takes its new name, and a column of a
                // compound index keeps its name.
                if (IsInCompound(now, name, true)) {
                    return {"ERR_CONSTRAINT_RESTRICT_VIOLATION"};
                }
                if (newName != name && IsInCompound(now, name, false)) {
                    return {"ERR_COMPOUND_INDEX_EXISTS"};
                }
                // The column takes its new name before the conversion, so each refusal after this
                // point has to give the old name back.
                RenameEverywhere(now, name, newName);
                const int at = IndexOf(now, newName);
                Errors errors = CompoundRefusals(now, newName);
                // Nothing needs to be undone here: a renamed column of a compound has already been
                // turned away above, so old and new name are the same.
                if (!errors.empty()) {
                    return errors;
                }
                const Column& before = now.columns[at];
                std::map<std::int64_t, Value> converted;
                // All records are converted before the first is changed. Errors are collected over
                // all of them, so the set holds two names if one text is no number and another is
                // out of range.
                for (const auto& [id, record] : now.records) {
                    const Converted value = Convert(record[at], before.type, column.type, column.isNotNull);
                    if (!value.error.empty()) {
                        errors.insert(value.error);
                        continue;
                    }
                    converted[id] = value.value;
                }
                if (!errors.empty()) {
                    // A refused conversion leaves the column as it was, its name too.
                    RenameEverywhere(now, newName, name);
                    return errors;
                }
                // Taken after the rename, so undoing takes two steps: the copy brings back the
                // values and the second rename the old name.
                const Table former = now;
                for (auto& [id, record] : now.records) {
                    record[at] = converted[id];
                }
                // Values that were different can become equal: 1.25 and 1.5 both turn into 1 in a
                // LONG.
                if (column.isUnique && HasDuplicates(now, {at})) {
                    // A key that the converted values would break refuses the conversion too.
                    now = former;
                    RenameEverywhere(now, newName, name);
                    return {"ERR_CONSTRAINT_UNIQUE_VIOLATION"};
                }
                if (now.primaryKey == newName) {
                    // The new definition names no primary key, so a changed column loses the one
                    // it had.
                    now.primaryKey.reset();
                }
                Column changed = column;
                changed.defaultValue.reset();
                changed.defaultLiteral.clear();
                // Replaces the whole entry. An index, a unique key, NOT NULL or a default of the
                // old column is lost unless the new definition states it.
                now.columns[at] = changed;
                now.columns[at].defaultValue = column.defaultValue;
                now.columns[at].defaultLiteral = column.defaultLiteral;
                return {};
            }};
}

// Sets or drops the default of a column and leaves its values alone. Where the chosen column does
// not allow that, it adds a column instead.
AlterGenerator::Action AlterGenerator::SetDefault(int inTable, std::set<std::string>& ioUsed) {
    const Table& table = mModel.tables[inTable];
    const Column& chosen = table.columns[1 + mRandom() % (table.columns.size() - 1)];
    const std::string name = chosen.name;
    const bool isDrop = Chance(40);
    // A BLOB-like column takes no default.
    if (ioUsed.contains(name) || chosen.calculated != ECalculated::kStored || chosen.isDefaultMethod ||
        chosen.type.kind == EKind::kBinary) {
        // Passes ioUsed as the set of names, so the new column's name counts as used for the
        // actions that follow.
        return AddColumn(inTable, ioUsed);
    }
    ioUsed.insert(name);
    auto [literal, value] = MakeValue(chosen, 0);
    // A default that fails the check would make every later INSERT without this column fail, so it
    // is not set. The model has no rule for such an INSERT.
    if (chosen.checkAbove && !(value && std::stoll(*value) > *chosen.checkAbove)) {
        return AddColumn(inTable, ioUsed);
    }
    return {"ALTER " + name + (isDrop ? " DROP DEFAULT" : " SET DEFAULT " + literal),
            [=](const Model& inModel) -> Errors {
                const int at = IndexOf(inModel.tables[inTable], name);
                if (at < 0) {
                    return {"ERR_FIELD_NOT_FOUND"};
                }
                // Dropping a default that is not there is an error, unlike DROP with IF EXISTS on
                // a column.
                if (isDrop && !inModel.tables[inTable].columns[at].defaultValue) {
                    return {"ERR_CONSTRAINT_DEFAULT_NOT_FOUND"};
                }
                return {};
            },
            [=](Model& ioModel) -> Errors {
                // The column is sure to be there: its name went into ioUsed, and the other actions
                // keep off names in that set.
                Column& now = ioModel.tables[inTable].columns[IndexOf(ioModel.tables[inTable], name)];
                if (isDrop) {
                    now.defaultValue.reset();
                    now.defaultLiteral.clear();
                    return {};
                }
                // Changes what later rows get; existing records keep their values.
                now.defaultValue = value;
                now.defaultLiteral = literal;
                return {};
            }};
}

// Adds a key, an index or a check. Each column it uses goes into ioUsed, so no other action of the
// statement changes the same column.
AlterGenerator::Action AlterGenerator::AddKey(int inTable, std::set<std::string>& ioUsed) {
    const Table& table = mModel.tables[inTable];
    std::vector<std::string> candidates;
    for (const Column& column : table.columns) {
        // A BLOB-like column takes no index.
        if (column.calculated == ECalculated::kStored && column.type.kind != EKind::kBoolean &&
            column.type.kind != EKind::kBinary && column.name != table.foreignKey &&
            !ioUsed.contains(column.name)) {
            candidates.push_back(column.name);
        }
    }
    std::shuffle(candidates.begin(), candidates.end(), mRandom);
    if (candidates.size() < 2) {
        // The names are not passed on, so this set is only there to satisfy the call.
        std::set<std::string> names;
        return AddColumn(inTable, names);
    }
    // Shapes 0 and 1 are a key on one column, which for 0 may be the primary key; 2 is a compound
    // key, 3 a compound index and 4 a check.
    const int shape = static_cast<int>(mRandom() % 5);
    if (shape == 4) {
        const Column* chosen = nullptr;
        for (const std::string& name : candidates) {
            const Column& column = table.columns[IndexOf(table, name)];
            if (column.type.kind == EKind::kInteger && column.type.least < -50 && !column.checkAbove) {
                // Keeps the last column that fits. Its type must reach below -50, or the check
                // could not be broken.
                chosen = &column;
            }
        }
        if (!chosen) {
            std::set<std::string> names;
            return AddColumn(inTable, names);
        }
        const std::string name = chosen->name;
        ioUsed.insert(name);
        // A check over records that break it is refused; NULL breaks it too.
        return {"ADD CONSTRAINT " + FreshName("ck") + " CHECK (" + name + " > -50)",
                [](const Model&) -> Errors { return {}; },
                [=](Model& ioModel) -> Errors {
                    Table& now = ioModel.tables[inTable];
                    const int at = IndexOf(now, name);
                    for (const auto& [id, record] : now.records) {
                        if (!record[at] || std::stoll(*record[at]) <= -50) {
                            return {"ERR_CONSTRAINT_CHECK_VIOLATION"};
                        }
                    }
                    now.columns[at].checkAbove = -50;
                    return {};
                }};
    }
    const std::string name = FreshName(shape == 1 ? "ui" : "k");
    std::vector<std::string> columns = {candidates[0]};
    if (shape >= 2) {
        columns.push_back(candidates[1]);
    }
    for (const std::string& column : columns) {
        ioUsed.insert(column);
    }
    // A primary key makes its column NOT NULL, and the model knows the zero of a number or a text only.
    const bool isPrimary = shape == 0 && inTable != Parent() && Chance(50) &&
                           IsConvertible(table.columns[IndexOf(table, columns[0])].type);
    // Shapes 0 to 2 are keys and shape 3 is an index. From shape 2 on there are two columns, so an
    // index is always a compound one here.
    const bool isUnique = shape <= 2;
    std::string sql = "ADD ";
    if (isPrimary) {
        sql += "PRIMARY KEY (" + columns[0] + ")";
    } else {
        sql += "CONSTRAINT " + name + (isUnique ? " UNIQUE (" : " INDEX (") + columns[0] +
               (columns.size() > 1 ? ", " + columns[1] : "") + ")";
    }
    return {sql,
            [=](const Model& inModel) -> Errors {
                const Table& now = inModel.tables[inTable];
                // A second primary key is refused before any action runs.
                if (isPrimary && now.primaryKey) {
                    return {"ERR_CONSTRAINT_PRIMARY_KEY_ALREADY_DEFINED"};
                }
                // A primary key is a unique key of its column.
                if (columns.size() == 1 && isUnique && !isPrimary &&
                    (now.columns[IndexOf(now, columns[0])].isUnique || now.primaryKey == columns[0])) {
                    return {"ERR_CONSTRAINT_FIELD_ALREADY_UNIQUE"};
                }
                return {};
            },
            [=](Model& ioModel) -> Errors {
                Table& now = ioModel.tables[inTable];
                std::vector<int> at;
                for (const std::string& column : columns) {
                    at.push_back(IndexOf(now, column));
                }
                Column& first = now.columns[at[0]];
                const auto isNull = [&](const auto& inRecord) { return !inRecord.second[at[0]]; };
                // Needs its own test, because HasDuplicates passes over NULL, while a primary key
                // does not accept it.
                if (isPrimary && std::any_of(now.records.begin(), now.records.end(), isNull)) {
                    return {"ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION"};
                }
                // Records that already hold the same key refuse it, and the table stays without
                // the key.
                if (isUnique && HasDuplicates(now, at)) {
                    return {isPrimary ? "ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION"
                                      : "ERR_CONSTRAINT_UNIQUE_VIOLATION"};
                }
                if (at.size() == 1) {
                    // A primary key and a unique key of the column are two keys, and each stays when the
                    // other is dropped.
                    first.isUnique = first.isUnique || !isPrimary;
                    if (isPrimary) {
                        // The column stays NOT NULL when the key is dropped.
                        now.primaryKey = first.name;
                        first.isNotNull = !IsAlwaysNullable(first.type);
                    }
                    return {};
                }
                // Only compounds keep their name in the model. A key on one column is a mark on
                // that column, so DropKey cannot choose it by name.
                now.compounds.push_back({name, isUnique, columns});
                return {};
            }};
}

// Drops a primary key, or a compound by its name. Names that do not exist are used on purpose, to
// meet the refusal.
AlterGenerator::Action AlterGenerator::DropKey(int inTable, std::set<std::string>& ioUsed) {
    const Table& table = mModel.tables[inTable];
    // The parent keeps its primary key, since the child's foreign key refers to it. For the other
    // tables the drop is expected to succeed even if there is no such key.
    if (inTable != Parent() && Chance(25)) {
        return {"DROP PRIMARY KEY", [](const Model&) -> Errors { return {}; },
                [=](Model& ioModel) -> Errors {
                    Table& now = ioModel.tables[inTable];
                    now.primaryKey.reset();
                    return {};
                }};
    }
    std::string name = FreshName("none");
    const bool isIndex = Chance(40);
    if (!table.compounds.empty() && Chance(85)) {
        // The name may be that of a key or of an index, whichever form the statement has. The
        // model removes either one in both cases.
        name = table.compounds[mRandom() % table.compounds.size()].name;
    }
    if (ioUsed.contains(name)) {
        // A compound that an earlier action has dropped is not named again; a free name takes its
        // place.
        name = FreshName("none");
    }
    ioUsed.insert(name);
    const bool isIfExists = !isIndex && Chance(20);
    return {isIndex ? "DROP INDEX " + name
                    : "DROP CONSTRAINT " + std::string(isIfExists ? "IF EXISTS " : "") + name,
            [=](const Model&) -> Errors { return {}; },
            [=](Model& ioModel) -> Errors {
                const auto& compounds = ioModel.tables[inTable].compounds;
                // A missing name is found in execution, so the actions before this one stay in
                // effect.
                if (!isIfExists &&
                    std::none_of(compounds.begin(), compounds.end(),
                                 [&](const auto& inCompound) { return inCompound.name == name; })) {
                    return {isIndex ? "ERR_INDEX_NOT_FOUND" : "ERR_CONSTRAINT_NOT_FOUND"};
                }
                std::erase_if(ioModel.tables[inTable].compounds,
                              [&](const auto& inCompound) { return inCompound.name == name; });
                return {};
            }};
}

// Only the name changes; Parent and Child go by position and still find their tables.
AlterGenerator::Action AlterGenerator::RenameTable(int inTable) {
    std::string name = FreshName("t");
    if (Chance(15)) {
        // Any table's name, including this table's own, which is refused as well.
        name = mModel.tables[mRandom() % mModel.tables.size()].name;
    }
    // The name is looked up when the statement is prepared; a table's own name is taken too.
    return {"RENAME " + std::string(Chance(50) ? "AS " : "") + name,
            [=](const Model& inModel) -> Errors {
                for (const Table& other : inModel.tables) {
                    if (other.name == name) {
                        return {"ERR_TABLE_NAME_NOT_UNIQUE"};
                    }
                }
                return {};
            },
            [=](Model& ioModel) -> Errors {
                ioModel.tables[inTable].name = name;
                return {};
            }};
}

// Joins one to three actions into one ALTER TABLE and predicts its result in two passes. The set
// used holds the columns and keys that earlier actions touch, and names collects the names that
// are given out.
AlterGenerator::Statement AlterGenerator::Alter(int inTable) {
    std::vector<Action> actions;
    std::set<std::string> used;
    std::set<std::string> names;
    const int count = Chance(70) ? 1 : 2 + static_cast<int>(mRandom() % 2);
    for (int at = 0; at < count; ++at) {
        // A number from 0 to 99, so the bounds are shares of a hundred: 18 add a column, 12 drop
        // one, 10 rename one, 30 modify one, 7 change a default, 11 add a key, 8 drop one and 4
        // rename the table.
        const int choice = static_cast<int>(mRandom() % 100);
        if (choice < 18) {
            actions.push_back(AddColumn(inTable, names));
        } else if (choice < 30) {
            actions.push_back(DropColumn(inTable, used));
        } else if (choice < 40) {
            actions.push_back(RenameColumn(inTable, used, names));
        } else if (choice < 70) {
            actions.push_back(Modify(inTable, used, names));
        } else if (choice < 77) {
            actions.push_back(SetDefault(inTable, used));
        } else if (choice < 88) {
            actions.push_back(AddKey(inTable, used));
        } else if (choice < 96) {
            actions.push_back(DropKey(inTable, used));
        } else if (at == count - 1) {
            // A table is renamed only by the last action; earlier in the list a column is added
            // instead.
            actions.push_back(RenameTable(inTable));
        } else {
            actions.push_back(AddColumn(inTable, names));
        }
    }
    Statement statement{"alter", "ALTER TABLE " + mModel.tables[inTable].name + " ", {}, mModel, inTable};
    for (std::size_t at = 0; at < actions.size(); ++at) {
        statement.sql += (at ? ", " : "") + actions[at].sql;
    }
    for (const Action& action : actions) {
        // Every action is prepared against mModel, the state before the statement. A refusal here
        // leaves after as an unchanged copy, since nothing has been executed yet.
        if (Errors errors = action.prepare(mModel); !errors.empty()) {
            statement.errors = errors;
            return statement;
        }
    }
    for (const Action& action : actions) {
        // Executes in order on the copy. When an action is refused, the changes of those before it
        // remain in after and the actions behind it do not run.
        if (Errors errors = action.execute(statement.after); !errors.empty()) {
            statement.errors = errors;
            return statement;
        }
    }
    return statement;
}

// Takes the action that AddKey draws and writes it as CREATE INDEX where that form exists. The
// prediction stays that of the action.
AlterGenerator::Statement AlterGenerator::Index(int inTable) {
    std::set<std::string> used;
    Action action = AddKey(inTable, used);
    Statement statement{"index", "", {}, mModel, inTable};
    // CREATE INDEX is an ALTER TABLE of one ADD CONSTRAINT.
    const std::string& sql = action.sql;
    const std::size_t named = sql.find("CONSTRAINT ");
    const std::size_t kind =
        sql.find(" UNIQUE (") != std::string::npos ? sql.find(" UNIQUE (") : sql.find(" INDEX (");
    if (named == std::string::npos || kind == std::string::npos) {
        // A primary key, a check or an added column has no such form and goes out as an ALTER
        // TABLE.
        statement.sql = "ALTER TABLE " + mModel.tables[inTable].name + " " + sql;
    } else {
        // The name lies between "CONSTRAINT ", which has 11 characters, and the kind. On a table
        // w, ADD CONSTRAINT ui7 UNIQUE (c3) becomes CREATE UNIQUE INDEX ui7 ON w (c3).
        const std::string name = sql.substr(named + 11, kind - named - 11);
        const bool isUnique = sql.compare(kind, 8, " UNIQUE ") == 0;
        // From the bracket on, the column list is taken over unchanged.
        const std::string columns = sql.substr(sql.find('(', kind));
        statement.sql = std::string(isUnique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + name + " ON " +
                        mModel.tables[inTable].name + " " + columns;
    }
    if (Errors errors = action.prepare(mModel); !errors.empty()) {
        statement.errors = errors;
        return statement;
    }
    statement.errors = action.execute(statement.after);
    if (statement.errors.contains("ERR_CONSTRAINT_FIELD_ALREADY_UNIQUE")) {
        statement.errors.insert("ERR_CONSTRAINT_FIELD_ALREADY_INDEXED");
    }
    return statement;
}

// Closing the database loses its RAM tables, so they are missing from the expected state. There is
// no SQL to run; the flag at the end marks the statement.
AlterGenerator::Statement AlterGenerator::Reopen() {
    Statement statement{"reopen", "", {}, mModel, -1, true};
    std::erase_if(statement.after.tables, [](const Table& inTable) { return inTable.isRam; });
    return statement;
}

AlterGenerator::Statement AlterGenerator::Next() {
    // The setup makes four tables, so fewer than four means that a reopen has removed the RAM
    // table. A new one goes to the end, where it does not move the others.
    if (mModel.tables.size() < 4 && Chance(30)) {
        Table table = MakeTable(FreshName("r"), false, false, true);
        Statement statement{"create", CreateSql(table), {}, mModel, -1};
        statement.after.tables.push_back(table);
        return statement;
    }
    const int table = static_cast<int>(mRandom() % mModel.tables.size());
    // Shares of a hundred: 12 inserts, 8 updates, 6 deletes, 62 alterations, 5 indexes, 4 flushes
    // and 3 reopens.
    const int choice = static_cast<int>(mRandom() % 100);
    if (choice < 12) {
        return Insert(table, 1 + mRandom() % (mScale == EScale::kSmall ? 40 : 400));
    }
    if (choice < 20) {
        return Update(table);
    }
    if (choice < 26) {
        return Delete(table);
    }
    if (choice < 88) {
        return Alter(table);
    }
    if (choice < 93) {
        return Index(table);
    }
    if (choice < 97) {
        // A flush has no SQL text and leaves the model as it is.
        return {"flush", "", {}, mModel, -1, false, true};
    }
    return Reopen();
}

// Lists the columns in the order of the model, so a read with this list gives its values in the
// order that RowsOf uses.
std::string AlterGenerator::ReadColumns(const Table& inTable) {
    std::string columns;
    for (const Column& column : inTable.columns) {
        columns += (columns.empty() ? "" : ", ") + column.name;
    }
    return columns;
}

// Gives null for an unknown name. The pointer leads into inTable and is valid only until the
// columns of that table change.
const Column* AlterGenerator::FindColumn(const Table& inTable, const std::string& inName) {
    const int at = IndexOf(inTable, inName);
    return at < 0 ? nullptr : &inTable.columns[at];
}

// Works out the calculated columns, whose places in a record are empty. Doing it on each read
// means that an UPDATE of the source needs no second step.
std::vector<Value> AlterGenerator::Filled(const Table& inTable, std::int64_t inId,
                                          const std::vector<Value>& inRecord) {
    std::vector<Value> values = inRecord;
    for (std::size_t at = 0; at < inTable.columns.size(); ++at) {
        const Column& column = inTable.columns[at];
        if (column.calculated == ECalculated::kTwiceId) {
            values[at] = std::to_string(inId * 2);
        } else if (column.calculated == ECalculated::kLengthOf) {
            // The source is there because dropping or renaming a column that a method reads is
            // refused. The length counts UTF-16 units, so a character outside the basic plane
            // counts as 2, and NULL has the length NULL.
            const Value& text = inRecord[IndexOf(inTable, column.calculatedFrom)];
            values[at] = text ? Value(std::to_string(Utf16(*text).size())) : Value();
        }
    }
    return values;
}

// The rows are sorted as texts, so that the order of the records does not count; 10 comes before
// 9. The rows to compare with must be sorted the same way.
std::vector<std::vector<std::string>> AlterGenerator::RowsOf(const Table& inTable) {
    std::vector<std::vector<std::string>> rows;
    rows.reserve(inTable.records.size());
    for (const auto& [id, record] : inTable.records) {
        std::vector<std::string>& row = rows.emplace_back();
        for (const Value& value : Filled(inTable, id, record)) {
            row.push_back(ValueText(value));
        }
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Gives conditions that an index can serve, each with the number of records that must meet it. A
// different count from the database shows an index that does not match its records. The method
// draws from mRandom, so a call changes the statements that are drawn after it.
std::vector<std::pair<std::string, std::size_t>> AlterGenerator::IndexReads(const Table& inTable) {
    std::map<std::int64_t, std::vector<Value>> records;
    for (const auto& [id, record] : inTable.records) {
        // Filled first, because an index can lie on a calculated column whose value the records do
        // not hold.
        records[id] = Filled(inTable, id, record);
    }
    std::vector<std::pair<std::string, std::size_t>> reads;
    const auto literalOf = [](const Column& inColumn, const std::string& inValue) {
        return inColumn.type.kind == EKind::kText ? Quoted(inValue) : inValue;
    };
    const auto countWhere = [&](const std::function<bool(const std::vector<Value>&)>& inMatches) {
        return static_cast<std::size_t>(
            std::count_if(records.begin(), records.end(),
                          [&](const auto& inRecord) { return inMatches(inRecord.second); }));
    };
    std::vector<std::vector<int>> indexes;
    for (std::size_t at = 0; at < inTable.columns.size(); ++at) {
        const Column& column = inTable.columns[at];
        // Leaves out booleans, dates, money and binary columns, for which the model has no
        // comparison by literal.
        if ((column.isIndexed || column.isUnique) && IsConvertible(column.type)) {
            indexes.push_back({static_cast<int>(at)});
        }
    }
    for (const auto& compound : inTable.compounds) {
        std::vector<int> columns;
        for (const std::string& name : compound.columns) {
            columns.push_back(IndexOf(inTable, name));
        }
        const bool isComparable = std::all_of(columns.begin(), columns.end(), [&](int inAt) {
            return IsConvertible(inTable.columns[inAt].type);
        });
        // A compound is read only if all its columns can be compared.
        if (isComparable) {
            indexes.push_back(columns);
        }
    }
    for (const std::vector<int>& index : indexes) {
        // Up to three conditions of equality for each index. Each takes its values from a record
        // of the table, so at least that record must be found.
        for (int read = 0; read < 3 && !records.empty(); ++read) {
            auto it = records.begin();
            std::advance(it, mRandom() % records.size());
            const std::vector<Value>& sample = it->second;
            std::string where;
            bool isUsable = true;
            for (const int at : index) {
                const Column& column = inTable.columns[at];
                // Long texts are not compared through an index.
                isUsable = isUsable && (!sample[at] || sample[at]->size() < 100);
                where += (where.empty() ? "" : " AND ") + column.name +
                         (sample[at] ? " = " + literalOf(column, *sample[at]) : " IS NULL");
            }
            if (!isUsable) {
                continue;
            }
            reads.emplace_back(where, countWhere([&](const std::vector<Value>& inRecord) {
                                   return std::all_of(index.begin(), index.end(), [&](int inAt) {
                                       // Compares the texts of the model; two NULLs count as equal
                                       // here, which fits the IS NULL in the condition.
                                       return inRecord[inAt] == sample[inAt];
                                   });
                               }));
        }
        // The range uses only the first column of the index, which a compound index can serve as
        // well.
        const Column& first = inTable.columns[index[0]];
        if (first.type.kind == EKind::kInteger || first.type.kind == EKind::kReal) {
            const double bound = static_cast<double>(Between(-100, 400));
            reads.emplace_back(first.name + " >= " + std::to_string(static_cast<std::int64_t>(bound)),
                               countWhere([&](const std::vector<Value>& inRecord) {
                                   // NULL meets no comparison, so records without a value do not
                                   // count.
                                   return inRecord[index[0]] && std::stod(*inRecord[index[0]]) >= bound;
                               }));
        }
    }
    return reads;
}

// One row for each column: its name, the reported type, and a 1 or 0 for nullable, indexed and
// key. Compounds do not show here; only the column's own keys and index count.
std::vector<std::vector<std::string>> AlterGenerator::ColumnsOf(const Table& inTable) {
    std::vector<std::vector<std::string>> rows;
    for (const Column& column : inTable.columns) {
        const bool isKey = column.isUnique || inTable.primaryKey == column.name;
        const bool isIndexed = isKey || column.isIndexed || inTable.foreignKey == column.name;
        // A primary key is not nullable.
        const bool isNullable = !column.isNotNull;
        rows.push_back({column.name, column.type.shown, isNullable ? "1" : "0", isIndexed ? "1" : "0",
                        isKey ? "1" : "0"});
    }
    return rows;
}

// One row for each index: the columns, a 1 for a key, and the name, which is empty for an index on
// one column. The index that each boolean has is left out here although ColumnsOf reports the
// column as indexed.
std::vector<std::vector<std::string>> AlterGenerator::IndexesOf(const Table& inTable) {
    std::vector<std::vector<std::string>> rows;
    for (const Column& column : inTable.columns) {
        const bool isKey = column.isUnique || inTable.primaryKey == column.name;
        if ((isKey || column.isIndexed || inTable.foreignKey == column.name) &&
            column.type.kind != EKind::kBoolean) {
            rows.push_back({column.name, isKey ? "1" : "0", ""});
        }
    }
    for (const auto& compound : inTable.compounds) {
        std::string names;
        for (const std::string& name : compound.columns) {
            // Compound columns are quoted and joined by commas, as in "c1","c2", while a single
            // column stands without quotes.
            names += (names.empty() ? "\"" : ",\"") + name + "\"";
        }
        rows.push_back({names, compound.isUnique ? "1" : "0", compound.name});
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::vector<std::uint32_t> AlterSeeds() {
    return Seeds("QUILLFERN_ALTER_SEEDS", 1, 3);
}

}  // namespace ork::test
