/*
 * Runs random SQL statements on key-value stores and keeps a model of what each store must hold. A
 * step draws a statement, works out from the model the error, count or rows to expect, and
 * compares them with what the database gives. Records and linked pairs are modelled as well, since
 * they own the pairs of two of the stores. The first mismatch ends the run, because later
 * expectations build on the model. All draws share one seeded generator, so a draw added or moved
 * changes everything that a seed does after it.
 */
#include "tests/KeyValues/StoresGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "ORK/publ/Dump/ORK_Dumper.h"
#include "ORK/publ/Field/ORK_FieldContent.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Values/ValueConversion.h"
#include "ZShared/Values/ValueFactory.h"
#include "tests/Support/Seeds.h"
#include "tests/Support/WideText.h"

namespace ork::test {
namespace {

using EPart = StoresGenerator::EPart;
using EKind = StoresGenerator::Store::EKind;

// The range of a number part. It is held in 128 bits so that signed and unsigned 64-bit ranges
// both fit, along with the numbers one below and one above them that DrawPiece tries.
struct PartType {
    const char* name;
    __int128 least;
    __int128 greatest;
};

// The minus binds before the shift, so this is -1 shifted by 63 places. In 128 bits its negation
// does not overflow either, which the entry for LLONG below relies on.
constexpr __int128 kLLongLeast = -static_cast<__int128>(1) << 63;
constexpr __int128 kULLongGreatest = (static_cast<__int128>(1) << 64) - 1;

// The rows must stand in the order of EPart: TypeOf indexes them by the enumerator's value, and
// Run draws a part by casting an index. The zeros of the last two are not read as a range, since
// only number parts are checked against one.
constexpr PartType kPartTypes[] = {
    {"BYTE", 0, 255},
    {"SHORT", -32768, 32767},
    {"USHORT", 0, 65535},
    {"LONG", -2147483648LL, 2147483647LL},
    {"ULONG", 0, 4294967295LL},
    {"LLONG", kLLongLeast, -(kLLongLeast + 1)},
    {"ULLONG", 0, kULLongGreatest},
    {"VARCHAR", 0, 0},
    {"VARBINARY", 0, 0},
};

const PartType& TypeOf(EPart inPart) {
    return kPartTypes[static_cast<int>(inPart)];
}

// Names the two kinds that are not numbers, so a kind added to EPart would count as a number here.
bool IsNumber(EPart inPart) {
    return inPart != EPart::kVarChar && inPart != EPart::kVarBinary;
}

// Widens byte by byte, which is right for ASCII only. The callers pass digits, signs and
// hexadecimal text.
std::u16string U16(std::string_view inAscii) {
    return {inAscii.begin(), inAscii.end()};
}

std::string Utf8(std::u16string_view inText) {
    return String(inText).toUtf8();
}

/// Code units in the order of code points: a surrogate sorts above every other unit of the basic plane.
int CompareByCodePoint(std::u16string_view inLeft, std::u16string_view inRight) {
    // Units below 0xD800 keep their place, those from 0xE000 move down by 0x800, and surrogates
    // move up behind them. U+FF21 ranks 0xF721 and the first unit of U+1F600, 0xD83D, ranks
    // 0xF83D, so the character of the basic plane comes first, although its unit is the greater.
    const auto rank = [](char16_t inUnit) {
        return inUnit >= 0xD800 ? (inUnit >= 0xE000 ? inUnit - 0x800 : inUnit + 0x2000) : inUnit;
    };
    for (std::size_t index = 0; index < inLeft.size() && index < inRight.size(); ++index) {
        if (inLeft[index] != inRight[index]) {
            return rank(inLeft[index]) < rank(inRight[index]) ? -1 : 1;
        }
    }
    // Equal as far as the shorter text goes, so the shorter one sorts first.
    return inLeft.size() == inRight.size() ? 0 : (inLeft.size() < inRight.size() ? -1 : 1);
}

std::u16string_view TrimSpaces(std::u16string_view inText) {
    while (!inText.empty() && inText.front() == u' ') {
        inText.remove_prefix(1);
    }
    while (!inText.empty() && inText.back() == u' ') {
        inText.remove_suffix(1);
    }
    return inText;
}

// An empty text has no pieces; otherwise n delimiters give n + 1 of them, so "1." splits into "1"
// and an empty piece. The pieces are views, so the text must outlive them.
std::vector<std::u16string_view> Split(std::u16string_view inText, char16_t inDelimiter) {
    std::vector<std::u16string_view> pieces;
    for (std::size_t start = 0; !inText.empty() && start <= inText.size();) {
        const std::size_t end = std::min(inText.find(inDelimiter, start), inText.size());
        pieces.push_back(TrimSpaces(inText.substr(start, end - start)));
        // At the last piece, end is the size of the text, so start passes it and the loop ends. A
        // delimiter in last place leaves start equal to the size, which yields one more, empty
        // piece.
        start = end + 1;
    }
    return pieces;
}

/// A decimal integer, with a sign and leading zeros allowed, within the part's range.
std::optional<__int128> ParseNumber(std::u16string_view inPiece, EPart inPart) {
    std::size_t position = 0;
    // A minus is the only sign taken: "+5" fails at the test for digits below.
    const bool isNegative = !inPiece.empty() && inPiece[0] == u'-';
    position += isNegative ? 1 : 0;
    // Refuses a text without digits, such as "" or "-", and more than 30 digits, which keeps the
    // sum below the limit of 128 bits. Leading zeros count towards the 30.
    if (position == inPiece.size() || inPiece.size() - position > 30) {
        return std::nullopt;
    }
    __int128 number = 0;
    for (; position < inPiece.size(); ++position) {
        if (inPiece[position] < u'0' || inPiece[position] > u'9') {
            return std::nullopt;
        }
        number = number * 10 + (inPiece[position] - u'0');
    }
    number = isNegative ? -number : number;
    // Checked after the sign is applied, so "-0" passes for an unsigned part and "-1" does not.
    if (number < TypeOf(inPart).least || number > TypeOf(inPart).greatest) {
        return std::nullopt;
    }
    return number;
}

/// Atoms of the texts of keys: letters that differ only in case or in their normal form, delimiters of other
/// kinds, quotes, the wildcards of LIKE, and characters beyond the basic plane.
const std::u16string kAtoms[] = {u"a",  u"A", u"b", u"B", u"\u00e9", u"e\u0301", u"\u00df", u"ss",
                                 u"'",  u",", u";", u"%", u"_",      u"\\",      u"\u4e2d", u"\U0001F600",
                                 u" x", u"-", u"0", u"9", u"\uFF21", u"k"};

/// The literals that a value may be written as.
const char* const kLiterals[] = {
    "0",    "-12",   "9223372036854775807", "1.25", "-0.5e3", "'text'", "''", "'it''s'",
    "TRUE", "FALSE", "DATE '2024-03-15'"};

std::string Hex(std::string_view inBytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (const char byte : inBytes) {
        // The cast comes first, since a plain char may be negative and would then index before the
        // digits.
        text += kDigits[static_cast<unsigned char>(byte) >> 4];
        text += kDigits[static_cast<unsigned char>(byte) & 15];
    }
    return text;
}

std::string Shorten(const std::string& inText) {
    return inText.size() <= 600 ? inText
                                : inText.substr(0, 300) + " ... " + inText.substr(inText.size() - 200);
}

// Writes the number of the type, a colon and the text. Beyond 80 bytes it cuts the text and adds
// the full size in brackets, so that values which differ only in length can be told apart in a
// failure.
std::string Describe(const I_Value* inValue) {
    if (!inValue) {
        return "(none)";
    }
    if (inValue->get_IsNull()) {
        return "NULL of type " + std::to_string(static_cast<int>(inValue->get_Type()));
    }
    const std::string text = inValue->get_String().toUtf8();
    return std::to_string(static_cast<int>(inValue->get_Type())) + ":" +
           (text.size() > 80 ? text.substr(0, 80) + "... (" + std::to_string(text.size()) + ")" : text);
}

// True for a NULL value as well as for a text that contains U+0000. Copy expects a dump to be
// refused when a kept store holds either.
bool HoldsNul(const I_Value& inValue) {
    if (inValue.get_IsNull()) {
        return true;
    }
    const EValueCategory category = inValue.get_Category();
    return category == EValueCategory::kString &&
           inValue.get_String().view().find(u'\0') != std::u16string_view::npos;
}

I_DatabaseEx& Database(zsql::I_SqlDatabase& inSql) {
    return *QueryAs<I_DatabaseEx>(&inSql);
}

}  // namespace

// Each part has its content in number, text or bytes according to its kind and leaves the other
// two alike on both sides, so comparing all three needs no knowledge of the kinds. A key that
// equals the start of a longer one sorts before it.
bool StoresGenerator::KeyLess(const Key& inLeft, const Key& inRight) {
    for (std::size_t part = 0; part < inLeft.size() && part < inRight.size(); ++part) {
        const Part& left = inLeft[part];
        const Part& right = inRight[part];
        if (left.number != right.number) {
            return left.number < right.number;
        }
        if (const int order = CompareByCodePoint(left.text, right.text)) {
            return order < 0;
        }
        if (left.bytes != right.bytes) {
            return left.bytes < right.bytes;
        }
    }
    return inLeft.size() < inRight.size();
}

// Tracing depends on whether the variable is set, not on its value.
StoresGenerator::StoresGenerator(std::uint32_t inSeed, StoresHost& ioHost)
    : mSeed(inSeed),
      mHost(ioHost),
      mRandom(inSeed),
      mTrace(std::getenv("QUILLFERN_STORE_TRACE") != nullptr) {}

// Running

void StoresGenerator::Run(int inSteps) {
    // The delimiter is settled before any store exists, and mDelimiter must follow the database
    // from then on, since the model splits and joins the texts of keys with it.
    if (Chance(30)) {
        static constexpr char16_t kDelimiters[] = {u';', u',', u'#', u'|'};
        mDelimiter = kDelimiters[Draw(std::size(kDelimiters))];
        mHost.Sql().SqlExecute(
            String(u"SET PROPERTY KeyDelimiter OF DATABASE TO '" + std::u16string(1, mDelimiter) + u"'"));
    }
    // The tables and the link come before the stores that they own. The loop below draws RecIDs
    // from 1 to 8, which relies on these eight rows in each table.
    mHost.Sql().SqlExecute(
        "CREATE TABLE a (n INT); CREATE TABLE b (n INT);"
        "INSERT INTO a VALUES (1), (2), (3), (4), (5), (6), (7), (8);"
        "INSERT INTO b VALUES (1), (2), (3), (4), (5), (6), (7), (8);"
        "CREATE BINARY LINK ab ON TABLES (a, b) AS MANY TO MANY ON DELETE SET NULL");
    ReadRecords();
    // Twelve draws may repeat a pair. IF NOT EXISTS in the statement and the set in the model both
    // absorb that, so there may be fewer than twelve links.
    for (int pair = 0; pair < 12; ++pair) {
        const RecID left = 1 + Draw(8);
        const RecID right = 1 + Draw(8);
        mHost.Sql().SqlExecute(String("LINK RECORDS (" + std::to_string(left) + ") OF a WITH RECORDS (" +
                                      std::to_string(right) + ") OF b USING ab IF NOT EXISTS"));
        mLinked.insert({left, right});
    }

    // Only describes a store; CreateOrDrop makes it in the database. The kind, parts and options
    // stay as drawn here through each later drop and create.
    const auto add = [&](EKind inKind, std::string inName, std::vector<EPart> inParts) {
        Store& store = mStores.emplace_back();
        store.kind = inKind;
        store.name = std::move(inName);
        store.parts = std::move(inParts);
        store.isCompressed = Chance(50);
        if (inKind == EKind::kPlain || inKind == EKind::kWithKey) {
            // One store in six is temporary and another one in RAM, never both. The stores of the
            // table and the link do not draw this.
            const unsigned life = Draw(6);
            store.isTemporary = life == 0;
            store.isInRam = life == 1;
        }
        store.exists = false;
    };
    add(EKind::kPlain, "p0", {EPart::kVarChar});
    add(EKind::kPlain, "p1", {EPart::kVarChar});
    for (int structured = 0; structured < 3; ++structured) {
        // The first structured store has exactly one part, as Draw(1) can only give 0; the other
        // two have one to four.
        std::vector<EPart> parts(1 + Draw(structured == 0 ? 1 : 4));
        for (EPart& part : parts) {
            part = static_cast<EPart>(Draw(std::size(kPartTypes)));
        }
        add(EKind::kWithKey, "w" + std::to_string(structured), parts);
    }
    // The RecIDs of an owner are ordinary leading parts of the key in the model, so parsing,
    // ordering and printing need no special case for them.
    add(EKind::kForTable, "notes", {EPart::kULong, EPart::kVarChar});
    add(EKind::kForLink, "notes", {EPart::kULong, EPart::kULong, EPart::kVarChar});
    // Each call draws its own store, so some are met twice, and may even be dropped again, while
    // others are left out. The loop after this one creates those that are still absent.
    for (std::size_t store = 0; store < mStores.size(); ++store) {
        CreateOrDrop();
    }
    for (Store& store : mStores) {
        if (!store.exists) {
            // Makes CreateOrDrop take this store instead of drawing one. Since the store does not
            // exist, the call can only create it.
            mStore = &store;
            CreateOrDrop();
        }
    }
    // Without this reset every later CreateOrDrop would act on the last store chosen above.
    mStore = nullptr;

    for (mStep = 1; mStep <= inSteps && !mHasFailed; ++mStep) {
        // The distance between two bounds is the share in a hundred: 34 for writes, 18 for reads,
        // 14 for deletions, 12 for records and links, 3 for creating or dropping, 7 for checks, 5
        // for flushes, 4 for reopening, 1 for the delimiter and 2 for copies.
        const unsigned kind = Draw(100);
        if (kind < 34) {
            Write();
        } else if (kind < 52) {
            Get();
        } else if (kind < 66) {
            Delete();
        } else if (kind < 78) {
            ChangeRecords();
        } else if (kind < 81) {
            CreateOrDrop();
        } else if (kind < 88) {
            CheckEveryStore("a check");
        } else if (kind < 93) {
            Flush();
        } else if (kind < 97) {
            Reopen();
        } else if (kind < 98) {
            ChangeDelimiter();
        } else {
            Copy();
        }
    }
    if (!mHasFailed) {
        CheckEveryStore("the end");
    }
}

// Stores

StoresGenerator::Store* StoresGenerator::DrawStore() {
    return &mStores[Draw(static_cast<unsigned>(mStores.size()))];
}

// The two stores called "notes" differ only by their owner, so the owner has to be part of the
// address. The text ends in a space so that the operation can follow directly.
std::string StoresGenerator::Target(const Store& inStore) {
    switch (inStore.kind) {
        case EKind::kForTable: return "KEYVALUE " + inStore.name + " OF TABLE a ";
        case EKind::kForLink: return "KEYVALUE " + inStore.name + " OF LINK ab ";
        default: return "KEYVALUE " + inStore.name + " ";
    }
}

void StoresGenerator::CreateOrDrop() {
    Store& store = mStore ? *mStore : *DrawStore();
    const char* owner = store.kind == EKind::kForTable  ? " OF TABLE a"
                        : store.kind == EKind::kForLink ? " OF LINK ab"
                                                        : "";
    // Four in ten draws of an existing store drop it; the others go on and replace it with an
    // empty one.
    if (store.exists && Chance(40)) {
        const std::string sql = "DROP KEYVALUE " + store.name + owner;
        ExpectOutcome(Execute(sql, nullptr), 0, sql);
        store.exists = false;
        store.pairs.clear();
        return;
    }
    std::string sql = "CREATE ";
    // A store that exists must be replaced for the statement to succeed. For an absent one OR
    // REPLACE is added at times, where it has nothing to replace and must do no harm.
    const bool replaces = store.exists || Chance(30);
    sql += replaces ? "OR REPLACE " : "";
    sql += store.isTemporary ? "TEMPORARY " : "";
    sql += store.isInRam ? "RAM " : "";
    sql += store.isCompressed ? "COMPRESSED " : "";
    sql += "KEYVALUE " + store.name;
    switch (store.kind) {
        case EKind::kPlain: break;
        case EKind::kWithKey: {
            sql += " WITH KEY (";
            for (std::size_t part = 0; part < store.parts.size(); ++part) {
                sql += (part == 0 ? "" : ", ") + std::string(TypeOf(store.parts[part]).name);
            }
            sql += ")";
            break;
        }
        // The RecID parts are not spelled out for a store with an owner, though the model lists
        // them in parts.
        case EKind::kForTable: sql += " FOR TABLE a"; break;
        case EKind::kForLink: sql += " FOR LINK ab"; break;
    }
    ExpectOutcome(Execute(sql, nullptr), 0, sql);
    store.exists = true;
    // Creating with OR REPLACE discards what the store held, so the model forgets its pairs too.
    store.pairs.clear();
}

// Keys

std::u16string StoresGenerator::DrawText(bool inForStructured) {
    // One draw decides two things: below 3 the text is empty, and from 3 to 12 it gets a length at
    // the limit, as chosen after the loop.
    const unsigned length = Draw(100);
    std::u16string text;
    if (length < 3) {
        return text;
    }
    do {
        text += kAtoms[Draw(std::size(kAtoms))];
        // A plain store does not split its keys, so a delimiter may stand anywhere in them. For a
        // structured key it is not added on purpose, as it would change the number of parts,
        // though the atoms "," and ";" still do so when one of them is the delimiter.
        if (!inForStructured && Chance(10)) {
            text += Chance(50) ? u'.' : mDelimiter;
        }
    } while (Chance(40));
    // ParseKey takes up to 127 units, so these lengths are the limit itself, one more, which must
    // be refused, and one less.
    const std::size_t wanted = length < 8 ? 127 : length < 11 ? 128 : length < 13 ? 126 : 0;
    if (wanted != 0) {
        // Keeps the first character and pads it with k. If the first two units are a surrogate
        // pair both stay, since cutting between them would leave half a character.
        text.resize(std::min(text.size(), std::size_t{2}), u'k');
        if (text.size() == 2 && text[0] >= 0xD800 && text[0] < 0xDC00) {
            text.resize(wanted, u'k');
        } else {
            text.resize(1);
            text.resize(wanted, u'k');
        }
    }
    return text;
}

std::u16string StoresGenerator::DrawPiece(EPart inPart) {
    if (!IsNumber(inPart)) {
        std::u16string text = DrawText(true);
        if (inPart == EPart::kVarBinary && Chance(50)) {
            // Mostly plain letters, whose bytes order as they do.
            for (char16_t& unit : text) {
                unit = unit < 0x80 ? unit : u'z';
            }
        }
        return text;
    }
    const PartType& type = TypeOf(inPart);
    const unsigned kind = Draw(100);
    __int128 number = 0;
    // In a hundred draws three are no number at all, three lie one below the range and three one
    // above it; these nine must be refused. For a BYTE the last two are -1 and 256.
    if (kind < 3) {
        return u"x";
    } else if (kind < 6) {
        number = type.least - 1;
    } else if (kind < 9) {
        number = type.greatest + 1;
    } else if (kind < 30) {
        // The least number or the one after it; the next branch mirrors this at the upper end.
        number = type.least + Draw(2);
    } else if (kind < 50) {
        number = type.greatest - Draw(2);
    } else {
        // From -3 to 5, moved into the range, so an unsigned part turns the negative draws into 0.
        // So few numbers make keys of different statements meet.
        number = std::clamp<__int128>(static_cast<int>(Draw(9)) - 3, type.least, type.greatest);
    }
    std::u16string text = U16(WideText(number));
    // "005" must name the same key as "5", since the model keeps the number and not its text.
    // Zeros before a minus would not be a number, so negative ones are left alone.
    if (Chance(5) && number >= 0) {
        text = u"00" + text;
    }
    return text;
}

/// The text of an existing key mostly, so that writes meet pairs; else a new one, at times of another
/// structure.
std::u16string StoresGenerator::DrawKeyText(const Store& inStore, bool inWithRecIDs) {
    // When a FOR clause gives the RecIDs, only the last part of the key is written in the text.
    const std::size_t skipped = inWithRecIDs ? 0 : inStore.parts.size() - 1;
    if (!inStore.pairs.empty() && Chance(55)) {
        auto pair = inStore.pairs.begin();
        std::advance(pair, Draw(static_cast<unsigned>(inStore.pairs.size())));
        if (inStore.kind == EKind::kPlain) {
            return pair->first[0].text;
        }
        std::u16string text;
        for (std::size_t part = skipped; part < inStore.parts.size(); ++part) {
            const Part& value = pair->first[part];
            const EPart type = inStore.parts[part];
            // Rebuilds a text that parses to the stored key. The bytes of a binary part are the
            // UTF-8 of the text it was written as, so they are turned back into that text and not
            // into the hexadecimal form that KeyText prints.
            const std::u16string piece = IsNumber(type) ? U16(WideText(value.number))
                                         : type == EPart::kVarChar
                                             ? value.text
                                             : std::u16string(String(value.bytes).view());
            // The space put before a piece at times is trimmed when the key is split, so the text
            // must still find the same pair.
            text += (text.empty() ? std::u16string() : Delimiter()) + (Chance(5) ? u" " : u"") + piece;
        }
        return text;
    }
    if (inStore.kind == EKind::kPlain) {
        return DrawText(false);
    }
    std::u16string text;
    std::size_t pieces = inStore.parts.size() - skipped;
    // Four in a hundred new keys have one part too many or too few. For a store with a single
    // part, too few means an empty text.
    if (Chance(4)) {
        pieces = Chance(50) ? pieces + 1 : pieces - 1;
    }
    for (std::size_t piece = 0; piece < pieces; ++piece) {
        // A surplus piece has no part of its own and is drawn like the last one.
        const std::size_t part = std::min(skipped + piece, inStore.parts.size() - 1);
        std::u16string drawn;
        // All parts but the last of a store with an owner are RecIDs: part 0 belongs to table a
        // and part 1, for the link, to table b. Most come from live records; the others run from 0
        // to 11 and may name no record.
        if (inStore.kind != EKind::kWithKey && part + 1 < inStore.parts.size()) {
            const std::set<RecID>& live = mRecords[part];
            drawn = U16(std::to_string(
                Chance(85) && !live.empty() ? *std::next(live.begin(), Draw(live.size())) : Draw(12)));
        } else {
            drawn = DrawPiece(inStore.parts[part]);
        }
        text += (piece == 0 ? std::u16string() : Delimiter()) + drawn;
    }
    // A delimiter at the end counts as one more, empty part.
    return Chance(3) ? text + Delimiter() : text;
}

// Splits what can go wrong in two. With parseError the text is no key of this store, and key stays
// absent. With writeError the key is well formed and set but cannot be written; reading or
// deleting it just finds no pair, so Get and Delete look at parseError alone.
StoresGenerator::ParsedKey StoresGenerator::ParseKey(const Store& inStore, std::u16string_view inText) const {
    ParsedKey parsed;
    if (inStore.kind == EKind::kPlain) {
        // The whole text is the key here: it is neither split nor trimmed, so spaces at its ends
        // count.
        parsed.key = Key(1);
        parsed.key->front().text = inText;
        if (inText.empty() || inText.size() > 127) {
            parsed.writeError = ERR_KEYVALUE_BAD_KEY;
        }
        return parsed;
    }
    const std::vector<std::u16string_view> pieces = Split(inText, mDelimiter);
    if (pieces.size() != inStore.parts.size()) {
        parsed.parseError = ERR_KEYVALUE_BAD_KEY;
        return parsed;
    }
    Key key;
    // Held back until all parts are read, because a piece further on that is no number, or an
    // owner that is missing, takes precedence over a bad length.
    ErrorCode lengthError = 0;
    for (std::size_t index = 0; index < pieces.size(); ++index) {
        const EPart part = inStore.parts[index];
        Part& value = key.emplace_back();
        if (IsNumber(part)) {
            const std::optional<__int128> number = ParseNumber(pieces[index], part);
            if (!number) {
                parsed.parseError = ERR_KEYVALUE_BAD_KEY;
                return parsed;
            }
            value.number = *number;
            continue;
        }
        if (part == EPart::kVarChar) {
            value.text = pieces[index];
        } else {
            value.bytes = Utf8(pieces[index]);
        }
        // A VARCHAR is measured in UTF-16 units and a VARBINARY in the bytes of its UTF-8. 64
        // times U+00E9 is 64 units and passes as the first, but 128 bytes and fails as the second.
        const std::size_t length = part == EPart::kVarChar ? value.text.size() : value.bytes.size();
        if (length == 0 || length > 127) {
            lengthError = ERR_KEYVALUE_BAD_KEY;
        }
    }
    // A missing record or link is reported before a part of the wrong length, hence the order of
    // these branches.
    if (inStore.kind == EKind::kForTable && !mRecords[0].contains(static_cast<RecID>(key[0].number))) {
        parsed.writeError = ERR_TABLE_RECORD_NOT_FOUND;
    } else if (inStore.kind == EKind::kForLink &&
               !mLinked.contains({static_cast<RecID>(key[0].number), static_cast<RecID>(key[1].number)})) {
        parsed.writeError = ERR_LINKED_RECORDS_NOT_LINKED;
    } else {
        parsed.writeError = lengthError;
    }
    parsed.key = std::move(key);
    return parsed;
}

// The text that the database is expected to give for a key: numbers without leading zeros or
// spaces, and binary parts as hexadecimal, so bytes written as "az" come back as "617A".
// DrawPattern and the RLIKE forms match against this text as well.
std::u16string StoresGenerator::KeyText(const Store& inStore, const Key& inKey) const {
    std::u16string text;
    for (std::size_t part = 0; part < inKey.size(); ++part) {
        text += part == 0 ? std::u16string() : Delimiter();
        if (IsNumber(inStore.parts[part])) {
            text += U16(WideText(inKey[part].number));
        } else if (inStore.parts[part] == EPart::kVarChar) {
            text += inKey[part].text;
        } else {
            text += U16(Hex(inKey[part].bytes));
        }
    }
    return text;
}

std::u16string StoresGenerator::DrawMask(const Store& inStore) {
    const unsigned kind = Draw(100);
    if (kind < 3) {
        return u"";
    }
    std::u16string text = DrawKeyText(inStore, true);
    std::vector<std::u16string> pieces;
    // Splits by hand and not with Split, to keep the spaces that the key text may hold. An empty
    // text gives one empty piece here, so pieces has at least one element and the Draw below gets
    // at least 1.
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find(mDelimiter, start), text.size());
        pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::size_t kept = 1 + Draw(static_cast<unsigned>(std::min(pieces.size(), inStore.parts.size())));
    // A mask on a store with an owner is accepted only if it gives exactly the RecIDs, one for the
    // table and two for the link. Most masks are cut to that size; the rest exercise the refusal.
    if (inStore.kind == EKind::kForTable && Chance(85)) {
        kept = 1;
    } else if (inStore.kind == EKind::kForLink && Chance(85)) {
        kept = std::min<std::size_t>(2, pieces.size());
    }
    std::u16string mask;
    for (std::size_t piece = 0; piece < kept && piece < pieces.size(); ++piece) {
        mask += (piece == 0 ? std::u16string() : Delimiter()) + pieces[piece];
    }
    if (kind < 6) {
        return mask + Delimiter();
    }
    // A piece beyond the key's last part.
    return kind < 10 ? mask + Delimiter() + u"1" : mask;
}

/// The leading parts that a mask gives, or none where it matches nothing; sets the error that it meets.
std::optional<StoresGenerator::Key> StoresGenerator::ParseMask(const Store& inStore,
                                                               std::u16string_view inText,
                                                               MaskError& outError) const {
    // A mask that ends in the delimiter is refused as a whole, before Split could turn its end
    // into an empty piece.
    if (inText.empty() || inText.back() == mDelimiter) {
        outError = MaskError::kBadKey;
        return std::nullopt;
    }
    const std::vector<std::u16string_view> pieces = Split(inText, mDelimiter);
    if (pieces.size() > inStore.parts.size()) {
        // Too many pieces and a piece that is no number are kept apart from kBadKey because the
        // statements differ: GET LIKE returns no rows and no error for them, while DELETE LIKE
        // reports a bad key.
        outError = MaskError::kTooManyPieces;
        return std::nullopt;
    }
    Key leading;
    for (std::size_t index = 0; index < pieces.size(); ++index) {
        const EPart part = inStore.parts[index];
        Part& value = leading.emplace_back();
        if (IsNumber(part)) {
            const std::optional<__int128> number = ParseNumber(pieces[index], part);
            if (!number) {
                outError = MaskError::kBadPiece;
                return std::nullopt;
            }
            value.number = *number;
        } else if (part == EPart::kVarChar) {
            value.text = pieces[index];
        } else {
            value.bytes = Utf8(pieces[index]);
        }
    }
    const std::size_t recIDs = inStore.kind == EKind::kForTable ? 1 : inStore.kind == EKind::kForLink ? 2 : 0;
    bool isValid = true;
    // With an owner the mask must be its RecIDs and nothing else, none of them 0. For the link
    // "3.7" is accepted, while "3", "3.7.x" and "0.7" are not supported.
    if (recIDs != 0) {
        isValid = leading.size() >= recIDs && leading.size() == recIDs;
        for (std::size_t part = 0; part < std::min(recIDs, leading.size()); ++part) {
            isValid &= leading[part].number != 0;
        }
    } else {
        // Only the first part is held to this: a mask of a single space on a store that begins
        // with a VARCHAR is trimmed to nothing and is not supported. A number in first place has
        // passed ParseNumber already.
        isValid = IsNumber(inStore.parts[0]) || !(leading[0].text.empty() && leading[0].bytes.empty());
    }
    if (!isValid) {
        outError = MaskError::kNotSupported;
        return std::nullopt;
    }
    outError = MaskError::kNone;
    return leading;
}

// Half of the keys go through a marker and half through a literal, which must name the same key.
// Markers are matched by position, so callers have to append the returned text to the statement in
// the order of their calls.
std::string StoresGenerator::KeySql(const std::u16string& inText, zsql::BindValues& ioBinds) {
    if (Chance(50)) {
        ioBinds.AddItem(CreateValueString(inText));
        return "?";
    }
    std::u16string quoted = u"'";
    for (const char16_t unit : inText) {
        quoted += unit == u'\'' ? u"''" : unit == u'\\' ? u"\\\\" : std::u16string(1, unit);
    }
    return Utf8(quoted + u"'");
}

std::string StoresGenerator::NullKey(zsql::BindValues& ioBinds) {
    const auto null = CreateValue(EValueType::kString);
    null->put_IsNull(true);
    ioBinds.AddItem(null);
    return "?";
}

// Values

StoresGenerator::Value StoresGenerator::DrawValue(std::string& outSql, zsql::BindValues& ioBinds) {
    if (Chance(12)) {
        outSql = kLiterals[Draw(std::size(kLiterals))];
        // Lets the database itself evaluate the literal, so the model needs no parser for it. The
        // content is cloned because it has to outlast the cursor.
        const auto cursor = mHost.Sql().SqlSelect(String("SELECT " + outSql));
        cursor->NextRecord();
        // The parser gives a literal of the statement its own type: TRUE, FALSE and digits are unsigned
        // numbers there. Only the content is held against the model.
        return {Unwrap(*ReadFieldContent(*cursor->get_Field(1))).Clone(), /*checksType=*/false};
    }
    outSql = "?";
    if (Chance(8)) {
        return DrawRareValue(ioBinds);
    }
    using enum EValueType;
    // Repeats are weights: STRING has three places of twenty and BLOB two, as values of varying
    // size matter most here.
    static constexpr EValueType kTypes[] = {kBoolean, kByte,   kShort,  kUShort,    kLong, kULong,    kLLong,
                                            kULLong,  kFloat,  kDouble, kDate,      kTime, kDateTime, kString,
                                            kString,  kString, kText,   kVarBinary, kBLOB, kBLOB};
    const EValueType type = kTypes[Draw(std::size(kTypes))];
    smart_ptr<I_Value> value = CreateValue(type);
    // A NULL is made from the drawn type, but SameValue treats two NULLs as equal whatever their
    // types.
    if (Chance(5)) {
        value->put_IsNull(true);
        ioBinds.AddItem(value);
        return {value};
    }
    static constexpr std::uint32_t kSizes[] = {0,    1,    7,    2043, 2044, 2045,  4086,  4087,
                                               4088, 4089, 4090, 8177, 8178, 20000, 150000};
    // Four in ten sizes are from 1 to 30, and the others come from the table, which includes 0, so
    // empty texts and binaries occur.
    const auto drawSize = [&] { return Chance(40) ? 1 + Draw(30) : kSizes[Draw(std::size(kSizes))]; };
    switch (value->get_Category()) {
        case EValueCategory::kSigned:
        case EValueCategory::kUnsigned: {
            if (type == kBoolean) {
                value->put_LLong(Draw(2));
                break;
            }
            static constexpr EPart kParts[] = {EPart::kByte,  EPart::kShort, EPart::kUShort, EPart::kLong,
                                               EPart::kULong, EPart::kLLong, EPart::kULLong};
            // The index is the distance of the type from kByte. The enumeration has two more
            // values before kLong, which kParts leaves out, so from kLong on 2 is taken off:
            // kLong, at distance 5, finds its range at index 3.
            const PartType& range =
                TypeOf(kParts[static_cast<int>(type) - static_cast<int>(kByte) - (type >= kLong ? 2 : 0)]);
            // Half of the numbers are an end of the range and the rest lie between 0 and 199,
            // moved into the range where needed: 199 becomes 127 for no type here, as even a BYTE
            // reaches 255.
            const __int128 number = Chance(50) ? (Chance(50) ? range.least : range.greatest)
                                               : std::clamp<__int128>(Draw(200), range.least, range.greatest);
            // Only a ULLONG can exceed the greatest signed number, and then it has to be put as
            // unsigned.
            if (number > static_cast<__int128>(INT64_MAX)) {
                value->put_ULLong(static_cast<std::uint64_t>(number));
            } else {
                value->put_LLong(static_cast<std::int64_t>(number));
            }
            break;
        }
        case EValueCategory::kFloat: {
            static constexpr double kReals[] = {1.5, -0.25, 3.0e38, 1.0e-30, 0.1, -1.0e308, 5.0e-324};
            // The last two reals do not fit into a FLOAT, so only a DOUBLE draws from all seven.
            value->put_Double(kReals[Draw(type == kFloat ? 5 : 7)]);
            break;
        }
        case EValueCategory::kDate: value->put_String(u"2024-02-29"); break;
        case EValueCategory::kTime: value->put_String(u"23:59:58"); break;
        case EValueCategory::kDateTime: value->put_String(u"2024-02-29 23:59:58"); break;
        case EValueCategory::kBinary: {
            std::string bytes(drawSize(), '\0');
            // Random bytes barely compress, while the repeated run of 0 to 6 compresses well, so a
            // compressed store gets both kinds.
            const bool isRandom = Chance(40);
            for (std::size_t index = 0; index < bytes.size(); ++index) {
                bytes[index] = static_cast<char>(isRandom ? mRandom() : index % 7);
            }
            value->put_Data({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
            break;
        }
        default: {
            std::u16string text(drawSize(), u'q');
            const bool isRandom = Chance(40);
            for (std::size_t index = 0; index < text.size(); ++index) {
                text[index] = isRandom ? static_cast<char16_t>(u'a' + mRandom() % 26) : u"abcdefg"[index % 7];
            }
            // One text in 25 that is not empty gets a U+0000, which a dump must refuse, or a
            // letter beyond ASCII.
            if (!text.empty() && Chance(4)) {
                text[Draw(static_cast<unsigned>(text.size()))] = Chance(50) ? u'\0' : u'\u00e9';
            }
            value->put_String(text);
        }
    }
    // The bind list and the returned value share one object here. Write clones it before the model
    // keeps it.
    ioBinds.AddItem(value);
    return {value};
}

/// A value of a type that the other draws leave out: the three-byte integers, MONEY, a fixed binary, a
/// picture, JSON or an array. A variant is no value that a marker takes.
StoresGenerator::Value StoresGenerator::DrawRareValue(zsql::BindValues& ioBinds) {
    smart_ptr<I_Value> value;
    switch (Draw(8)) {
        case 0:
            value = CreateValue(EValueType::kMedium);
            // The two ends of a signed number of three bytes; the next case has those of the
            // unsigned one.
            value->put_LLong(Chance(50) ? -8388608 : 8388607);
            break;
        case 1:
            value = CreateValue(EValueType::kUMedium);
            value->put_LLong(Chance(50) ? 0 : 16777215);
            break;
        case 2:
            value = CreateValue(EValueType::kMoney);
            value->put_Double(Chance(50) ? 12.34 : -0.01);
            break;
        case 3:
        case 4: {
            value = CreateValue(Draw(2) == 0 ? EValueType::kFixedBinary : EValueType::kPicture);
            std::vector<std::uint8_t> bytes(Chance(50) ? 5 : 5000);
            for (std::uint8_t& byte : bytes) {
                byte = static_cast<std::uint8_t>(mRandom());
            }
            value->put_Data(bytes);
            break;
        }
        case 5:
            value = CreateValue(EValueType::kJSON);
            value->put_String(u"{\"k\": [1, null, \"\u00e9\"]}");
            break;
        case 6: {
            value = CreateValue(EValueType::kArray);
            I_ValueArray& array = *QueryAs<I_ValueArray>(value);
            array.put_ItemsType(EValueType::kLong);
            array.put_DimSize(3);
            // Positions count from 1. Items 1 and 3 are set and 2 is left as it is, so the array
            // also carries an item that nobody wrote.
            const auto item = CreateValueLLong(-7);
            array.put_ValueAt(item.get(), 1);
            array.put_ValueAt(item.get(), 3);
            break;
        }
        default: {
            value = CreateValue(EValueType::kJSON);
            value->put_String(u"[]");
        }
    }
    ioBinds.AddItem(value);
    return {value};
}

bool StoresGenerator::SameValue(const I_Value& inGot, const I_Value& inExpected, bool inChecksType,
                                std::string& outWhy) {
    // If either is NULL the outcome is settled here, because neither the type nor the content of a
    // NULL is compared.
    if (inGot.get_IsNull() || inExpected.get_IsNull()) {
        if (inGot.get_IsNull() != inExpected.get_IsNull()) {
            outWhy = "null-ness";
            return false;
        }
        return true;
    }
    if (inChecksType && inGot.get_Type() != inExpected.get_Type()) {
        outWhy = "type";
        return false;
    }
    // Binary values are compared byte by byte and all others by their text. The text also allows a
    // comparison when the types differ and inChecksType is off.
    const bool isBinary = inExpected.get_Category() == EValueCategory::kBinary;
    const bool isSame = isBinary ? std::ranges::equal(inGot.get_Data(), inExpected.get_Data())
                                 : inGot.get_String() == inExpected.get_String();
    if (!isSame) {
        outWhy = "content";
    }
    return isSame;
}

// Statements

StoresGenerator::Outcome StoresGenerator::Execute(const std::string& inSql,
                                                  const smart_ptr<zsql::BindValues>& inBinds,
                                                  std::uint32_t* outCount) {
    // Written before the statement runs, to a stream without a buffer, so after a crash the last
    // line of the trace is the statement that caused it.
    if (mTrace) {
        std::cerr << "step " << mStep << ": " << Shorten(inSql) << "\n";
    }
    Outcome outcome;
    try {
        const std::uint32_t count = mHost.Sql().SqlExecute(String(inSql), inBinds);
        // Reached only on success, so after an error the caller's count keeps the value it had
        // before the call.
        if (outCount) {
            *outCount = count;
        }
    } catch (const xException& error) {
        outcome.error = error.get_ErrorCode();
        outcome.message = error.get_ErrorString().toUtf8();
    }
    return outcome;
}

// Takes the first field as the key and the second as the value. An error goes to outOutcome, and
// rows read before it are still returned, so callers check the outcome before they trust the rows.
// No cursor counts as no rows.
StoresGenerator::Rows StoresGenerator::Read(zsql::I_SqlDatabase& ioSql, const std::string& inSql,
                                            const smart_ptr<zsql::BindValues>& inBinds, Outcome& outOutcome) {
    if (mTrace) {
        std::cerr << "step " << mStep << ": " << Shorten(inSql) << "\n";
    }
    Rows rows;
    try {
        const auto cursor = ioSql.SqlSelect(String(inSql), {}, inBinds);
        while (cursor && cursor->NextRecord()) {
            const auto key = ReadFieldContent(*cursor->get_Field(1));
            const auto value = ReadFieldContent(*cursor->get_Field(2));
            // Key and value are copied out, since the fields change with the next record and end
            // with the cursor.
            rows.emplace_back(std::u16string(key->get_String().view()), Unwrap(*value).Clone());
        }
    } catch (const xException& error) {
        outOutcome.error = error.get_ErrorCode();
        outOutcome.message = error.get_ErrorString().toUtf8();
    }
    return rows;
}

// ADD_FAILURE records the failure and returns, so the flag is what stops the loop in Run and
// silences later comparisons. Seed and step in the message are what a replay needs.
void StoresGenerator::Fail(const std::string& inWhat, const std::string& inSql) {
    ADD_FAILURE() << "seed " << mSeed << ", step " << mStep << ": " << inWhat << "\n  " << Shorten(inSql);
    mHasFailed = true;
}

void StoresGenerator::ExpectOutcome(const Outcome& inGot, ErrorCode inExpected, const std::string& inSql) {
    // After the first failure the model may no longer match the database, so anything further
    // would only be noise.
    if (mHasFailed || inGot.error == inExpected) {
        return;
    }
    char expected[16];
    std::snprintf(expected, sizeof expected, "0x%X", static_cast<unsigned>(inExpected));
    Fail("expected " + std::string(inExpected == 0 ? "success" : expected) + ", got " +
             (inGot.error == 0 ? "success" : inGot.message),
         inSql);
}

// Compares position by position, so the model must list its pairs in the order in which the
// database returns them. Only the first difference is reported.
void StoresGenerator::ExpectRows(const Rows& inGot,
                                 const std::vector<std::pair<std::u16string, const Value*>>& inExpected,
                                 const std::string& inSql) {
    if (mHasFailed) {
        return;
    }
    // Runs to the longer of the two lists. With two rows got and three expected, rows 0 and 1 are
    // compared first and row 2 is then reported as missing.
    for (std::size_t row = 0; row < std::max(inGot.size(), inExpected.size()); ++row) {
        if (row >= inGot.size() || row >= inExpected.size()) {
            const bool isMissing = row >= inGot.size();
            Fail(std::to_string(inGot.size()) + " rows where " + std::to_string(inExpected.size()) +
                     " were expected; row " + std::to_string(row) + (isMissing ? " missing: " : " extra: ") +
                     Utf8(isMissing ? inExpected[row].first : inGot[row].first),
                 inSql);
            return;
        }
        std::string why;
        if (inGot[row].first != inExpected[row].first) {
            Fail("row " + std::to_string(row) + " has the key " + Utf8(inGot[row].first) + " where " +
                     Utf8(inExpected[row].first) + " was expected",
                 inSql);
            return;
        }
        if (!SameValue(*inGot[row].second, *inExpected[row].second->value, inExpected[row].second->checksType,
                       why)) {
            Fail("row " + std::to_string(row) + " (" + Utf8(inGot[row].first) + ") differs in " + why + ": " +
                     Describe(inGot[row].second.get()) + " where " +
                     Describe(inExpected[row].second->value.get()) + " was expected",
                 inSql);
            return;
        }
    }
}

// Steps

void StoresGenerator::Write() {
    Store& store = *DrawStore();
    static constexpr const char* kOperations[] = {"INSERT", "UPDATE", "UPSERT"};
    const unsigned operation = Draw(3);
    const auto binds = MakeRef<zsql::BindValues>();
    std::string sql = Target(store) + kOperations[operation] + " (";

    // The RecIDs that the FOR clause puts before each key.
    std::u16string prefix;
    std::string clause;
    // Only a store with an owner can take a FOR clause. With one, the key texts leave out the
    // RecIDs and the model puts prefix before each of them; without one, the texts carry the
    // RecIDs themselves.
    const bool hasClause = store.kind != EKind::kPlain && store.kind != EKind::kWithKey && Chance(60);
    bool isOdd = false;
    if (hasClause && store.kind == EKind::kForTable) {
        const RecID recID = Chance(85) && !mRecords[0].empty()
                                ? *std::next(mRecords[0].begin(), Draw(mRecords[0].size()))
                                : Draw(12);
        clause = std::string(Chance(50) ? " FOR RECORD " : " FOR ") + std::to_string(recID);
        // RecID 0 is expected to act as if no clause were there, so the text of the key alone then
        // has to make up all the parts.
        prefix = recID == 0 ? u"" : U16(std::to_string(recID)) + Delimiter();
    } else if (hasClause) {
        // Both RecIDs run from 1 to 10, so the pair may be unlinked or name records that do not
        // exist; most often it is replaced by a linked one.
        std::pair<RecID, RecID> pair{1 + Draw(10), 1 + Draw(10)};
        if (Chance(85) && !mLinked.empty()) {
            pair = *std::next(mLinked.begin(), Draw(mLinked.size()));
        }
        clause = " FOR (" + std::to_string(pair.first) + ", " + std::to_string(pair.second) + ")";
        prefix =
            U16(std::to_string(pair.first)) + Delimiter() + U16(std::to_string(pair.second)) + Delimiter();
        // A list of one RecID has no partner for it; one of two pairs gives a key of too many parts.
        if (Chance(4)) {
            clause = " FOR (" + std::to_string(pair.first) + ")";
            isOdd = true;
        } else if (Chance(4)) {
            // Inserted before the closing bracket, so " FOR (3, 7)" becomes " FOR (3, 7, 3, 7)".
            // The doubled prefix then gives a key of five parts where the store has three, which
            // ParseKey refuses.
            clause.insert(clause.size() - 1,
                          ", " + std::to_string(pair.first) + ", " + std::to_string(pair.second));
            prefix += prefix;
        }
    }

    struct Pair {
        std::optional<std::u16string> key;  ///< Absent for a bound NULL.
        bool isNumber = false;
        Value value;
    };
    // At times many pairs at once, so that a store's index grows over several pages.
    std::vector<Pair> pairs(Chance(4) ? 40 + Draw(160) : 1 + Draw(Chance(80) ? 2 : 5));
    // The last key text drawn. Later pairs repeat it at times, so that a statement meets a key
    // that it has itself just written.
    std::u16string previous;
    for (std::size_t index = 0; index < pairs.size(); ++index) {
        Pair& pair = pairs[index];
        std::string keySql;
        if (Chance(3)) {
            keySql = NullKey(*binds);
        } else if (store.kind == EKind::kPlain && Chance(2)) {
            // A number bound as the key of a plain store is refused like a NULL key, not converted
            // to text.
            binds->AddItem(CreateValueLLong(5));
            keySql = "?";
            pair.isNumber = true;
        } else {
            pair.key = index > 0 && Chance(15) ? previous : DrawKeyText(store, !hasClause);
            previous = *pair.key;
            keySql = KeySql(*pair.key, *binds);
        }
        std::string valueSql;
        // Must follow the key's own entry in binds, because the markers are matched by position
        // and the key stands before the value in the statement.
        pair.value = DrawValue(valueSql, *binds);
        sql += (index == 0 ? "" : ", ") + keySql + " : " + valueSql;
    }
    sql += ")" + clause;

    // An absent store is reported before anything in the statement is looked at, and the
    // incomplete clause before any of the pairs.
    ErrorCode expected = !store.exists ? ERR_KEYVALUE_NOT_FOUND : isOdd ? ERR_TOO_MUCH_VALUES : 0;
    for (const Pair& pair : pairs) {
        // Pairs are applied in order up to the first error, and those before it stay in the model:
        // a write that fails at its third pair is expected to have kept the first two.
        if (expected != 0) {
            break;
        }
        if (!pair.key || pair.isNumber) {
            expected = ERR_KEYVALUE_BAD_KEY;
            break;
        }
        const ParsedKey parsed = ParseKey(store, prefix + *pair.key);
        expected = parsed.parseError ? parsed.parseError : parsed.writeError;
        if (expected != 0) {
            break;
        }
        const bool isPresent = store.pairs.contains(*parsed.key);
        // INSERT refuses a present key and UPDATE an absent one. UPSERT, operation 2, passes both
        // tests and stores the value either way.
        if (operation == 0 && isPresent) {
            expected = ERR_KEYVALUE_NOT_UNIQUE_KEY;
        } else if (operation == 1 && !isPresent) {
            expected = ERR_KEYVALUE_KEY_NOT_FOUND;
        } else {
            // Stores a clone, so that the model does not share its value with the bind list of the
            // statement.
            store.pairs.insert_or_assign(*parsed.key,
                                         Value{pair.value.value->Clone(), pair.value.checksType});
        }
    }
    std::uint32_t count = 0;
    ExpectOutcome(Execute(sql, binds, &count), expected, sql);
    // A write is expected to report a count of 0 whether it succeeds or fails.
    if (!mHasFailed && count != 0) {
        Fail("a write counted " + std::to_string(count) + " records", sql);
    }
}

/// The rows that LIMIT and OFFSET leave of those found.
std::vector<std::pair<std::u16string, const StoresGenerator::Value*>> StoresGenerator::Window(
    std::vector<std::pair<std::u16string, const Value*>> inRows, const Limit& inLimit) {
    // An offset beyond the end gives no rows. The row limit is cut to the number of rows before
    // the addition, so a huge limit cannot overflow. Of five rows, offset 3 and limit 4 leave rows
    // 3 and 4.
    const std::size_t first = std::min<std::uint64_t>(inLimit.offset, inRows.size());
    const std::size_t last =
        std::min<std::uint64_t>(first + std::min<std::uint64_t>(inLimit.rows, inRows.size()), inRows.size());
    return {inRows.begin() + static_cast<std::ptrdiff_t>(first),
            inRows.begin() + static_cast<std::ptrdiff_t>(last)};
}

StoresGenerator::Limit StoresGenerator::DrawLimit(std::string& ioSql) {
    Limit limit;
    const unsigned kind = Draw(10);
    if (kind < 6) {
        return limit;
    }
    // One limit in ten exceeds 32 bits and must simply let all rows through. The others run from 0
    // to 5, and 0 leaves none.
    limit.rows = Chance(10) ? 99999999999ULL : Draw(6);
    if (kind == 6) {
        ioSql += " LIMIT " + std::to_string(limit.rows);
        return limit;
    }
    limit.offset = Draw(5);
    // The two spellings put the numbers in opposite order: the form with a comma names the offset
    // first.
    ioSql += kind == 7 ? " LIMIT " + std::to_string(limit.rows) + " OFFSET " + std::to_string(limit.offset)
                       : " LIMIT " + std::to_string(limit.offset) + ", " + std::to_string(limit.rows);
    return limit;
}

/// A literal piece of some key, at times held to the start or the end, or a pattern that does not compile.
std::u16string StoresGenerator::DrawPattern(const Store& inStore, PatternModel& outModel) {
    const unsigned kind = Draw(100);
    if (kind < 5) {
        outModel = {};
        // A bracket left open does not compile. The statements are expected to treat it as a
        // pattern without matches, not as an error.
        outModel.isInvalid = true;
        return Chance(50) ? u"(" : u"[a";
    }
    if (kind < 10) {
        // The dot is modelled as an empty literal, which Matches takes to mean any text that is
        // not empty.
        outModel = {};
        return u".";
    }
    std::u16string literal;
    if (!inStore.pairs.empty() && Chance(70)) {
        auto pair = inStore.pairs.begin();
        std::advance(pair, Draw(static_cast<unsigned>(inStore.pairs.size())));
        // The piece is cut from the printed form of the key, since that is what patterns are
        // matched against. A stored key has no empty part, so the Draw below gets at least 1.
        const std::u16string text = KeyText(inStore, pair->first);
        const std::size_t start = Draw(static_cast<unsigned>(text.size()));
        literal = text.substr(start, 1 + Draw(4));
        // The cut may run through a surrogate pair. A half left at either end is dropped, and if
        // nothing remains an atom is used instead.
        if (!literal.empty() && literal.back() >= 0xD800 && literal.back() < 0xDC00) {
            literal.pop_back();
        }
        if (!literal.empty() && literal.front() >= 0xDC00 && literal.front() < 0xE000) {
            literal.erase(0, 1);
        }
    }
    if (literal.empty()) {
        literal = kAtoms[Draw(std::size(kAtoms))];
    }
    outModel = {};
    outModel.literal = literal;
    outModel.atStart = Chance(25);
    outModel.atEnd = !outModel.atStart && Chance(25);
    std::u16string pattern = outModel.atStart ? u"^" : u"";
    for (const char16_t unit : literal) {
        // Other ASCII characters are escaped, so that "1.a" becomes "1\.a" and does not match
        // "1xa". Units from 0x80 up go in unescaped, which keeps surrogate pairs whole.
        const bool isPlain = (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') ||
                             (unit >= u'0' && unit <= u'9') || unit >= 0x80 || unit == u' ';
        pattern += isPlain ? std::u16string(1, unit) : std::u16string{u'\\', unit};
    }
    return outModel.atEnd ? pattern + u"$" : pattern;
}

// Predicts the result by plain search in the text, which suffices because DrawPattern makes
// nothing but literals with at most one anchor, the dot, and broken patterns.
bool StoresGenerator::PatternModel::Matches(std::u16string_view inText) const {
    if (isInvalid) {
        return false;
    }
    if (literal.empty()) {
        return !inText.empty();
    }
    return atStart ? inText.starts_with(literal)
           : atEnd ? inText.ends_with(literal)
                   : inText.find(literal) != std::u16string_view::npos;
}

void StoresGenerator::Get() {
    Store& store = *DrawStore();
    const auto binds = MakeRef<zsql::BindValues>();
    std::string sql = Target(store) + "GET ";
    // Points into store.pairs, so the model must not change before the rows are compared at the
    // end.
    std::vector<std::pair<std::u16string, const Value*>> found;
    ErrorCode expected = store.exists ? 0 : ERR_KEYVALUE_NOT_FOUND;
    const unsigned form = Draw(100);
    if (form < 40) {
        sql += "(";
        const std::size_t count = 1 + Draw(4);
        for (std::size_t index = 0; index < count; ++index) {
            // A NULL key finds nothing and is no error, even for a structured store, where Delete
            // expects one.
            if (Chance(4)) {
                sql += (index == 0 ? "" : ", ") + NullKey(*binds);
                continue;
            }
            const std::u16string text = DrawKeyText(store, true);
            sql += (index == 0 ? "" : ", ") + KeySql(text, *binds);
            const ParsedKey parsed = ParseKey(store, text);
            // A text that is no key of the store is passed over without an error too.
            if (parsed.parseError == 0) {
                if (const auto pair = store.pairs.find(*parsed.key); pair != store.pairs.end()) {
                    // The row carries the key as the statement wrote it, not in the form of
                    // KeyText: asking for "005" gives "005". A key listed twice gives two rows.
                    found.emplace_back(text, &pair->second);
                }
            }
        }
        sql += ")";
    } else if (form < 60) {
        sql += "(ALL)";
        for (const auto& [key, value] : store.pairs) {
            found.emplace_back(KeyText(store, key), &value);
        }
    } else if (form < 80) {
        const bool isNull = Chance(4);
        const std::u16string mask = DrawMask(store);
        sql += "LIKE (" + (isNull ? NullKey(*binds) : KeySql(mask, *binds)) + ")";
        // Masks need a structured key. A NULL mask finds nothing on the other stores, but is
        // refused here all the same.
        if (expected == 0 && store.kind == EKind::kPlain) {
            expected = ERR_FEATURE_NOT_SUPPORTED;
        } else if (expected == 0 && !isNull) {
            MaskError error = MaskError::kNone;
            const std::optional<Key> leading = ParseMask(store, mask, error);
            if (error == MaskError::kBadKey) {
                expected = ERR_KEYVALUE_BAD_KEY;
            } else if (error == MaskError::kNotSupported) {
                expected = ERR_FEATURE_NOT_SUPPORTED;
            }
            for (const auto& [key, value] : store.pairs) {
                // Compares only the parts that the mask gives. ParseMask lets no more parts
                // through than the key has, so the comparison stays within it.
                if (leading && std::equal(leading->begin(), leading->end(), key.begin())) {
                    found.emplace_back(KeyText(store, key), &value);
                }
            }
        }
    } else {
        PatternModel pattern;
        const bool isNull = Chance(4);
        const std::u16string text = DrawPattern(store, pattern);
        sql += "RLIKE (" + (isNull ? NullKey(*binds) : KeySql(text, *binds)) + ")";
        if (isNull) {
            // A NULL pattern matches nothing and raises no error, just like one that does not
            // compile.
            pattern.isInvalid = true;
        }
        // No test for existence is needed, as the model of an absent store holds no pairs.
        for (const auto& [key, value] : store.pairs) {
            if (const std::u16string keyText = KeyText(store, key); pattern.Matches(keyText)) {
                found.emplace_back(keyText, &value);
            }
        }
    }
    const Limit limit = DrawLimit(sql);
    Outcome outcome;
    const Rows rows = Read(mHost.Sql(), sql, binds, outcome);
    ExpectOutcome(outcome, expected, sql);
    // When an error is expected, rows that came before it are not compared.
    if (expected == 0) {
        ExpectRows(rows, Window(found, limit), sql);
    }
}

void StoresGenerator::Delete() {
    Store& store = *DrawStore();
    const auto binds = MakeRef<zsql::BindValues>();
    std::string sql = Target(store) + "DELETE ";
    ErrorCode expected = store.exists ? 0 : ERR_KEYVALUE_NOT_FOUND;
    std::uint32_t expectedCount = 0;
    const unsigned form = Draw(100);
    std::vector<Key> deleted;
    if (form < 45) {
        sql += "(";
        const std::size_t count = 1 + Draw(3);
        for (std::size_t index = 0; index < count; ++index) {
            std::optional<std::u16string> text;
            if (Chance(4)) {
                sql += (index == 0 ? "" : ", ") + NullKey(*binds);
            } else {
                text = DrawKeyText(store, true);
                sql += (index == 0 ? "" : ", ") + KeySql(*text, *binds);
            }
            // After the first expected error the model stops deleting, but the loop goes on to
            // complete the statement. Keys that precede the error stay deleted.
            if (expected != 0) {
                continue;
            }
            if (!text) {
                // A NULL key is an error for a structured store, while for a plain one it deletes
                // nothing.
                expected = store.IsStructured() ? ERR_KEYVALUE_BAD_KEY : 0;
                continue;
            }
            // Only parseError matters here. A key that is too long, or whose owner is missing, is
            // just a key without a pair.
            const ParsedKey parsed = ParseKey(store, *text);
            if (parsed.parseError != 0) {
                expected = parsed.parseError;
            } else if (store.pairs.erase(*parsed.key) != 0) {
                // A key listed twice counts once, since the second erase finds nothing.
                ++expectedCount;
            }
        }
        sql += ")";
    } else if (form < 55) {
        sql += "(ALL)";
        if (expected == 0) {
            expectedCount = static_cast<std::uint32_t>(store.pairs.size());
            store.pairs.clear();
        }
    } else if (form < 80) {
        const std::u16string mask = DrawMask(store);
        const bool isNull = Chance(4);
        sql += "LIKE (" + (isNull ? NullKey(*binds) : KeySql(mask, *binds)) + ")";
        if (expected == 0 && store.kind == EKind::kPlain) {
            expected = ERR_FEATURE_NOT_SUPPORTED;
        } else if (expected == 0 && !isNull) {
            MaskError error = MaskError::kNone;
            const std::optional<Key> leading = ParseMask(store, mask, error);
            // Unlike GET LIKE, a deletion reports every piece that it cannot read and every piece
            // too many as a bad key.
            if (error == MaskError::kBadKey || error == MaskError::kBadPiece ||
                error == MaskError::kTooManyPieces) {
                expected = ERR_KEYVALUE_BAD_KEY;
            } else if (error == MaskError::kNotSupported) {
                expected = ERR_FEATURE_NOT_SUPPORTED;
            } else {
                expectedCount =
                    static_cast<std::uint32_t>(std::erase_if(store.pairs, [&](const auto& inPair) {
                        // The dereference relies on ParseMask returning no parts only together
                        // with an error, and errors were handled above.
                        return std::equal(leading->begin(), leading->end(), inPair.first.begin());
                    }));
            }
        }
    } else {
        PatternModel pattern;
        const std::u16string text = DrawPattern(store, pattern);
        sql += "RLIKE (" + KeySql(text, *binds) + ")";
        if (expected == 0) {
            expectedCount = static_cast<std::uint32_t>(std::erase_if(store.pairs, [&](const auto& inPair) {
                return pattern.Matches(KeyText(store, inPair.first));
            }));
        }
    }
    std::uint32_t count = 0;
    ExpectOutcome(Execute(sql, binds, &count), expected, sql);
    // Not compared when an error is expected: Execute then leaves count at 0, while the model may
    // have deleted pairs before the error.
    if (!mHasFailed && expected == 0 && count != expectedCount) {
        Fail("deleted " + std::to_string(count) + " pairs where " + std::to_string(expectedCount) +
                 " were expected",
             sql);
    }
}

// Records and pairs

void StoresGenerator::ReadRecords() {
    // Reads the RecIDs back from the database instead of predicting them, because the model does
    // not know which number a new row is given.
    for (int side = 0; side < 2; ++side) {
        mRecords[side].clear();
        const auto cursor = mHost.Sql().SqlSelect(side == 0 ? "SELECT RecID FROM a" : "SELECT RecID FROM b");
        while (cursor->NextRecord()) {
            mRecords[side].insert(static_cast<RecID>(ReadFieldContent(*cursor->get_Field(1))->get_ULLong()));
        }
    }
}

// Returns the first store of the kind, so it is meant for the kinds of which Run adds just one. At
// least one must be there, as the result of the search is dereferenced unchecked.
StoresGenerator::Store& StoresGenerator::StoreOf(EKind inKind) {
    return *std::ranges::find(mStores, inKind, &Store::kind);
}

// Brings the model in line with an unlinked pair: the pairs that the link's store holds for it go
// too, so linking the same records again must start with none.
void StoresGenerator::Unlinked(RecID inLeft, RecID inRight) {
    mLinked.erase({inLeft, inRight});
    std::erase_if(StoreOf(EKind::kForLink).pairs, [&](const auto& inPair) {
        return inPair.first[0].number == inLeft && inPair.first[1].number == inRight;
    });
}

void StoresGenerator::DeleteRecord(int inSide, RecID inRecID) {
    mRecords[inSide].erase(inRecID);
    // Only table a owns a store, so a record of b takes pairs along just through its links.
    if (inSide == 0) {
        std::erase_if(StoreOf(EKind::kForTable).pairs,
                      [&](const auto& inPair) { return inPair.first[0].number == inRecID; });
    }
    // Walks a copy, because Unlinked erases from mLinked during the loop.
    for (const auto& pair : std::set(mLinked)) {
        if ((inSide == 0 ? pair.first : pair.second) == inRecID) {
            Unlinked(pair.first, pair.second);
        }
    }
}

void StoresGenerator::ChangeRecords() {
    const int side = static_cast<int>(Draw(2));
    const char* table = side == 0 ? "a" : "b";
    const unsigned kind = Draw(100);
    // With no record left on this side, the draw falls through to the next branch and inserts one
    // instead.
    if (kind < 25 && !mRecords[side].empty()) {
        const RecID recID = *std::next(mRecords[side].begin(), Draw(mRecords[side].size()));
        const std::string sql =
            std::string("DELETE FROM ") + table + " WHERE RecID = " + std::to_string(recID);
        ExpectOutcome(Execute(sql, nullptr), 0, sql);
        DeleteRecord(side, recID);
    } else if (kind < 45) {
        const std::string sql = std::string("INSERT INTO ") + table + " VALUES (0)";
        ExpectOutcome(Execute(sql, nullptr), 0, sql);
        ReadRecords();
    } else if (kind < 47) {
        // A table with pairs in a link keeps its records.
        const std::string sql = std::string("TRUNCATE TABLE ") + table;
        // One linked pair is enough for the refusal, on either table, and the model then stays as
        // it is.
        ExpectOutcome(Execute(sql, nullptr), mLinked.empty() ? 0 : ERR_FEATURE_NOT_SUPPORTED, sql);
        if (!mLinked.empty()) {
            return;
        }
        // A copy again, as DeleteRecord erases from the set that is walked.
        for (const RecID recID : std::set(mRecords[side])) {
            DeleteRecord(side, recID);
        }
    } else if (kind < 75) {
        if (mRecords[0].empty() || mRecords[1].empty()) {
            return;
        }
        const RecID left = *std::next(mRecords[0].begin(), Draw(mRecords[0].size()));
        const RecID right = *std::next(mRecords[1].begin(), Draw(mRecords[1].size()));
        const std::string sql = "LINK RECORDS (" + std::to_string(left) + ") OF a WITH RECORDS (" +
                                std::to_string(right) + ") OF b USING ab IF NOT EXISTS";
        ExpectOutcome(Execute(sql, nullptr), 0, sql);
        // The pair may be linked already, which IF NOT EXISTS accepts and the set ignores. Pairs
        // that the store holds for it stay.
        mLinked.insert({left, right});
    } else if (!mLinked.empty()) {
        // Taken by value, since Unlinked erases the element from the set.
        const auto pair = *std::next(mLinked.begin(), Draw(mLinked.size()));
        const std::string sql = "UNLINK RECORDS (" + std::to_string(pair.first) + ") OF a FROM RECORDS (" +
                                std::to_string(pair.second) + ") OF b USING ab IF EXISTS";
        ExpectOutcome(Execute(sql, nullptr), 0, sql);
        Unlinked(pair.first, pair.second);
    }
}

// Whole stores

void StoresGenerator::CheckStores(zsql::I_SqlDatabase& ioSql, const char* inWhere, bool inIsCopy,
                                  bool inIsLoaded) {
    // A copy numbers the records anew from 1 in their order.
    std::map<RecID, RecID> ranks[2];
    for (int side = 0; side < 2; ++side) {
        for (const RecID recID : mRecords[side]) {
            // The next rank is the number of records ranked so far plus one: live RecIDs 2, 5 and
            // 9 become 1, 2 and 3 in a copy. In the database itself each record keeps its number.
            ranks[side].emplace(recID, inIsCopy ? static_cast<RecID>(ranks[side].size() + 1) : recID);
        }
    }
    for (const Store& store : mStores) {
        // Temporary stores and those in RAM are not in a copy, so reading one there must fail as
        // for a store that was not created.
        const bool isThere = store.exists && (!inIsCopy || store.IsKept());
        std::vector<Value> loaded;
        // expected keeps pointers to elements of loaded, which a reallocation would invalidate. At
        // most one element per pair is added, so this size suffices.
        loaded.reserve(store.pairs.size());
        std::vector<std::pair<std::u16string, const Value*>> expected;
        for (const auto& [key, value] : store.pairs) {
            Key renumbered = key;
            // All parts but the last are RecIDs in a store with an owner. A plain key has one
            // part, so the loop does not run for it. Ranks rise with the RecIDs, so the renumbered
            // keys keep their order.
            for (std::size_t part = 0; part + 1 < key.size() && store.kind != EKind::kWithKey; ++part) {
                renumbered[part].number = ranks[part].at(static_cast<RecID>(key[part].number));
            }
            // A script's literals give a BLOB value back as FIXEDBINARY, and a TEXT or JSON value as STRING:
            // the content comes back, its type is left open here.
            const EValueType type = value.value->get_Type();
            const bool isRetyped = inIsLoaded && (type == EValueType::kBLOB || type == EValueType::kText ||
                                                  type == EValueType::kJSON);
            // Shares the value but turns the check of its type off, for this comparison only; the
            // model's own entry is unchanged.
            const Value& kept = isRetyped ? loaded.emplace_back(Value{value.value, false}) : value;
            expected.emplace_back(KeyText(store, renumbered), &kept);
        }
        const std::string sql = Target(store) + "GET (ALL)";
        Outcome outcome;
        const Rows rows = Read(ioSql, sql, nullptr, outcome);
        ExpectOutcome(outcome, isThere ? 0 : ERR_KEYVALUE_NOT_FOUND, std::string(inWhere) + ": " + sql);
        if (isThere) {
            ExpectRows(rows, expected, std::string(inWhere) + ": " + sql);
        }
    }
}

void StoresGenerator::CheckEveryStore(const char* inWhen) {
    CheckStores(mHost.Sql(), inWhen, false, false);
}

// Leaves the model alone: what the stores hold must be the same before and after.
void StoresGenerator::Flush() {
    Database(mHost.Sql()).Flush();
    if (mTrace) {
        std::cerr << "step " << mStep << ": flush\n";
    }
}

/// Another delimiter, which no part of a key holds: the texts of keys that hold it would not read back.
void StoresGenerator::ChangeDelimiter() {
    static constexpr char16_t kDelimiters[] = {u'.', u';', u',', u'#', u'|'};
    const char16_t delimiter = kDelimiters[Draw(std::size(kDelimiters))];
    for (const Store& store : mStores) {
        for (const auto& [key, value] : store.pairs) {
            for (const Part& part : key) {
                // The cast to char loses nothing, since all five delimiters are ASCII. Numbers are
                // not searched, as they print only digits and a minus.
                if (part.text.find(delimiter) != std::u16string::npos ||
                    part.bytes.find(static_cast<char>(delimiter)) != std::string::npos) {
                    return;
                }
            }
        }
    }
    const std::string sql =
        "SET PROPERTY KeyDelimiter OF DATABASE TO '" + Utf8(std::u16string(1, delimiter)) + "'";
    ExpectOutcome(Execute(sql, nullptr), 0, sql);
    mDelimiter = delimiter;
}

void StoresGenerator::Reopen() {
    if (mTrace) {
        std::cerr << "step " << mStep << ": reopen\n";
    }
    // Later steps ask mHost for the database again at each use, so nothing here holds on to the
    // one that was closed.
    mHost.Reopen();
    for (Store& store : mStores) {
        // What is not kept ends with the database, so the next statement on such a store must
        // report it as not found until it is created again.
        if (!store.IsKept()) {
            store.exists = false;
            store.pairs.clear();
        }
    }
    CheckEveryStore("after a reopen");
}

void StoresGenerator::Copy() {
    const std::string name = "copy" + std::to_string(++mCopies);
    // The counter gives each copy its own file names within a run.
    const std::string path = mHost.PathOf(name + ".zdb");
    const bool isClone = Chance(50);
    if (isClone) {
        const std::string sql = "CLONE DATABASE TO '" + path + "'";
        ExpectOutcome(Execute(sql, nullptr), 0, sql);
    } else {
        const auto dump = CreateDiskLocation(mHost.PathOf(name + ".sql"));
        bool isRefused = false;
        std::string refusal;
        for (const Store& store : mStores) {
            for (const auto& [key, value] : store.pairs) {
                // A dump must be refused as soon as one kept store holds a value that HoldsNul
                // finds. The first such pair is named in the message in case the outcome differs.
                if (!isRefused && store.exists && store.IsKept() && HoldsNul(*value.value)) {
                    isRefused = true;
                    refusal = " for " + store.name + " " + Utf8(KeyText(store, key)) + " " +
                              Describe(value.value.get());
                }
            }
        }
        Outcome outcome;
        try {
            Database(mHost.Sql())
                .Dump(*dump, EDumpFormat::kSql, EDumpData::kStructureAndRecords, false, OS_Type::kUnix, "");
        } catch (const xException& error) {
            outcome.error = error.get_ErrorCode();
            outcome.message = error.get_ErrorString().toUtf8();
        }
        ExpectOutcome(outcome, isRefused ? ERR_FEATURE_NOT_SUPPORTED : 0, "a dump" + refusal);
        // A refused dump leaves nothing to load, so the step ends here.
        if (isRefused || mHasFailed) {
            return;
        }
        const auto target = zsql::CreateSqlDatabase(EStorageType::kDisk);
        const auto warnings = MakeRef<ArrayOfClasses<String>>();
        InitQueryOptions(warnings, nullptr, nullptr);
        // Takes the warning list out of the options on every way out of this block, so that later
        // queries do not write to a list that is gone.
        const StOnExit noWarnings([] { InitQueryOptions(nullptr, nullptr, nullptr); });
        const zsql::DumpResult result =
            target->SqlLoadDump(*dump, nullptr, CreateDiskLocation(path).get(), "");
        // The loaded database is closed before the same path is opened again below, so the check
        // reads what reached the disk.
        Database(*target).Close();
        if (result.mFailedCount != 0) {
            std::string why;
            for (std::uint32_t position = 1; position <= warnings->get_Count(); ++position) {
                // Warnings about a store that was not found are left out of the message, so that
                // it shows the others.
                if (!warnings->get_ItemAt(position).startsWith(u"Get KeyValue : No KeyValue with name")) {
                    why += "\n  " + Shorten(warnings->get_ItemAt(position).toUtf8());
                }
            }
            Fail(std::to_string(result.mFailedCount) + " statements of the dump failed:" + why, "a dump");
            return;
        }
    }
    if (mHasFailed) {
        return;
    }
    const auto copy = zsql::CreateSqlDatabase(EStorageType::kDisk);
    Database(*copy).put_Location(CreateDiskLocation(path).get());
    Database(*copy).Open();
    // A clone must give back every value with its type. A loaded dump gets the exception for BLOB,
    // TEXT and JSON, whose literals come back as other types.
    CheckStores(*copy, isClone ? "the clone" : "the loaded dump", true, !isClone);
    Database(*copy).Close();
    std::filesystem::remove(path);
}

std::vector<std::uint32_t> StoreSeeds() {
    return Seeds("QUILLFERN_STORE_SEEDS", 53, 3);
}

int StoreSteps() {
    const char* steps = std::getenv("QUILLFERN_STORE_STEPS");
    // A text that is no number gives 0 steps; Run then still sets up the stores and compares them
    // once.
    return steps ? std::atoi(steps) : 300;
}

}  // namespace ork::test
