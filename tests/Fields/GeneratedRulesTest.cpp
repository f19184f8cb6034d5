#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "ORK/publ/Quillfern.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Streams/TextStreams.h"
#include "tests/Fields/GeneratedRulesGenerator.h"
#include "tests/Support/Seeds.h"
#include "tests/Support/SqlTest.h"

// QUILLFERN_RULE_SEEDS=FIRST:COUNT runs those seeds in place of the few that run by default, and
// QUILLFERN_RULE_TRACE=1 writes every statement to the error stream.
//
// The model follows the dialect's guide where it speaks, and where it is silent takes what the engine does
// when that is sound:
// - a NULL that INSERT ... SELECT gives a NOT NULL column leaves it its default, as the insert case file
//   holds, where the NULL of a VALUES list stores zero or the empty text;
// - a record's values are settled before its checks are asked, so a check sees the zero or empty text that
//   NOT NULL puts for NULL, and a text cut to its column's width;
// - a serial draws from its sequence for each record of an INSERT that names not every column, also for one
//   that gets a value of its own, one that a check or a key then refuses and one that ON DUPLICATE KEY
//   UPDATE turns into an update: such a record starts blank with every default before the statement's
//   values are written; a row that gives every column draws only for DEFAULT;
// - a multi-record UPDATE changes the records in the order of their RecIDs, each against the others as they
//   stand, and stops at the first that it must refuse; the earlier ones keep their changes, as the rows
//   before a refused row of an INSERT stay; but an UPDATE of one column is refused before it changes any
//   record when the new values of the records whose value it changes repeat a unique key among themselves;
// - a one-column UNIQUE stands any number of NULLs, but a NOT NULL calculated column holds zero for them;
// - NEXTVAL hands out the current value only if the step from it stays within the bounds, so a sequence
//   that does not cycle never hands out the bound itself; one that cycles hands it out and starts again at
//   its start value.

namespace ork::test {
namespace {

std::vector<std::uint32_t> SeedsToRun() {
    return Seeds("QUILLFERN_RULE_SEEDS", 1, 12);
}

bool IsTraced() {
    return std::getenv("QUILLFERN_RULE_TRACE") != nullptr;
}

std::string NumberText(double inNumber) {
    char text[64];
    if (inNumber == std::floor(inNumber) && std::fabs(inNumber) < 1e17) {
        std::snprintf(text, sizeof text, "%.0f", inNumber);
    } else {
        std::snprintf(text, sizeof text, "%.1f", inNumber);
    }
    return text;
}

std::string Quoted(const std::string& inText) {
    return "'" + inText + "'";
}

template <typename T, typename F>
std::string Shown(const std::optional<T>& inValue, F inShow) {
    return inValue ? inShow(*inValue) : "NULL";
}

std::optional<double> AsDouble(const std::optional<std::int64_t>& inValue) {
    return inValue ? std::optional<double>(static_cast<double>(*inValue)) : std::nullopt;
}

struct Record {
    std::int64_t id = 0;
    std::optional<double> a;
    std::optional<std::string> s;
    std::optional<bool> f;
    std::optional<std::int64_t> dm;
    std::optional<std::int64_t> ser;
    std::int64_t recId = -1;         // learnt from the engine when the record is made
    std::optional<std::int64_t> pk;  // the key of a record of p, through the foreign key up
};

/// What a statement gives for one column of a row: a value, NULL, the keyword DEFAULT or NEXTVAL('q').
struct Given {
    enum class EKind { kValue, kNull, kDefault, kNextValue } kind = EKind::kValue;
    std::string text;  // the literal of a value
    std::optional<double> number;
    std::optional<std::string> string;
    std::optional<bool> boolean;
};

class GeneratedRulesTest : public SqlTest, public testing::WithParamInterface<std::uint32_t> {
protected:
    GeneratedRulesTest() : mGenerator(GetParam()), mSchema(mGenerator.DrawSchema()) {}

    // ---- the schema

    std::string IndexClause(int inKind, const std::string& inColumn) const {
        if (inKind == 0) {
            return "";
        }
        return std::string(inKind == 2 ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + "i_" + inColumn +
               " ON t (" + inColumn + ");";
    }

    std::string CalculatedType() const { return mSchema.aType.isInteger ? "LLONG" : "DOUBLE"; }

    void MakeTables() {
        const RulesSchema& schema = mSchema;
        std::string sql = "CREATE TABLE t (id LLONG PRIMARY KEY, a " + schema.aType.name;
        if (schema.aNotNull) {
            sql += " NOT NULL";
        }
        if (schema.aDefault) {
            sql += " DEFAULT " + NumberText(*schema.aDefault);
        }
        if (schema.aBelow) {
            sql += " CHECK (a < " + NumberText(*schema.aBelow) + ")";
        }
        sql += ", s VARCHAR(" + std::to_string(schema.sWidth) + ")";
        if (schema.sNotNull) {
            sql += " NOT NULL";
        }
        if (schema.sDefault) {
            sql += " DEFAULT " + Quoted(*schema.sDefault);
        }
        if (schema.sCheck) {
            sql += " CHECK (s <> 'bad')";
        }
        sql += ", f BOOLEAN";
        if (schema.fNotNull) {
            sql += " NOT NULL";
        }
        if (schema.fDefault) {
            sql += *schema.fDefault ? " DEFAULT TRUE" : " DEFAULT FALSE";
        }
        const std::string c1 = schema.c1IsProduct ? "t.a * " + std::to_string(schema.c1Factor)
                                                  : "t.a + " + std::to_string(schema.c1Factor);
        sql += ", c1 " + CalculatedType() + (schema.c1NotNull ? " NOT NULL" : "") + " METHOD('" + c1 + "')";
        sql += ", c2 " + CalculatedType() + (schema.c2NotNull ? " NOT NULL" : "") + " METHOD('t.c1 * 2 - 1')";
        sql +=
            ", cs VARCHAR(30)" + std::string(schema.csNotNull ? " NOT NULL" : "") + " METHOD('t.s || ''.''')";
        sql += ", dm LLONG DEFAULT METHOD('" + schema.dmExpression + "')";
        sql += std::string(", ser ") + (schema.serIs64 ? "SERIAL64" : "SERIAL32");
        sql += ", ai LONG AUTO_INCREMENT";
        if (schema.c2Above) {
            sql += ", CHECK (c2 > " + NumberText(*schema.c2Above) + ")";
        }
        const std::string indexes = IndexClause(schema.aIndex, "a") + IndexClause(schema.c1Index, "c1") +
                                    IndexClause(schema.c2Index, "c2") + IndexClause(schema.csIndex, "cs") +
                                    IndexClause(schema.serIndex, "ser");
        const std::string sequence = "CREATE SEQUENCE q INCREMENT BY " + std::to_string(schema.qIncrement) +
                                     " MINVALUE " + std::to_string(schema.qMin) + " MAXVALUE " +
                                     std::to_string(schema.qMax) + " START WITH " +
                                     std::to_string(schema.qStart) + (schema.qCycle ? " CYCLE" : "");
        Run("CREATE TABLE p (pid LLONG PRIMARY KEY, n LLONG)", false);
        for (std::int64_t pid = 1; pid <= 5; ++pid) {
            AddParent(pid);
        }
        sql += ", pk LLONG, CONSTRAINT up FOREIGN KEY (pk) REFERENCES p (pid)";
        Run(sql + ");" + indexes + sequence, false);
        // A calculated column can name the link only once the table has it.
        Run("ALTER TABLE t ADD cl LLONG METHOD('up->n')", false);
        mSequence = schema.qStart;

        Run("CREATE TABLE src (id LLONG, a DOUBLE, s VARCHAR(30))", false);
        for (std::int64_t id = 0; id < 20; ++id) {
            const auto a = mGenerator.Number(mSchema);
            const auto s = mGenerator.Text(mSchema);
            mSource.push_back({id, a, s, std::nullopt, std::nullopt, std::nullopt, -1, std::nullopt});
            Run("INSERT INTO src VALUES (" + std::to_string(id) + ", " + Shown(a, NumberText) + ", " +
                    Shown(s, Quoted) + ")",
                false);
        }
    }

    std::optional<std::int64_t> DrawParentNumber() {
        return mGenerator.OneIn(5) ? std::nullopt : std::optional<std::int64_t>(mGenerator.Between(-9, 9));
    }

    void AddParent(std::int64_t inPid) {
        const auto n = DrawParentNumber();
        mParents[inPid] = n;
        Run("INSERT INTO p VALUES (" + std::to_string(inPid) + ", " + Shown(AsDouble(n), NumberText) + ")",
            false);
    }

    // ---- the model's rules

    /// The calculated column that reads n of the record of p that the foreign key up links to.
    std::optional<double> Cl(const Record& inRecord) const {
        if (!inRecord.pk) {
            return std::nullopt;
        }
        const auto parent = mParents.find(*inRecord.pk);
        return parent == mParents.end() ? std::nullopt : AsDouble(parent->second);
    }

    std::optional<double> C1(const Record& inRecord) const {
        std::optional<double> value;
        if (inRecord.a) {
            value = mSchema.c1IsProduct ? *inRecord.a * static_cast<double>(mSchema.c1Factor)
                                        : *inRecord.a + static_cast<double>(mSchema.c1Factor);
        }
        return !value && mSchema.c1NotNull ? 0.0 : value;
    }
    std::optional<double> C2(const Record& inRecord) const {
        std::optional<double> value;
        if (const auto c1 = C1(inRecord)) {
            value = *c1 * 2 - 1;
        }
        return !value && mSchema.c2NotNull ? 0.0 : value;
    }
    std::optional<std::string> Cs(const Record& inRecord) const {
        std::optional<std::string> value;
        if (inRecord.s) {
            value = *inRecord.s + ".";
        }
        return !value && mSchema.csNotNull ? std::string() : value;
    }

    /// Puts a value into a record as its column stores it; false where the column refuses it.
    bool SettleA(Record& ioRecord, std::optional<double> inValue) const {
        if (!inValue && mSchema.aNotNull) {
            inValue = 0.0;
        }
        if (inValue && (*inValue < mSchema.aType.least || *inValue > mSchema.aType.greatest)) {
            return false;
        }
        ioRecord.a = inValue;
        return true;
    }
    void SettleS(Record& ioRecord, std::optional<std::string> inValue) const {
        if (!inValue && mSchema.sNotNull) {
            inValue = std::string();
        }
        if (inValue && inValue->size() > mSchema.sWidth) {
            inValue->resize(mSchema.sWidth);
        }
        ioRecord.s = inValue;
    }
    void SettleF(Record& ioRecord, std::optional<bool> inValue) const {
        ioRecord.f = !inValue && mSchema.fNotNull ? false : inValue;
    }

    bool PassesChecks(const Record& inRecord) const {
        if (mSchema.aBelow && !(inRecord.a && *inRecord.a < *mSchema.aBelow)) {
            return false;
        }
        if (mSchema.sCheck && !(inRecord.s && *inRecord.s != "bad")) {
            return false;
        }
        if (mSchema.c2Above) {
            const auto c2 = C2(inRecord);
            if (!(c2 && *c2 > *mSchema.c2Above)) {
                return false;
            }
        }
        return true;
    }

    /// Whether two records may stand side by side under the keys.
    bool IsUniqueBeside(const Record& inRecord, const Record& inOther) const {
        const auto clash = [](const auto& inLeft, const auto& inRight) {
            return inLeft && inLeft == inRight;
        };
        return inOther.id != inRecord.id && !(mSchema.aIndex == 2 && clash(inRecord.a, inOther.a)) &&
               !(mSchema.c1Index == 2 && clash(C1(inRecord), C1(inOther))) &&
               !(mSchema.c2Index == 2 && clash(C2(inRecord), C2(inOther))) &&
               !(mSchema.csIndex == 2 && clash(Cs(inRecord), Cs(inOther))) &&
               !(mSchema.serIndex == 2 && clash(inRecord.ser, inOther.ser));
    }

    /// Whether the record may stand beside the others under the keys; inSelf is the record it replaces.
    bool IsUnique(const Record& inRecord, const Record* inSelf) const {
        return std::ranges::all_of(mRecords, [&](const Record& inOther) {
            return &inOther == inSelf || IsUniqueBeside(inRecord, inOther);
        });
    }

    bool HasOtherKeys() const {
        return mSchema.aIndex == 2 || mSchema.c1Index == 2 || mSchema.c2Index == 2 || mSchema.csIndex == 2 ||
               mSchema.serIndex == 2;
    }

    /// NEXTVAL('q'): the value, or nothing where the sequence refuses to move past its bound.
    std::optional<std::int64_t> NextValue() {
        std::int64_t candidate = mSequence + mSchema.qIncrement;
        if (candidate > mSchema.qMax || candidate < mSchema.qMin) {
            if (!mSchema.qCycle) {
                return std::nullopt;
            }
            candidate = mSchema.qStart;
        }
        const std::int64_t value = mSequence;
        mSequence = candidate;
        return value;
    }

    // ---- running statements against the model

    /// Runs a statement that the model says fails or not; false where the engine disagrees.
    bool Run(const std::string& inSql, bool inFails) {
        if (IsTraced()) {
            std::cerr << inSql << (inFails ? "    -- refused" : "") << '\n';
        }
        std::string error;
        try {
            Execute(String(inSql));
        } catch (const xException& inError) {
            error = inError.get_ErrorString().toUtf8();
        }
        if (inFails && error.empty()) {
            ADD_FAILURE() << "succeeded where it must fail: " << inSql;
            return false;
        }
        if (!inFails && !error.empty()) {
            ADD_FAILURE() << "failed: " << inSql << ": " << error;
            return false;
        }
        return true;
    }

    Given DrawA() {
        Given given;
        if (mGenerator.OneIn(10)) {
            given.kind = Given::EKind::kDefault;
        } else if (mGenerator.OneIn(10)) {
            given.kind = Given::EKind::kNextValue;
        } else {
            given.number = mGenerator.Number(mSchema);
            given.kind = given.number ? Given::EKind::kValue : Given::EKind::kNull;
            given.text = Shown(given.number, NumberText);
        }
        return given;
    }
    Given DrawS() {
        Given given;
        if (mGenerator.OneIn(10)) {
            given.kind = Given::EKind::kDefault;
        } else {
            given.string = mGenerator.Text(mSchema);
            given.kind = given.string ? Given::EKind::kValue : Given::EKind::kNull;
            given.text = Shown(given.string, Quoted);
        }
        return given;
    }
    Given DrawF() {
        Given given;
        if (mGenerator.OneIn(5)) {
            given.kind = Given::EKind::kDefault;
        } else if (mGenerator.OneIn(5)) {
            given.kind = Given::EKind::kNull;
        } else {
            given.boolean = mGenerator.OneIn(2);
            given.text = *given.boolean ? "TRUE" : "FALSE";
        }
        return given;
    }
    Given DrawSerial() {
        Given given;
        if (mGenerator.OneIn(3)) {
            given.kind = Given::EKind::kDefault;
        } else if (mGenerator.OneIn(6)) {
            given.kind = Given::EKind::kNull;
        } else {
            given.number = static_cast<double>(mGenerator.Between(100000, 100008));
            given.text = NumberText(*given.number);
        }
        return given;
    }
    static std::string Literal(const Given& inGiven) {
        switch (inGiven.kind) {
            case Given::EKind::kDefault: return "DEFAULT";
            case Given::EKind::kNull: return "NULL";
            case Given::EKind::kNextValue: return "NEXTVAL('q')";
            case Given::EKind::kValue: break;
        }
        return inGiven.text;
    }

    enum EColumn { kA, kS, kF, kDm, kSer, kPk, kColumnCount };
    static constexpr const char* kColumnNames[] = {"a", "s", "f", "dm", "ser", "pk"};

    /// The row of an INSERT, given for some columns.
    struct InsertRow {
        std::int64_t id;
        std::optional<Given> given[kColumnCount];
    };

    /// Builds the record that the row makes, drawing defaults and sequences; false where it is refused
    /// before it reaches the keys.
    bool MakeRecord(const InsertRow& inRow, Record& outRecord, bool inIsBlank = true) {
        outRecord = Record();
        outRecord.id = inRow.id;
        // A record that the statement does not fill whole starts from a blank one that takes every default,
        // also the serial's where the statement gives it a value of its own.
        std::optional<std::int64_t> blankSerial;
        if (inIsBlank) {
            blankSerial = ++mSerial;
        }
        // The values are evaluated in the order of the columns, and the defaults with them.
        std::optional<double> a;
        if (const auto& given = inRow.given[kA]; !given || given->kind == Given::EKind::kDefault) {
            a = mSchema.aDefault;
        } else if (given->kind == Given::EKind::kNextValue) {
            const auto value = NextValue();
            if (!value) {
                return false;
            }
            a = static_cast<double>(*value);
        } else {
            a = given->number;
        }
        // A number that the column does not hold stops the row where it is written.
        if (!SettleA(outRecord, a)) {
            return false;
        }
        if (const auto& given = inRow.given[kS]; !given || given->kind == Given::EKind::kDefault) {
            SettleS(outRecord, mSchema.sDefault);
        } else {
            SettleS(outRecord, given->string);
        }
        if (const auto& given = inRow.given[kF]; !given || given->kind == Given::EKind::kDefault) {
            SettleF(outRecord, mSchema.fDefault);
        } else {
            SettleF(outRecord, given->boolean);
        }
        if (const auto& given = inRow.given[kDm]; !given || given->kind == Given::EKind::kDefault) {
            outRecord.dm = mSchema.dmDefault;
        } else if (given->number) {
            outRecord.dm = static_cast<std::int64_t>(*given->number);
        }
        if (const auto& given = inRow.given[kSer]; !given || given->kind == Given::EKind::kDefault) {
            outRecord.ser = blankSerial ? *blankSerial : ++mSerial;
        } else if (given->number) {
            outRecord.ser = static_cast<std::int64_t>(*given->number);
        }
        if (const auto& given = inRow.given[kPk]; given && given->number) {
            outRecord.pk = static_cast<std::int64_t>(*given->number);
        }
        // The foreign key refuses a record of p that is not there.
        return PassesChecks(outRecord) && (!outRecord.pk || mParents.contains(*outRecord.pk));
    }

    Record* Find(std::int64_t inId) {
        for (Record& record : mRecords) {
            if (record.id == inId) {
                return &record;
            }
        }
        return nullptr;
    }

    std::int64_t DrawId() {
        if (!mRecords.empty() && mGenerator.OneIn(6)) {
            return mRecords[mGenerator.Below(mRecords.size())].id;
        }
        return mNextId++;
    }

    /// INSERT ... VALUES of one to four rows, with a column list or without, and perhaps ON DUPLICATE KEY
    /// UPDATE a = VALUES(a).
    void InsertValues() {
        const bool isWhole = mGenerator.OneIn(5);
        const bool isUpsert = !isWhole && !HasOtherKeys() && mGenerator.OneIn(4);
        bool columns[kColumnCount] = {};
        for (int column = 0; column < kColumnCount; ++column) {
            columns[column] = isWhole || mGenerator.OneIn(2);
        }
        if (isUpsert) {
            columns[kA] = true;
        }
        std::string sql = "INSERT INTO t";
        if (!isWhole) {
            sql += " (id";
            for (int column = 0; column < kColumnCount; ++column) {
                if (columns[column]) {
                    sql += std::string(", ") + kColumnNames[column];
                }
            }
            sql += ")";
        }
        sql += " VALUES ";
        std::vector<InsertRow> rows(1 + mGenerator.Below(mGenerator.OneIn(2) ? 1 : 4));
        for (std::size_t index = 0; index < rows.size(); ++index) {
            InsertRow& row = rows[index];
            row.id = DrawId();
            if (columns[kA]) {
                row.given[kA] = DrawA();
                while (isUpsert && (row.given[kA]->kind == Given::EKind::kDefault ||
                                    row.given[kA]->kind == Given::EKind::kNextValue)) {
                    row.given[kA] = DrawA();
                }
            }
            if (columns[kS]) {
                row.given[kS] = DrawS();
            }
            if (columns[kF]) {
                row.given[kF] = DrawF();
            }
            if (columns[kDm]) {
                Given given;
                if (mGenerator.OneIn(2)) {
                    given.kind = Given::EKind::kDefault;
                } else {
                    given.number = static_cast<double>(mGenerator.Between(-5, 5));
                    given.text = NumberText(*given.number);
                }
                row.given[kDm] = given;
            }
            if (columns[kSer]) {
                row.given[kSer] = DrawSerial();
            }
            if (columns[kPk]) {
                Given given;
                if (mGenerator.OneIn(4)) {
                    given.kind = Given::EKind::kNull;
                } else {
                    given.number = static_cast<double>(mGenerator.Between(1, mGenerator.OneIn(6) ? 8 : 5));
                    given.text = NumberText(*given.number);
                }
                row.given[kPk] = given;
            }
            sql += index == 0 ? "(" : ", (";
            sql += std::to_string(row.id);
            for (int column = 0; column < kColumnCount; ++column) {
                // The values for calculated and AUTO_INCREMENT columns are ignored.
                if (isWhole && column == kDm) {
                    sql += ", 1, 2, 'x'";
                }
                if (isWhole && column == kPk) {
                    sql += ", 0";
                }
                if (columns[column]) {
                    sql += ", " + Literal(*row.given[column]);
                }
            }
            if (isWhole) {
                sql += ", 9";
            }
            sql += ")";
        }
        if (isUpsert) {
            sql += " ON DUPLICATE KEY UPDATE a = VALUES(a)";
        }
        bool fails = false;
        for (const InsertRow& row : rows) {
            Record record;
            const bool isMade = MakeRecord(row, record, !isWhole);
            Record* existing = isUpsert ? Find(row.id) : nullptr;
            if (existing) {
                // The row's own checks do not matter: it only lends its value to the record it matches.
                Record changed = *existing;
                if (!SettleA(changed, row.given[kA]->number) || !PassesChecks(changed) ||
                    !IsUnique(changed, existing)) {
                    fails = true;
                    break;
                }
                *existing = changed;
                continue;
            }
            if (!isMade || !IsUnique(record, nullptr)) {
                fails = true;
                break;
            }
            mRecords.push_back(record);
        }
        RunInsert(sql, fails);
    }

    /// A prepared INSERT with bind values, kept from one step to the next until a reopen, run on a batch of
    /// one to three rows; the rows before one that is refused stay.
    void InsertBound() {
        if (!mPrepared) {
            mPrepared =
                mSql->CreateSqlStatement(u"INSERT INTO t (id, a, s, ser, pk) VALUES (?, ?, ?, DEFAULT, ?)");
        }
        mPrepared->ClearBindings();
        const std::size_t count = 1 + mGenerator.Below(3);
        std::string trace = "prepared:";
        bool fails = false;
        for (std::size_t index = 0; index < count; ++index) {
            if (index > 0) {
                mPrepared->AddBindingRow();
            }
            InsertRow row{DrawId(), {}};
            Given a;
            a.number = mGenerator.Number(mSchema);
            a.kind = a.number ? Given::EKind::kValue : Given::EKind::kNull;
            Given s;
            s.string = mGenerator.Text(mSchema);
            s.kind = s.string ? Given::EKind::kValue : Given::EKind::kNull;
            Given pk;
            if (!mGenerator.OneIn(3)) {
                pk.number = static_cast<double>(mGenerator.Between(1, 6));
            }
            row.given[kA] = a;
            row.given[kS] = s;
            row.given[kPk] = pk;
            Given serial;
            serial.kind = Given::EKind::kDefault;
            row.given[kSer] = serial;
            mPrepared->BindLLong(0, row.id);
            if (!a.number) {
                mPrepared->BindNull(1);
            } else if (mSchema.aType.isInteger) {
                mPrepared->BindLLong(1, static_cast<std::int64_t>(*a.number));
            } else {
                mPrepared->BindDouble(1, *a.number);
            }
            if (s.string) {
                mPrepared->BindString(2, String(*s.string));
            } else {
                mPrepared->BindNull(2);
            }
            if (pk.number) {
                mPrepared->BindLLong(3, static_cast<std::int64_t>(*pk.number));
            } else {
                mPrepared->BindNull(3);
            }
            trace += " (" + std::to_string(row.id) + ", " + Shown(a.number, NumberText) + ", " +
                     Shown(s.string, Quoted) + ", " + Shown(pk.number, NumberText) + ")";
            if (fails) {
                continue;
            }
            Record record;
            if (!MakeRecord(row, record) || !IsUnique(record, nullptr)) {
                fails = true;
                continue;
            }
            mRecords.push_back(record);
        }
        if (IsTraced()) {
            std::cerr << trace << (fails ? "    -- refused" : "") << '\n';
        }
        std::string error;
        try {
            mPrepared->SqlExecute();
        } catch (const xException& inError) {
            error = inError.get_ErrorString().toUtf8();
        }
        if (fails != !error.empty()) {
            ADD_FAILURE() << trace << (fails ? " succeeded where it must fail" : ": " + error);
            mIsLost = true;
            return;
        }
        LearnRecIds();
    }

    /// INSERT INTO t (id, a, s) SELECT from src, some of whose rows may be refused.
    void InsertSelect() {
        const std::int64_t first = static_cast<std::int64_t>(mGenerator.Below(mSource.size()));
        const std::int64_t last = std::min<std::int64_t>(first + mGenerator.Between(0, 4),
                                                         static_cast<std::int64_t>(mSource.size()) - 1);
        const std::int64_t offset =
            mGenerator.OneIn(5) && !mRecords.empty() ? mRecords.front().id - first : mNextId;
        mNextId = std::max(mNextId, offset + last + 1);
        const std::string sql = "INSERT INTO t (id, a, s) SELECT id + " + std::to_string(offset) +
                                ", a, s FROM src WHERE id BETWEEN " + std::to_string(first) + " AND " +
                                std::to_string(last);
        bool fails = false;
        for (std::int64_t id = first; id <= last; ++id) {
            const Record& source = mSource[static_cast<std::size_t>(id)];
            InsertRow row{id + offset, {}};
            // A NULL from a query leaves a NOT NULL column its default, where one of VALUES stores zero.
            Given a;
            a.number = source.a;
            a.kind = source.a ? Given::EKind::kValue : Given::EKind::kDefault;
            if (!source.a && !mSchema.aNotNull) {
                a.kind = Given::EKind::kNull;
            }
            // A DOUBLE that an integer column takes is rounded by the column; the generator only makes
            // halves for DOUBLE columns, so the source holds them only where a is a DOUBLE.
            row.given[kA] = a;
            Given s;
            s.string = source.s;
            s.kind = source.s || mSchema.sNotNull ? Given::EKind::kValue : Given::EKind::kNull;
            if (!source.s && mSchema.sNotNull) {
                s.kind = Given::EKind::kDefault;
            }
            row.given[kS] = s;
            Record record;
            if (!MakeRecord(row, record) || !IsUnique(record, nullptr)) {
                fails = true;
                break;
            }
            mRecords.push_back(record);
        }
        RunInsert(sql, fails);
    }

    /// Records in the order of their RecIDs, which a multi-record UPDATE or DELETE follows.
    std::vector<Record*> InRecIdOrder() {
        std::vector<Record*> records;
        for (Record& record : mRecords) {
            records.push_back(&record);
        }
        std::sort(records.begin(), records.end(),
                  [](const Record* inLeft, const Record* inRight) { return inLeft->recId < inRight->recId; });
        return records;
    }

    /// The condition of an UPDATE: a range of keys, or a search through a calculated column, perhaps one that
    /// reads the link, whose index the UPDATE itself may change.
    std::pair<std::string, std::function<bool(const Record&)>> DrawWhere(std::int64_t inFirst,
                                                                         std::int64_t inLast) {
        const Record chosen = mRecords[mGenerator.Below(mRecords.size())];
        switch (mGenerator.Below(6)) {
            case 0:
                if (const auto c1 = C1(chosen)) {
                    return {"c1 >= " + NumberText(*c1), [this, c1](const Record& inRecord) {
                                const auto read = C1(inRecord);
                                return read && *read >= *c1;
                            }};
                }
                break;
            case 1:
                if (const auto c2 = C2(chosen)) {
                    return {"c2 < " + NumberText(*c2), [this, c2](const Record& inRecord) {
                                const auto read = C2(inRecord);
                                return read && *read < *c2;
                            }};
                }
                break;
            case 2:
                if (const auto cs = Cs(chosen)) {
                    return {"cs = " + Quoted(*cs),
                            [this, cs](const Record& inRecord) { return Cs(inRecord) == cs; }};
                }
                break;
            case 3:
                if (const auto cl = Cl(chosen)) {
                    return {"cl = " + NumberText(*cl),
                            [this, cl](const Record& inRecord) { return Cl(inRecord) == cl; }};
                }
                break;
            default: break;
        }
        return {"id BETWEEN " + std::to_string(inFirst) + " AND " + std::to_string(inLast),
                [inFirst, inLast](const Record& inRecord) {
                    return inRecord.id >= inFirst && inRecord.id <= inLast;
                }};
    }

    void Update() {
        if (mRecords.empty()) {
            return;
        }
        const std::int64_t first = mRecords[mGenerator.Below(mRecords.size())].id;
        const std::int64_t last = first + mGenerator.Between(0, mGenerator.OneIn(3) ? 8 : 1);
        std::string set;
        enum class EChange {
            kAdd,
            kLiteral,
            kText,
            kBoth
        } change = static_cast<EChange>(mGenerator.Below(4));
        const std::int64_t step = mGenerator.Between(-4, 4);
        Given a = DrawA();
        while (a.kind == Given::EKind::kNextValue) {
            a = DrawA();
        }
        const Given s = DrawS();
        const bool isDefault = a.kind == Given::EKind::kDefault;
        switch (change) {
            case EChange::kAdd: set = "a = a + " + std::to_string(step); break;
            case EChange::kLiteral: set = "a = " + Literal(a); break;
            case EChange::kText: set = "s = " + Literal(s); break;
            case EChange::kBoth: set = "a = a + " + std::to_string(step) + ", s = " + Literal(s); break;
        }
        const auto [where, matches] = DrawWhere(first, last);
        const std::string sql = "UPDATE t SET " + set + " WHERE " + where;
        const auto changeOf = [&](const Record& inRecord, Record& outChanged) {
            outChanged = inRecord;
            bool isStored = true;
            if (change == EChange::kAdd || change == EChange::kBoth) {
                isStored = SettleA(outChanged,
                                   inRecord.a ? std::optional<double>(*inRecord.a + step) : std::nullopt);
            } else if (change == EChange::kLiteral) {
                isStored = SettleA(outChanged, isDefault ? mSchema.aDefault : a.number);
            }
            if (change == EChange::kText || change == EChange::kBoth) {
                SettleS(outChanged, s.kind == Given::EKind::kDefault ? mSchema.sDefault : s.string);
            }
            return isStored;
        };
        // An UPDATE of one column is refused whole when the new values of the records that it changes repeat
        // a unique key among themselves; else it goes record by record, each against the others as they
        // stand.
        bool fails = false;
        if (change != EChange::kBoth) {
            std::vector<Record> news;
            for (const Record& record : mRecords) {
                Record changed;
                if (matches(record) && changeOf(record, changed) &&
                    (changed.a != record.a || changed.s != record.s)) {
                    news.push_back(changed);
                }
            }
            for (std::size_t left = 0; left < news.size() && !fails; ++left) {
                for (std::size_t right = left + 1; right < news.size() && !fails; ++right) {
                    fails = !IsUniqueBeside(news[right], news[left]);
                }
            }
        }
        for (Record* record : InRecIdOrder()) {
            if (fails) {
                break;
            }
            if (!matches(*record)) {
                continue;
            }
            Record changed;
            const bool isStored = changeOf(*record, changed);
            if (!isStored || !PassesChecks(changed)) {
                fails = true;
                break;
            }
            if (!IsUnique(changed, record)) {
                fails = true;
                break;
            }
            *record = changed;
        }
        if (!Run(sql, fails)) {
            mIsLost = true;
        }
    }

    void Delete() {
        std::string sql;
        std::function<bool(const Record&)> isDeleted;
        if (mGenerator.OneIn(12)) {
            // Every record at once, which the indexes over the calculated columns follow on a road of its
            // own.
            // TRUNCATE refuses a table whose link holds pairs.
            const bool isTruncate = mGenerator.OneIn(2);
            const bool isLinked =
                std::ranges::any_of(mRecords, [](const Record& inRecord) { return inRecord.pk.has_value(); });
            sql = isTruncate ? "TRUNCATE TABLE t" : "DELETE FROM t";
            if (isTruncate && isLinked) {
                mIsLost = !Run(sql, true);
                return;
            }
            isDeleted = [](const Record&) { return true; };
        } else if (mGenerator.OneIn(2) || mRecords.empty()) {
            const std::int64_t first = mGenerator.Between(0, mNextId);
            const std::int64_t last = first + mGenerator.Between(0, 2);
            sql = "DELETE FROM t WHERE id BETWEEN " + std::to_string(first) + " AND " + std::to_string(last);
            isDeleted = [=](const Record& inRecord) { return inRecord.id >= first && inRecord.id <= last; };
        } else {
            const Record& chosen = mRecords[mGenerator.Below(mRecords.size())];
            if (const auto c1 = C1(chosen); c1 && mGenerator.OneIn(2)) {
                sql = "DELETE FROM t WHERE c1 = " + NumberText(*c1);
                isDeleted = [this, c1](const Record& inRecord) { return C1(inRecord) == c1; };
            } else if (const auto cs = Cs(chosen)) {
                sql = "DELETE FROM t WHERE cs = " + Quoted(*cs);
                isDeleted = [this, cs](const Record& inRecord) { return Cs(inRecord) == cs; };
            } else {
                sql = "DELETE FROM t WHERE id = " + std::to_string(chosen.id);
                const std::int64_t id = chosen.id;
                isDeleted = [id](const Record& inRecord) { return inRecord.id == id; };
            }
        }
        std::erase_if(mRecords, isDeleted);
        if (!Run(sql, false)) {
            mIsLost = true;
        }
    }

    /// Changes n of a record of p, which the calculated column cl reads through the link, adds one, or
    /// deletes one, which the foreign key refuses while a record of t refers to it.
    void ChangeParent() {
        const std::int64_t pid = mGenerator.Between(1, 7);
        const bool exists = mParents.contains(pid);
        bool isSame = true;
        if (!exists) {
            AddParent(pid);
        } else if (mGenerator.OneIn(3)) {
            const bool isReferred =
                std::ranges::any_of(mRecords, [&](const Record& inRecord) { return inRecord.pk == pid; });
            if (!isReferred) {
                mParents.erase(pid);
            }
            isSame = Run("DELETE FROM p WHERE pid = " + std::to_string(pid), isReferred);
        } else {
            const auto n = DrawParentNumber();
            mParents[pid] = n;
            isSame = Run(
                "UPDATE p SET n = " + Shown(AsDouble(n), NumberText) + " WHERE pid = " + std::to_string(pid),
                false);
        }
        mIsLost = mIsLost || !isSame;
    }

    /// UPDATE ... SET ser = DEFAULT draws from the serial's sequence for each record, in the order of RecIDs.
    void DrawSerials() {
        const std::int64_t first = mGenerator.Between(0, mNextId);
        const std::int64_t last = first + mGenerator.Between(0, 3);
        for (Record* record : InRecIdOrder()) {
            if (record->id >= first && record->id <= last) {
                record->ser = ++mSerial;
            }
        }
        mIsLost = mIsLost || !Run("UPDATE t SET ser = DEFAULT WHERE id BETWEEN " + std::to_string(first) +
                                      " AND " + std::to_string(last),
                                  false);
    }

    void DrawFromSequence() {
        const std::size_t count = 1 + mGenerator.Below(3);
        std::string sql = "SELECT ";
        std::vector<std::int64_t> expected;
        bool fails = false;
        for (std::size_t index = 0; index < count; ++index) {
            sql += index == 0 ? "NEXTVAL('q')" : ", NEXTVAL('q')";
            if (const auto value = NextValue()) {
                expected.push_back(*value);
            } else {
                fails = true;
            }
        }
        if (IsTraced()) {
            std::cerr << sql << '\n';
        }
        std::string error;
        Rows rows;
        try {
            const auto cursor = mSql->SqlSelect(String(sql));
            rows = FetchRows(*cursor);
        } catch (const xException& inError) {
            error = inError.get_ErrorString().toUtf8();
        }
        if (fails) {
            if (error.empty()) {
                ADD_FAILURE() << "succeeded past the bound of the sequence: " << sql;
                mIsLost = true;
            }
            return;
        }
        if (!error.empty()) {
            ADD_FAILURE() << sql << ": " << error;
            mIsLost = true;
            return;
        }
        Row row;
        for (const std::int64_t value : expected) {
            row.push_back(std::to_string(value));
        }
        if (rows != Rows{row}) {
            ADD_FAILURE() << sql << " gave " << (rows.empty() ? "nothing" : testing::PrintToString(rows));
            mIsLost = true;
        }
    }

    void Maintain() {
        static constexpr const char* kStatements[] = {
            "REINDEX TABLE t",  "REPAIR TABLE t",     "COMPACT",
            "DIAGNOSE TABLE t", "REINDEX FIELD t.c1", "REINDEX DATABASE"};
        const char* statement = kStatements[mGenerator.Below(std::size(kStatements))];
        if (!Run(statement, false)) {
            mIsLost = true;
        }
        IsSound(std::string("after ") + statement);
    }

    /// The diagnosis reads every file of the tables and their indexes, as no query does.
    void IsSound(const std::string& inWhen) {
        if (!mIsLost && !mDatabase->Diagnose()) {
            String report;
            mDatabase->Diagnose(MakeRef<String_Stream>(report).get(), EVerboseLevel::kHigh);
            ADD_FAILURE() << "the diagnosis finds faults " << inWhen << ":\n" << report.toUtf8();
            mIsLost = true;
        }
    }

    /// Runs an INSERT and reads back the RecIDs of the records that it made; where the engine does not do
    /// as the model says, the model is lost.
    void RunInsert(const std::string& inSql, bool inFails) {
        if (Run(inSql, inFails)) {
            LearnRecIds();
        } else {
            mIsLost = true;
        }
    }

    void LearnRecIds() {
        for (Record& record : mRecords) {
            if (record.recId < 0) {
                const Rows rows =
                    Query(String("SELECT RecID FROM t WHERE id = " + std::to_string(record.id)));
                if (rows.size() != 1) {
                    ADD_FAILURE() << "no record " << record.id;
                    mIsLost = true;
                    return;
                }
                record.recId = std::stoll(rows[0][0]);
            }
        }
    }

    // ---- comparing

    static bool SameNumber(const std::string& inShown, const std::optional<double>& inModel) {
        if (!inModel || inShown == "NULL") {
            return !inModel && inShown == "NULL";
        }
        char* end = nullptr;
        const double shown = std::strtod(inShown.c_str(), &end);
        return end != inShown.c_str() && *end == '\0' && shown == *inModel;
    }
    static bool SameBoolean(const std::string& inShown, const std::optional<bool>& inModel) {
        if (!inModel) {
            return inShown == "NULL";
        }
        return *inModel ? (inShown == "1" || inShown == "TRUE" || inShown == "true")
                        : (inShown == "0" || inShown == "FALSE" || inShown == "false");
    }
    static bool SameText(const std::string& inShown, const std::optional<std::string>& inModel) {
        return inModel ? inShown == *inModel : inShown == "NULL";
    }

    std::string Describe(const Record& inRecord) const {
        return std::to_string(inRecord.recId) + " " + std::to_string(inRecord.id) + " " +
               Shown(inRecord.a, NumberText) + " " + Shown(inRecord.s, Quoted) + " " +
               Shown(inRecord.f, [](bool inValue) { return std::string(inValue ? "1" : "0"); }) + " " +
               Shown(C1(inRecord), NumberText) + " " + Shown(C2(inRecord), NumberText) + " " +
               Shown(Cs(inRecord), Quoted) + " " + Shown(AsDouble(inRecord.dm), NumberText) + " " +
               Shown(AsDouble(inRecord.ser), NumberText) + " " + std::to_string(inRecord.recId) + " " +
               Shown(AsDouble(inRecord.pk), NumberText) + " " + Shown(Cl(inRecord), NumberText);
    }

    /// Every value by a scan, ordered by the key.
    bool CompareScan(const std::string& inWhen) {
        const Rows rows =
            Query("SELECT RecID, id, a, s, f, c1, c2, cs, dm, ser, ai, pk, cl FROM t ORDER BY id");
        std::vector<const Record*> records;
        for (const Record& record : mRecords) {
            records.push_back(&record);
        }
        std::sort(records.begin(), records.end(),
                  [](const Record* inLeft, const Record* inRight) { return inLeft->id < inRight->id; });
        bool isSame = rows.size() == records.size();
        for (std::size_t index = 0; isSame && index < rows.size(); ++index) {
            const Row& row = rows[index];
            const Record& record = *records[index];
            isSame = row.size() == 13 && SameNumber(row[11], AsDouble(record.pk)) &&
                     SameNumber(row[12], Cl(record)) &&
                     SameNumber(row[0], static_cast<double>(record.recId)) &&
                     SameNumber(row[1], static_cast<double>(record.id)) && SameNumber(row[2], record.a) &&
                     SameText(row[3], record.s) && SameBoolean(row[4], record.f) &&
                     SameNumber(row[5], C1(record)) && SameNumber(row[6], C2(record)) &&
                     SameText(row[7], Cs(record)) && SameNumber(row[8], AsDouble(record.dm)) &&
                     SameNumber(row[9], AsDouble(record.ser)) && row[10] == row[0];
        }
        if (!isSame) {
            std::string model;
            for (const Record* record : records) {
                model += "  " + Describe(*record) + "\n";
            }
            std::string shown;
            for (const Row& row : rows) {
                shown += " ";
                for (const std::string& value : row) {
                    shown += " " + value;
                }
                shown += "\n";
            }
            ADD_FAILURE() << inWhen << ": the scan gives\n" << shown << "the model\n" << model;
        }
        return isSame;
    }

    /// A search through the index of a column must find what the model finds.
    template <typename T>
    bool CompareSearch(const std::string& inColumn, const std::string& inCondition,
                       const std::function<bool(const Record&)>& inMatches, const std::string& inWhen) {
        const Rows rows = Query(String("SELECT id FROM t WHERE " + inCondition + " ORDER BY id"));
        std::vector<std::int64_t> expected;
        for (const Record& record : mRecords) {
            if (inMatches(record)) {
                expected.push_back(record.id);
            }
        }
        std::sort(expected.begin(), expected.end());
        Rows model;
        for (const std::int64_t id : expected) {
            model.push_back({std::to_string(id)});
        }
        if (rows != model) {
            ADD_FAILURE() << inWhen << ": WHERE " << inCondition << " (" << inColumn << ") gives "
                          << testing::PrintToString(rows) << ", the model " << testing::PrintToString(model);
            return false;
        }
        return true;
    }

    bool CompareSearches(const std::string& inWhen) {
        if (mRecords.empty()) {
            return true;
        }
        const Record& chosen = mRecords[mGenerator.Below(mRecords.size())];
        bool isSame = true;
        const auto number = [&](const std::string& inColumn, std::optional<double> inValue,
                                const std::function<std::optional<double>(const Record&)>& inRead) {
            if (!inValue) {
                isSame = CompareSearch<double>(
                             inColumn, inColumn + " IS NULL",
                             [&](const Record& inRecord) { return !inRead(inRecord); }, inWhen) &&
                         isSame;
                return;
            }
            const double value = *inValue;
            isSame = CompareSearch<double>(
                         inColumn, inColumn + " = " + NumberText(value),
                         [&](const Record& inRecord) { return inRead(inRecord) == value; }, inWhen) &&
                     isSame;
            isSame = CompareSearch<double>(
                         inColumn, inColumn + " >= " + NumberText(value),
                         [&](const Record& inRecord) {
                             const auto read = inRead(inRecord);
                             return read && *read >= value;
                         },
                         inWhen) &&
                     isSame;
        };
        number("c1", C1(chosen), [this](const Record& inRecord) { return C1(inRecord); });
        number("c2", C2(chosen), [this](const Record& inRecord) { return C2(inRecord); });
        number("a", chosen.a, [](const Record& inRecord) { return inRecord.a; });
        number("ser", AsDouble(chosen.ser), [](const Record& inRecord) { return AsDouble(inRecord.ser); });
        number("cl", Cl(chosen), [this](const Record& inRecord) { return Cl(inRecord); });
        if (const auto cs = Cs(chosen)) {
            isSame = CompareSearch<std::string>(
                         "cs", "cs = " + Quoted(*cs),
                         [&](const Record& inRecord) { return Cs(inRecord) == cs; }, inWhen) &&
                     isSame;
        }
        return isSame;
    }

    bool Compare(const std::string& inWhen) { return CompareScan(inWhen) && CompareSearches(inWhen); }

    void RunSteps(int inCount) {
        for (int step = 0; step < inCount && !mIsLost; ++step) {
            const std::size_t kind = mGenerator.Below(25);
            std::string when = "step " + std::to_string(step);
            if (kind < 7) {
                InsertValues();
            } else if (kind < 9) {
                InsertSelect();
            } else if (kind < 13) {
                Update();
            } else if (kind < 15) {
                Delete();
            } else if (kind < 16) {
                DrawFromSequence();
            } else if (kind < 17) {
                Run(
                    "INSERT INTO t DEFAULT VALUES",
                    ![this] {
                        Record record;
                        return MakeRecord(InsertRow{0, {}}, record) && IsUnique(record, nullptr) &&
                               (mRecords.push_back(record), true);
                    }())
                    ? LearnRecIds()
                    : void(mIsLost = true);
            } else if (kind < 18) {
                mDatabase->Flush();
            } else if (kind < 19) {
                mPrepared = nullptr;
                Reopen();
                when += " after a reopen";
            } else if (kind < 20) {
                Maintain();
            } else if (kind < 22) {
                ChangeParent();
            } else if (kind < 23) {
                DrawSerials();
            } else {
                InsertBound();
            }
            if (!mIsLost && !Compare(when)) {
                mIsLost = true;
            }
        }
    }

    RulesGenerator mGenerator;
    RulesSchema mSchema;
    std::vector<Record> mRecords;
    std::vector<Record> mSource;
    std::map<std::int64_t, std::optional<std::int64_t>> mParents;
    smart_ptr<zsql::I_SqlStatement> mPrepared;  // n of each record of p by its key
    std::int64_t mNextId = 1;
    std::int64_t mSerial = 0;
    std::int64_t mSequence = 0;
    bool mIsLost = false;  // the engine and the model parted; the rest of the seed would only repeat it
};

TEST_P(GeneratedRulesTest, HoldAsTheModel) {
    MakeTables();
    RunSteps(60);
    if (!mIsLost) {
        mPrepared = nullptr;
        Reopen();
        Compare("at the end, after a reopen");
        IsSound("at the end");
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedRulesTest, testing::ValuesIn(SeedsToRun()), SeedName);

}  // namespace
}  // namespace ork::test
