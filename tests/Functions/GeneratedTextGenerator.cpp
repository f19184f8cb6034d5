// The model of the text functions, as the dialect's guide describes them: lengths and positions in UTF-16
// units, case mapping and collation as ICU gives them under the locale of the column or of the database.
// Where the guide leaves a case open, the model says what a user would expect, in a line beside it.

#include "tests/Functions/GeneratedTextGenerator.h"

#include <unicode/ucol.h>
#include <unicode/usearch.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include "tests/Support/IcuCollator.h"
#include "tests/Support/UnicodeUnits.h"

namespace ork::test::text {
namespace {

using std::u16string;
using std::u16string_view;

// Stored puts this unit in place of a character that an ISO-8859-1 column cannot hold, so the
// model expects it back from such columns.
constexpr char16_t kSubstitute = u'\u001A';

// The first half of a surrogate pair lies in D800 to DBFF and the second half in DC00 to DFFF. The
// two ranges do not overlap, so a single unit tells which half it is.
bool IsHigh(char16_t inUnit) {
    return inUnit >= 0xD800 && inUnit < 0xDC00;
}
bool IsLow(char16_t inUnit) {
    return inUnit >= 0xDC00 && inUnit < 0xE000;
}

/// Whether every surrogate has its partner: only such a text has a UTF-8 form.
bool IsWellFormed(u16string_view inText) {
    // A high unit followed by a low one is stepped over as a pair; a surrogate met in any other
    // way is alone. D83D DE00 passes, while DE00 D83D fails at its first unit.
    for (std::size_t at = 0; at < inText.size(); ++at) {
        if (IsHigh(inText[at]) && at + 1 < inText.size() && IsLow(inText[at + 1])) {
            ++at;
        } else if (IsHigh(inText[at]) || IsLow(inText[at])) {
            return false;
        }
    }
    return true;
}

/// The characters of a text: single units, and surrogate pairs kept whole.
std::vector<u16string_view> Characters(u16string_view inText) {
    // The views point into the caller's text, so that text must outlive them and stay unchanged
    // while they are used.
    std::vector<u16string_view> characters;
    for (std::size_t at = 0; at < inText.size();) {
        // A lone surrogate counts as a character of length 1. The loop therefore moves on for any
        // input, and the pieces joined in order give the text back unit for unit.
        const std::size_t length =
            IsHigh(inText[at]) && at + 1 < inText.size() && IsLow(inText[at + 1]) ? 2 : 1;
        characters.push_back(inText.substr(at, length));
        at += length;
    }
    return characters;
}

/// A collation of the table's columns or of the database.
struct Collation {
    // The defaults are the collation of the database. CollationOf returns them when the columns of
    // a call disagree or when there is no column at all.
    std::string locale = "en_US";
    bool primary = false;

    // CollationOf needs the equality to compare columns, and the map in CollatorOf needs the
    // ordering to use a collation as part of its key.
    bool operator==(const Collation&) const = default;
    auto operator<=>(const Collation&) const = default;
};

// Opens a collator on the first request for a key and hands out the same one afterwards. The
// static map owns it and closes it, so callers must not. Primary strength wins over
// inSecondaryAtMost; the flag lowers only a collation that would otherwise be tertiary, which
// makes "a" equal to "A" but keeps "a" and "é" apart.
UCollator* CollatorOf(const Collation& inCollation, bool inSecondaryAtMost = false) {
    static std::map<std::pair<Collation, bool>, std::unique_ptr<UCollator, void (*)(UCollator*)>> sCollators;
    auto found = sCollators.find({inCollation, inSecondaryAtMost});
    if (found == sCollators.end()) {
        UErrorCode status = U_ZERO_ERROR;
        UCollator* collator = ucol_open(inCollation.locale.c_str(), &status);
        ucol_setStrength(collator, inCollation.primary ? UCOL_PRIMARY
                                   : inSecondaryAtMost ? UCOL_SECONDARY
                                                       : UCOL_TERTIARY);
        found = sCollators
                    .emplace(std::pair{inCollation, inSecondaryAtMost},
                             std::unique_ptr<UCollator, void (*)(UCollator*)>(collator, ucol_close))
                    .first;
    }
    return found->second.get();
}

// Reduces ICU's answer to -1, 0 or 1. The lengths are passed because the views need not end in a
// zero unit and may hold one inside.
int Collate(u16string_view inLeft, u16string_view inRight, const Collation& inCollation) {
    const UCollationResult order =
        ucol_strcoll(CollatorOf(inCollation), inLeft.data(), static_cast<std::int32_t>(inLeft.size()),
                     inRight.data(), static_cast<std::int32_t>(inRight.size()));
    return order == UCOL_LESS ? -1 : order == UCOL_GREATER ? 1 : 0;
}

// Prints four digits for each unit, so that zero units, combining marks and lone surrogates stay
// readable: "é" becomes 00E9. A missing text gives NULL, whereas an empty text gives nothing.
std::string Hex(const Text& inText) {
    if (!inText) {
        return "NULL";
    }
    std::string hex;
    for (const char16_t unit : *inText) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "%04X", static_cast<unsigned>(unit));
        hex += buffer;
    }
    return hex;
}

// The flag only records how the text is to be handed over. The caller must set it just for a text
// with a UTF-8 form, which half of a surrogate pair does not have.
Bind TextBind(Text inText, bool inAsUtf8) {
    Bind bind;
    bind.text = std::move(inText);
    bind.asUtf8 = inAsUtf8;
    return bind;
}

std::u16string Number(std::int64_t inNumber) {
    return Utf16Of(std::to_string(inNumber));
}

// The functions, each on texts and numbers that are not NULL.

std::int64_t Length(u16string_view inText) {
    // The length ends at a zero unit, as the measure of a text has always done.
    return static_cast<std::int64_t>(std::min(inText.find(u'\0'), inText.size()));
}

// Positions count from 1. A length of 0 means the same as no length, the whole rest: "abcd" from 2
// with length 0 gives "bcd", with length 2 "bc". Only a negative length or a position below 1
// gives the empty text.
u16string SubStr(u16string_view inText, std::int64_t inPosition, std::optional<std::int64_t> inLength) {
    if (inPosition < 1 || (inLength && *inLength < 0)) {
        return u"";
    }
    // The start is held to the size of the text, because substr throws for a start beyond the end.
    // A position past the end thus gives an empty text.
    const u16string_view rest = inText.substr(std::min<std::size_t>(inPosition - 1, inText.size()));
    return u16string(!inLength || *inLength == 0 ? rest : rest.substr(0, *inLength));
}

// The negative case is taken first because a negative length would turn into a huge unsigned count
// and return the whole text.
u16string Left(u16string_view inText, std::int64_t inLength) {
    return inLength < 0 ? u"" : u16string(inText.substr(0, inLength));
}

u16string Right(u16string_view inText, std::int64_t inLength) {
    // Clamping to 0 and the size keeps the subtraction below from wrapping: from "abcd", a length
    // of 6 keeps all four units and a length of -1 keeps none.
    const std::size_t kept = std::clamp<std::int64_t>(inLength, 0, std::ssize(inText));
    return u16string(inText.substr(inText.size() - kept));
}

// A count of zero or less never enters the loop and gives the empty text.
u16string Repeat(u16string_view inText, std::int64_t inCount) {
    u16string result;
    for (std::int64_t copy = 0; copy < inCount; ++copy) {
        result += inText;
    }
    return result;
}

/// The pad repeated until the text has inLength units, the last copy cut short; never shorter than the text.
u16string Pad(u16string_view inText, std::int64_t inLength, u16string_view inPad, bool inLeft) {
    // A length below 1 gives an empty text even when the text has units, which makes it the one
    // case in which the result is shorter than the text.
    if (inLength < 1) {
        return u"";
    }
    u16string pad;
    // This is negative when the text is already longer than asked; the loop then does not run and
    // the text comes back uncut.
    const std::int64_t missing = inLength - std::ssize(inText);
    // The test for an empty pad keeps the loop from running forever. For "ab" to length 7 with pad
    // "xyz", 5 units are missing: the first pass adds "xyz", the second the remaining 2, "xy".
    while (!inPad.empty() && std::ssize(pad) < missing) {
        pad += inPad.substr(0, missing - pad.size());
    }
    return inLeft ? pad + u16string(inText) : u16string(inText) + pad;
}

// Replaces from left to right without overlap and does not search the inserted text again: "aaa"
// with "aa" replaced by "b" gives "ba". The old text must not be empty, since the search would
// then find the same place endlessly; callers ask Occurs first.
u16string Replace(u16string_view inText, u16string_view inOld, u16string_view inNew) {
    u16string result;
    std::size_t from = 0;
    for (std::size_t found = inText.find(inOld); found != u16string_view::npos;
         found = inText.find(inOld, from)) {
        result += inText.substr(from, found - from);
        result += inNew;
        from = found + inOld.size();
    }
    return result + u16string(inText.substr(from));
}

/// Whether the old text occurs; REPLACE reads its new text only then.
bool Occurs(u16string_view inText, u16string_view inOld) {
    // An empty old text counts as not occurring. REPLACE then leaves its text alone, and Replace
    // is never entered with an empty search text.
    return !inOld.empty() && inText.find(inOld) != u16string_view::npos;
}

// A surrogate pair stays in its order; a combining mark then comes before its base, as it does in every
// character-wise reversal: the guide promises no more.
u16string Reverse(u16string_view inText) {
    std::vector<u16string_view> characters = Characters(inText);
    // Only the list of views is turned round; the units within each view keep their order, so "a",
    // a pair and "b" come out as "b", the pair and "a".
    std::ranges::reverse(characters);
    u16string reversed;
    for (const u16string_view character : characters) {
        reversed += character;
    }
    return reversed;
}

/// The space is always in the set, and a surrogate pair is one character.
u16string Trim(u16string_view inText, u16string_view inSet, bool inLeading, bool inTrailing) {
    std::vector<u16string_view> characters = Characters(inText);
    const auto isDropped = [&](u16string_view inCharacter) {
        // A pair is looked up as two neighbouring units, so a set that holds only one of its
        // halves does not drop it.
        return inCharacter == u" " || inSet.find(inCharacter) != u16string_view::npos;
    };
    std::size_t first = 0;
    std::size_t last = characters.size();
    while (inLeading && first < last && isDropped(characters[first])) {
        ++first;
    }
    // The bound is first, not 0: when the leading pass has consumed the whole text, nothing is
    // left to do here and the result is empty.
    while (inTrailing && last > first && isDropped(characters[last - 1])) {
        --last;
    }
    u16string kept;
    for (std::size_t at = first; at < last; ++at) {
        kept += characters[at];
    }
    return kept;
}

// Overwrites rather than makes room: the new text is cut to the number of units it replaces.
// "abcdef" at 2 for 3 units gives "aXYef" with "XY" and "aXYZef" with "XYZW". The position must
// lie within the text and the length must not be negative; NextCall sorts out the other cases
// before it calls.
u16string Insert(u16string_view inText, std::int64_t inPosition, std::int64_t inLength,
                 u16string_view inNew) {
    const std::size_t start = inPosition - 1;
    // Taking the size of the part itself stops the count at the end of the text, so a length that
    // reaches further replaces only what is there.
    const std::size_t replaced = inText.substr(start, inLength).size();
    return u16string(inText.substr(0, start)) + u16string(inNew.substr(0, replaced)) +
           u16string(inText.substr(start + replaced));
}

u16string MapCase(u16string_view inText, const std::string& inLocale, bool inUpper) {
    // Full case mapping can lengthen a text, as "ß" becomes "SS" in upper case, so the buffer has
    // three units for each unit of the input and a few more.
    u16string mapped(inText.size() * 3 + 4, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    // The locale matters for both directions: under "tr" the letter "i" has "İ" as its upper case,
    // under "en_US" it has "I".
    const auto map = inUpper ? u_strToUpper : u_strToLower;
    const std::int32_t length = map(mapped.data(), static_cast<std::int32_t>(mapped.size()), inText.data(),
                                    static_cast<std::int32_t>(inText.size()), inLocale.c_str(), &status);
    // The buffer is cut to the length ICU reports. If the mapping fails, the result is the empty
    // text.
    mapped.resize(U_SUCCESS(status) ? length : 0);
    return mapped;
}

/// LOCATE: the first place from the position on where the collator finds the pattern, counted from 1.
std::int64_t Locate(u16string_view inPattern, u16string_view inText, std::int64_t inFrom,
                    const Collation& inCollation) {
    if (inFrom < 0) {
        return 0;
    }
    // A start after the last place where the pattern's own unit count still fits finds nothing:
    // for "cd" in "abcd" that place is 3, so 4 gives 0. The sizes are signed, as the bound can be
    // negative. The test must come before the substr below, because it also keeps skipped within
    // the text.
    if (inFrom > std::ssize(inText) - std::ssize(inPattern) + 1) {
        return 0;
    }
    // A start of 0 searches from the beginning just like 1; NextCall passes 0 when the statement
    // names no start.
    const std::int64_t skipped = std::max<std::int64_t>(inFrom - 1, 0);
    const u16string_view searched = inText.substr(skipped);
    // ICU refuses to search with an empty pattern or in an empty text, so both are answered here.
    // The pattern comes first: an empty one is found at the start position even in an empty text.
    if (inPattern.empty()) {
        return skipped + 1;
    }
    if (searched.empty()) {
        return 0;
    }
    UErrorCode status = U_ZERO_ERROR;
    // The search borrows the cached collator, and closing the search leaves that collator open for
    // later calls.
    UStringSearch* search = usearch_openFromCollator(
        inPattern.data(), static_cast<std::int32_t>(inPattern.size()), searched.data(),
        static_cast<std::int32_t>(searched.size()), CollatorOf(inCollation), nullptr, &status);
    const std::int32_t found = U_SUCCESS(status) ? usearch_first(search, &status) : USEARCH_DONE;
    usearch_close(search);
    // ICU counts from 0 within the searched part. For "c" in "abcabc" from 4, three units are
    // skipped and the match is at 2, which gives 6.
    return found == USEARCH_DONE ? 0 : skipped + found + 1;
}

/// LIKE over units, with "%", "_" and the escape unit.
bool Like(u16string_view inText, u16string_view inPattern, char16_t inEscape, const Collation* inCaseBlind) {
    const auto same = [&](char16_t inUnit, char16_t inWanted) {
        if (inUnit == inWanted) {
            return true;
        }
        return inCaseBlind &&
               ucol_strcoll(CollatorOf(*inCaseBlind, true), &inUnit, 1, &inWanted, 1) == UCOL_EQUAL;
    };
    // When the pattern is used up the text must be too, since LIKE has to cover the whole text.
    if (inPattern.empty()) {
        return inText.empty();
    }
    const char16_t first = inPattern[0];
    if (first == u'%') {
        // Tries each possible number of units for the wildcard, including none and all that are
        // left. The empty tail has to be tried as well, or "%" would not match an empty text.
        for (std::size_t skip = 0; skip <= inText.size(); ++skip) {
            if (Like(inText.substr(skip), inPattern.substr(1), inEscape, inCaseBlind)) {
                return true;
            }
        }
        return false;
    }
    // This comes after the "%" branch because "%" is the only pattern element that can match
    // without a unit.
    if (inText.empty()) {
        return false;
    }
    // The unit after the escape stands for itself, so "!%" matches just a percent sign. An escape
    // at the very end of the pattern matches nothing.
    if (first == inEscape) {
        return inPattern.size() > 1 &&
               (inText[0] == inPattern[1] ||
                (inCaseBlind && u_tolower(inText[0]) == u_tolower(inPattern[1]))) &&
               Like(inText.substr(1), inPattern.substr(2), inEscape, inCaseBlind);
    }
    // "_" takes exactly one unit, so a character made of a surrogate pair needs two of them.
    return (first == u'_' || same(inText[0], first)) &&
           Like(inText.substr(1), inPattern.substr(1), inEscape, inCaseBlind);
}

/// A pattern whose only wildcard is a final "%" finds the texts that begin with its text under the collation.
bool LikeUnderCollation(u16string_view inText, u16string_view inPattern, char16_t inEscape,
                        const Collation& inCollation) {
    // "ab%" qualifies; "a_b%", "%ab%" and a pattern with the escape unit do not. Neither does "%"
    // alone, which has no text to compare.
    const bool isPrefix =
        inPattern.size() > 1 && inPattern.back() == u'%' &&
        inPattern.substr(0, inPattern.size() - 1).find_first_of(u"%_") == u16string_view::npos &&
        inPattern.find(inEscape) == u16string_view::npos;
    if (!isPrefix) {
        // Other patterns are compared unit for unit, whatever the strength of the column. On a
        // column of primary strength "A" is thus LIKE "a%" but not LIKE "a".
        return Like(inText, inPattern, inEscape, nullptr);
    }
    const u16string_view prefix = inPattern.substr(0, inPattern.size() - 1);
    // Unlike LEFT, LIKE takes a beginning of any length that equals the prefix under the collation, as "ß"
    // is "ss" at the primary strength, but none that parts a character from its marks.
    return HasBeginning(
        inText, [&](u16string_view inBeginning) { return Collate(inBeginning, prefix, inCollation) == 0; });
}

// The characters that texts are made of: each plane, case mappings that change the length or depend on the
// locale, combining marks, and the units that LIKE and literals treat specially.
const std::vector<u16string> kCharacters = {
    u"a",          u"b",          u"A",          u"B",          u"i",          u"I",          u"z",
    u" ",          u" ",          u"%",          u"_",          u"!",          u"'",          u"0",
    u"x",          u"\u00E9",     u"\u00C9",     u"\u00DF",     u"\u00FF",     u"\u00B5",     u"\u00C5",
    u"\u00A0",     u"\u03A3",     u"\u03C3",     u"\u03C2",     u"\u0130",     u"\u0131",     u"\u0149",
    u"\u01F0",     u"\uFB01",     u"\u0416",     u"\u4E2D",     u"e\u0301",    u"\u0301",     u"\u0308",
    u"\U0001F600", u"\U00010400", u"\U00010428", u"\U0001D538", u"\U00010000", u"\U0010FFFD", u"\U0001F1E6"};

// The constructor makes one column for each of these. In the model only ISO-8859-1 changes what a
// column keeps; the others give back the text they were given.
const std::vector<std::string> kEncodings = {"UTF-8", "UTF-16", "ISO-8859-1", "UTF-32"};

}  // namespace

// Sets up the columns that the other methods work on. Records keep their texts in the same order
// as mColumns, so one index serves for both, and the list must not change afterwards.
TextGenerator::TextGenerator(std::uint32_t inSeed) : mRandom(inSeed) {
    const std::vector<std::uint32_t> widths = {1, 2, 3, 4, 7, 12, 30};
    for (const std::string& encoding : kEncodings) {
        // The name comes from the number of columns so far, which gives c0, c1 and so on.
        Column column{"c" + std::to_string(mColumns.size()), encoding, Pick(widths)};
        column.indexed = OneIn(2);
        mColumns.push_back(column);
    }
    // A width of 0 stands for TEXT: Schema then writes no VARCHAR, and Stored does not cut.
    mColumns.push_back({"tx", Pick(kEncodings), 0});
    // The Turkish locale maps "i" and "I" to other partners than en_US does, so this column shows
    // which locale a case mapping or comparison used.
    mColumns.push_back({"tr", Pick(kEncodings), Pick(widths), "tr", false, OneIn(2)});
    // Primary strength ignores case and accents, so texts that differ in the other columns can be
    // equal in this one.
    mColumns.push_back({"ci", Pick(kEncodings), Pick(widths), "en_US", true, OneIn(2)});
}

// The statements must run in the order returned: the table first, as the others name it, and for
// each column its properties before its index.
std::vector<std::string> TextGenerator::Schema() const {
    std::string create = "CREATE TABLE src (id LONG";
    for (const Column& column : mColumns) {
        create +=
            ", " + column.name + (column.width ? " VARCHAR(" + std::to_string(column.width) + ")" : " TEXT");
    }
    std::vector<std::string> statements = {create + ")"};
    for (const Column& column : mColumns) {
        const std::string field = " OF FIELD src." + column.name + " TO '";
        statements.push_back("SET PROPERTY StorageEncoding" + field + column.encoding + "'");
        // Only what differs from en_US and from the default strength is stated; the other columns
        // rely on the database having these as its own.
        if (column.locale != "en_US") {
            statements.push_back("SET PROPERTY LocaleName" + field + column.locale + "'");
        }
        if (column.primaryStrength) {
            statements.push_back("SET PROPERTY Strength" + field + "Primary'");
        }
        if (column.indexed) {
            statements.push_back("CREATE INDEX i_" + column.name + " ON src (" + column.name + ")");
        }
    }
    return statements;
}

// Fills the model while it writes the inserts, so it has to be called once, before the methods
// that read mRecords. A second call would append further records and repeat the ids.
std::vector<Check> TextGenerator::Records() {
    std::vector<Check> inserts;
    for (int id = 0; id < kRecords; ++id) {
        Check insert;
        insert.sql = u"INSERT INTO src VALUES (" + Number(id);
        insert.isChange = true;
        std::vector<Text>& record = mRecords.emplace_back();
        for (const Column& column : mColumns) {
            // The draw may exceed the width so that the column sometimes has to cut the text.
            const Text text = DrawNullable(column.width ? column.width + 2 : 40);
            insert.sql += u", ?";
            // UTF-8 can be chosen here without a check because DrawText joins whole characters and
            // never leaves half of a pair.
            insert.binds.push_back(TextBind(text, OneIn(2)));
            // The model keeps what the column makes of the text, not the text that was bound;
            // later expectations start from this value.
            record.push_back(Stored(column, text));
        }
        insert.sql += u")";
        inserts.push_back(std::move(insert));
    }
    return inserts;
}

// What a column gives back for a text put into it. The cut comes before the substitution, so a
// pair still counts as two units against the width even where it then becomes a single substitute:
// at width 2, a pair followed by "a" is cut to the pair and ends as one substitute. NULL passes
// through.
Text TextGenerator::Stored(const Column& inColumn, Text inText) const {
    if (inText && inColumn.width != 0 && inText->size() > inColumn.width) {
        // Never between the two halves of a character.
        inText->resize(IsHigh((*inText)[inColumn.width - 1]) ? inColumn.width - 1 : inColumn.width);
    }
    if (inText && inColumn.encoding == "ISO-8859-1") {
        u16string latin;
        for (const u16string_view character : Characters(*inText)) {
            // A pair gives one substitute, not two, because the loop goes by characters. "e" with
            // a combining accent keeps its "e" and loses only the accent.
            latin += character.size() == 1 && character[0] <= 0xFF ? character[0] : kSubstitute;
        }
        *inText = std::move(latin);
    }
    return inText;
}

std::u16string TextGenerator::DrawCharacter() {
    if (OneIn(40)) {
        // The count is written out because a literal with just a zero unit would be read as an
        // empty string.
        return u16string(1, u'\0');
    }
    return Pick(kCharacters);
}

std::u16string TextGenerator::DrawText(std::size_t inMostUnits) {
    const std::size_t length = Below(inMostUnits + 1);
    u16string text;
    // Characters are added whole, so the text can end one unit over the drawn length when the last
    // one has two units. It is well formed in return.
    while (text.size() < length) {
        text += DrawCharacter();
    }
    return text;
}

Text TextGenerator::DrawNullable(std::size_t inMostUnits) {
    // NULL is kept apart from the empty text, which DrawText can also return.
    if (OneIn(12)) {
        return std::nullopt;
    }
    return DrawText(inMostUnits);
}

// Mostly takes one to three units out of the haystack, so that searches often succeed, and
// otherwise draws a text of its own. The piece is cut by units and may hold half of a pair;
// whoever puts it into a statement has to allow for that.
std::u16string TextGenerator::DrawNeedle(const Text& inHaystack) {
    if (inHaystack && !inHaystack->empty() && !OneIn(3)) {
        const std::size_t start = Below(inHaystack->size());
        return inHaystack->substr(start, 1 + Below(3));
    }
    return DrawText(3);
}

std::int64_t TextGenerator::DrawCount(const Text& inAround) {
    const std::int64_t length = inAround ? std::ssize(*inAround) : 3;
    // The range runs from -1 to two past the length, so for a text of 3 units from -1 to 5. It
    // takes in negative, zero and too large values along with the ordinary ones.
    return static_cast<std::int64_t>(Below(length + 4)) - 1;
}

// Chooses how an argument is written and returns its SQL, its value and, for a field, its column.
// A field brings the value of the current record instead of inText, so expectations must be
// computed from the returned value. Each bind is appended at once; calls must therefore follow the
// order in which the arguments stand in the statement.
TextGenerator::Argument TextGenerator::Pass(Check& ioCheck, const Text& inText, bool inMayBeColumn) {
    // A literal holds no zero unit, and neither a literal nor a text in UTF-8 half of a pair: the statement
    // text reads a lone surrogate as the replacement character.
    const bool isWellFormed = !inText || IsWellFormed(*inText);
    const bool holdsZero = inText && inText->find(u'\0') != u16string::npos;
    // With columns allowed, two of the five outcomes reach the default branch; without them, none
    // does.
    switch (Below(inMayBeColumn ? 5 : 3)) {
        case 0:
            if (!holdsZero && isWellFormed) {
                if (!inText) {
                    return {u"CAST(NULL AS STRING)", inText};
                }
                u16string quoted = u"'";
                for (const char16_t unit : *inText) {
                    // A quote inside a literal is doubled, so it's is written as 'it''s'.
                    quoted += unit == u'\'' ? u16string(u"''") : u16string(1, unit);
                }
                return {quoted + u"'", inText};
            }
            [[fallthrough]];
        // A bind in UTF-16 can carry any units, so this is also where a text goes that cannot be a
        // literal.
        case 1: ioCheck.binds.push_back(TextBind(inText, false)); return {u"?", inText};
        case 2: ioCheck.binds.push_back(TextBind(inText, isWellFormed)); return {u"?", inText};
        default: {
            // From reads this flag to add the FROM clause, without which the column name would
            // refer to nothing.
            mUsesRow = true;
            const std::size_t index = Below(mColumns.size());
            const Column& column = mColumns[index];
            return {Utf16Of(column.name), mRecords[mRow][index], &column};
        }
    }
}

// NULL is passed as a bind and never written out. Like Pass, this appends its bind at once, so the
// order of calls matters here too.
std::u16string TextGenerator::PassNumber(Check& ioCheck, std::optional<std::int64_t> inNumber) {
    if (!inNumber || OneIn(4)) {
        Bind bind;
        bind.isNumber = true;
        bind.number = inNumber;
        ioCheck.binds.push_back(bind);
        return u"?";
    }
    return *inNumber < 0 ? u"(" + Number(*inNumber) + u")" : Number(*inNumber);
}

// Has to be called after the last argument is passed, since any of them may turn out to be a
// column. The id picks the record from which Pass took its values.
std::u16string TextGenerator::From() const {
    return mUsesRow ? u" FROM src WHERE id = " + Number(mRow) : u"";
}

namespace {

/// The collation of a call: the one its columns share, else the database's.
Collation CollationOf(std::initializer_list<const Column*> inColumns) {
    std::optional<Collation> common;
    for (const Column* column : inColumns) {
        // Literals and binds have no column and take no part in the choice, so a "tr" column
        // compared with a bind still uses "tr".
        if (!column) {
            continue;
        }
        const Collation collation{column->locale, column->primaryStrength};
        if (common && *common != collation) {
            // Two columns that disagree fall back to the database: "tr" with "ci" compares under
            // en_US at tertiary strength.
            return {};
        }
        common = collation;
    }
    return common.value_or(Collation{});
}

// The text is computed before the call even when the result is NULL. Callers therefore guard it
// with a condition of their own before they read a value that may be missing.
Text Maybe(bool inIsNull, u16string inText) {
    return inIsNull ? Text() : Text(std::move(inText));
}

}  // namespace

// Builds one SELECT of a single function call together with the value the model expects. Each case
// passes its arguments, writes the call from the returned SQL and computes the result from the
// returned values. Records must have run before.
Check TextGenerator::NextCall() {
    Check check;
    check.sqlAsUtf8 = OneIn(2);
    // The row is fixed and the flag cleared before the first argument, because Pass reads the one
    // and sets the other.
    mRow = static_cast<int>(Below(kRecords));
    mUsesRow = false;
    const Text drawn = DrawNullable(8);
    // Texts from the record, which the columns cut and substitute, also when passed as literals.
    const Text subject = OneIn(2) ? mRecords[mRow][Below(mColumns.size())] : drawn;
    u16string call;
    Text expected;
    const auto count = [&](const Text& inAround) -> std::optional<std::int64_t> {
        if (OneIn(25)) {
            return std::nullopt;
        }
        return DrawCount(inAround);
    };
    switch (Below(17)) {
        case 0: {
            const Argument s = Pass(check, subject);
            const char* name = Pick(std::vector<const char*>{"LENGTH(", "CHAR_LENGTH(", "CHARACTER_LENGTH("});
            call = Utf16Of(name) + s.sql + u")";
            expected = Maybe(!s.value, s.value ? Number(Length(*s.value)) : u"");
            break;
        }
        case 1: {
            const Argument s = Pass(check, subject);
            call = Utf16Of(Pick(std::vector<const char*>{"OCTET_LENGTH(", "BINARY_LENGTH("})) + s.sql + u")";
            // Counts two bytes for each unit, whatever the encoding of the column, and does not
            // stop at a zero unit: "a", zero, "b" has the length 1 but 6 octets.
            expected = Maybe(!s.value, s.value ? Number(2 * std::ssize(*s.value)) : u"");
            break;
        }
        case 2: {
            const Argument s = Pass(check, subject);
            const auto position = count(s.value);
            // Passed right after the text and before the length, so that the binds stand in the
            // order of their placeholders.
            const std::u16string p = PassNumber(check, position);
            std::optional<std::int64_t> length;
            const bool hasLength = OneIn(2);
            std::u16string l;
            if (hasLength) {
                length = count(s.value);
                l = PassNumber(check, length);
            }
            const bool standard = hasLength && OneIn(3);
            call = standard ? u"SUBSTRING(" + s.sql + u" FROM " + p + u" FOR " + l + u")"
                            : u"SUBSTR(" + s.sql + u", " + p + (hasLength ? u", " + l : u"") + u")";
            // A NULL position or length makes the result NULL. A NULL text does so only if the
            // numbers are in range: SUBSTR(NULL, 0) is the empty text, SUBSTR(NULL, 1) is NULL.
            const bool isNull = !position || (hasLength && !length) ||
                                (*position >= 1 && (!length || *length >= 0) && !s.value);
            expected = Maybe(
                isNull,
                isNull ? u"" : SubStr(s.value.value_or(u""), *position, hasLength ? length : std::nullopt));
            break;
        }
        case 3: {
            const bool left = OneIn(2);
            const Argument s = Pass(check, subject);
            const auto length = count(s.value);
            call = (left ? u"LEFT(" : u"RIGHT(") + s.sql + u", " + PassNumber(check, length) + u")";
            if (left) {
                // LEFT looks at the length first, so LEFT(NULL, -1) is the empty text. RIGHT below
                // gives NULL as soon as either argument is NULL.
                const bool isNull = !length || (*length >= 0 && !s.value);
                expected = Maybe(isNull, isNull ? u"" : Left(s.value.value_or(u""), *length));
            } else {
                expected = Maybe(!s.value || !length, s.value && length ? Right(*s.value, *length) : u"");
            }
            break;
        }
        case 4: {
            // POSITION and LOCATE name the pattern first; bind values go in the order written.
            const Argument needle = Pass(check, OneIn(15) ? Text() : Text(DrawNeedle(subject)));
            const Argument s = Pass(check, subject);
            const bool hasFrom = OneIn(3);
            const auto from = hasFrom ? count(s.value) : std::optional<std::int64_t>(0);
            call = hasFrom || OneIn(2) ? u"LOCATE(" + needle.sql + u", " + s.sql +
                                             (hasFrom ? u", " + PassNumber(check, from) : u"") + u")"
                                       : u"POSITION(" + needle.sql + u" IN " + s.sql + u")";
            // A negative start gives 0 even if the pattern or the text is NULL, so it is tested
            // before either of them is read.
            const bool isNull = !from || (*from >= 0 && (!needle.value || !s.value));
            expected =
                Maybe(isNull, isNull ? u""
                                     : Number(*from < 0 ? 0
                                                        : Locate(*needle.value, *s.value, *from,
                                                                 CollationOf({needle.column, s.column}))));
            break;
        }
        case 5: {
            const Argument s = Pass(check, subject);
            const Argument old = Pass(check, OneIn(15) ? Text() : Text(DrawNeedle(s.value)));
            const Argument fresh = Pass(check, DrawNullable(4));
            call = u"REPLACE(" + s.sql + u", " + old.sql + u", " + fresh.sql + u")";
            // A NULL replacement counts only where the old text is found: REPLACE('abc', 'x',
            // NULL) is 'abc'.
            const bool isNull = !s.value || !old.value || (Occurs(*s.value, *old.value) && !fresh.value);
            expected =
                Maybe(isNull, isNull                         ? u""
                              : Occurs(*s.value, *old.value) ? Replace(*s.value, *old.value, *fresh.value)
                                                             : *s.value);
            break;
        }
        case 6: {
            const Argument s = Pass(check, subject);
            call = u"REVERSE(" + s.sql + u")";
            expected = Maybe(!s.value, s.value ? Reverse(*s.value) : u"");
            break;
        }
        case 7: {
            const int side = static_cast<int>(Below(3));
            const Text set = OneIn(2) ? Text(DrawNeedle(subject)) : Text();
            Argument s;
            Argument setArgument;
            if (set && OneIn(3)) {
                // TRIM(LEADING set FROM text) names the set first.
                setArgument = Pass(check, set);
                s = Pass(check, subject);
                const char* where = side == 0 ? "LEADING " : side == 1 ? "TRAILING " : "BOTH ";
                call = u"TRIM(" + Utf16Of(where) + setArgument.sql + u" FROM " + s.sql + u")";
            } else {
                s = Pass(check, subject);
                const char* name = side == 0 ? "LTRIM(" : side == 1 ? "RTRIM(" : "BTRIM(";
                call = Utf16Of(name) + s.sql;
                if (set) {
                    // A NULL set is no set: only the space goes.
                    setArgument = Pass(check, OneIn(10) ? Text() : set);
                    call += u", " + setArgument.sql;
                }
                call += u")";
            }
            // Side 0 trims the start, 1 the end and 2 both. Without a set, or with a NULL one, the
            // empty set leaves only the space to be dropped.
            expected =
                Maybe(!s.value,
                      s.value ? Trim(*s.value, setArgument.value.value_or(u""), side != 1, side != 0) : u"");
            break;
        }
        case 8: {
            const bool left = OneIn(2);
            const Argument s = Pass(check, subject);
            // Three more units widen the range of lengths, so that padding is needed more often:
            // for a text of 5 units it goes up to 10.
            const auto length = count(s.value ? Text(*s.value + u"abc") : s.value);
            const std::u16string l = PassNumber(check, length);
            const Argument pad = Pass(check, OneIn(15) ? Text() : Text(DrawText(3)));
            call = (left ? u"LPAD(" : u"RPAD(") + s.sql + u", " + l + u", " + pad.sql + u")";
            // A length below 1 gives the empty text even for a NULL text or pad; from 1 on, either
            // of them makes the result NULL.
            const bool isNull = !length || (*length >= 1 && (!s.value || !pad.value));
            expected = Maybe(
                isNull, isNull ? u"" : Pad(s.value.value_or(u""), *length, pad.value.value_or(u""), left));
            break;
        }
        case 9: {
            const Argument s = Pass(check, subject);
            // Counting around two units keeps the repetitions between -1 and 4 and so the results
            // short.
            const auto times = count(Text(u"ab"));
            call = u"REPEAT(" + s.sql + u", " + PassNumber(check, times) + u")";
            const bool isNull = !times || !s.value;
            expected = Maybe(isNull, isNull ? u"" : Repeat(*s.value, *times));
            break;
        }
        case 10: {
            std::vector<Argument> parts;
            const std::size_t partCount = 2 + Below(2);
            for (std::size_t part = 0; part < partCount; ++part) {
                parts.push_back(Pass(check, part == 0 ? subject : DrawNullable(4)));
            }
            const bool operatorForm = OneIn(2);
            call = operatorForm ? u"" : u"CONCAT(";
            u16string joined;
            bool isNull = false;
            for (std::size_t part = 0; part < parts.size(); ++part) {
                call += (part == 0 ? u"" : operatorForm ? u" || " : u", ") + parts[part].sql;
                // One NULL part makes the whole result NULL, in the operator form as well as in
                // CONCAT.
                isNull = isNull || !parts[part].value;
                joined += parts[part].value.value_or(u"");
            }
            call += operatorForm ? u"" : u")";
            expected = Maybe(isNull, joined);
            break;
        }
        case 11:
        case 12: {
            const bool upper = OneIn(2);
            const Argument s = Pass(check, subject);
            call = (upper ? u"UPPER(" : u"LOWER(") + s.sql + u")";
            // A column maps under its own locale, any other text under the database's.
            const std::string locale = s.column ? s.column->locale : "en_US";
            expected = Maybe(!s.value, s.value ? MapCase(*s.value, locale, upper) : u"");
            break;
        }
        case 13: {
            const Argument s = Pass(check, subject);
            const auto position = count(s.value);
            const auto length = count(s.value);
            const std::u16string p = PassNumber(check, position);
            const std::u16string l = PassNumber(check, length);
            const Argument fresh = Pass(check, DrawNullable(5));
            call = u"INSERT(" + s.sql + u", " + p + u", " + l + u", " + fresh.sql + u")";
            // The order of these tests is the rule. A position outside the text returns it
            // unchanged before the length or the new text is looked at, so INSERT('abc', 9, NULL,
            // NULL) is 'abc'. A negative length likewise wins over a NULL new text. What reaches
            // Insert meets its conditions.
            if (!s.value || !position) {
                expected = std::nullopt;
            } else if (*position < 1 || *position > std::ssize(*s.value)) {
                expected = s.value;
            } else if (!length) {
                expected = std::nullopt;
            } else if (*length < 0) {
                expected = s.value;
            } else {
                expected = Maybe(!fresh.value,
                                 fresh.value ? Insert(*s.value, *position, *length, *fresh.value) : u"");
            }
            break;
        }
        case 14: {
            // LIKE with "%", "_" and an escape, in a select list.
            const Argument s = Pass(check, subject);
            u16string pattern;
            const std::vector<u16string> pieces = {u"%", u"_", u"!%", u"!_", u"!!"};
            // The pattern starts from the text itself, so that it has a fair chance to match.
            const u16string base = s.value && !OneIn(4) ? *s.value : DrawText(4);
            for (const u16string_view character : Characters(base)) {
                // Some characters become a wildcard or an escaped unit and some are left out,
                // which gives near misses. The rest stand for themselves, with the escape before
                // those that LIKE would read specially.
                if (OneIn(4)) {
                    pattern += Pick(pieces);
                } else if (!OneIn(5)) {
                    pattern += character == u"!"   ? u"!!"
                               : character == u"%" ? u"!%"
                               : character == u"_" ? u"!_"
                                                   : u16string(character);
                }
            }
            if (OneIn(3)) {
                pattern += u"%";
            }
            // A pattern with "!" needs the ESCAPE clause to mean what was built; for any other the
            // clause is optional.
            const bool escaped = pattern.find(u'!') != u16string::npos || OneIn(2);
            const Argument p = Pass(check, pattern);
            call = u"CASE WHEN " + s.sql + u" LIKE " + p.sql + (escaped ? u" ESCAPE '!'" : u"") +
                   u" THEN 1 ELSE 0 END";
            // This must agree with the clause written above. Pass may have put a column in place
            // of the pattern, and without the clause a "!" in its text is an ordinary unit.
            const char16_t escape = escaped ? u'!' : u'\\';
            const bool matches =
                s.value && p.value &&
                LikeUnderCollation(*s.value, *p.value, escape, CollationOf({s.column, p.column}));
            // An unknown condition is not true: the ELSE answers.
            expected = matches ? u"1" : u"0";
            break;
        }
        case 15: {
            const Argument a = Pass(check, subject);
            // The second text is a piece of the first or the first in another case, so the answer
            // often hangs on the strength of the collation.
            const Argument b = Pass(check, OneIn(3)  ? Text(DrawNeedle(a.value))
                                           : a.value ? Text(MapCase(*a.value, "en_US", OneIn(2)))
                                                     : Text(u"a"));
            const int op = static_cast<int>(Below(3));
            const char* names[] = {" = ", " < ", " > "};
            call = u"CASE WHEN " + a.sql + Utf16Of(names[op]) + b.sql + u" THEN 1 ELSE 0 END";
            bool holds = false;
            // With a NULL on either side the comparison is unknown and the ELSE branch gives 0.
            if (a.value && b.value) {
                const int order = Collate(*a.value, *b.value, CollationOf({a.column, b.column}));
                holds = op == 0 ? order == 0 : op == 1 ? order < 0 : order > 0;
            }
            expected = holds ? u"1" : u"0";
            break;
        }
        default: {
            const Argument s = Pass(check, subject);
            const Argument set = Pass(check, DrawNeedle(s.value));
            const bool head = OneIn(2);
            call = (head ? u"HEAD(" : u"TAIL(") + s.sql + u", " + set.sql + u")";
            if (!s.value || !set.value) {
                expected = std::nullopt;
            } else {
                // Counts in units the leading characters that are all in the set. For "aab1" and
                // the set "ab" it is 3, so HEAD gives "aab" and TAIL "1"; the two together make up
                // the text. An empty set gives a run of 0.
                std::size_t run = 0;
                for (const u16string_view character : Characters(*s.value)) {
                    if (set.value->find(character) == u16string::npos) {
                        break;
                    }
                    run += character.size();
                }
                expected = head ? s.value->substr(0, run) : s.value->substr(run);
            }
            break;
        }
    }
    // From comes last because its answer depends on how the arguments were passed.
    check.sql = u"SELECT " + call + From();
    check.sqlAsUtf8 = check.sqlAsUtf8 && IsWellFormed(check.sql);
    check.rows = {expected};
    return check;
}

// Builds a condition on one column and evaluates it in the model for each record; the ids for
// which it holds are the expected rows. Unlike NextCall it reads the whole table and does not use
// mRow.
Check TextGenerator::NextQuery() {
    Check check;
    check.sqlAsUtf8 = OneIn(2);
    const std::size_t index = Below(mColumns.size());
    const Column& column = mColumns[index];
    const Collation collation{column.locale, column.primaryStrength};
    const u16string name = Utf16Of(column.name);
    const Text& sample = mRecords[Below(kRecords)][index];
    // Taking the probe from a record of the same column makes it likely that the condition selects
    // something.
    const u16string probe = sample && !OneIn(4) ? *sample : DrawText(4);
    std::vector<bool> holds(kRecords, false);
    u16string condition;
    // Writes a text as a literal or a bind, but never as a column. A zero unit or half of a pair
    // forces the bind, and UTF-8 is used only for a well-formed text.
    const auto literal = [&](const u16string& inText) {
        if (inText.find(u'\0') != u16string::npos || !IsWellFormed(inText) || OneIn(2)) {
            check.binds.push_back(TextBind(inText, IsWellFormed(inText) && OneIn(2)));
            return u16string(u"?");
        }
        u16string quoted = u"'";
        for (const char16_t unit : inText) {
            quoted += unit == u'\'' ? u16string(u"''") : u16string(1, unit);
        }
        return quoted + u"'";
    };
    switch (Below(6)) {
        case 0:
        case 1: {
            const int op = static_cast<int>(Below(4));
            const char* names[] = {" = ", " < ", " >= ", " <> "};
            condition = name + Utf16Of(names[op]) + literal(probe);
            for (int id = 0; id < kRecords; ++id) {
                // A NULL value leaves its entry false, for "<>" too, since an unknown condition
                // selects no row.
                if (const Text& value = mRecords[id][index]) {
                    const int order = Collate(*value, probe, collation);
                    holds[id] = op == 0   ? order == 0
                                : op == 1 ? order < 0
                                : op == 2 ? order >= 0
                                          : order != 0;
                }
            }
            break;
        }
        case 2: {
            // A prefix, through the index where there is one.
            const u16string prefix = probe.substr(0, Below(probe.size() + 1));
            u16string pattern;
            // The prefix is to be matched as it stands, so its special units are escaped: "50%"
            // becomes "50!%", and the wildcard is added after it. An empty prefix leaves just "%",
            // which matches any text that is not NULL.
            for (const char16_t unit : prefix) {
                pattern +=
                    unit == u'%' || unit == u'_' || unit == u'!' ? u16string{u'!', unit} : u16string(1, unit);
            }
            const bool escaped = pattern.find(u'!') != u16string::npos;
            condition = name + u" LIKE " + literal(pattern + u"%") + (escaped ? u" ESCAPE '!'" : u"");
            for (int id = 0; id < kRecords; ++id) {
                if (const Text& value = mRecords[id][index]) {
                    // With an escape in the pattern the comparison goes unit by unit and the
                    // column's strength plays no part. Without one, the prefix is compared under
                    // the collation of the column.
                    holds[id] = escaped ? Like(*value, pattern + u"%", u'!', nullptr)
                                        : LikeUnderCollation(*value, pattern + u"%", u'!', collation);
                }
            }
            break;
        }
        case 3: {
            const std::int64_t length = static_cast<std::int64_t>(Below(5));
            const bool left = OneIn(2);
            // The probe is cut the same way as the column, so the record it came from satisfies
            // the condition. A length of 0 compares empty texts and selects each row that is not
            // NULL.
            const u16string end = left ? Left(probe, length) : Right(probe, length);
            condition =
                (left ? u"LEFT(" : u"RIGHT(") + name + u", " + Number(length) + u") = " + literal(end);
            for (int id = 0; id < kRecords; ++id) {
                if (const Text& value = mRecords[id][index]) {
                    holds[id] =
                        Collate(left ? Left(*value, length) : Right(*value, length), end, collation) == 0;
                }
            }
            break;
        }
        case 4: {
            const bool upper = OneIn(2);
            // Maps the probe under the column's own locale, as the function in the condition does;
            // another locale would give a different text for the "i" of the Turkish column.
            const u16string mapped = MapCase(probe, column.locale, upper);
            condition = (upper ? u"UPPER(" : u"LOWER(") + name + u") = " + literal(mapped);
            for (int id = 0; id < kRecords; ++id) {
                if (const Text& value = mRecords[id][index]) {
                    holds[id] = Collate(MapCase(*value, column.locale, upper), mapped, collation) == 0;
                }
            }
            break;
        }
        default: {
            const std::int64_t length = static_cast<std::int64_t>(Below(6));
            condition = u"LENGTH(" + name + u") = " + Number(length);
            for (int id = 0; id < kRecords; ++id) {
                if (const Text& value = mRecords[id][index]) {
                    // Length stops at a zero unit, so a text that begins with one is found under
                    // length 0.
                    holds[id] = Length(*value) == length;
                }
            }
            break;
        }
    }
    check.sql = u"SELECT id FROM src WHERE " + condition + u" ORDER BY id";
    for (int id = 0; id < kRecords; ++id) {
        // Lists each record's text in hexadecimal beside its id, as in "0:0061 1:NULL", so that a
        // wrong row can be traced to its units.
        check.note += " " + std::to_string(id) + ":" + Hex(mRecords[id][index]);
    }
    check.sqlAsUtf8 = check.sqlAsUtf8 && IsWellFormed(check.sql);
    // Going up through the ids gives the rows in the order that ORDER BY asks for.
    for (int id = 0; id < kRecords; ++id) {
        if (holds[id]) {
            check.rows.push_back(Number(id));
        }
    }
    return check;
}

// Changes the model at the moment the statement is made. The update must therefore be run before
// any check generated after it, and checks generated earlier must be run before it.
Check TextGenerator::NextChange() {
    Check check;
    check.isChange = true;
    const int id = static_cast<int>(Below(kRecords));
    const std::size_t index = Below(mColumns.size());
    const Column& column = mColumns[index];
    const Text text = DrawNullable(column.width ? column.width + 2 : 40);
    check.sql = u"UPDATE src SET " + Utf16Of(column.name) + u" = ? WHERE id = " + Number(id);
    check.binds.push_back(TextBind(text, OneIn(2)));
    // Goes through Stored just as Records does, so the model holds the cut and substituted text
    // that the column will return.
    mRecords[id][index] = Stored(column, text);
    return check;
}

}  // namespace ork::test::text
