/*
 * Builds random database workloads from a seed: a starting schema, then one step at a time with
 * its SQL, its bound values and the error it should end with. The generator keeps a model of
 * tables, records, collations, encodings and key numbers, and each step is worked out against that
 * model, which is changed at once where the step should succeed. Steps therefore have to run in
 * the order they were made, and the schema has to be read before the first of them. ICU collators
 * judge whether values of a unique column would be equal. Where ICU's comparison and its sort keys
 * disagree, the generator draws something else instead of guessing the outcome. The draws come
 * from one seeded source, so adding, removing or reordering one changes what a seed produces.
 */
#include "tests/Database/GeneratedRewritesGenerator.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <set>

#include "ZShared/Errors/Exception.h"
#include "tests/Support/IcuCollator.h"

namespace ork::test {
namespace {

using std::string;
using std::to_string;
using std::u16string;

/// ISO-8859-1 keeps only the first 256 characters of the texts stored in it.
constexpr const char* kEncodings[] = {"UTF-8", "UTF-16", "ISO-8859-1"};

constexpr const char* kLocales[] = {"en_US", "de_DE", "sv_SE", "da_DK", "tr_TR", "fr_CA", "ja_JP", "lt_LT"};

// SetCollation looks up "Strength" here and uses the result without a test for the end, so that
// entry must stay. The other names are picked by position in the map, which is sorted by name and
// so gives a seed the same attribute each time.
const std::map<string, std::vector<string>>& AttributeValues() {
    static const std::map<string, std::vector<string>> kValues = {
        {"Strength", {"Primary", "Secondary", "Tertiary", "Quaternary", "Identical"}},
        {"CaseFirst", {"Off", "LowerFirst", "UpperFirst"}},
        {"CaseLevel", {"Off", "On"}},
        {"AlternateHandling", {"Shifted", "NonIgnorable"}},
        {"NumericCollation", {"Off", "On"}},
        {"NormalizationMode", {"Off", "On"}},
        {"FrenchCollation", {"Off", "On"}},
    };
    return kValues;
}

// Groups of pieces that a collation may find equal, or nearly: case, accents, composed and decomposed forms,
// letters that expand, and characters of every plane.
const std::vector<std::vector<u16string>>& Pieces() {
    // Variant tries these in the order written and takes the first that matches. In "e" followed
    // by U+0301 the single "e" therefore wins over the two-unit piece, and the accent stays behind
    // for the next position. Reordering the pieces changes the workload of the seeds.
    static const std::vector<std::vector<u16string>> kPieces = {
        {u"e", u"E", u"\u00E9", u"\u00C9", u"e\u0301", u"E\u0301", u"\u00EB"},
        {u"a", u"A", u"\u00E4", u"\u00C4", u"a\u0308", u"A\u0308", u"\u00E5", u"a\u030A"},
        {u"ss", u"SS", u"\u00DF", u"\u1E9E"},
        {u"i", u"I", u"\u0131", u"\u0130"},
        {u"o", u"O", u"\u00F8", u"\u00D8", u"\u00F6", u"o\u0308"},
        {u"z", u"Z", u"y", u"\u017E"},
        {u"\u4E2D", u"\u65E5", u"\u30A2", u"\u3042", u"\uFF71"},
        {u"\U00010400", u"\U00010428"},
        {u"\U0001D49C", u"\U0001F600", u"\U0001F600\U0001F3FD"},
        {u"\U00020000", u"\U0002A6D6", u"\U00030000"},
        {u"\U000E0041", u"\U000F0000", u"\U0010FFFD"},
        // Digits of other scripts, which under numeric collation in some locales ICU's comparison and its
        // sort keys order otherwise.
        {u"1", u"2", u"10", u"01", u"\u0661", u"\uFF11"},
        {u" ", u"-", u"'", u"."},
        {u"\u03C9", u"\u03A9", u"\u044F", u"\u042F"},
    };
    return kPieces;
}

/// Beyond this many values of a unique column, only neighbours are compared.
constexpr std::size_t kMostPairedValues = 150;
// Below this size an insert into a tall table adds 20 to 59 rows, so the table can end at 1499 +
// 59 = 1558 records. Above it MakeStep turns inserts into deletes.
constexpr std::size_t kMostTallRecords = 1500;

// Tells the first half of a surrogate pair, D800 to DBFF. A second half, DC00 to DFFF, gives
// false.
bool IsHigh(char16_t inUnit) {
    return inUnit >= 0xD800 && inUnit < 0xDC00;
}

}  // namespace

// RewriteCollator

RewriteCollator::RewriteCollator(const string& inLocale, const std::map<string, string>& inAttributes) {
    UErrorCode status = U_ZERO_ERROR;
    mCollator = ucol_open(inLocale.c_str(), &status);
    for (const auto& [name, value] : inAttributes) {
        // "Default" names no value of ICU's, and leaves the locale's own.
        SetCollatorAttribute(mCollator, name, value, status);
    }
    // Only errors count as failure for U_FAILURE. ICU's warnings, such as the one for falling back
    // to default rules where a locale has none of its own, let the collator through.
    if (U_FAILURE(status)) {
        throw xException(ERR_FEATURE_NOT_SUPPORTED, "ICU collator " + inLocale);
    }
}

RewriteCollator::~RewriteCollator() {
    ucol_close(mCollator);
}

// Lengths are passed explicitly, so the texts need no terminator and may hold a zero unit.
int RewriteCollator::Compare(const u16string& inLeft, const u16string& inRight) const {
    const UCollationResult order =
        ucol_strcoll(mCollator, inLeft.data(), static_cast<std::int32_t>(inLeft.size()), inRight.data(),
                     static_cast<std::int32_t>(inRight.size()));
    return order == UCOL_LESS ? -1 : (order == UCOL_GREATER ? 1 : 0);
}

string RewriteCollator::SortKey(const u16string& inText) const {
    const auto length = static_cast<std::int32_t>(inText.size());
    // The first call has no buffer and only reports the size needed, the second fills the string.
    // ICU counts the closing zero byte, so each key ends with one.
    string key(static_cast<std::size_t>(ucol_getSortKey(mCollator, inText.data(), length, nullptr, 0)), '\0');
    ucol_getSortKey(mCollator, inText.data(), length, reinterpret_cast<std::uint8_t*>(key.data()),
                    static_cast<std::int32_t>(key.size()));
    return key;
}

int RewriteCollator::CompareKeys(const u16string& inLeft, const u16string& inRight) const {
    // std::string compares its bytes as unsigned, which is the order that ICU sort keys are made
    // for. A plain comparison of signed chars would put bytes from 0x80 up before the others.
    const int order = SortKey(inLeft).compare(SortKey(inRight));
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// Asks ICU in both of its ways, by direct comparison and by sort keys, and is certain only where
// they agree. If one says equal and the other unequal, the answer is kUnsure, and callers then
// avoid a step whose outcome would hang on it.
RewriteCollator::EEquality RewriteCollator::Equality(const u16string& inLeft,
                                                     const u16string& inRight) const {
    const bool byCompare = Compare(inLeft, inRight) == 0;
    const bool byKeys = CompareKeys(inLeft, inRight) == 0;
    return byCompare && byKeys ? EEquality::kEqual
                               : (!byCompare && !byKeys ? EEquality::kUnequal : EEquality::kUnsure);
}

// RewritesGenerator

string RewritesGenerator::Column::Declaration() const {
    // Serves both CREATE TABLE and ALTER TABLE MODIFY, so a changed column is declared just as a
    // new one, for example "u VARCHAR(20) UNIQUE". TEXT is written without a width.
    string text = name;
    switch (kind) {
        case EKind::kInteger: text += name == "id" ? " BIGINT" : " INTEGER"; break;
        case EKind::kVarChar: text += " VARCHAR(" + to_string(width) + ")"; break;
        case EKind::kString: text += " STRING(" + to_string(width) + ")"; break;
        case EKind::kText: text += " TEXT"; break;
    }
    text += isUnique ? " UNIQUE" : "";
    text += isIndexed ? " INDEXED" : "";
    return text;
}

RewritesGenerator::RewritesGenerator(std::uint32_t inSeed, Collation inDatabase)
    : mRandom(inSeed), mDatabase(std::move(inDatabase)) {
    // One to three tables, named t1 to t3.
    const int count = 1 + Below(3);
    for (int i = 0; i < count; ++i) {
        mTables.push_back(MakeTable("t" + to_string(i + 1)));
    }
    // One seed in eight has a first table of some thousand records, whose indexes span many pages.
    mTables.front().isTall = inSeed % 8 == 5;
    // Some storage encodings are given before the first record, after the indexes were made.
    for (Table& table : mTables) {
        // The encoding goes straight into the model here and reaches the database through
        // MakeSchema. At this point no table has a record, which is the state in which SetEncoding
        // also expects such a change to succeed.
        if (OneIn(3)) {
            table.collation.encoding = kEncodings[Below(3)];
        }
        for (const Column& column : table.columns) {
            if (column.IsText() && OneIn(4)) {
                table.fieldCollations[column.name].encoding = kEncodings[Below(3)];
            }
        }
    }
}

RewritesGenerator::Table RewritesGenerator::MakeTable(const string& inName) {
    Table table{inName, {}, {}, {}, {}, inName + "_vs", 0, {}, false};
    // The order of the columns is relied on by position elsewhere: 0 and 1 are the integers, 2 to
    // 6 are v, p, u, s and x. PickTextColumn starts at 2, SetCollation and Modify take 4 for the
    // unique column, and Modify takes 2 and 5 for the two under the compound index. A new column
    // must not shift these.
    table.columns.push_back({"id", EKind::kInteger, 0, false, true});
    table.columns.push_back({"n", EKind::kInteger});
    constexpr std::uint32_t kWidths[] = {1, 4, 12, 40, 255};
    table.columns.push_back({"v", EKind::kVarChar, kWidths[Below(5)], true, false, true});
    // The index 1 + Below(4) leaves out width 1, so p gets 4, 12, 40 or 255. For s, 1 + Below(3)
    // leaves out 255 as well.
    table.columns.push_back({"p", OneIn(3) ? EKind::kText : EKind::kVarChar, kWidths[1 + Below(4)]});
    table.columns.push_back({"u", EKind::kVarChar, 20, false, true});
    table.columns.push_back({"s", EKind::kString, kWidths[1 + Below(3)], true, false, true});
    // A long text under an index now and then, whose keys keep only the beginnings of its values.
    table.columns.push_back({"x", EKind::kText, 0, OneIn(2)});
    // The width was drawn whatever the kind turned out to be. A TEXT column carries 0, as Modify
    // also sets it.
    if (table.columns[3].kind == EKind::kText) {
        table.columns[3].width = 0;
    }
    return table;
}

// Draws nothing and writes the model as it stands. Once a step has changed a column or an
// encoding, the result is no longer the schema that the run began with.
std::vector<string> RewritesGenerator::MakeSchema() const {
    std::vector<string> statements;
    for (const Table& table : mTables) {
        string create = "CREATE TABLE " + table.name + " (";
        for (const Column& column : table.columns) {
            create += (&column == &table.columns.front() ? "" : ", ") + column.Declaration();
        }
        statements.push_back(create + ")");
        // The compound index over v and s is made while the table is empty and before any encoding
        // is set. It is also what makes Modify expect a refusal for these two columns.
        statements.push_back("CREATE INDEX " + table.compoundIndex + " ON " + table.name + " (v, s)");
        if (table.collation.encoding) {
            statements.push_back("SET PROPERTY StorageEncoding OF TABLE " + table.name + " TO '" +
                                 *table.collation.encoding + "'");
        }
        // An encoding of a column's own follows that of its table and overrides it for that
        // column, as EncodingOf resolves it.
        for (const auto& [field, collation] : table.fieldCollations) {
            if (collation.encoding) {
                statements.push_back("SET PROPERTY StorageEncoding OF FIELD " + table.name + "." + field +
                                     " TO '" + *collation.encoding + "'");
            }
        }
    }
    return statements;
}

// The nearest level that has a locale wins: the column, then its table, then the database. An
// entry for the column that holds only attributes or an encoding does not stop the search.
string RewritesGenerator::LocaleOf(const Table& inTable, const Column& inColumn) const {
    if (const auto field = inTable.fieldCollations.find(inColumn.name);
        field != inTable.fieldCollations.end() && field->second.locale) {
        return *field->second.locale;
    }
    return inTable.collation.locale ? *inTable.collation.locale : mDatabase.locale.value_or("");
}

// Unlike the locale, attributes are merged name by name, the nearer level written last. With
// Strength=Primary on the database, CaseLevel=On on the table and Strength=Tertiary on the column,
// the result is CaseLevel=On and Strength=Tertiary.
std::map<string, string> RewritesGenerator::AttributesOf(const Table& inTable, const Column& inColumn) const {
    std::map<string, string> attributes = mDatabase.attributes;
    for (const auto& [name, value] : inTable.collation.attributes) {
        attributes[name] = value;
    }
    if (const auto field = inTable.fieldCollations.find(inColumn.name);
        field != inTable.fieldCollations.end()) {
        for (const auto& [name, value] : field->second.attributes) {
            attributes[name] = value;
        }
    }
    return attributes;
}

// Resolved in the same order as the locale. Stored depends on it to know whether characters are
// lost.
string RewritesGenerator::EncodingOf(const Table& inTable, const Column& inColumn) const {
    if (const auto field = inTable.fieldCollations.find(inColumn.name);
        field != inTable.fieldCollations.end() && field->second.encoding) {
        return *field->second.encoding;
    }
    return inTable.collation.encoding ? *inTable.collation.encoding : mDatabase.encoding.value_or("");
}

// Collators are kept by the settings they come from, under a key such as
// "sv_SE|CaseLevel=On|Strength=Primary". The attributes come sorted from their map, so equal
// settings give equal keys whichever level they were set on. A changed setting leads to another
// key, which is why nothing has to be discarded when a collation changes.
const RewriteCollator& RewritesGenerator::CollatorOf(const Table& inTable, const Column& inColumn) {
    const string locale = LocaleOf(inTable, inColumn);
    const std::map<string, string> attributes = AttributesOf(inTable, inColumn);
    string key = locale;
    for (const auto& [name, value] : attributes) {
        key += "|" + name + "=" + value;
    }
    // The lookup adds an empty pointer for a new key, which the next lines fill. The generator
    // owns the collator, and callers hold only a reference.
    auto& collator = mCollators[key];
    if (!collator) {
        collator = std::make_unique<RewriteCollator>(locale, attributes);
    }
    return *collator;
}

// Picks a target length in UTF-16 units, then fills it with random pieces. The result may be
// longer than the column allows. Callers pass it through Stored, which cuts it.
u16string RewritesGenerator::DrawText(const Column& inColumn) {
    std::uint32_t target = 0;
    if (inColumn.kind == EKind::kText) {
        // One TEXT value in six has 100 to 3099 units, the others aim at 0 to 11.
        target =
            OneIn(6) ? 100 + static_cast<std::uint32_t>(Below(3000)) : static_cast<std::uint32_t>(Below(12));
    } else {
        const std::uint32_t width = inColumn.width;
        switch (Below(4)) {
            case 0: target = static_cast<std::uint32_t>(Below(6)); break;
            default:
                // Three draws in four aim close to the column's limit, from one unit below it to
                // two above: width 12 gives 11 to 14. The subtraction takes min(width, 1) so that
                // a width of 0 cannot wrap the unsigned value.
                target = width + static_cast<std::uint32_t>(Below(4)) - std::min<std::uint32_t>(width, 1);
        }
    }
    u16string text;
    if (inColumn.isUnique) {
        // A beginning of its own, so that only the variants that the run draws may collide.
        text = u"k";
        // The counter moves on with each draw, used or not. The closing q ends the number: value 1
        // followed by a piece "2" reads k1q2 and cannot be taken for value 12, which starts k12q.
        for (const char digit : to_string(mNextUnique++)) {
            text += static_cast<char16_t>(digit);
        }
        text += u"q";
        // Keeps unique values short even when Modify has widened the column to 30.
        target = std::min<std::uint32_t>(target, 20);
    }
    const auto& pieces = Pieces();
    // Whole pieces are added, so the text can pass the target. The longest piece has four units,
    // and a text of 11 units with a target of 12 may end at 15.
    while (text.size() < target) {
        const auto& group = pieces[static_cast<std::size_t>(Below(static_cast<int>(pieces.size())))];
        text += group[static_cast<std::size_t>(Below(static_cast<int>(group.size())))];
    }
    return text;
}

// Makes a text that a collation may or may not find equal to the given one, which is how
// duplicates of a unique value arise. The length can change, as when "ss" becomes U+00DF, so
// callers pass the result through Stored again.
u16string RewritesGenerator::Variant(const u16string& inText) {
    // Pieces of a group turn into others of the same group, and letters change case.
    u16string variant;
    const auto& pieces = Pieces();
    // The loop has no step of its own. Either a replaced piece or a single copied unit moves the
    // position on.
    for (std::size_t at = 0; at < inText.size();) {
        bool isReplaced = false;
        if (OneIn(2)) {
            for (const auto& group : pieces) {
                for (const u16string& piece : group) {
                    // The loops run on after a match, so isReplaced has to be tested first.
                    // Without it, a later piece could match at the position already moved on, and
                    // one pass would replace several pieces. The length test keeps a piece from
                    // reaching past the end of the text.
                    if (!isReplaced && inText.compare(at, piece.size(), piece) == 0 && group.size() > 1 &&
                        piece.size() + at <= inText.size()) {
                        // The draw may return the piece that was matched, which leaves that part
                        // of the text as it was.
                        variant += group[static_cast<std::size_t>(Below(static_cast<int>(group.size())))];
                        at += piece.size();
                        isReplaced = true;
                    }
                }
            }
        }
        if (!isReplaced) {
            // A surrogate pair that is not replaced is copied in two passes. No piece starts with
            // a second half, so the two halves stay together.
            char16_t unit = inText[at++];
            if (unit >= u'a' && unit <= u'z' && OneIn(2)) {
                unit = static_cast<char16_t>(unit - u'a' + u'A');
            } else if (unit >= u'A' && unit <= u'Z' && OneIn(2)) {
                unit = static_cast<char16_t>(unit - u'A' + u'a');
            }
            variant += unit;
        }
    }
    return variant;
}

// Gives NULL, a former value of the same column, a variant of one, or a fresh text. Repeats make
// indexes hold equal and nearly equal keys. Each value has been through Stored, so what a step
// binds is exactly what the model keeps. The column must belong to the table, since its position
// is found by name.
RewritesGenerator::Text RewritesGenerator::DrawValue(const Table& inTable, const Column& inColumn) {
    if (!inColumn.isUnique && OneIn(8)) {
        return std::nullopt;
    }
    const std::size_t column = static_cast<std::size_t>(
        std::ranges::find(inTable.columns, inColumn.name, &Column::name) - inTable.columns.begin());
    if (!inTable.records.empty() && OneIn(3)) {
        auto record = inTable.records.begin();
        std::advance(record, Below(static_cast<int>(inTable.records.size())));
        // If the record drawn holds NULL here, no other is tried and a fresh text is drawn below.
        if (const Text& former = record->second.texts[column]) {
            return Stored(inTable, inColumn, OneIn(4) ? *former : Variant(*former));
        }
    }
    return Stored(inTable, inColumn, DrawText(inColumn));
}

// Gives the form in which a column would keep a value: cut to its width, then reduced to its
// encoding. NULL stays NULL, and a TEXT column has no limit. Applying it again under the same
// settings changes nothing.
RewritesGenerator::Text RewritesGenerator::Stored(const Table& inTable, const Column& inColumn,
                                                  Text inValue) const {
    const std::uint32_t limit = inColumn.kind == EKind::kText ? 0 : inColumn.width;
    // The limit counts UTF-16 units. With width 4, three letters and a surrogate pair make five
    // units, the fourth is the first half, and the text is cut to 3. A width of 1 before a pair
    // leaves an empty text, not NULL.
    if (inValue && limit != 0 && inValue->size() > limit) {
        // Never between the two halves of a character.
        const bool splitsPair = IsHigh((*inValue)[limit - 1]);
        inValue->resize(splitsPair ? limit - 1 : limit);
    }
    // Cutting first matters, since a pair counts two units against the width but becomes one
    // substitute. Three pairs in a column of width 4 are cut to two and stored as two substitutes.
    // Substituting first would keep three.
    if (inValue && EncodingOf(inTable, inColumn) == "ISO-8859-1") {
        // Once cut, each character that the encoding lacks becomes its substitute.
        std::u16string latin;
        for (std::size_t at = 0; at < inValue->size(); ++at) {
            const char16_t unit = (*inValue)[at];
            latin += unit <= 0xFF ? unit : u'\u001A';
            // Skips the second half of a pair, which would otherwise give a second substitute.
            at += IsHigh(unit) && at + 1 < inValue->size() ? 1 : 0;
        }
        *inValue = std::move(latin);
    }
    return inValue;
}

RewritesGenerator::Table& RewritesGenerator::PickTable() {
    return mTables[static_cast<std::size_t>(Below(static_cast<int>(mTables.size())))];
}

// The table must hold a record. MakeStep sends empty tables to Insert before it would call Update
// or Delete.
std::int64_t RewritesGenerator::PickId(const Table& inTable) {
    auto record = inTable.records.begin();
    std::advance(record, Below(static_cast<int>(inTable.records.size())));
    return record->first;
}

// Skips id and n, the two integers at the front.
std::size_t RewritesGenerator::PickTextColumn(const Table& inTable) {
    return 2 + static_cast<std::size_t>(Below(static_cast<int>(inTable.columns.size()) - 2));
}

// Tells whether the unique text columns hold no two equal values under their present collation.
// False means a certain duplicate, no value means that ICU's two ways of comparing disagreed on
// some pair, and true that neither was found. NULLs are left out, as they do not collide.
std::optional<bool> RewritesGenerator::AreUnique(const Table& inTable) {
    for (std::size_t c = 0; c < inTable.columns.size(); ++c) {
        const Column& column = inTable.columns[c];
        if (!column.isUnique || !column.IsText()) {
            continue;
        }
        const RewriteCollator& collator = CollatorOf(inTable, column);
        std::vector<const u16string*> values;
        for (const auto& [id, record] : inTable.records) {
            if (record.texts[c]) {
                values.push_back(&*record.texts[c]);
            }
        }
        bool isUnsure = false;
        // Notes an unsure pair on the side and reports only certain equality, so a certain
        // duplicate found later still decides the answer.
        const auto judge = [&](const u16string& inLeft, const u16string& inRight) {
            const RewriteCollator::EEquality equality = collator.Equality(inLeft, inRight);
            isUnsure = isUnsure || equality == RewriteCollator::EEquality::kUnsure;
            return equality == RewriteCollator::EEquality::kEqual;
        };
        // At the limit, 150 values make 11175 pairs. For 1500 values it would be 1124250, whereas
        // sorting leaves 1499 neighbours to judge. Values with the same sort key end up next to
        // each other.
        if (values.size() > kMostPairedValues) {
            // Many values are judged by their neighbours in the order of their sort keys.
            std::vector<std::pair<string, const u16string*>> keyed;
            for (const u16string* value : values) {
                keyed.emplace_back(collator.SortKey(*value), value);
            }
            std::ranges::sort(keyed);
            for (std::size_t i = 1; i < keyed.size(); ++i) {
                if (judge(*keyed[i - 1].second, *keyed[i].second)) {
                    return false;
                }
            }
            // Emptied so that the loop over all pairs below has nothing left to do.
            values.clear();
        }
        for (std::size_t i = 0; i < values.size(); ++i) {
            for (std::size_t j = i + 1; j < values.size(); ++j) {
                if (judge(*values[i], *values[j])) {
                    return false;
                }
            }
        }
        if (isUnsure) {
            return std::nullopt;
        }
    }
    return true;
}

// Judges all tables, as a setting of the database reaches each column that has none of its own. A
// certain duplicate in a later table outweighs an unsure pair in an earlier one, so the loop goes
// on after an unsure table.
std::optional<bool> RewritesGenerator::AllUnique() {
    bool isUnsure = false;
    for (const Table& table : mTables) {
        const std::optional<bool> unique = AreUnique(table);
        // An optional without a value does not equal false, so an unsure table passes this test
        // and is noted below.
        if (unique == false) {
            return false;
        }
        isUnsure = isUnsure || !unique;
    }
    return isUnsure ? std::nullopt : std::optional<bool>(true);
}

// Tells whether a value could join a column without a duplicate, with the same three answers as
// AreUnique. The record inExcept is left out because an update replaces its value, which may
// therefore equal the old one.
std::optional<bool> RewritesGenerator::Fits(const Table& inTable, std::size_t inColumn,
                                            const u16string& inValue, std::int64_t inExcept) {
    const RewriteCollator& collator = CollatorOf(inTable, inTable.columns[inColumn]);
    bool isUnsure = false;
    for (const auto& [id, record] : inTable.records) {
        if (id == inExcept || !record.texts[inColumn]) {
            continue;
        }
        switch (collator.Equality(*record.texts[inColumn], inValue)) {
            case RewriteCollator::EEquality::kEqual: return false;
            case RewriteCollator::EEquality::kUnsure: isUnsure = true; break;
            case RewriteCollator::EEquality::kUnequal: break;
        }
    }
    return isUnsure ? std::nullopt : std::optional<bool>(true);
}

// Draws a value for a unique column, one time in three close to an existing one if the caller
// allows it. It sets outIsRefused only on that path, so the caller must start it at false. Former
// values are read without a test for NULL, which holds because neither this method nor DrawValue
// gives NULL for a unique column.
RewritesGenerator::Text RewritesGenerator::UniqueValue(const Table& inTable, std::size_t inColumn,
                                                       std::int64_t inExcept, bool inMayCollide,
                                                       bool& outIsRefused) {
    const Column& column = inTable.columns[inColumn];
    if (inMayCollide && !inTable.records.empty() && OneIn(3)) {
        auto record = inTable.records.begin();
        std::advance(record, Below(static_cast<int>(inTable.records.size())));
        const Text value =
            Stored(inTable, column,
                   OneIn(4) ? *record->second.texts[inColumn] : Variant(*record->second.texts[inColumn]));
        const std::optional<bool> fits = Fits(inTable, inColumn, *value, inExcept);
        // If ICU is unsure, the value is dropped and a fresh one drawn, since no outcome could be
        // predicted for it.
        if (fits) {
            outIsRefused = !*fits;
            return value;
        }
    }
    // A beginning of its own fits under every collation.
    return Stored(inTable, column, DrawText(column));
}

// Writes one INSERT of one or more rows, with id and n in the SQL and the texts as parameters,
// bound row by row in the order of the columns. The statement succeeds or fails as a whole: one
// refused value keeps all of its rows out of the model.
RewritesGenerator::Step RewritesGenerator::Insert(Table& ioTable) {
    const int rows = ioTable.isTall && ioTable.records.size() < kMostTallRecords ? 20 + Below(40)
                     : OneIn(3)                                                  ? 1 + Below(3)
                                                                                 : 1;
    string sql = "INSERT INTO " + ioTable.name + " (id, n";
    for (std::size_t c = 2; c < ioTable.columns.size(); ++c) {
        sql += ", " + ioTable.columns[c].name;
    }
    sql += ") VALUES ";
    Step step{EStep::kChange};
    step.table = ioTable.name;
    step.what = "insert";
    std::vector<std::pair<std::int64_t, Record>> added;
    for (int row = 0; row < rows; ++row) {
        // The number is used up even if the insert is refused, so the ids in a table may have
        // gaps.
        const std::int64_t id = mNextId++;
        // The texts have a place for each column, so one index serves both lists. The places of id
        // and n stay NULL.
        Record record{Below(1000) - 500, std::vector<Text>(ioTable.columns.size())};
        sql += string(row == 0 ? "" : ", ") + "(" + to_string(id) + ", " + to_string(record.n);
        for (std::size_t c = 2; c < ioTable.columns.size(); ++c) {
            const Column& column = ioTable.columns[c];
            Text value = DrawValue(ioTable, column);
            if (column.isUnique) {
                bool isRefused = false;
                // Only a single row may be given a colliding value. Rows of a longer insert get
                // fresh ones, so that bulk inserts go through.
                value = UniqueValue(ioTable, c, 0, rows == 1, isRefused);
                // Rows of the same statement are not in the table yet, so Fits did not see them.
                // Here an unsure pair counts as a refusal too.
                for (const auto& [otherId, other] : added) {
                    isRefused = isRefused || CollatorOf(ioTable, column).Equality(*other.texts[c], *value) !=
                                                 RewriteCollator::EEquality::kUnequal;
                }
                if (isRefused) {
                    step.kind = EStep::kRefusal;
                    step.error = ERR_CONSTRAINT_UNIQUE_VIOLATION;
                }
            }
            sql += ", ?";
            step.binds.push_back(value);
            record.texts[c] = value;
        }
        sql += ")";
        added.emplace_back(id, std::move(record));
    }
    step.sql = sql;
    if (step.kind == EStep::kChange) {
        for (auto& [id, record] : added) {
            ioTable.records.emplace(id, std::move(record));
        }
    }
    return step;
}

RewritesGenerator::Step RewritesGenerator::Update(Table& ioTable) {
    const std::int64_t id = PickId(ioTable);
    Record& record = ioTable.records.at(id);
    Step step{EStep::kChange, "UPDATE " + ioTable.name + " SET "};
    step.table = ioTable.name;
    step.what = "update";
    // The set drops columns drawn twice, as a column may be assigned only once, and its order is
    // that of both the assignments and the parameters.
    std::set<std::size_t> columns;
    for (int n = 1 + Below(3); n > 0; --n) {
        columns.insert(PickTextColumn(ioTable));
    }
    // Changes go to a copy, which replaces the record only if no column was refused.
    Record updated = record;
    for (const std::size_t c : columns) {
        const Column& column = ioTable.columns[c];
        Text value = DrawValue(ioTable, column);
        if (column.isUnique) {
            bool isRefused = false;
            value = UniqueValue(ioTable, c, id, true, isRefused);
            if (isRefused) {
                step.kind = EStep::kRefusal;
                step.error = ERR_CONSTRAINT_UNIQUE_VIOLATION;
            }
        }
        step.sql += (c == *columns.begin() ? "" : ", ") + column.name + " = ?";
        step.binds.push_back(value);
        updated.texts[c] = value;
    }
    if (OneIn(3)) {
        updated.n = Below(1000);
        step.sql += ", n = " + to_string(updated.n);
    }
    step.sql += " WHERE id = " + to_string(id);
    if (step.kind == EStep::kChange) {
        record = std::move(updated);
    }
    return step;
}

RewritesGenerator::Step RewritesGenerator::Delete(Table& ioTable) {
    Step step{EStep::kChange};
    step.table = ioTable.name;
    step.what = "delete";
    if (OneIn(25)) {
        step.sql = "DELETE FROM " + ioTable.name;
        ioTable.records.clear();
        return step;
    }
    const std::int64_t first = PickId(ioTable);
    // A range covers up to five ids after the first, whether they exist or not.
    const std::int64_t last = OneIn(3) ? first + Below(6) : first;
    step.sql =
        "DELETE FROM " + ioTable.name + " WHERE id BETWEEN " + to_string(first) + " AND " + to_string(last);
    // BETWEEN includes both ends, and so does this range of the map. With records 7, 9 and 12,
    // deleting 7 to 10 removes 7 and 9.
    ioTable.records.erase(ioTable.records.lower_bound(first), ioTable.records.upper_bound(last));
    return step;
}

// Changes one or two collation settings and predicts the outcome by applying them to the model one
// after the other, testing the unique columns after each. A duplicate means a refusal at that
// name. An unsure result takes everything back and gives a maintenance step instead.
RewritesGenerator::Step RewritesGenerator::SetCollation() {
    // Where: the database, a table or a text column.
    const int where = Below(3);
    Table& table = PickTable();
    // The unique column often, whose refusals leave the former collation.
    const std::size_t column = OneIn(3) ? 4 : PickTextColumn(table);
    Collation* collation = &mDatabase;
    string object = "DATABASE";
    if (where == 1) {
        collation = &table.collation;
        object = "TABLE " + table.name;
    } else if (where == 2) {
        // This may add an empty entry for the column. It does no harm, since a setting that is
        // absent there is still taken from the table or the database.
        collation = &table.fieldCollations[table.columns[column].name];
        object = "FIELD " + table.name + "." + table.columns[column].name;
    }
    std::vector<std::pair<string, string>> settings;
    for (int n = OneIn(4) ? 2 : 1; n > 0; --n) {
        if (OneIn(3)) {
            // The empty locale leaves a table's or a column's own and takes its parent's again.
            const bool isReset = where != 0 && OneIn(4);
            settings.emplace_back("LocaleName", isReset ? "" : kLocales[Below(std::size(kLocales))]);
        } else {
            // The strength most often, which decides what a unique index finds equal.
            const auto& values = AttributeValues();
            auto attribute = values.find("Strength");
            // Half of the draws keep Strength and the other half choose among all seven
            // attributes, so Strength comes up in four of seven.
            if (OneIn(2)) {
                attribute = values.begin();
                std::advance(attribute, Below(static_cast<int>(values.size())));
            }
            settings.emplace_back(attribute->first, attribute->second[static_cast<std::size_t>(
                                                        Below(static_cast<int>(attribute->second.size())))]);
        }
    }
    Step step{EStep::kChange};
    step.isSetting = true;
    step.what = "collation";
    string names;
    string values;
    // Two states are kept. This one is from before the statement and comes back if the statement
    // is dropped. The one taken inside the loop is from before a single name and comes back if
    // that name is refused, so names applied earlier stay.
    const Collation before = *collation;
    for (const auto& [name, value] : settings) {
        names += (names.empty() ? "" : ", ") + name;
        values += (values.empty() ? "'" : ", '") + value + "'";
        const Collation former = *collation;
        if (name == "LocaleName") {
            collation->locale = value.empty() ? std::nullopt : std::optional<string>(value);
        } else {
            collation->attributes[name] = value;
        }
        // The records are judged under the changed model, so this has to follow the assignment
        // above.
        const std::optional<bool> unique = AllUnique();
        if (!unique) {
            // ICU is not sure whether the keys of a unique index would be equal: something else then.
            *collation = before;
            return Maintenance();
        }
        if (!*unique) {
            // What was set before stays set.
            *collation = former;
            step.kind = EStep::kRefusal;
            step.error = ERR_INDEX_UNIQUE_VIOLATION;
            break;
        }
    }
    // The loop ends at a refused name, so that name is the last in the statement. If the first of
    // two is refused, the second is not written at all.
    step.sql = "SET PROPERTY " + names + " OF " + object + " TO " + values;
    if (step.kind == EStep::kRefusal && settings.size() > 1 && *collation != before) {
        // The names applied before the refused one stay applied, so the step changes what the model says.
        step.what = "collation, the second refused";
    }
    return step;
}

// Gives a table or a column another storage encoding. The change is expected to succeed only where
// no stored text would have to be converted, so the model's records need no change here.
RewritesGenerator::Step RewritesGenerator::SetEncoding() {
    Table& table = PickTable();
    const bool isField = OneIn(2);
    const Column& column = table.columns[PickTextColumn(table)];
    Collation& collation = isField ? table.fieldCollations[column.name] : table.collation;
    const string current = isField ? EncodingOf(table, column)
                                   : table.collation.encoding.value_or(mDatabase.encoding.value_or(""));
    string wanted = current;
    // Draws again until the encoding differs from the one in force. Where none is set, the first
    // draw will do.
    while (wanted == current) {
        wanted = kEncodings[Below(3)];
    }
    Step step{EStep::kChange,
              "SET PROPERTY StorageEncoding OF " +
                  (isField ? "FIELD " + table.name + "." + column.name : "TABLE " + table.name) + " TO '" +
                  wanted + "'"};
    step.isSetting = true;
    step.table = table.name;
    step.what = "encoding";
    // A change is refused where a column that it would reach holds records: one of its own, or any that
    // takes the table's.
    const bool reachesText =
        isField || std::ranges::any_of(table.columns, [&](const Column& inColumn) {
            const auto field = table.fieldCollations.find(inColumn.name);
            return inColumn.IsText() && (field == table.fieldCollations.end() || !field->second.encoding);
        });
    // Records alone do not cause the refusal. If each text column has an encoding of its own, the
    // table's may still change, as no stored value depends on it.
    if (!table.records.empty() && reachesText) {
        step.kind = EStep::kRefusal;
        step.error = ERR_FEATURE_NOT_SUPPORTED;
        return step;
    }
    // The native encoding under a parent that has it too is a return to the parent's.
    const string parent = isField ? table.collation.encoding.value_or(mDatabase.encoding.value_or(""))
                                  : mDatabase.encoding.value_or("");
    // Clearing the encoding lets the column or table follow its parent again. A column set to
    // UTF-16 under a table with UTF-16 will thus take the table's next encoding, where a stored
    // value would have held it back.
    collation.encoding =
        wanted == "UTF-16" && parent == "UTF-16" ? std::nullopt : std::optional<string>(wanted);
    return step;
}

// Gives a SET PROPERTY that must fail, and leaves the model alone. Later steps would show it if
// the database had applied a part of it.
RewritesGenerator::Step RewritesGenerator::RefusedSetting() {
    Table& table = PickTable();
    const Column& column = table.columns[PickTextColumn(table)];
    const string objects[] = {"DATABASE", "TABLE " + table.name, "FIELD " + table.name + "." + column.name};
    const string& object = objects[Below(3)];
    Step step{EStep::kRefusal};
    step.isSetting = true;
    step.what = "refused setting";
    step.error = ERR_INVALID_PARAMETER_VALUE;
    switch (Below(6)) {
        case 0: step.sql = "SET PROPERTY Strength OF " + object + " TO 'strongest'"; break;
        case 1: step.sql = "SET PROPERTY LocaleName OF " + object + " TO NULL"; break;
        // NULL is refused before any name is applied.
        case 2: step.sql = "SET PROPERTY Strength, CaseFirst OF " + object + " TO 'Primary', NULL"; break;
        case 3:
            // Here the NULL comes as a parameter, after a locale that is valid by itself. The
            // model keeps its former locale, so sv_SE must not take effect.
            step.sql = "SET PROPERTY LocaleName, alternatehandling OF " + object + " TO 'sv_SE', ?";
            step.binds.push_back(std::nullopt);
            break;
        case 4:
            step.sql = "SET PROPERTY \"Encrypted\" OF " + object + " TO 1";
            step.error = ERR_COMMAND_NOT_ALLOWED;
            break;
        // This one names the table whichever object was drawn.
        default:
            step.sql = "SET PROPERTY StorageEncoding OF TABLE " + table.name + " TO 'no such encoding'";
            step.error = ERR_FEATURE_NOT_SUPPORTED;
    }
    return step;
}

// Declares an existing column anew and applies the effect to the model: stored values are cut to
// the new width, which may make unique values equal. Widening later does not bring back what was
// cut.
RewritesGenerator::Step RewritesGenerator::Modify(Table& ioTable) {
    Step step{EStep::kChange};
    step.table = ioTable.name;
    step.what = "modify";
    step.isSetting = true;
    // The declaration is unchanged here. The refusal comes from the compound index over v and s
    // alone.
    if (OneIn(4)) {
        const Column& column = ioTable.columns[OneIn(2) ? 2 : 5];
        step.kind = EStep::kRefusal;
        step.error = ERR_COMPOUND_INDEX_EXISTS;
        step.sql = "ALTER TABLE " + ioTable.name + " MODIFY " + column.Declaration();
        return step;
    }
    // A column without an index to another width or to TEXT and back, or the unique column to another
    // width, which may make its values equal.
    const std::size_t c = OneIn(3) ? 4 : (OneIn(2) ? 3 : 6);
    // The cut below overwrites the values in place, so the whole table is copied in order to undo
    // it.
    const Table before = ioTable;
    Column& column = ioTable.columns[c];
    constexpr std::uint32_t kWidths[] = {2, 5, 13, 41, 300};
    // Width 6 still holds a beginning such as k1234q, but the rest is lost, so two variants that
    // differ only after it become equal.
    constexpr std::uint32_t kUniqueWidths[] = {6, 7, 9, 20, 30};
    if (column.isUnique) {
        column.width = kUniqueWidths[Below(5)];
    } else if (OneIn(4)) {
        column.kind = EKind::kText;
        column.width = 0;
    } else {
        column.kind = EKind::kVarChar;
        column.width = kWidths[Below(5)];
    }
    // Written before the model may be put back, as it needs the new declaration.
    step.sql = "ALTER TABLE " + ioTable.name + " MODIFY " + column.Declaration();
    // The column keeps the collation and the storage encoding that it has of its own.
    for (auto& [id, record] : ioTable.records) {
        record.texts[c] = Stored(ioTable, column, record.texts[c]);
    }
    const std::optional<bool> unique = AreUnique(ioTable);
    // True for a certain duplicate and for an unsure result alike. In both cases the column must
    // stay as it was.
    if (unique != true) {
        ioTable = before;
    }
    if (!unique) {
        return Maintenance();
    }
    if (!*unique) {
        step.kind = EStep::kRefusal;
        step.error = ERR_INDEX_UNIQUE_VIOLATION;
        step.otherError = ERR_CONSTRAINT_UNIQUE_VIOLATION;
    }
    return step;
}

// Encrypts, deciphers or changes the key of the database's data or of its structure, each with a
// key of its own. Keys are the numbers 1 to 3, and 0 means none. Only the branches that should
// succeed write to the current key. Those with an error leave it as it was.
RewritesGenerator::Step RewritesGenerator::Encryption() {
    Step step{EStep::kEncryption};
    step.what = "encryption";
    const bool isStructure = OneIn(3);
    int& current = isStructure ? mStructureKey : mDataKey;
    // Adding 0 or 1 before the remainder steps past the current key: 1 gives 2 or 3, 2 gives 3 or
    // 1, and 3 gives 1 or 2.
    const int other = 1 + (current + Below(2)) % 3;  // a key other than the current one
    const bool hasObjectKeys = std::ranges::any_of(mTables, [](const Table& inTable) {
        return inTable.key != 0 ||
               std::ranges::any_of(inTable.fieldKeys, [](const auto& inKey) { return inKey.second != 0; });
    });
    // Only the data key conflicts with the keys of tables and columns. The structure may still
    // take one.
    if (current == 0 && !isStructure && hasObjectKeys) {
        // A database whose tables or columns have keys of their own takes none over them.
        step.encryption = EEncryption::kEncrypt;
        step.key = 1 + Below(3);
        step.error = ERR_ENCRYPTION_KEY_OVERRIDING_NOT_ALLOWED;
        return step;
    }
    if (current == 0) {
        step.encryption = isStructure ? EEncryption::kEncryptStructure : EEncryption::kEncrypt;
        step.key = 1 + Below(3);
        if (OneIn(5)) {
            // Data in the clear refuse to be deciphered, as a key would override none; a structure in the
            // clear is written in the clear again.
            step.encryption = isStructure ? EEncryption::kDecryptStructure : EEncryption::kDecrypt;
            step.error = isStructure ? 0 : ERR_ENCRYPTION_KEY_OVERRIDING_NOT_ALLOWED;
            return step;
        }
        current = step.key;
        return step;
    }
    switch (Below(5)) {
        case 0:
        case 1:
            step.encryption = isStructure ? EEncryption::kChangeStructureKey : EEncryption::kChangeKey;
            step.key = current;
            // The step must take the old key before the model moves on to the new one.
            step.newKey = other;
            current = other;
            break;
        case 2:
            step.encryption = isStructure ? EEncryption::kChangeStructureKey : EEncryption::kChangeKey;
            step.key = other;
            step.newKey = current;
            step.error = ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY;
            break;
        case 3:
            step.encryption = isStructure ? EEncryption::kDecryptStructure : EEncryption::kDecrypt;
            if (OneIn(3)) {
                step.key = other;
                step.error = ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY;
            } else {
                step.key = current;
                current = 0;
            }
            break;
        default:
            // A database that has a key takes no other over it, as a wrong key or as an overriding one.
            step.encryption = isStructure ? EEncryption::kEncryptStructure : EEncryption::kEncrypt;
            step.key = other;
            step.error = ERR_ENCRYPTION_KEY_OVERRIDING_NOT_ALLOWED;
            step.otherError = ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY;
    }
    return step;
}

// Works on the key of one table or one text column. While the database has a data key, the step
// goes to Encryption instead, so in the model that key and those of objects exclude each other.
RewritesGenerator::Step RewritesGenerator::ObjectEncryption(Table& ioTable) {
    if (mDataKey != 0) {
        return Encryption();
    }
    Step step{EStep::kEncryption};
    step.what = "encryption of an object";
    step.table = ioTable.name;
    const bool hasFieldKeys =
        std::ranges::any_of(ioTable.fieldKeys, [](const auto& inKey) { return inKey.second != 0; });
    // A table with a key of its own, or a text column of a table without one.
    int* current = &ioTable.key;
    // Once a column of the table has a key, only columns are chosen, and once the table has one,
    // only the table. A table's key and its columns' keys thus do not occur together.
    if (ioTable.key == 0 && (hasFieldKeys || OneIn(2))) {
        const std::size_t column =
            2 + static_cast<std::size_t>(Below(static_cast<int>(ioTable.columns.size()) - 2));
        step.field = ioTable.columns[column].name;
        // A column without an entry gets one with 0, which counts as no key both here and in
        // Encryption.
        current = &ioTable.fieldKeys[step.field];
    } else if (ioTable.key == 0 && hasFieldKeys) {
        return Maintenance();
    }
    const int other = 1 + (*current + Below(2)) % 3;
    if (*current == 0) {
        step.encryption = EEncryption::kEncrypt;
        step.key = 1 + Below(3);
        *current = step.key;
        return step;
    }
    switch (Below(3)) {
        case 0:
            step.encryption = EEncryption::kChangeKey;
            step.key = *current;
            step.newKey = other;
            *current = other;
            break;
        case 1:
            step.encryption = EEncryption::kChangeKey;
            step.key = other;
            step.newKey = *current;
            step.error = ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY;
            break;
        default:
            step.encryption = EEncryption::kDecrypt;
            step.key = *current;
            *current = 0;
    }
    return step;
}

RewritesGenerator::Step RewritesGenerator::ReopenWrongKey() {
    Step step{EStep::kReopenWrongKey};
    step.what = "reopen with a wrong key";
    // Draws again only if both keys are right, since one wrong key is enough. With data key 2 and
    // no structure key, the pair 2 and 0 is rejected, while 2 and 1 is kept.
    do {
        step.wrongDataKey = Below(4);
        step.wrongStructureKey = Below(4);
    } while (step.wrongDataKey == mDataKey && step.wrongStructureKey == mStructureKey);
    return step;
}

// Gives a statement that leaves the model as it is. It also serves SetCollation and Modify when
// ICU is unsure, so they must have restored the model before they call it.
RewritesGenerator::Step RewritesGenerator::Maintenance() {
    Table& table = PickTable();
    const Column& column = table.columns[PickTextColumn(table)];
    const string statements[] = {"COMPACT",
                                 "REINDEX TABLE " + table.name,
                                 "REPAIR TABLE " + table.name,
                                 "REINDEX FIELD " + table.name + "." + column.name,
                                 "REINDEX DATABASE",
                                 "REPAIR DATABASE",
                                 "DIAGNOSE TABLE " + table.name,
                                 "DIAGNOSE DATABASE"};
    Step step{EStep::kMaintenance, statements[Below(std::size(statements))]};
    step.what = "maintenance";
    return step;
}

// Chooses the next step by ranges of a draw from 0 to 99, so the distance between two bounds is
// the share of a step in percent: updates have 40 - 28 = 12, collations 60 - 47 = 13 and
// maintenance the last 8.
RewritesGenerator::Step RewritesGenerator::MakeStep() {
    Table& table = PickTable();
    // A full table gets deletes in place of inserts, which keeps ordinary tables at about 70
    // records.
    const bool isFull = table.records.size() > (table.isTall ? kMostTallRecords : 70);
    const int draw = Below(100);
    if (draw < 28) {
        return isFull || (draw < 4 && !table.records.empty()) ? Delete(table) : Insert(table);
    }
    if (draw < 40) {
        // Update and Delete need a record to pick, so an empty table gets an insert.
        return table.records.empty() ? Insert(table) : Update(table);
    }
    if (draw < 47) {
        return table.records.empty() ? Insert(table) : Delete(table);
    }
    if (draw < 60) {
        // From here on only Modify and ObjectEncryption use the table drawn above. The other steps
        // that need one draw their own.
        return SetCollation();
    }
    if (draw < 64) {
        return SetEncoding();
    }
    if (draw < 69) {
        return RefusedSetting();
    }
    if (draw < 72) {
        return Modify(table);
    }
    if (draw < 78) {
        return OneIn(3) ? ObjectEncryption(table) : Encryption();
    }
    if (draw < 83) {
        // Flush and reopen carry no SQL and do not touch the model, so records, settings and keys
        // are expected to be the same afterwards.
        return {EStep::kFlush, "", {}, "flush"};
    }
    if (draw < 89) {
        return {EStep::kReopen, "", {}, "reopen"};
    }
    if (draw < 92) {
        return ReopenWrongKey();
    }
    return Maintenance();
}

}  // namespace ork::test
