#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ZSQL/Sqlite/Conversion/ZSQL_SqliteConversion.h"
#include "ZSQL/Sqlite/ZSQL_SqliteRowReader.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Values/ValueFactory.h"
#include "ZShared/Values/Value_DateTime.h"
#include "ZShared/Values/Value_Numeric.h"

namespace ork::zsql {
namespace {

constexpr std::uint32_t kVarCharLength = 2044;

/// Reads the digits at ioText's front, exactly inCount of them.
std::optional<int> TakeDigits(std::u16string_view& ioText, std::size_t inCount) {
    if (ioText.size() < inCount) {
        return std::nullopt;
    }
    int number = 0;
    for (std::size_t position = 0; position < inCount; ++position) {
        const char16_t unit = ioText[position];
        if (unit < u'0' || unit > u'9') {
            return std::nullopt;
        }
        number = number * 10 + (unit - u'0');
    }
    ioText.remove_prefix(inCount);
    return number;
}

bool Take(std::u16string_view& ioText, char16_t inUnit) {
    if (ioText.empty() || ioText.front() != inUnit) {
        return false;
    }
    ioText.remove_prefix(1);
    return true;
}

std::optional<TimeParts> ParseTime(std::u16string_view inText) {
    TimeParts time;
    const auto hours = TakeDigits(inText, 2);
    if (!hours || !Take(inText, u':')) {
        return std::nullopt;
    }
    const auto minutes = TakeDigits(inText, 2);
    if (!minutes) {
        return std::nullopt;
    }
    time.hours = *hours;
    time.minutes = *minutes;
    if (Take(inText, u':')) {
        const auto seconds = TakeDigits(inText, 2);
        if (!seconds) {
            return std::nullopt;
        }
        time.seconds = *seconds;
        if (Take(inText, u'.')) {
            int scale = 100;
            while (!inText.empty() && inText.front() >= u'0' && inText.front() <= u'9') {
                time.milliseconds += (inText.front() - u'0') * scale;
                scale /= 10;
                inText.remove_prefix(1);
            }
        }
    }
    if (!inText.empty() && inText != u"Z") {
        return std::nullopt;
    }
    return CheckTimeValueLimits(time) ? std::optional(time) : std::nullopt;
}

/// The forms in which SQLite writes dates and times, whatever the settings of the thread: year-month-day
/// with "-", and a time with ":" after a blank or a "T".
std::optional<DateTimeEncoded> ParseSqliteDateTime(std::u16string_view inText, bool& outHasTime) {
    outHasTime = false;
    DateParts date;
    const auto year = TakeDigits(inText, 4);
    if (!year || !Take(inText, u'-')) {
        return std::nullopt;
    }
    const auto month = TakeDigits(inText, 2);
    if (!month || !Take(inText, u'-')) {
        return std::nullopt;
    }
    const auto day = TakeDigits(inText, 2);
    if (!day) {
        return std::nullopt;
    }
    date = {*year, *month, *day};
    if (!CheckDateValueLimits(date)) {
        return std::nullopt;
    }
    TimeParts time;
    if (!inText.empty()) {
        if (!Take(inText, u' ') && !Take(inText, u'T')) {
            return std::nullopt;
        }
        const auto parsed = ParseTime(inText);
        if (!parsed) {
            return std::nullopt;
        }
        time = *parsed;
        outHasTime = true;
    }
    return EncodeDateTime(date, time);
}

bool IsApproximate(EValueType inType) {
    return inType == EValueType::kDouble || inType == EValueType::kFloat || inType == EValueType::kDecimal;
}

/// An integer or a real that a text spells in full, as SQLite would have stored it had it been one.
std::optional<double> ParseNumber(const String& inText, bool inIntegerOnly, std::int64_t& outInteger) {
    // SQLite keeps the words of a BOOLEAN column as they were written.
    for (const auto& [word, number] : {std::pair{u"true", 1}, std::pair{u"false", 0}}) {
        if (inText.caseCompare(word) == 0) {
            outInteger = number;
            return number;
        }
    }
    const std::string text = inText.toUtf8();
    const char* begin = text.data() + (text.starts_with('+') ? 1 : 0);
    const char* end = text.data() + text.size();
    if (begin == end) {
        return std::nullopt;
    }
    if (const auto [stop, error] = std::from_chars(begin, end, outInteger);
        error == std::errc() && stop == end) {
        return static_cast<double>(outInteger);
    }
    if (inIntegerOnly) {
        return std::nullopt;
    }
    // The words nan and inf are no numbers to SQLite, which keeps them as texts.
    double real = 0;
    if (const auto [stop, error] = std::from_chars(begin, end, real);
        error == std::errc() && stop == end && std::isfinite(real)) {
        return real;
    }
    return std::nullopt;
}

/// The copy of one table's rows: the fields of its columns, and the statements that turn numbers into
/// dates, made once for the table.
class RecordCopy : noncopyable {
public:
    /// ioConverted gets the name of each field that turns from VARCHAR into TEXT.
    RecordCopy(I_SqliteDatabase& ioSource, I_TableEx& ioTable, const I_SqliteCursor& inCursor,
               SqliteRowReader& ioRows, std::vector<String>& ioConverted)
        : mSource(ioSource), mTable(ioTable), mCursor(inCursor), mRows(ioRows), mConverted(ioConverted) {
        for (std::uint32_t column = 0; column < inCursor.get_ColumnCount(); ++column) {
            // A column without a field, such as a generated one, is not copied.
            mFields.push_back(ioTable.get_Field(inCursor.get_ColumnName(column)));
            mNewValues.push_back(NewValueOf(mFields.back().get()));
            mNewTypes.push_back(mNewValues.back() ? mFields.back()->get_Type() : EValueType::kEmpty);
        }
    }

    ~RecordCopy() {
        for (smart_ptr<I_SqliteStatement>& statement : mDateStatements) {
            if (statement && mSource.get_IsOpen()) {
                mSource.RemoveStatement(statement);
            }
        }
    }

    void CopyRow(std::uint64_t inRow) {
        for (std::uint32_t column = 0; column < mFields.size(); ++column) {
            if (mFields[column]) {
                CopyCell(column, inRow);
            }
        }
        mTable.AddRecord();
    }

private:
    /// The value of a number or short text field that a new record's cell is put into: it has no old value
    /// to keep, as put_Value would keep it.
    static I_FieldEx* NewValueOf(I_Field* inField) {
        if (!inField) {
            return nullptr;
        }
        switch (inField->get_Type()) {
            case EValueType::kLLong:
            case EValueType::kDouble:
            case EValueType::kDecimal:
            case EValueType::kVarChar: return QueryAs<I_FieldEx>(inField);
            default: return nullptr;
        }
    }

    /// Puts a cell of the field's own kind straight into a new record's number or short text field, as Put
    /// would put its value, without making the value; answers false for every other cell.
    bool PutCell(std::uint32_t inColumn) {
        const SqliteCells::View cell = mRows.get_Cell(inColumn);
        I_Value& value = *mNewValues[inColumn]->get_ValueForUpdate(EUpdateMode::kForAdd);
        if (cell.type == SQLITE_NULL) {
            value.put_IsNull(true);
            return true;
        }
        switch (mNewTypes[inColumn]) {
            case EValueType::kLLong:
                if (cell.type == SQLITE_INTEGER) {
                    value.put_LLong(cell.integer);
                    return true;
                }
                return false;
            case EValueType::kDouble:
                if (cell.type == SQLITE_FLOAT || cell.type == SQLITE_INTEGER) {
                    value.put_Double(cell.type == SQLITE_FLOAT ? cell.real
                                                               : static_cast<double>(cell.integer));
                    return true;
                }
                return false;
            case EValueType::kVarChar:
                if (cell.type == SQLITE_TEXT && cell.text.size() <= kVarCharLength) {
                    value.put_String(cell.text);
                    return true;
                }
                return false;
            default: return false;
        }
    }

    void Put(std::uint32_t inColumn, const I_Value& inValue) {
        if (I_FieldEx* field = mNewValues[inColumn]) {
            field->get_ValueForUpdate(EUpdateMode::kForAdd)->Assign(inValue);
        } else {
            mFields[inColumn]->put_Value(inValue);
        }
    }

    [[noreturn]] void Refuse(ErrorCode inCode, std::uint32_t inColumn, std::uint64_t inRow,
                             const String& inText) const {
        throw xValueError(inCode, String(mCursor.get_ColumnName(inColumn)).append(u", row ").addULLong(inRow),
                          inText);
    }

    void CopyCell(std::uint32_t inColumn, std::uint64_t inRow) {
        if (mNewValues[inColumn] && PutCell(inColumn)) {
            return;
        }
        smart_ptr<I_Field>& field = mFields[inColumn];
        const smart_ptr<I_Value>& value = mRows.get_Value(inColumn);
        const EValueType fieldType = field->get_Type();
        if (value->get_IsNull()) {
            Put(inColumn, *value);
            return;
        }
        switch (fieldType) {
            case EValueType::kDate:
            case EValueType::kDateTime:
            case EValueType::kTime:
                // An empty text is no date, and stands for none.
                if (value->get_Type() == EValueType::kString && value->get_Length() == 0) {
                    field->put_Value(*CreateValue(fieldType));
                } else {
                    field->put_Value(*Temporal(*value, fieldType, inColumn, inRow));
                }
                return;
            case EValueType::kVarChar:
                if (value->get_Length() > kVarCharLength) {
                    // The field keeps whether it takes NULL; its keys and indexes are made again after the
                    // records.
                    mConverted.push_back(field->get_Name());
                    field =
                        mTable.ConvertField(*field, EValueType::kText, field->get_Flags() & kFieldNullable);
                    mNewValues[inColumn] = NewValueOf(field.get());
                    mNewTypes[inColumn] = EValueType::kEmpty;
                }
                Put(inColumn, *value);
                return;
            case EValueType::kLLong:
            case EValueType::kDouble:
            case EValueType::kDecimal: Put(inColumn, Number(*value, fieldType, inColumn, inRow)); return;
            default: field->put_Value(*value); return;
        }
    }

    /// The number that the cell holds, exactly, or a refusal: SQLite keeps texts such as 'n/a' in numeric
    /// columns, and an integer field cannot hold 2.5. A cell of the field's kind is the number itself; the
    /// others are converted into a value kept for the copy.
    const I_Value& Number(const I_Value& inValue, EValueType inFieldType, std::uint32_t inColumn,
                          std::uint64_t inRow) {
        const bool wantsInteger = !IsApproximate(inFieldType);
        const EValueType type = inValue.get_Type();
        if (type == EValueType::kLLong) {
            return wantsInteger ? inValue : Real(static_cast<double>(inValue.get_LLong()));
        }
        if (type == EValueType::kDouble) {
            const double real = inValue.get_Double();
            if (!wantsInteger) {
                return inValue;
            }
            if (std::isfinite(real) && std::trunc(real) == real && std::fabs(real) < 9.2e18) {
                return Integer(static_cast<std::int64_t>(real));
            }
        } else if (type == EValueType::kString) {
            std::int64_t integer = 0;
            const String text = inValue.get_String();
            if (const auto number = ParseNumber(text, wantsInteger, integer)) {
                return wantsInteger ? Integer(integer) : Real(*number);
            }
        }
        Refuse(ERR_VALUE_INVALID, inColumn, inRow, inValue.get_String());
    }

    const I_Value& Integer(std::int64_t inNumber) {
        mInteger.put_LLong(inNumber);
        return mInteger;
    }
    const I_Value& Real(double inNumber) {
        mReal.put_Double(inNumber);
        return mReal;
    }

    smart_ptr<I_Value> Temporal(const I_Value& inValue, EValueType inFieldType, std::uint32_t inColumn,
                                std::uint64_t inRow) {
        String text;
        const EValueType type = inValue.get_Type();
        if (type == EValueType::kLLong || type == EValueType::kDouble) {
            text = DateOfNumber(inValue, inFieldType);
        } else {
            text = inValue.get_String();
        }
        const ErrorCode failure = inFieldType == EValueType::kDate ? ERR_DATE_VALUE_NOT_MATCH_FORMAT
                                                                   : ERR_DATETIME_VALUE_NOT_MATCH_FORMAT;
        if (inFieldType == EValueType::kTime) {
            const auto time = ParseTime(text);
            if (!time) {
                Refuse(failure, inColumn, inRow, text);
            }
            auto result = MakeRef<Value_time>();
            result->put_LLong(EncodeTime(*time));
            return result;
        }
        bool hasTime = false;
        const auto parsed = ParseSqliteDateTime(text, hasTime);
        if (!parsed) {
            Refuse(failure, inColumn, inRow, text);
        }
        if (inFieldType == EValueType::kDate) {
            auto result = MakeRef<Value_date>();
            result->put_LLong(DateOf(*parsed));
            return result;
        }
        auto result = MakeRef<Value_datetime>();
        result->put_LLong(*parsed);
        return result;
    }

    /// SQLite's own date of a number: a Julian day for a real, seconds since 1970 for an integer.
    String DateOfNumber(const I_Value& inValue, EValueType inFieldType) {
        const bool isReal = inValue.get_Type() == EValueType::kDouble;
        const bool isDate = inFieldType == EValueType::kDate;
        smart_ptr<I_SqliteStatement>& statement = mDateStatements[(isReal ? 2 : 0) + (isDate ? 1 : 0)];
        if (!statement) {
            String text(isDate ? u"SELECT date(?" : u"SELECT datetime(?");
            statement = mSource.CreateStatement(text.append(isReal ? u")" : u", 'unixepoch')"));
            statement->Prepare();
        }
        if (isReal) {
            statement->BindDouble(0, inValue.get_Double());
        } else {
            statement->BindInt64(0, inValue.get_LLong());
        }
        const smart_ptr<I_SqliteCursor> cursor = statement->SqlSelect(2);
        return cursor->NextRecord() ? cursor->get_Value(0)->get_String() : String();
    }

    I_SqliteDatabase& mSource;
    I_TableEx& mTable;
    const I_SqliteCursor& mCursor;
    SqliteRowReader& mRows;
    std::vector<String>& mConverted;
    std::vector<smart_ptr<I_Field>> mFields;
    std::vector<I_FieldEx*> mNewValues;
    /// The types of the fields that have a new value, which do not change.
    std::vector<EValueType> mNewTypes;
    smart_ptr<I_SqliteStatement> mDateStatements[4];
    Value_llong mInteger{false};
    Value_double mReal{false};
};

}  // namespace

void SqliteConversion::CopySqliteRecords(I_TableEx& ioTable) {
    const String name = ioTable.get_Name();
    // The columns of the fields alone: SQLite computes a generated column wherever a query names it, and one
    // may need a function that the bridge lacks or take a gigabyte for each row.
    String columns;
    for (const smart_ptr<I_FieldEx>& field : ioTable.get_Fields()) {
        columns.append(columns.isEmpty() ? u"" : u", ").append(QuoteSqliteName(field->get_Name()));
    }
    // The rows are read as they are added, so that no table is held in memory whole.
    StSqliteQuery rows(*mSqliteDb,
                       String(u"SELECT ")
                           .append(columns.isEmpty() ? String(u"*") : columns)
                           .append(u" FROM ")
                           .append(QuoteSqliteName(name)),
                       2);
    std::uint64_t count = 0;
    std::vector<String> converted;
    try {
        SqliteRowReader reader(*rows);
        RecordCopy copy(*mSqliteDb, ioTable, *rows, reader, converted);
        while (reader.NextRecord()) {
            if (count == 0) {
                ioTable.put_IndexChanges(false);
            }
            copy.CopyRow(++count);
        }
    } catch (const xSqliteError&) {
        ioTable.put_IndexChanges(true);
        throw;
    } catch (const xException& error) {
        ioTable.put_IndexChanges(true);
        *mLog << "\tFail\n\n";
        throw String(u"Copying Record in table \"")
            .append(name)
            .append(u"\".\n")
            .append(DescribeError(error));
    }
    *mLog << "\t\t" << count << " Records of table \"" << name << "\" copied\n";
    ioTable.put_IndexChanges(true);
    std::vector<String> statements = std::move(mIndexesAfterRecords[name]);
    for (const auto& [field, text] : mSingleFieldStatements[name]) {
        if (std::ranges::find(converted, field) != converted.end()) {
            statements.push_back(text);
        }
    }
    try {
        for (const String& index : statements) {
            Execute(index);
        }
    } catch (const xException& error) {
        *mLog << "\t\tFail\n\n";
        throw String(u"Copying Indexes in table \"")
            .append(name)
            .append(u"\".\n")
            .append(DescribeError(error));
    }
}

}  // namespace ork::zsql
