/*
 * Runs a seeded series of SQL steps against a real database and, after each step, reads the tables
 * back in several ways and compares them with the generator's model. The seed fixes the steps, the
 * cache, the shape of the database and whether a table is enciphered, so a failing seed can be run
 * again. A step is drawn, applied, then compared; the model already holds the outcome when the
 * step is drawn, so the two agree only once the step has been applied. The checks return false at
 * the first difference, which ends the test for that seed.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <random>
#include <set>

#include "ORK/publ/Field/ORK_FieldContent.h"
#include "ORK/publ/Quillfern.h"
#include "ORK/publ/Storage/ORK_StorageTypes.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Values/ValueFactory.h"
#include "tests/Fields/GeneratedValuesGenerator.h"
#include "tests/Support/GeneratedRun.h"
#include "tests/Support/Seeds.h"
#include "tests/Support/SqlTest.h"

// QUILLFERN_VALUE_SEEDS=FIRST:COUNT runs those seeds in place of the few that run by default, and
// QUILLFERN_VALUE_STEPS=N gives each seed that many steps. QUILLFERN_VALUE_TRACE=1 writes every statement to
// the error stream.

namespace ork::test {
namespace {

using Generator = ValuesGenerator;
using EType = Generator::EType;
using EStep = Generator::EStep;

constexpr std::uint32_t kPageSize = 4096;

std::vector<std::uint32_t> SeedsToRun() {
    return Seeds("QUILLFERN_VALUE_SEEDS", 1, 4);
}

// A text that is not a number counts as 0 through atoi: then no step is made, and only the schema
// and the closing checks run.
int StepsToRun() {
    const char* steps = std::getenv("QUILLFERN_VALUE_STEPS");
    return steps ? std::atoi(steps) : 120;
}

// The switch has no default, so a compiler that checks enumerations can point at a type of the
// generator that has no case here. The return after it serves only a value outside the
// enumeration.
EValueType ValueTypeOf(EType inType) {
    switch (inType) {
        case EType::kLLong: return EValueType::kLLong;
        case EType::kLong: return EValueType::kLong;
        case EType::kShort: return EValueType::kShort;
        case EType::kByte: return EValueType::kByte;
        case EType::kMedium: return EValueType::kMedium;
        case EType::kUShort: return EValueType::kUShort;
        case EType::kULong: return EValueType::kULong;
        case EType::kMoney: return EValueType::kMoney;
        case EType::kBoolean: return EValueType::kBoolean;
        case EType::kDouble: return EValueType::kDouble;
        case EType::kFloat: return EValueType::kFloat;
        case EType::kDate: return EValueType::kDate;
        case EType::kTime: return EValueType::kTime;
        case EType::kDateTime: return EValueType::kDateTime;
        case EType::kString: return EValueType::kString;
        case EType::kVarChar: return EValueType::kVarChar;
        case EType::kText: return EValueType::kText;
        case EType::kFixedBinary: return EValueType::kFixedBinary;
        case EType::kVarBinary: return EValueType::kVarBinary;
        case EType::kBlob: return EValueType::kBLOB;
        case EType::kVariant: return EValueType::kVariant;
    }
    return EValueType::kEmpty;
}

// The value object is made with the type of the bind before anything is put into it, so a NULL
// also reaches the statement with a type.
smart_ptr<I_Value> MakeBound(const Generator::Bind& inBind) {
    smart_ptr<I_Value> value = CreateValue(ValueTypeOf(inBind.type));
    if (!inBind.value) {
        value->put_IsNull(true);
        return value;
    }
    // The setter follows the form in which the model holds the datum, not the bind's type. A date,
    // for example, is held as a packed integer, so it goes through put_LLong into a value of type
    // kDate.
    std::visit(
        [&](const auto& inDatum) {
            using T = std::decay_t<decltype(inDatum)>;
            if constexpr (std::is_same_v<T, std::int64_t>) {
                value->put_LLong(inDatum);
            } else if constexpr (std::is_same_v<T, double>) {
                value->put_Double(inDatum);
            } else if constexpr (std::is_same_v<T, std::u16string>) {
                value->put_String(inDatum);
            } else {
                // This branch takes whatever is not one of the three forms above, which today is
                // Bytes alone. A new alternative in Datum would also land here and needs a branch
                // of its own.
                value->put_Data(inDatum);
            }
        },
        *inBind.value);
    return value;
}

// The values keep the order of inBinds, which must be the order of the markers in the statement. A
// statement without markers gets a null pointer rather than an empty list.
smart_ptr<zsql::BindValues> BindsOf(const std::vector<Generator::Bind>& inBinds) {
    if (inBinds.empty()) {
        return nullptr;
    }
    std::vector<smart_ptr<I_Value>> values;
    for (const Generator::Bind& bind : inBinds) {
        values.push_back(MakeBound(bind));
    }
    return MakeRef<zsql::BindValues>(values);
}

// Gives a short form for messages: numbers in full, but of texts and bytes only the length, since
// these may run to megabytes.
std::string Shown(const Generator::Value& inValue) {
    if (!inValue) {
        return "NULL";
    }
    return std::visit(
        [](const auto& inDatum) -> std::string {
            using T = std::decay_t<decltype(inDatum)>;
            if constexpr (std::is_same_v<T, std::int64_t>) {
                return std::to_string(inDatum);
            } else if constexpr (std::is_same_v<T, double>) {
                // Seventeen significant digits tell any two different finite doubles apart; 0.1
                // shows as 0.10000000000000001. The longest such text, with sign, point and a
                // three-digit exponent, has 24 characters, so 40 leave room.
                char text[40];
                std::snprintf(text, sizeof text, "%.17g", inDatum);
                return text;
            } else {
                std::string text = std::is_same_v<T, std::u16string> ? "text of " : "bytes: ";
                return text + std::to_string(inDatum.size());
            }
        },
        *inValue);
}

/// Empty where the read value is the model's, else what differs.
std::string Difference(const Generator::Column& inColumn, I_Value& inRead, const Generator::Value& inModel) {
    // If either side is NULL, they agree only if both are. Past this block both hold a value, so
    // the model's optional can be dereferenced below.
    if (inRead.get_IsNull() || !inModel) {
        return inRead.get_IsNull() == !inModel
                   ? ""
                   : "read " + std::string(inRead.get_IsNull() ? "NULL" : "a value") + ", the model holds " +
                         Shown(inModel);
    }
    const I_Value* read = &inRead;
    // A variant column is compared by the value inside it. The form of the model's datum then
    // chooses the getter, as it does for a plain column.
    if (inColumn.type == EType::kVariant) {
        const auto variant = QueryAs<I_ValueVariant>(smart_ptr<I_Value>(&inRead));
        read = variant ? variant->get_VariantValue() : nullptr;
        if (!read) {
            return "a variant that holds nothing, the model " + Shown(inModel);
        }
    }
    if (const auto* number = std::get_if<std::int64_t>(&*inModel)) {
        return read->get_LLong() == *number
                   ? ""
                   : "read " + std::to_string(read->get_LLong()) + ", the model " + std::to_string(*number);
    }
    if (const auto* real = std::get_if<double>(&*inModel)) {
        const double got = read->get_Double();
        // Comparing the bytes is stricter than ==: 0.0 and -0.0 count as different, while a NaN
        // equals a NaN with the same bits, which == would deny.
        return std::memcmp(&got, real, sizeof got) == 0
                   ? ""
                   : "read " + Shown(got) + ", the model " + Shown(*real);
    }
    if (const auto* text = std::get_if<std::u16string>(&*inModel)) {
        const String got = read->get_String();
        const std::u16string_view view = got.view();
        if (view == *text) {
            return "";
        }
        std::size_t at = 0;
        // Finds the first unit that differs, for the message. Where one text is the start of the
        // other, the loop stops at the shorter length: of 5 and 8 units with the same first 5,
        // they part at unit 5.
        while (at < view.size() && at < text->size() && view[at] == (*text)[at]) {
            ++at;
        }
        return "read a text of " + std::to_string(view.size()) + " units, the model " +
               std::to_string(text->size()) + "; they part at unit " + std::to_string(at);
    }
    const auto& bytes = std::get<Generator::Bytes>(*inModel);
    const I_Value::Bytes got = read->get_Data();
    if (std::ranges::equal(got, bytes)) {
        return "";
    }
    std::size_t at = 0;
    while (at < got.size() && at < bytes.size() && got[at] == bytes[at]) {
        ++at;
    }
    return "read " + std::to_string(got.size()) + " bytes, the model " + std::to_string(bytes.size()) +
           "; they part at byte " + std::to_string(at);
}

// Holds the database under test, the generator with its model, and the reads that compare the two.
// The check methods report through Mismatch and return false, and the test body wraps them in
// ASSERT_TRUE, so nothing runs on a database that has already departed from the model.
class GeneratedValuesTest : public SqlTest, public testing::WithParamInterface<std::uint32_t> {
protected:
    /// Even seeds have a small cache, so that the pages of long values go out and come back.
    /// One seed in four stores its numbers in the other byte order; the database of one in five keeps
    /// everything in one volume, and that of another one in five has volume segments of a page.
    GeneratedValuesTest()
        : SqlTest(GetParam() % 2 == 0 ? 1024 * 1024 : StartedKernel::kDefaultCacheSize),
          mGenerator(GetParam()) {
        // Seeds 1 and 2 keep the database that the base class made. Seed 3 gets both the other
        // byte order and the single volume (3 % 4 and 3 % 5 are 3), seed 4 gets only the
        // page-sized segments, and seed 7 only the other byte order, as 7 % 5 is 2.
        const bool isOtherByteOrder = GetParam() % 4 == 3;
        const std::uint32_t shape = GetParam() % 5;
        if (!isOtherByteOrder && shape < 3) {
            return;
        }
        // The database from the base class is dropped first, and mSql and mDatabase are replaced
        // together, since the second is an interface queried from the first. Location, byte order,
        // mode and segment size are all set before Create, which makes the database with them.
        mDatabase->Drop();
        mSql = zsql::CreateSqlDatabase(EStorageType::kDisk);
        mDatabase = QueryAs<I_DatabaseEx>(mSql);
        mDatabase->put_Location(mFolder.LocationOf("test.zdb").get());
        mDatabase->put_StorageFlag(isOtherByteOrder);
        if (shape == 3) {
            mDatabase->put_Mode(DbMode::kDscDatBlbInd);
        } else if (shape == 4) {
            mDatabase->put_SegmentSize(kPageSize);
        }
        mDatabase->Create();
    }

    /// One seed in three enciphers its first table on disk, whose key each reopen gives again.
    I_Encryptable* EncryptedTable() {
        // Seeds 2, 5, 8 and so on encipher. The table is looked up by name at each call, so no
        // pointer from before a reopen is used again. The result is null for the other seeds and
        // where every table is a RAM table.
        if (GetParam() % 3 != 2) {
            return nullptr;
        }
        for (const Generator::Table& table : mGenerator.get_Tables()) {
            if (!table.isRam) {
                return QueryAs<I_Encryptable>(mDatabase->FindTable(String(table.name)));
            }
        }
        return nullptr;
    }

    // The key is given straight after the reopen, before any statement can touch the enciphered
    // table. The RAM tables are not made again here: a caller has to run the statements of
    // AfterReopen before it compares anything.
    void ReopenAll() {
        Reopen();
        if (I_Encryptable* table = EncryptedTable()) {
            table->put_EncryptionKey(mKey.get());
        }
    }

    // The statement is remembered before it runs, so that one that fails is also in the report.
    // Only an xException becomes a false result with its text in outError; any other exception
    // passes on to the test framework.
    bool Run(const std::string& inSql, const std::vector<Generator::Bind>& inBinds, std::string& outError) {
        Remember(inSql, inBinds);
        try {
            mSql->SqlExecute(inSql, BindsOf(inBinds));
            return true;
        } catch (const xException& error) {
            outError = error.get_ErrorString().toUtf8();
            return false;
        }
    }

    // Returns whether the step ended as its kind demands, not whether the tables are right: the
    // caller compares those afterwards.
    bool Apply(const Generator::Step& inStep) {
        std::string error;
        switch (inStep.kind) {
            case EStep::kFlush:
                Remember("(flush)", {});
                mDatabase->Flush();
                return true;
            case EStep::kReopen:
                Remember("(reopen)", {});
                ReopenAll();
                for (const std::string& statement : mGenerator.AfterReopen()) {
                    if (!Run(statement, {}, error)) {
                        return Mismatch("schema", statement + " failed: " + error);
                    }
                }
                return true;
            case EStep::kCursorChange: return ChangeThroughCursor(inStep);
            case EStep::kFailure:
                // An error is the expected end here, whatever its text. That the failed statement
                // left the table as it was shows in the comparison that the test makes after the
                // step.
                if (Run(inStep.sql, inStep.binds, error)) {
                    return Mismatch(inStep.what, "succeeded, and should have failed");
                }
                return true;
            // Takes kChange and kMaintenance, both of which are one statement that has to succeed.
            default:
                if (!Run(inStep.sql, inStep.binds, error)) {
                    return Mismatch(inStep.what, "failed: " + error);
                }
                return true;
        }
    }

    // The step must name one of the generator's tables. The record is sought through the cursor
    // and not in the model, because the model is already a step ahead: for a deletion it no longer
    // holds inStep.recID.
    bool ChangeThroughCursor(const Generator::Step& inStep) {
        const auto& tables = mGenerator.get_Tables();
        const Generator::Table& table = *std::ranges::find(tables, inStep.table, &Generator::Table::name);
        Remember("(" + inStep.what + " of RecID " + std::to_string(inStep.recID) + ")", inStep.binds);
        const auto cursor = Select("SELECT " + Columns(table) + " FROM " + table.name);
        if (!cursor) {
            return false;
        }
        bool isThere = false;
        // The position is tested before the cursor moves, so the loop leaves the cursor standing
        // on the record that it found, and the deletion or update below acts on that one.
        while (!isThere && cursor->NextRecord()) {
            isThere = cursor->get_PrimaryRecID() == inStep.recID;
        }
        if (!isThere) {
            return Mismatch("cursor", "a cursor over " + table.name + " does not reach RecID " +
                                          std::to_string(inStep.recID));
        }
        try {
            if (inStep.columns.empty()) {
                cursor->DeleteRecord();
                return true;
            }
            for (std::size_t n = 0; n < inStep.columns.size(); ++n) {
                // Fields count from 1 and the first is the RecID that Columns puts in front, so
                // the column at index 0 is field 2 and the one at index 3 is field 5. The bind at
                // n belongs to the column at n.
                const auto field = cursor->get_Field(static_cast<std::uint16_t>(inStep.columns[n] + 2));
                field->put_Value(*MakeBound(inStep.binds[n]));
            }
            // The new values are put into the fields one by one, and this single call updates the
            // record with all of them.
            cursor->UpdateRecord();
        } catch (const xException& error) {
            return Mismatch(inStep.what, "failed: " + error.get_ErrorString().toUtf8());
        }
        return true;
    }

    // RecID comes first and the columns follow in the model's order. CompareRow and
    // ChangeThroughCursor count on that order when they turn a column's index into a field number,
    // so a change here has to be made there too.
    std::string Columns(const Generator::Table& inTable) const {
        std::string names = "RecID";
        for (const Generator::Column& column : inTable.columns) {
            names += ", " + column.name;
        }
        return names;
    }

    /// Compares the row where the cursor stands, whose first column is the RecID, with the model.
    bool CompareRow(const Generator::Table& inTable, zsql::I_Cursor& inCursor, const std::string& inHow) {
        // The model is keyed by RecID, so rows may come in any order: a scan, a sort and a search
        // can share this method. The cursor must already stand on a row of a query made with
        // Columns.
        const RecID recID = static_cast<RecID>(inCursor.get_Field(std::uint16_t{1})->GetValue()->get_LLong());
        const auto record = inTable.records.find(recID);
        if (record == inTable.records.end()) {
            return Mismatch("contents", inHow + " of " + inTable.name + " shows RecID " +
                                            std::to_string(recID) + ", which the model does not hold");
        }
        for (std::size_t i = 0; i < inTable.columns.size(); ++i) {
            const auto field = inCursor.get_Field(static_cast<std::uint16_t>(i + 2));
            const smart_ptr<I_Value> value = ReadFieldContent(*field);
            if (const std::string difference = Difference(inTable.columns[i], *value, record->second[i]);
                !difference.empty()) {
                return Mismatch("contents", inHow + " of " + inTable.name + ", RecID " +
                                                std::to_string(recID) + ", " +
                                                inTable.columns[i].Declaration() + ": " + difference);
            }
        }
        return true;
    }

    // A failed query is reported here, so a caller that gets null only has to return false. Reads
    // are not passed to Remember, which leaves the recent statements to the steps and the schema.
    smart_ptr<zsql::I_Cursor> Select(const std::string& inSql,
                                     const std::vector<Generator::Bind>& inBinds = {},
                                     zsql::CursorOptions inOptions = {}) {
        try {
            return mSql->SqlSelect(inSql, inOptions, BindsOf(inBinds));
        } catch (const xException& error) {
            Mismatch("read", inSql + " failed: " + error.get_ErrorString().toUtf8());
            return nullptr;
        }
    }

    bool CompareScan(const Generator::Table& inTable) {
        const auto cursor = Select("SELECT " + Columns(inTable) + " FROM " + inTable.name);
        if (!cursor) {
            return false;
        }
        std::size_t count = 0;
        while (cursor->NextRecord()) {
            ++count;
            if (!CompareRow(inTable, *cursor, "a scan")) {
                return false;
            }
        }
        // CompareRow judges only the rows that are shown. That the scan left out a record of the
        // model shows in this count.
        if (count != inTable.records.size()) {
            return Mismatch("contents", "a scan of " + inTable.name + " shows " + std::to_string(count) +
                                            " rows, the model " + std::to_string(inTable.records.size()));
        }
        return true;
    }

    /// A cursor that goes backwards from the end, jumps about and starts again must show the rows of a scan.
    bool CompareCursorMoves(const Generator::Table& inTable) {
        const auto cursor = Select(
            "SELECT " + Columns(inTable) + " FROM " + inTable.name, {},
            {zsql::ECursorLocation::kClientSide, zsql::ELockType::kNoLocks, zsql::ECursorDirection::kRandom});
        if (!cursor) {
            return false;
        }
        const std::uint32_t count = cursor->get_RecordCount();
        if (count != inTable.records.size()) {
            return Mismatch("cursor", inTable.name + " has " + std::to_string(count) +
                                          " rows in a cursor, the model " +
                                          std::to_string(inTable.records.size()));
        }
        // An empty table ends here, since ReadBelow below would otherwise take a remainder by 0.
        if (count == 0) {
            return true;
        }
        std::vector<RecID> shown;
        for (bool has = cursor->LastRecord(); has; has = cursor->PrevRecord()) {
            shown.push_back(cursor->get_PrimaryRecID());
            if (!CompareRow(inTable, *cursor, "a cursor going back")) {
                return false;
            }
        }
        if (shown.size() != count) {
            return Mismatch("cursor", "going back through " + inTable.name + " shows " +
                                          std::to_string(shown.size()) + " of " + std::to_string(count) +
                                          " rows");
        }
        // The RecIDs were gathered from last to first. Turned round, shown[p - 1] is the row at
        // position p: going back over 12, 9, 7 gives 7, 9, 12, and position 2 must show 9.
        std::ranges::reverse(shown);
        for (int jump = 0; jump < 6; ++jump) {
            // Positions count from 1, so with 3 rows the draw of 0 to 2 becomes a position of 1 to
            // 3.
            const std::uint32_t position = 1 + static_cast<std::uint32_t>(ReadBelow(static_cast<int>(count)));
            cursor->put_Position(position);
            if (cursor->get_PrimaryRecID() != shown[position - 1]) {
                return Mismatch("cursor", "position " + std::to_string(position) + " of " + inTable.name +
                                              " shows RecID " + std::to_string(cursor->get_PrimaryRecID()) +
                                              ", going back showed " + std::to_string(shown[position - 1]));
            }
            if (!CompareRow(inTable, *cursor, "a cursor at a position")) {
                return false;
            }
        }
        std::size_t at = 0;
        // Going forward must give the same RecIDs in the same order. The size is tested first, so
        // a cursor that shows more rows than before is reported instead of reading past the end of
        // shown.
        for (bool has = cursor->FirstRecord(); has; has = cursor->NextRecord(), ++at) {
            if (at >= shown.size() || cursor->get_PrimaryRecID() != shown[at]) {
                return Mismatch("cursor", "going forward through " + inTable.name + " row " +
                                              std::to_string(at + 1) + " is another than going back");
            }
        }
        return true;
    }

    /// A sort reads its column's values in batches, as a scan reads none.
    bool CompareSorted(const Generator::Table& inTable) {
        // Leaves out the id at index 0: of 5 columns, one of 1 to 4 is drawn. The table needs at
        // least two columns, as ReadBelow cannot take a bound of 0.
        const std::size_t column =
            1 + static_cast<std::size_t>(ReadBelow(static_cast<int>(inTable.columns.size() - 1)));
        if (inTable.columns[column].type == EType::kBlob || inTable.columns[column].type == EType::kVariant) {
            return true;
        }
        const auto cursor = Select("SELECT " + Columns(inTable) + " FROM " + inTable.name + " ORDER BY " +
                                   inTable.columns[column].name);
        if (!cursor) {
            return false;
        }
        // The check is that sorting loses no row and changes no value; the order of the rows is
        // not looked at, so it does not depend on a collation.
        std::size_t count = 0;
        while (cursor->NextRecord()) {
            ++count;
            if (!CompareRow(inTable, *cursor, "a sort by " + inTable.columns[column].name)) {
                return false;
            }
        }
        return count == inTable.records.size() ||
               Mismatch("contents",
                        "a sort of " + inTable.name + " shows " + std::to_string(count) + " rows");
    }

    // The cursor was made before the step, yet it is compared with the model after it. That holds
    // only for steps with keepsRecords: the same records must still be there, while their values
    // are read anew.
    bool CompareCursorMadeBefore(const Generator::Table& inTable, zsql::I_Cursor& ioCursor) {
        std::size_t count = 0;
        for (bool has = ioCursor.FirstRecord(); has; has = ioCursor.NextRecord()) {
            ++count;
            if (!CompareRow(inTable, ioCursor, "a cursor made before the change")) {
                return false;
            }
        }
        if (count != inTable.records.size()) {
            return Mismatch("cursor", "a cursor made before the change shows " + std::to_string(count) +
                                          " rows of " + inTable.name + ", the model " +
                                          std::to_string(inTable.records.size()));
        }
        // Here count equals the number of records and is counted down, so that only about the
        // later half is read again. With 5 records the test passes at 5, 4 and 3 and stops at 2,
        // which makes three rows.
        for (bool has = ioCursor.LastRecord(); has && count-- > inTable.records.size() / 2;
             has = ioCursor.PrevRecord()) {
            if (!CompareRow(inTable, ioCursor, "a cursor made before the change, going back")) {
                return false;
            }
        }
        return true;
    }

    bool CompareByRecID(const Generator::Table& inTable, RecID inRecID) {
        const auto cursor = Select("SELECT " + Columns(inTable) + " FROM " + inTable.name +
                                   " WHERE RecID = " + std::to_string(inRecID));
        if (!cursor) {
            return false;
        }
        if (!cursor->NextRecord()) {
            return Mismatch("contents",
                            "no row of " + inTable.name + " has RecID " + std::to_string(inRecID));
        }
        // The second NextRecord moves the cursor, so the row has to be compared first. It must
        // find nothing, since a RecID belongs to one record.
        return CompareRow(inTable, *cursor, "a read by RecID") &&
               (!cursor->NextRecord() || Mismatch("contents", "two rows of " + inTable.name + " have RecID " +
                                                                  std::to_string(inRecID)));
    }

    /// A search of a column for a record's value, through its index or by a scan, must find that record and
    /// every other that holds exactly that value; a collation may find more.
    bool CompareThroughIndex(const Generator::Table& inTable, std::size_t inColumn, RecID inRecID) {
        const Generator::Column& column = inTable.columns[inColumn];
        const Generator::Value& value = inTable.records.at(inRecID)[inColumn];
        // In SQL a comparison with NULL is not true for any row, so a search for it could not find
        // even the record that it came from.
        if (!value) {
            return true;
        }
        // A FLOAT column is searched with a DOUBLE bind, the form in which the model holds its
        // real numbers. The other columns are searched with their own type.
        const EType bindType = column.type == EType::kFloat ? EType::kDouble : column.type;
        const auto cursor =
            Select("SELECT " + Columns(inTable) + " FROM " + inTable.name + " WHERE " + column.name + " = ?",
                   {{bindType, value}});
        if (!cursor) {
            return false;
        }
        std::set<RecID> found;
        while (cursor->NextRecord()) {
            found.insert(cursor->get_PrimaryRecID());
            if (!CompareRow(inTable, *cursor, "a search of " + column.name)) {
                return false;
            }
        }
        // Rows beyond the exact matches are allowed, but not the reverse. If RecIDs 2 and 8 hold
        // the value, finding 2, 8 and 9 passes and finding only 2 reports 8. A record with NULL
        // here is passed over, as an empty optional does not equal a filled one.
        for (const auto& [recID, record] : inTable.records) {
            if (record[inColumn] == value && !found.contains(recID)) {
                return Mismatch("index", "a search of " + inTable.name + "." + column.name +
                                             " for the value of RecID " + std::to_string(inRecID) + " (" +
                                             Shown(value) + ") does not find RecID " + std::to_string(recID) +
                                             ", which holds it");
            }
        }
        return true;
    }

    /// Pieces of a long text across the places where its stored pieces meet.
    bool CompareSubstrings(const Generator::Table& inTable, std::size_t inColumn, RecID inRecID) {
        const Generator::Value& value = inTable.records.at(inRecID)[inColumn];
        // An empty text has no last unit: length - 1 below would wrap round to the largest 32-bit
        // number. The column must be a text column, or std::get throws.
        if (!value || std::get<std::u16string>(*value).empty()) {
            return true;
        }
        const std::u16string& text = std::get<std::u16string>(*value);
        const auto length = static_cast<std::uint32_t>(text.size());
        std::vector<std::uint32_t> bounds = Generator::PieceBounds(inTable.columns[inColumn], length);
        bounds.push_back(0);
        bounds.push_back(length - 1);
        const std::string& name = inTable.columns[inColumn].name;
        for (int n = 0; n < 3; ++n) {
            const std::uint32_t bound =
                bounds[static_cast<std::size_t>(ReadBelow(static_cast<int>(bounds.size())))];
            // Starts up to two units before the bound, so that even a short piece can reach across
            // it. The smaller of the two is subtracted to keep the unsigned number from wrapping:
            // bound 1 with a draw of 2 starts at 0.
            const std::uint32_t start =
                bound - std::min<std::uint32_t>(bound, static_cast<std::uint32_t>(ReadBelow(3)));
            // About one piece in three may be up to 5000 units long, which can span several
            // bounds; the others have 1 to 4 units.
            const std::uint32_t count =
                1 + static_cast<std::uint32_t>(ReadBelow(ReadBelow(3) == 0 ? 5000 : 4));
            // SUBSTRING counts from 1 and the model's text from 0, hence the start + 1.
            const std::string sql = "SELECT SUBSTRING(" + name + " FROM " + std::to_string(start + 1) +
                                    " FOR " + std::to_string(count) + ") FROM " + inTable.name +
                                    " WHERE RecID = " + std::to_string(inRecID);
            const auto cursor = Select(sql);
            if (!cursor) {
                return false;
            }
            if (!cursor->NextRecord()) {
                return Mismatch("substring", sql + " gives no row");
            }
            // substr cuts a count that runs past the end, and the database must do the same: of a
            // text of 12 units, 4 from unit 10 are the last 2.
            const Generator::Value expected = text.substr(start, count);
            // Difference looks only at the column's type, and only to see whether it is a variant.
            // A plain VARCHAR has it compare the result directly.
            Generator::Column plain{"", EType::kVarChar};
            const smart_ptr<I_Value> got = ReadFieldContent(*cursor->get_Field(std::uint16_t{1}));
            if (const std::string difference = Difference(plain, *got, expected); !difference.empty()) {
                return Mismatch("substring", sql + ": " + difference);
            }
        }
        return true;
    }

    // The full scan comes first, so that the reads after it, which pick single records and
    // columns, start from contents known to agree with the model. Thorough runs take every kind of
    // read; the others leave some to chance to save time.
    bool CompareTable(const Generator::Table& inTable, bool inIsThorough) {
        if (!CompareScan(inTable)) {
            return false;
        }
        // Without records there is nothing for pick to draw from, and its remainder by the size
        // would be one by 0.
        if (inTable.records.empty()) {
            return true;
        }
        auto pick = [&] {
            auto at = inTable.records.begin();
            std::advance(at, ReadBelow(static_cast<int>(inTable.records.size())));
            return at->first;
        };
        // Small tables have their cursor moves compared every time. From 40 records on this is
        // left to the thorough runs, as it goes through the whole table twice more.
        if ((inIsThorough || inTable.records.size() < 40) && !CompareCursorMoves(inTable)) {
            return false;
        }
        if ((inIsThorough || ReadBelow(3) == 0) && !CompareSorted(inTable)) {
            return false;
        }
        for (int n = 0; n < 2; ++n) {
            if (!CompareByRecID(inTable, pick())) {
                return false;
            }
        }
        for (std::size_t i = 0; i < inTable.columns.size(); ++i) {
            const Generator::Column& column = inTable.columns[i];
            // A column without an index is searched by a scan of its values.
            const bool isSearched = column.isIndexed || column.isUnique ||
                                    (column.type != EType::kBlob && column.type != EType::kVariant &&
                                     (inIsThorough || ReadBelow(4) == 0));
            // An indexed or unique column is searched at every comparison, whatever its type.
            // Without an index, BLOB and variant columns are not searched, and the others in one
            // of four cases unless the run is thorough.
            if (isSearched && !CompareThroughIndex(inTable, i, pick())) {
                return false;
            }
            if ((column.type == EType::kText || column.type == EType::kVarChar) &&
                !CompareSubstrings(inTable, i, pick())) {
                return false;
            }
        }
        return true;
    }

    // An empty name stands for every table, as it does in a step.
    bool Compare(const std::string& inTable, bool inIsThorough) {
        return CompareTables(mGenerator.get_Tables(), inTable, [&](const Generator::Table& inOne) {
            return CompareTable(inOne, inIsThorough);
        });
    }

    /// The diagnosis reads every file of the tables on disk, as no query does.
    bool IsSound(const std::string& inWhen) {
        if (mDatabase->Diagnose()) {
            return true;
        }
        return Mismatch("diagnosis", inWhen + ":" + DiagnosisFindings(*mDatabase).substr(0, 3000));
    }

    // Adds the seed, the step, the schema and the recent statements to what the check found. The
    // callers hand its result on as their own, so it stands for a failed check.
    bool Mismatch(const std::string& inKind, const std::string& inWhat) {
        return ReportMismatch(GetParam(), mStep, inKind, inWhat, mGenerator.MakeSchema(), mRecent);
    }

    // A long statement is cut for the report and its full size added: one of 1000 characters shows
    // its first 400 and then ...(1000). The binds follow with their types, in the short form of
    // Shown.
    void Remember(const std::string& inSql, const std::vector<Generator::Bind>& inBinds) {
        std::string text =
            inSql.size() > 400 ? inSql.substr(0, 400) + "...(" + std::to_string(inSql.size()) + ")" : inSql;
        for (const Generator::Bind& bind : inBinds) {
            text += " [" + std::string(Type2String(ValueTypeOf(bind.type))) + " " + Shown(bind.value) + "]";
        }
        // The variable only has to be set; its value is not looked at.
        if (std::getenv("QUILLFERN_VALUE_TRACE")) {
            std::cerr << mStep << ": " << text << '\n';
        }
        mRecent.Add(std::move(text));
    }

    /// What the reads pick comes from a sequence of its own, so that a seed makes the same changes whatever
    /// they find.
    int ReadBelow(int inBound) { return static_cast<int>(mReadRandom() % static_cast<unsigned>(inBound)); }

    Generator mGenerator;
    // The same key enciphers the table at the start and is given again at each reopen, so it has
    // to live as long as the test.
    const smart_ptr<EncryptionKey> mKey = MakeRef<EncryptionKey>("a secret", 8);
    // Starts from the seed too, so that the picks of the reads repeat when a seed is run again.
    std::mt19937 mReadRandom{GetParam()};
    // Is 0 while the schema is made and counts the steps from 1. It is a member because Mismatch
    // and Remember put it into their output.
    int mStep = 0;
    RecentStatements mRecent{6};
};

TEST_P(GeneratedValuesTest, KeepEveryValueOfTheModel) {
    for (const std::string& statement : mGenerator.MakeSchema()) {
        std::string error;
        ASSERT_TRUE(Run(statement, {}, error)) << statement << ": " << error;
    }
    // The tables exist but have no records yet, so the records of this table are all written after
    // it was enciphered.
    if (I_Encryptable* table = EncryptedTable()) {
        table->Encrypt(mKey.get());
    }
    const int steps = StepsToRun();
    for (mStep = 1; mStep <= steps; ++mStep) {
        // From here until Apply returns, the model is one step ahead of the database, so nothing
        // may be compared in between.
        const Generator::Step step = mGenerator.MakeStep();
        // A cursor made before a change reads the values as they are when it moves to them.
        smart_ptr<zsql::I_Cursor> before;
        const Generator::Table* table = nullptr;
        // About one in three of the steps that keep their records gets such a cursor, and half of
        // these are sorted by id, so that both plain and sorted cursors meet a change under them.
        if (step.keepsRecords && ReadBelow(3) == 0) {
            table = &*std::ranges::find(mGenerator.get_Tables(), step.table, &Generator::Table::name);
            const std::string order = ReadBelow(2) == 0 ? "" : " ORDER BY id";
            before = Select("SELECT " + Columns(*table) + " FROM " + table->name + order);
            ASSERT_TRUE(before);
        }
        ASSERT_TRUE(Apply(step));
        if (before) {
            ASSERT_TRUE(CompareCursorMadeBefore(*table, *before));
        }
        // Flushes, reopens, maintenance and changes through a cursor are followed by a thorough
        // comparison of every table, since the first three reach beyond one table. Plain changes
        // and failures have only the table that they name compared, which keeps the many ordinary
        // steps quick.
        const bool isThorough = step.kind != EStep::kChange && step.kind != EStep::kFailure;
        if (step.kind == EStep::kReopen || step.kind == EStep::kMaintenance) {
            ASSERT_TRUE(IsSound("after " + step.what));
        }
        ASSERT_TRUE(Compare(isThorough ? "" : step.table, isThorough));
    }
    // The closing checks run with mStep one past the last step, so a report from them names step
    // 121 after the default 120.
    ASSERT_TRUE(IsSound("at the end"));
    // The last comparison is of what a newly opened database gives back. The RAM tables must be
    // made again before it, or the reads of them would fail.
    ReopenAll();
    for (const std::string& statement : mGenerator.AfterReopen()) {
        std::string error;
        ASSERT_TRUE(Run(statement, {}, error)) << statement << ": " << error;
    }
    ASSERT_TRUE(Compare("", true));
    ASSERT_TRUE(IsSound("at the end, reopened"));
}

// The seed is the name of the instance, so a failure tells which seed to run again, and the names
// stay unique as long as no seed is listed twice.
INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedValuesTest, testing::ValuesIn(SeedsToRun()),
                         [](const testing::TestParamInfo<std::uint32_t>& inInfo) {
                             return std::to_string(inInfo.param);
                         });

}  // namespace
}  // namespace ork::test
