/*
 * Fills SQL tables with generated texts under a drawn collation, keeps a model of the same records
 * in memory, and holds the engine's answers against what ICU's collator says of that model.
 * Changes that the engine accepts are repeated in mRecords and mPartners, and the Expect methods
 * work out the right rows from those maps through mCurrent, the collation in force. The test body
 * sets the collation, fills, checks, reopens and changes, repeating the full check after each
 * stage. mCurrent has to be switched together with the database's collation, or right answers
 * would be judged by the wrong order.
 */
#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ZShared/Errors/Exception.h"
#include "ZShared/Values/ValueFactory.h"
#include "tests/Indexes/CollationGenerator.h"
#include "tests/Support/IcuCollator.h"
#include "tests/Support/Seeds.h"
#include "tests/Support/SqlTest.h"
#include "tests/Support/UnicodeUnits.h"

namespace ork::test {
namespace {

using Value = std::optional<std::u16string>;
using EWhere = CollationGenerator::EWhere;

// Null becomes the word NULL, the form in which expected rows are held against those of Query and
// which FromRow turns back into a null.
std::string Utf8(const Value& inValue) {
    return inValue ? String(*inValue).toUtf8() : "NULL";
}

// The call names its namespace because a plain Escaped(*inValue) would find this very function
// first, turn the text into a Value and call itself without end.
std::string Escaped(const Value& inValue) {
    return inValue ? test::Escaped(*inValue) : "NULL";
}

// The view points into a temporary String that dies with the expression, so the text is copied
// into a string of its own.
Value FromRow(const std::string& inText) {
    return inText == "NULL" ? Value() : Value(std::u16string(String(inText).view()));
}

/// ICU's own collator with the collation's attributes, which judges every answer.
class IcuCollation {
public:
    /// A collation whose attributes, those not given, are those of inFormer: a database's or a table's
    /// collation keeps every attribute that it has when its locale changes, so that the new locale's
    /// collator takes them in the place of its own defaults, as a Danish one does upper case first.
    IcuCollation(const std::string& inLocale, const std::vector<CollationGenerator::Attribute>& inAttributes,
                 const IcuCollation* inFormer = nullptr)
        : mLocale(inLocale) {
        // ICU's functions return at once when handed a status that already holds a failure, so the
        // first error in this constructor lasts until the check after the attributes are set.
        // Warnings, such as a locale falling back to the root's rules, count as success.
        UErrorCode status = U_ZERO_ERROR;
        mCollator = ucol_open(inLocale.c_str(), &status);
        EXPECT_TRUE(U_SUCCESS(status)) << inLocale;
        // Runs only with a former collation, and before the given attributes are applied, so that
        // those overwrite what is copied here.
        for (int attribute = 0; inFormer && attribute < UCOL_ATTRIBUTE_COUNT; ++attribute) {
            const auto kind = static_cast<UColAttribute>(attribute);
            ucol_setAttribute(mCollator, kind, ucol_getAttribute(inFormer->mCollator, kind, &status),
                              &status);
        }
        for (const auto& [name, value] : inAttributes) {
            EXPECT_TRUE(SetCollatorAttribute(mCollator, name, value, status)) << name << " " << value;
        }
        EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
        // Where ICU's comparison is not transitive, the engine compares by sort keys, and so does the model.
        const auto is = [&](UColAttribute inAttribute, UColAttributeValue inValue) {
            return ucol_getAttribute(mCollator, inAttribute, &status) == inValue;
        };
        // Worked out once, so the attributes of mCollator must not change afterwards. Shifted
        // punctuation at the third strength gives true, the same at the first strength gives
        // false, and numeric collation gives true at any strength.
        mComparesBySortKeys =
            is(UCOL_NUMERIC_COLLATION, UCOL_ON) ||
            (!is(UCOL_STRENGTH, UCOL_PRIMARY) &&
             (is(UCOL_ALTERNATE_HANDLING, UCOL_SHIFTED) || is(UCOL_FRENCH_COLLATION, UCOL_ON)));
    }
    ~IcuCollation() {
        // The second collator exists only if UnitsEqualIgnoringCase was called.
        if (mCaseBlind) {
            ucol_close(mCaseBlind);
        }
        ucol_close(mCollator);
    }
    // The object owns its collators as bare pointers, and a copy would close them twice. As this
    // rules out moving too, the fixture builds its collations in place or holds them by
    // unique_ptr.
    IcuCollation(const IcuCollation&) = delete;
    IcuCollation& operator=(const IcuCollation&) = delete;

    const std::string& get_Locale() const { return mLocale; }

    /// NULL before every text. By ICU's comparison, or by its sort keys, which sorts use: where case is a
    /// level of its own and upper case comes first, ICU 72's sort keys order some long texts otherwise than
    /// its comparison does. Under numeric collation, and beyond the first strength with shifted punctuation
    /// or accents weighed from the end, always by the sort keys.
    int Compare(const Value& inLeft, const Value& inRight, bool inBySortKeys = false) {
        // Two nulls compare equal here, which puts all null records into one class for GROUP BY.
        // Searches and joins, where a null matches nothing, have to exclude nulls themselves
        // before they call this.
        if (!inLeft || !inRight) {
            return inLeft ? 1 : (inRight ? -1 : 0);
        }
        if (inBySortKeys || mComparesBySortKeys) {
            // The comparison of std::string weighs bytes as unsigned, as the order of sort keys
            // demands. Both keys are references into the cache, and the second call may add an
            // entry, but a std::map leaves its other entries in place.
            const int order = SortKey(*inLeft).compare(SortKey(*inRight));
            return order < 0 ? -1 : (order > 0 ? 1 : 0);
        }
        const UCollationResult order =
            ucol_strcoll(mCollator, inLeft->data(), static_cast<std::int32_t>(inLeft->size()),
                         inRight->data(), static_cast<std::int32_t>(inRight->size()));
        return order == UCOL_LESS ? -1 : (order == UCOL_GREATER ? 1 : 0);
    }
    // Equality is the collation's, not that of units: at the first strength "a" and "A" are equal.
    // Checks that rely on it therefore accept any text of a class, not one fixed spelling.
    bool Equal(const Value& inLeft, const Value& inRight) { return Compare(inLeft, inRight) == 0; }

    /// Whether the two units are equal as ILIKE compares them: at most at the second strength, without
    /// a level for case.
    bool UnitsEqualIgnoringCase(char16_t inLeft, char16_t inRight) {
        // Works on a clone, made at the first call, because lowering the strength of mCollator
        // itself would change what Compare and the cached sort keys mean.
        if (!mCaseBlind) {
            UErrorCode status = U_ZERO_ERROR;
            mCaseBlind = ucol_clone(mCollator, &status);
            // The strengths are numbered upwards, so the third and higher ones drop to the second
            // while a first-strength collation stays as weak as it is. The case level is switched
            // off as well, since it would tell "a" from "A" even at the first strength.
            if (ucol_getAttribute(mCaseBlind, UCOL_STRENGTH, &status) > UCOL_SECONDARY) {
                ucol_setAttribute(mCaseBlind, UCOL_STRENGTH, UCOL_SECONDARY, &status);
            }
            ucol_setAttribute(mCaseBlind, UCOL_CASE_LEVEL, UCOL_OFF, &status);
        }
        // Each unit is passed as a text of length one, so half of a surrogate pair is weighed by
        // itself. Identical units need no collator.
        return inLeft == inRight || ucol_strcoll(mCaseBlind, &inLeft, 1, &inRight, 1) == UCOL_EQUAL;
    }

private:
    const std::string& SortKey(const std::u16string& inText) {
        // One lookup both finds and reserves the entry, so the key of a text is computed once
        // however many sorts and searches compare it. The cache stays right only because mCollator
        // is not altered after construction.
        auto [place, isNew] = mSortKeys.try_emplace(inText);
        if (isNew) {
            const auto length = static_cast<std::int32_t>(inText.size());
            std::string& key = place->second;
            // With no buffer, ICU only returns the number of bytes that the key needs, its closing
            // zero byte included. The second call then fills a string of exactly that size.
            key.resize(
                static_cast<std::size_t>(ucol_getSortKey(mCollator, inText.data(), length, nullptr, 0)));
            ucol_getSortKey(mCollator, inText.data(), length, reinterpret_cast<std::uint8_t*>(key.data()),
                            static_cast<std::int32_t>(key.size()));
        }
        return place->second;
    }

    std::string mLocale;
    UCollator* mCollator = nullptr;
    UCollator* mCaseBlind = nullptr;
    bool mComparesBySortKeys = false;
    std::map<std::u16string, std::string> mSortKeys;
};

/// LIKE by units: "%" for any run and "_" for any one unit, and no escapes, as no text holds a backslash.
template <class Equal>
bool Like(std::u16string_view inText, std::u16string_view inPattern, const Equal& inEqual) {
    // matches[j]: whether the units of the text read so far match the pattern's first j units.
    std::vector<char> matches(inPattern.size() + 1, 0);
    // The empty beginning of the pattern matches the empty text. The loop below extends this over
    // leading "%" signs only: for "%%a" the row starts as 1, 1, 1, 0.
    matches[0] = 1;
    for (std::size_t j = 1; j <= inPattern.size(); ++j) {
        matches[j] = matches[j - 1] && inPattern[j - 1] == u'%';
    }
    for (const char16_t unit : inText) {
        // next[0] stays 0, because once a unit has been read the empty beginning of the pattern no
        // longer matches.
        std::vector<char> next(inPattern.size() + 1, 0);
        for (std::size_t j = 1; j <= inPattern.size(); ++j) {
            const char16_t wanted = inPattern[j - 1];
            // A "%" matches if it takes nothing, which is next[j - 1], or if it takes this unit
            // after the ones before, which is matches[j]. For the text "ab" and the pattern "a%"
            // the row goes from 1, 0, 0 to 0, 1, 1 after "a" and to 0, 0, 1 after "b", so the text
            // matches.
            next[j] = wanted == u'%' ? next[j - 1] || matches[j]
                                     : matches[j - 1] && (wanted == u'_' || inEqual(unit, wanted));
        }
        matches = std::move(next);
    }
    return matches[inPattern.size()] != 0;
}

// Maps the whole text at once by the locale's rules, so that a Turkish "i" becomes a dotted
// capital. One unit can grow to as many as three, hence the size of the buffer: a lone "ß" gets
// room for 7 units and uses 2 as "SS".
std::u16string CaseMapped(const std::u16string& inText, const std::string& inLocale, bool inUpper) {
    std::u16string mapped(inText.size() * 3 + 4, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    const auto mapper = inUpper ? u_strToUpper : u_strToLower;
    const std::int32_t length =
        mapper(reinterpret_cast<UChar*>(mapped.data()), static_cast<std::int32_t>(mapped.size()),
               reinterpret_cast<const UChar*>(inText.data()), static_cast<std::int32_t>(inText.size()),
               inLocale.c_str(), &status);
    // Cuts the buffer to the length that ICU reports. A failure gives an empty text, which then
    // differs from any answer that is not empty.
    mapped.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
    return mapped;
}

// The model of one row of t. As one field stands for several columns, a statement that writes one
// of them must write the same text to the others: a with p, w and h, and u with v.
struct Record {
    Value a;           ///< Also in p, which has no index, in w, a TEXT column, and in h, which is hashed.
    std::u16string u;  ///< Also in v, which a unique hash index keeps.
    std::u16string c;
    std::int64_t n = 0;
};

// Pairs a column's name in SQL with the way to its value in the model, so that the same checks run
// over every column.
struct Column {
    const char* name;
    std::function<Value(const Record&)> value;
};

// The names are pasted into statements, so they must be columns that MakeTables creates. Columns
// that read the same field must give the same answers, whichever index, if any, serves the query.
const Column kColumns[] = {
    {"a", [](const Record& inRecord) { return inRecord.a; }},
    {"p", [](const Record& inRecord) { return inRecord.a; }},
    {"w", [](const Record& inRecord) { return inRecord.a; }},
    {"h", [](const Record& inRecord) { return inRecord.a; }},
    {"u", [](const Record& inRecord) { return Value(inRecord.u); }},
    {"v", [](const Record& inRecord) { return Value(inRecord.u); }},
    {"c", [](const Record& inRecord) { return Value(inRecord.c); }},
};

// ExpectTaken accepts either code as a refusal, since one insert can collide in u and in c with n
// at once. Any other error counts as a failure.
constexpr ErrorCode kDuplicateValue = 0x23503;
constexpr ErrorCode kDuplicateInCompound = 0x83504;

/// Fills a table of texts under a collation that the seed draws, with a plain index, a unique one, a
/// compound unique one and a column with none, and holds what every road of the engine answers against ICU's
/// collator: sorts, extremes, groups, searches, patterns, joins and the refusals of the unique indexes, again
/// after reopening and after changing the records.
class GeneratedCollationTest : public SqlTest, public testing::WithParamInterface<std::uint32_t> {
protected:
    GeneratedCollationTest() : mGenerator(GetParam()) {}

    void SetUp() override {
        // Asked before the test sets any collation, so this is the locale that the database has by
        // itself.
        const Rows locale = Query("GET PROPERTY LocaleName OF DATABASE");
        ASSERT_EQ(locale.size(), 1U);
        mDefault.emplace(locale[0][0], std::vector<CollationGenerator::Attribute>());
        // An empty drawn locale keeps the database's own, so that only attributes differ. The
        // default collation is handed over as the former one, whose attributes remain wherever the
        // draw gives none.
        mFinal.emplace(mGenerator.get_Locale().empty() ? locale[0][0] : mGenerator.get_Locale(),
                       mGenerator.get_Attributes(), &*mDefault);
        // Only a seed that changes a filled database starts with the default in force. For the
        // others the final collation is set before the first insert.
        mCurrent = mGenerator.get_Where() == EWhere::kChangedDatabase ? &*mDefault : &*mFinal;
        // SET PROPERTY sets the locale, then each attribute in turn, and the indexes follow each step.
        const std::vector<CollationGenerator::Attribute>& attributes = mGenerator.get_Attributes();
        // Builds the states before the last one, which is mFinal itself. With two attributes these
        // are the new locale with none of them and the new locale with the first.
        for (std::size_t count = 0; count < attributes.size(); ++count) {
            mSteps.push_back(std::make_unique<IcuCollation>(
                mFinal->get_Locale(), std::vector(attributes.begin(), attributes.begin() + count),
                &*mDefault));
        }
    }

    // Lets the engine's errors through: ExpectTaken catches them to judge a refusal, and anywhere
    // else an error ends the test.
    void Run(const std::string& inSql, const std::vector<Value>& inBinds = {}) {
        Execute(inSql, MakeBinds(inBinds));
    }

    // Turns an error into a recorded failure and an empty answer, so that one query that fails
    // does not keep the remaining checks from running.
    Rows Ask(const std::string& inSql, const std::vector<Value>& inBinds = {}) {
        try {
            return Query(inSql, MakeBinds(inBinds));
        } catch (const xException& error) {
            ADD_FAILURE() << Described(inSql, inBinds) << ": " << error.get_ErrorString().toUtf8();
            return {};
        }
    }

    // A null value would be bound as an empty text, so callers write the word NULL into the
    // statement instead and leave the value out of the binds.
    static smart_ptr<zsql::BindValues> MakeBinds(const std::vector<Value>& inBinds) {
        if (inBinds.empty()) {
            return nullptr;
        }
        auto binds = MakeRef<zsql::BindValues>();
        for (const Value& value : inBinds) {
            binds->AddItem(CreateValueString(value ? std::u16string_view(*value) : std::u16string_view()));
        }
        return binds;
    }

    // Gives a failure message all it takes to repeat the statement: the SQL, its binds, the drawn
    // collation and the stage. While Fill runs the stage is still empty, as ExpectAll sets it.
    std::string Described(const std::string& inSql, const std::vector<Value>& inBinds) const {
        std::string text = inSql;
        for (const Value& value : inBinds) {
            text += " [" + Escaped(value) + "]";
        }
        return text + " under " + mGenerator.Describe() + " (" + mStage + ")";
    }

    // The model compares whole texts of c, so the unique index on c(8) and n is expected to refuse
    // a row only when the full texts are equal, not just their beginnings. u and v receive the
    // same text, so the UNIQUE column and the unique hash index must agree on each refusal.
    void MakeTables() {
        Run("CREATE TABLE t (id INTEGER, a VARCHAR(320), p VARCHAR(320), w TEXT, u VARCHAR(320) UNIQUE, "
            "c STRING(320), n INTEGER, h VARCHAR(320), v VARCHAR(320)); CREATE INDEX ia ON t (a); "
            "CREATE INDEX iw ON t (w); CREATE UNIQUE INDEX icn ON t (c(8), n); "
            "CREATE INDEX ih ON t USING HASH (h); CREATE UNIQUE INDEX iv ON t USING HASH (v); "
            "CREATE TABLE r (rid INTEGER, k VARCHAR(320), q VARCHAR(320)); CREATE INDEX ik ON r (k)");
    }

    // inObject is the part of the statement that says what to set, such as "DATABASE" or "TABLE
    // t". If the generator returns an empty setting, no statement runs.
    void SetCollation(const std::string& inObject) {
        if (const std::string setting = mGenerator.MakeSetting(inObject); !setting.empty()) {
            Run(setting);
        }
    }

    /// A unique text of no other record, for a record whose drawn one a unique index would refuse.
    static std::u16string Spare(std::int64_t inId) {
        // Digits differ already at the first strength, so the spares of two records stay apart
        // even in a weak collation. Id 12 gives "qq12".
        return u"qq" + std::u16string(String(std::to_string(inId)).view());
    }

    // Whether the unique indexes on u and v should accept the text. The record's own id is passed
    // over, so an update may replace a text by one equal to it; for a new id nothing is passed
    // over.
    bool TakesU(IcuCollation& inCollation, std::int64_t inId, const std::u16string& inU) {
        return std::ranges::none_of(mRecords, [&](const auto& inEntry) {
            return inEntry.first != inId && inCollation.Equal(inEntry.second.u, inU);
        });
    }
    // Both parts have to collide: an equal c with another n is accepted.
    bool TakesCN(IcuCollation& inCollation, std::int64_t inId, const std::u16string& inC, std::int64_t inN) {
        return std::ranges::none_of(mRecords, [&](const auto& inEntry) {
            return inEntry.first != inId && inEntry.second.n == inN &&
                   inCollation.Equal(inEntry.second.c, inC);
        });
    }

    /// Before the collation changes, a text that the collation of any step of the change would refuse is
    /// replaced by a spare one: a change that makes the keys of a unique index equal is refused.
    void KeepUniqueUnderEveryStep(std::int64_t inId, Record& ioRecord) {
        // With the final collation already in force no later change can make keys equal, so the
        // drawn texts stay as they are and duplicates reach the engine to be refused.
        if (mCurrent == &*mFinal) {
            return;
        }
        // The default belongs to the list because it is in force while the table is filled, so a
        // record that it would refuse is altered here as well.
        std::vector<IcuCollation*> collations = {&*mDefault, &*mFinal};
        for (const auto& step : mSteps) {
            collations.push_back(step.get());
        }
        // u and c are judged apart, so only the text that collides is replaced. A spare put in for
        // one collation is tested again under those that follow.
        for (IcuCollation* collation : collations) {
            if (!TakesU(*collation, inId, ioRecord.u)) {
                ioRecord.u = Spare(inId);
            }
            if (!TakesCN(*collation, inId, ioRecord.c, ioRecord.n)) {
                ioRecord.c = Spare(inId);
            }
        }
    }

    /// Runs a change that a unique index may refuse, and holds its answer against the model's.
    bool ExpectTaken(const std::string& inSql, const std::vector<Value>& inBinds, bool inExpectTaken) {
        // Returns what the engine did, not what the model expected. Callers update the model by
        // this result, so that after one wrong answer the model still mirrors the table and later
        // checks do not fail because of it.
        bool isTaken = true;
        try {
            Run(inSql, inBinds);
        } catch (const xException& error) {
            isTaken = false;
            const ErrorCode code = error.get_ErrorCode();
            EXPECT_TRUE(code == kDuplicateValue || code == kDuplicateInCompound)
                << Described(inSql, inBinds) << ": " << error.get_ErrorString().toUtf8();
        }
        EXPECT_EQ(isTaken, inExpectTaken) << "unique refusal " << Described(inSql, inBinds);
        return isTaken;
    }

    void Insert(std::int64_t inId) {
        // Values in braces are evaluated from left to right, so the four draws come in a fixed
        // order. As arguments of a function call in parentheses they could come in any order, and
        // a seed would not mean the same everywhere.
        Record record{mGenerator.MakeValue(8), mGenerator.MakeText(), mGenerator.MakeText(),
                      static_cast<std::int64_t>(mGenerator.Below(3))};
        KeepUniqueUnderEveryStep(inId, record);
        // Worked out after the texts may have been replaced, and before the insert, while mRecords
        // still lacks this record.
        const bool expected =
            TakesU(*mCurrent, inId, record.u) && TakesCN(*mCurrent, inId, record.c, record.n);
        const std::string a = record.a ? "?" : "NULL";
        // The binds follow the question marks: four times a, twice u and once c, seven in all, or
        // only the last three when a is written as NULL.
        const std::vector<Value> binds = record.a ? std::vector<Value>{record.a, record.a, record.a, record.a,
                                                                       record.u, record.u, record.c}
                                                  : std::vector<Value>{record.u, record.u, record.c};
        if (ExpectTaken("INSERT INTO t (id, a, p, w, h, u, v, c, n) VALUES (" + std::to_string(inId) + ", " +
                            a + ", " + a + ", " + a + ", " + a + ", ?, ?, ?, " + std::to_string(record.n) +
                            ")",
                        binds, expected)) {
            mRecords[inId] = record;
        }
    }

    void InsertPartner(std::int64_t inId) {
        // Most partners take a text of a record, drawn again.
        Value k = mGenerator.MakeValue(10);
        // k and q receive the same text, so one entry models both columns. r has no unique index,
        // so its inserts go through Run and no refusal is expected.
        mPartners[inId] = k;
        const std::string text = k ? "?" : "NULL";
        Run("INSERT INTO r VALUES (" + std::to_string(inId) + ", " + text + ", " + text + ")",
            k ? std::vector<Value>{k, k} : std::vector<Value>{});
    }

    // Refused records leave gaps in the ids from 1 to 150. Change numbers its new records from
    // 1000 and its partners from 61, so no id is given twice.
    void Fill() {
        for (std::int64_t id = 1; id <= 150; ++id) {
            Insert(id);
        }
        for (std::int64_t id = 1; id <= 60; ++id) {
            InsertPartner(id);
        }
    }

    // Makes 60 random changes, each to the table and the model alike. By the time it is called
    // mCurrent is the final collation for every seed, so inserts are no longer altered to fit and
    // real refusals occur.
    void Change() {
        std::int64_t nextId = 1000;
        for (int count = 0; count < 60; ++count) {
            // Deletions can empty the table, and then there is no record to pick, so the step
            // inserts one instead.
            if (mRecords.empty()) {
                Insert(nextId++);
                continue;
            }
            auto place = mRecords.begin();
            std::advance(place, mGenerator.Below(static_cast<std::uint32_t>(mRecords.size())));
            const std::int64_t id = place->first;
            const std::string where = " WHERE id = " + std::to_string(id);
            switch (mGenerator.Below(6)) {
                case 0: Insert(nextId++); break;
                case 1: {
                    const Value a = mGenerator.MakeValue(8);
                    const std::string text = a ? "?" : "NULL";
                    // All four columns are set together, because one field of the model stands for
                    // them. None has a unique index, so no refusal is expected.
                    Run("UPDATE t SET a = " + text + ", p = " + text + ", w = " + text + ", h = " + text +
                            where,
                        a ? std::vector<Value>{a, a, a, a} : std::vector<Value>{});
                    place->second.a = a;
                    break;
                }
                case 2: {
                    const std::u16string u = mGenerator.MakeText();
                    // The expectation is an argument and so is worked out before the statement
                    // runs, while the model still holds the old text. The model takes the new one
                    // only if the engine did.
                    if (ExpectTaken("UPDATE t SET u = ?, v = ?" + where, {u, u}, TakesU(*mCurrent, id, u))) {
                        place->second.u = u;
                    }
                    break;
                }
                case 3: {
                    const std::u16string c = mGenerator.MakeText();
                    const std::int64_t n = mGenerator.Below(3);
                    // Text and number change in one statement, so the compound key is judged as
                    // the new pair, never as the new text with the old number.
                    if (ExpectTaken("UPDATE t SET c = ?, n = " + std::to_string(n) + where, {c},
                                    TakesCN(*mCurrent, id, c, n))) {
                        place->second.c = c;
                        place->second.n = n;
                    }
                    break;
                }
                case 4:
                    Run("DELETE FROM t" + where);
                    mRecords.erase(place);
                    break;
                default: {
                    // Deletes every record whose text the collation takes for this one, found by a scan.
                    const Value a = place->second.a;
                    // An equality with null finds no row, so for such a record the step does
                    // nothing.
                    if (!a) {
                        break;
                    }
                    Run("DELETE FROM t WHERE p = ?", {a});
                    // Compare never finds a null equal to a text, so records with a null stay in
                    // the model, as they do in the table.
                    std::erase_if(mRecords,
                                  [&](const auto& inEntry) { return mCurrent->Equal(inEntry.second.a, a); });
                    break;
                }
            }
        }
        for (std::int64_t id = 61; id <= 80; ++id) {
            InsertPartner(id);
        }
    }

    // What the answers must be.

    std::vector<std::int64_t> Ids(const std::function<bool(std::int64_t, const Record&)>& inKeeps) const {
        // The map is ordered by id, so the result is ascending. Sorted relies on this for ties and
        // ExpectIds for comparing lists.
        std::vector<std::int64_t> ids;
        for (const auto& [id, record] : mRecords) {
            if (inKeeps(id, record)) {
                ids.push_back(id);
            }
        }
        return ids;
    }

    // Pass true for a query without ORDER BY, whose rows may come in any order, and false where
    // the order is what is being checked. Repeated ids are kept, so a row that is returned twice
    // shows as a difference.
    static std::vector<std::int64_t> IdsOf(const Rows& inRows, bool inSort) {
        std::vector<std::int64_t> ids;
        for (const Row& row : inRows) {
            ids.push_back(std::stoll(row.at(0)));
        }
        if (inSort) {
            std::ranges::sort(ids);
        }
        return ids;
    }

    void ExpectIds(const std::string& inSql, const std::vector<Value>& inBinds, const std::string& inKind,
                   const std::function<bool(const Value&)>& inKeeps, const Column& inColumn) {
        const std::vector<std::int64_t> expected =
            Ids([&](std::int64_t, const Record& inRecord) { return inKeeps(inColumn.value(inRecord)); });
        const std::vector<std::int64_t> found = IdsOf(Ask(inSql, inBinds), true);
        if (found == expected) {
            return;
        }
        std::vector<std::int64_t> differing;
        // Needs both lists sorted, which they are. For found 1, 3 and expected 1, 2 it leaves 2
        // and 3, so the message lists only the records in dispute, with their texts.
        std::ranges::set_symmetric_difference(found, expected, std::back_inserter(differing));
        std::string values;
        for (const std::int64_t id : differing) {
            const auto place = mRecords.find(id);
            values +=
                " " + std::to_string(id) + " " +
                (place == mRecords.end() ? std::string("(none)") : Escaped(inColumn.value(place->second)));
        }
        ADD_FAILURE() << inKind << " " << Described(inSql, inBinds) << ": found " << found.size()
                      << ", expected " << expected.size() << ", differing:" << values;
    }

    // Compares the stored texts exactly, not through the collation, and so also notices a text
    // that was exchanged for one the collation holds equal.
    void ExpectContents() {
        Rows expected;
        for (const auto& [id, record] : mRecords) {
            expected.push_back({std::to_string(id), Utf8(record.a), Utf8(record.a), Utf8(record.a),
                                Utf8(record.u), Utf8(record.c), std::to_string(record.n)});
        }
        EXPECT_EQ(Ask("SELECT id, a, p, w, u, c, n FROM t ORDER BY id"), expected) << "contents " << mStage;
    }

    /// The records in the order that inOrder gives them, ties by their ids.
    std::vector<std::int64_t> Sorted(std::vector<std::int64_t> inIds,
                                     const std::function<int(const Record&, const Record&)>& inOrder) const {
        // A stable sort keeps tied records in the order they came in, so ties follow the ids only
        // because callers pass them ascending.
        std::ranges::stable_sort(inIds, [&](std::int64_t inLeft, std::int64_t inRight) {
            return inOrder(mRecords.at(inLeft), mRecords.at(inRight)) < 0;
        });
        return inIds;
    }

    /// A sort's rows in the collation's order, by ICU's comparison or by its sort keys.
    void ExpectOrder(const std::string& inSql, const std::vector<std::int64_t>& inIds,
                     const std::function<int(const Record&, const Record&, bool)>& inOrder) {
        const std::vector<std::int64_t> found = IdsOf(Ask(inSql), false);
        const auto by = [&](bool inBySortKeys) {
            return Sorted(inIds, [&](const Record& inLeft, const Record& inRight) {
                return inOrder(inLeft, inRight, inBySortKeys);
            });
        };
        // The whole answer must follow one of the two orders; a mixture fails. The sort by sort
        // keys is done only when the first order does not fit, and the message always shows the
        // order by comparison.
        if (const std::vector<std::int64_t> expected = by(false); found != expected && found != by(true)) {
            EXPECT_EQ(found, expected) << "order " << Described(inSql, {});
        }
    }

    void ExpectOrders(const Column& inColumn) {
        const std::string name = inColumn.name;
        std::vector<std::int64_t> ids = Ids([](std::int64_t, const Record&) { return true; });
        ExpectOrder("SELECT id FROM t ORDER BY " + name + ", id", ids,
                    [&](const Record& inLeft, const Record& inRight, bool inBySortKeys) {
                        return mCurrent->Compare(inColumn.value(inLeft), inColumn.value(inRight),
                                                 inBySortKeys);
                    });
        // The descending check leaves nulls out. It swaps the operands instead of reversing the
        // list, as ties still go by ascending id: with 1 "a", 2 "b" and 3 "a" the rows are 2, 1,
        // 3.
        std::erase_if(ids, [&](std::int64_t inId) { return !inColumn.value(mRecords.at(inId)); });
        ExpectOrder("SELECT id FROM t WHERE " + name + " IS NOT NULL ORDER BY " + name + " DESC, id", ids,
                    [&](const Record& inLeft, const Record& inRight, bool inBySortKeys) {
                        return mCurrent->Compare(inColumn.value(inRight), inColumn.value(inLeft),
                                                 inBySortKeys);
                    });
    }

    /// The classes of equal texts, each as its ids, in the collation's order.
    std::vector<std::vector<std::int64_t>> Classes(const Column& inColumn) {
        std::vector<std::int64_t> ids = Ids([](std::int64_t, const Record&) { return true; });
        const auto valueOf = [&](std::int64_t inId) { return inColumn.value(mRecords.at(inId)); };
        // Sorting brings equal texts together, so one pass that compares each record with the
        // first of the last class is enough. At the first strength 1 "a", 2 "b" and 3 "A" sort as
        // 1, 3, 2 and give the classes 1, 3 and 2. Nulls, if there are any, form the first class.
        std::ranges::stable_sort(ids, [&](std::int64_t inLeft, std::int64_t inRight) {
            return mCurrent->Compare(valueOf(inLeft), valueOf(inRight)) < 0;
        });
        std::vector<std::vector<std::int64_t>> classes;
        for (const std::int64_t id : ids) {
            if (classes.empty() || !mCurrent->Equal(valueOf(classes.back().front()), valueOf(id))) {
                classes.emplace_back();
            }
            classes.back().push_back(id);
        }
        return classes;
    }

    void ExpectGroups(const Column& inColumn) {
        const std::string name = inColumn.name;
        const auto classes = Classes(inColumn);
        const auto valueOf = [&](std::int64_t inId) { return inColumn.value(mRecords.at(inId)); };

        Rows expected;
        for (const auto& ids : classes) {
            // Which text stands for a group is left open by the query, so a group is recognised by
            // its size and its least and greatest id.
            expected.push_back({std::to_string(ids.size()), std::to_string(std::ranges::min(ids)),
                                std::to_string(std::ranges::max(ids))});
        }
        // GROUP BY promises no order, so both sides are sorted as rows of strings before they are
        // compared.
        std::ranges::sort(expected);
        const std::string grouping = "SELECT COUNT(*), MIN(id), MAX(id) FROM t GROUP BY " + name;
        Rows groups = Ask(grouping);
        std::ranges::sort(groups);
        EXPECT_EQ(groups, expected) << "groups " << Described(grouping, {});

        // Each distinct text stands for one class, and every class has one.
        const std::string distinct = "SELECT DISTINCT " + name + " FROM t";
        std::vector<int> counts(classes.size(), 0);
        for (const Row& row : Ask(distinct)) {
            const Value value = FromRow(row.at(0));
            const auto place = std::ranges::find_if(classes, [&](const auto& inClass) {
                return mCurrent->Equal(valueOf(inClass.front()), value);
            });
            if (place == classes.end()) {
                ADD_FAILURE() << "distinct " << Described(distinct, {}) << " gives " << row.at(0)
                              << ", of no record";
            } else {
                ++counts[static_cast<std::size_t>(place - classes.begin())];
            }
        }
        // A count of 0 means that a class is missing from the answer, and 2 that the engine split
        // one class into two distinct texts.
        EXPECT_TRUE(std::ranges::all_of(counts, [](int inCount) { return inCount == 1; }))
            << "distinct " << Described(distinct, {});

        // Extremes: any text of the least or greatest class.
        const std::string extremes = "SELECT MIN(" + name + "), MAX(" + name + ") FROM t";
        const Rows found = Ask(extremes);
        std::vector<std::vector<std::int64_t>> texts = classes;
        // MIN and MAX pass over nulls, so their class is dropped first. The ends of what remains
        // are the least and greatest texts, and with nothing left both answers must be null.
        std::erase_if(texts, [&](const auto& inClass) { return !valueOf(inClass.front()); });
        if (found.size() == 1 && found[0].size() == 2) {
            const Value least = texts.empty() ? Value() : valueOf(texts.front().front());
            const Value greatest = texts.empty() ? Value() : valueOf(texts.back().front());
            const Value foundLeast = FromRow(found[0][0]);
            const Value foundGreatest = FromRow(found[0][1]);
            EXPECT_TRUE(least.has_value() == foundLeast.has_value() && mCurrent->Equal(least, foundLeast))
                << "min " << Described(extremes, {}) << " gives " << found[0][0] << " for " << Utf8(least);
            EXPECT_TRUE(greatest.has_value() == foundGreatest.has_value() &&
                        mCurrent->Equal(greatest, foundGreatest))
                << "max " << Described(extremes, {}) << " gives " << found[0][1] << " for " << Utf8(greatest);
        } else {
            ADD_FAILURE() << Described(extremes, {});
        }
    }

    Value Probe() {
        // Mostly a record's text drawn again, else a new one.
        if (!mRecords.empty() && mGenerator.OneIn(2)) {
            auto place = mRecords.begin();
            std::advance(place, mGenerator.Below(static_cast<std::uint32_t>(mRecords.size())));
            // A record with a null falls through to a new text, so the result is never null, and
            // ExpectSearches may dereference it.
            if (place->second.a) {
                return place->second.a;
            }
        }
        return mGenerator.MakeText();
    }

    void ExpectSearches(const Column& inColumn) {
        const std::string name = inColumn.name;
        IcuCollation& order = *mCurrent;
        for (int count = 0; count < 6; ++count) {
            const Value v = Probe();
            const Value other = Probe();
            const Value third = Probe();
            ExpectIds(
                "SELECT id FROM t WHERE " + name + " = ?", {v}, "equal",
                [&](const Value& inValue) { return inValue && order.Equal(inValue, v); }, inColumn);
            // A null satisfies neither "=" nor "<>", which is why each condition here first asks
            // for a value. Without that test null records would be expected among the unequal
            // ones.
            ExpectIds(
                "SELECT id FROM t WHERE " + name + " <> ?", {v}, "not equal",
                [&](const Value& inValue) { return inValue && !order.Equal(inValue, v); }, inColumn);
            ExpectIds(
                "SELECT id FROM t WHERE " + name + " < ?", {v}, "less",
                [&](const Value& inValue) { return inValue && order.Compare(inValue, v) < 0; }, inColumn);
            ExpectIds(
                "SELECT id FROM t WHERE " + name + " >= ?", {v}, "at least",
                [&](const Value& inValue) { return inValue && order.Compare(inValue, v) >= 0; }, inColumn);
            // The bounds are not put in order: when v sorts after other, no record is expected.
            ExpectIds(
                "SELECT id FROM t WHERE " + name + " BETWEEN ? AND ?", {v, other}, "between",
                [&](const Value& inValue) {
                    return inValue && order.Compare(inValue, v) >= 0 && order.Compare(inValue, other) <= 0;
                },
                inColumn);
            ExpectIds(
                "SELECT id FROM t WHERE " + name + " IN (?, ?, ?)", {v, other, third}, "in",
                [&](const Value& inValue) {
                    return inValue && (order.Equal(inValue, v) || order.Equal(inValue, other) ||
                                       order.Equal(inValue, third));
                },
                inColumn);
            // As the dialect's guide says, LIKE with a pattern that only ends with "%" finds the texts that
            // begin with its text under the collation: any beginning that equals it, of whatever length, that
            // parts no character from its marks. Any other LIKE compares units exactly, whatever the
            // collation, and ILIKE compares each unit through the collation at the second strength at most,
            // without case.
            const Value pattern = mGenerator.MakePattern(*v);
            const std::u16string& units = *pattern;
            // True if the first "%" is also the last unit, something stands before it and there is
            // no "_". "ab%" qualifies with the prefix "ab"; "a%b%" and a lone "%" do not and are
            // matched unit by unit.
            const bool isPrefix = units.size() > 1 && units.find(u'_') == std::u16string::npos &&
                                  units.find(u'%') == units.size() - 1;
            const std::u16string prefix = isPrefix ? units.substr(0, units.size() - 1) : std::u16string();
            const auto startsWith = [&](const std::u16string& inText) {
                return HasBeginning(inText, [&](std::u16string_view inBeginning) {
                    return order.Equal(std::u16string(inBeginning), prefix);
                });
            };
            ExpectIds(
                "SELECT id FROM t WHERE " + name + " LIKE ?", {pattern}, "like",
                [&](const Value& inValue) {
                    return inValue && (isPrefix ? startsWith(*inValue)
                                                : Like(*inValue, units, [](char16_t inL, char16_t inR) {
                                                      return inL == inR;
                                                  }));
                },
                inColumn);
            // ILIKE has no special case for prefixes: even "ab%" is matched unit by unit.
            ExpectIds(
                "SELECT id FROM t WHERE " + name + " ILIKE ?", {pattern}, "ilike",
                [&](const Value& inValue) {
                    return inValue && Like(*inValue, units, [&](char16_t inL, char16_t inR) {
                               return order.UnitsEqualIgnoringCase(inL, inR);
                           });
                },
                inColumn);
        }
    }

    void ExpectCompoundSearches() {
        for (int count = 0; count < 4; ++count) {
            // Every other round takes the text of the first record, so that the search has a
            // chance to find something; the drawn n may still rule that record out.
            const Value c = count % 2 == 0 && !mRecords.empty() ? Value(mRecords.begin()->second.c) : Probe();
            const std::int64_t n = mGenerator.Below(3);
            const std::string sql = "SELECT id FROM t WHERE c = ? AND n = " + std::to_string(n);
            const std::vector<std::int64_t> expected = Ids([&](std::int64_t, const Record& inRecord) {
                return inRecord.n == n && mCurrent->Equal(inRecord.c, c);
            });
            EXPECT_EQ(IdsOf(Ask(sql, {c}), true), expected) << "compound " << Described(sql, {c});
        }
        ExpectOrder("SELECT id FROM t ORDER BY c, n, id",
                    Ids([](std::int64_t, const Record&) { return true; }),
                    [&](const Record& inLeft, const Record& inRight, bool inBySortKeys) {
                        const int order = mCurrent->Compare(inLeft.c, inRight.c, inBySortKeys);
                        // The number decides only between equal texts. The difference of the two
                        // tests is 1, 0 or -1: for 2 against 1 it is 1 - 0 = 1.
                        return order != 0 ? order : (inLeft.n > inRight.n) - (inLeft.n < inRight.n);
                    });
    }

    void ExpectJoins() {
        // The pairs vary where an index is at hand: on both sides for a with k, on neither for p
        // with q, on the right only for p with k and on the left only for a with q.
        for (const auto& [left, right] :
             {std::pair{"a", "k"}, {"p", "q"}, {"w", "k"}, {"p", "k"}, {"a", "q"}}) {
            Rows expected;
            for (const auto& [id, record] : mRecords) {
                for (const auto& [rid, k] : mPartners) {
                    // The nulls must be ruled out here, since Equal would take two of them for
                    // equal while a join pairs neither.
                    if (record.a && k && mCurrent->Equal(record.a, k)) {
                        expected.push_back({std::to_string(id), std::to_string(rid)});
                    }
                }
            }
            std::ranges::sort(expected);
            const std::string sql =
                std::string("SELECT t.id, r.rid FROM t JOIN r ON t.") + left + " = r." + right;
            Rows found = Ask(sql);
            std::ranges::sort(found);
            EXPECT_EQ(found, expected) << "join " << Described(sql, {});
        }
    }

    void ExpectCaseAndLength() {
        Rows expected;
        for (const auto& [id, record] : mRecords) {
            if (!record.a) {
                continue;
            }
            // Lengths are counted in UTF-16 units, so a character outside the basic plane counts
            // as 2. The mapped texts are compared exactly, by the locale of the collation in
            // force.
            expected.push_back({std::to_string(id), std::to_string(record.a->size()),
                                String(CaseMapped(*record.a, mCurrent->get_Locale(), true)).toUtf8(),
                                String(CaseMapped(*record.a, mCurrent->get_Locale(), false)).toUtf8()});
        }
        const std::string sql =
            "SELECT id, LENGTH(a), UPPER(a), LOWER(a) FROM t WHERE a IS NOT NULL ORDER BY id";
        EXPECT_EQ(Ask(sql), expected) << "case " << Described(sql, {});
    }

    // The stage is set before the first query so that failure messages name it. The searches draw
    // new probes at each call, so the stages do not merely repeat the same questions.
    void ExpectAll(const std::string& inStage) {
        mStage = inStage;
        SCOPED_TRACE(inStage);
        ExpectContents();
        for (const Column& column : kColumns) {
            ExpectOrders(column);
            ExpectGroups(column);
            ExpectSearches(column);
        }
        ExpectCompoundSearches();
        ExpectJoins();
        ExpectCaseAndLength();
    }

    // Records, changes and probes all draw from this one generator, so adding, removing or moving
    // a draw alters what a seed produces from there on.
    CollationGenerator mGenerator;
    // Optional because the locale is known only after SetUp has asked the database. mFinal takes
    // its attributes from this one, so this is filled first.
    std::optional<IcuCollation> mDefault;
    std::optional<IcuCollation> mFinal;
    /// The collations between the default and the final one, which a change on a filled database passes.
    std::vector<std::unique_ptr<IcuCollation>> mSteps;
    // Points into mDefault or mFinal and owns nothing, so neither may be filled anew while it is
    // in use.
    IcuCollation* mCurrent = nullptr;
    std::map<std::int64_t, Record> mRecords;
    // By rid, the text that r holds in both k and q.
    std::map<std::int64_t, Value> mPartners;
    std::string mStage;
};

TEST_P(GeneratedCollationTest, EveryRoadAnswersAsIcuCollates) {
    SCOPED_TRACE(mGenerator.Describe());
    // Set before any table exists, so that the tables are created under the collation.
    if (mGenerator.get_Where() == EWhere::kNewDatabase) {
        SetCollation("DATABASE");
    }
    MakeTables();
    // Set on tables that are still empty. Both get the same setting, as ExpectJoins judges the
    // texts of t and r by one collation.
    if (mGenerator.get_Where() == EWhere::kTables) {
        SetCollation("TABLE t");
        SetCollation("TABLE r");
    }
    Fill();
    ExpectAll("filled");
    // Here the records and indexes already exist and must follow the change. mCurrent moves on
    // only after the setting has run and before the next check.
    if (mGenerator.get_Where() == EWhere::kChangedDatabase) {
        SetCollation("DATABASE");
        mCurrent = &*mFinal;
        ExpectAll("collation changed");
    }
    // After reopening, the same model must still hold, so the records, the indexes and the
    // collation all have to have been kept.
    Reopen();
    ExpectAll("reopened");
    Change();
    ExpectAll("changed");
    // The second reopening checks that the updates and deletions were kept as well, not only the
    // first inserts.
    Reopen();
    ExpectAll("changed and reopened");
}

// Each seed becomes a test of its own, with its number handed to the generator through GetParam.
INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedCollationTest,
                         testing::ValuesIn(Seeds("QUILLFERN_COLLATION_SEEDS", 1, 4)));

}  // namespace
}  // namespace ork::test
