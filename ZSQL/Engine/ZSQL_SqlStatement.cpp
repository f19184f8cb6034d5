#include "ZSQL/Engine/ZSQL_SqlStatement.h"

#include <algorithm>
#include <utility>

#include "ZSQL/Engine/Driver/ZSQL_BindCopies.h"
#include "ZSQL/Engine/Driver/ZSQL_Diagnostics.h"
#include "ZSQL/Engine/Driver/ZSQL_SqlPlan.h"
#include "ZSQL/Engine/ZSQL_I_SqlDatabaseEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Values/ValueFactory.h"

namespace ork::zsql {
namespace {

/// Keeps a wild position from growing a row until memory runs out.
constexpr std::uint32_t kMaxBindCount = 1 << 20;

void CheckGiven(const I_Unknown* inBindings) {
    if (!inBindings) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "inBindings == null");
    }
}

/// Whether the object is the statement's alone, and takes NULL and any value of its type.
bool CanOverwrite(const I_Value& inValue) {
    const EValueCategory category = inValue.get_Category();
    const bool isLimited = !IsNumeric(category) && inValue.get_MaxChars() != 0;
    return inValue.get_RefCount() == 1 && inValue.get_IsNullable() && !isLimited;
}

}  // namespace

SqlStatement::~SqlStatement() {
    if (mDatabase) {
        mDatabase->DropSqlStatement(*this);
    }
}

void SqlStatement::Invalidate() {
    mDatabase = nullptr;
    LetGo(mPlan);
    ClearBindings();
}

smart_ptr<I_SqlDatabase> SqlStatement::get_SqlDatabase() const {
    return mDatabase;
}

// Binding

void SqlStatement::AddRow(smart_ptr<BindValues> inRow, bool inIsOwn) {
    if (!mRows) {
        mRows = MakeRef<BindRows>();
        mOwnsRows = true;
    }
    mRows->AddItem(std::move(inRow));
    ForgetOwnValues(mOwnsRows && inIsOwn);
}

void SqlStatement::ForgetOwnValues(bool inOwnsRows) {
    mOwnsRows = inOwnsRows;
    mWritable.clear();
    mBindStamp = 0;
}

smart_ptr<I_Value>& SqlStatement::SlotAt(std::uint32_t inPosition) {
    if (inPosition >= kMaxBindCount) {
        throw xDynamicSQLError(ERR_IMPROPER_BINDING_PARAM_POSITION, ToString(inPosition));
    }
    // A host that runs a statement many times binds the same positions of one row again each time.
    if (BindValues* row = HasRows() ? mRows->get_Items().back().get() : nullptr;
        row && inPosition < row->get_Count()) {
        return row->get_Items()[inPosition];
    }
    return MakeSlotAt(inPosition);
}

smart_ptr<I_Value>& SqlStatement::MakeSlotAt(std::uint32_t inPosition) {
    if (!HasRows()) {
        AddRow(nullptr, /*inIsOwn=*/true);
    }
    smart_ptr<BindValues>& row = mRows->get_Items().back();
    if (!row) {
        row = MakeRef<BindValues>();
    }
    BindValues::Items& values = row->get_Items();
    if (inPosition >= values.size()) {
        values.resize(inPosition + 1);
        mBindStamp = 0;
    }
    return values[inPosition];
}

void SqlStatement::PutValue(std::uint32_t inPosition, smart_ptr<I_Value> inValue) {
    SlotAt(inPosition) = std::move(inValue);
    mBindStamp = 0;
    if (inPosition < mWritable.size()) {
        mWritable[inPosition] = {};
    }
}

I_Value& SqlStatement::ValueAt(std::uint32_t inPosition, EValueType inType) {
    if (inPosition < mWritable.size()) {
        const auto [type, value] = mWritable[inPosition];
        if (type == inType && value->get_RefCount() == 1) {
            return *value;
        }
    }
    return MakeValueAt(inPosition, inType);
}

I_Value& SqlStatement::MakeValueAt(std::uint32_t inPosition, EValueType inType) {
    I_Value* value = SlotAt(inPosition).get();
    const auto isWritable = [&] { return value && value->get_Type() == inType && CanOverwrite(*value); };
    if (!isWritable()) {
        smart_ptr<I_Value> made = CreateValue(inType);
        value = made.get();
        PutValue(inPosition, std::move(made));
    }
    if (mOwnsRows && isWritable()) {
        if (inPosition >= mWritable.size()) {
            mWritable.resize(inPosition + 1);
        }
        mWritable[inPosition] = {inType, value};
    }
    return *value;
}

void SqlStatement::BindNull(std::uint32_t inPosition) {
    // Keeping the type spares the statement a new preparation.
    I_Value* value = SlotAt(inPosition).get();
    if (!value || !CanOverwrite(*value)) {
        smart_ptr<I_Value> blank =
            value ? value->Clone(/*inWithData=*/false) : CreateValue(EValueType::kString);
        blank->put_IsNullable(true);
        value = blank.get();
        PutValue(inPosition, std::move(blank));
    }
    value->put_IsNull(true);
}

void SqlStatement::BindBoolean(std::uint32_t inPosition, bool inValue) {
    ValueAt(inPosition, EValueType::kBoolean).put_Boolean(inValue);
}

void SqlStatement::BindByte(std::uint32_t inPosition, std::uint8_t inValue) {
    ValueAt(inPosition, EValueType::kByte).put_Byte(inValue);
}

void SqlStatement::BindUShort(std::uint32_t inPosition, std::uint16_t inValue) {
    ValueAt(inPosition, EValueType::kUShort).put_UShort(inValue);
}

void SqlStatement::BindShort(std::uint32_t inPosition, std::int16_t inValue) {
    ValueAt(inPosition, EValueType::kShort).put_Short(inValue);
}

void SqlStatement::BindULong(std::uint32_t inPosition, std::uint32_t inValue) {
    ValueAt(inPosition, EValueType::kULong).put_ULong(inValue);
}

void SqlStatement::BindLong(std::uint32_t inPosition, std::int32_t inValue) {
    ValueAt(inPosition, EValueType::kLong).put_Long(inValue);
}

void SqlStatement::BindULLong(std::uint32_t inPosition, std::uint64_t inValue) {
    ValueAt(inPosition, EValueType::kULLong).put_ULLong(inValue);
}

void SqlStatement::BindLLong(std::uint32_t inPosition, std::int64_t inValue) {
    ValueAt(inPosition, EValueType::kLLong).put_LLong(inValue);
}

void SqlStatement::BindFloat(std::uint32_t inPosition, float inValue) {
    ValueAt(inPosition, EValueType::kFloat).put_Double(inValue);
}

void SqlStatement::BindDouble(std::uint32_t inPosition, double inValue) {
    ValueAt(inPosition, EValueType::kDouble).put_Double(inValue);
}

void SqlStatement::BindString(std::uint32_t inPosition, std::u16string_view inText) {
    ValueAt(inPosition, EValueType::kString).put_String(inText);
}

void SqlStatement::BindBinary(std::uint32_t inPosition, const void* inBytes, std::uint32_t inLength) {
    ValueAt(inPosition, EValueType::kFixedBinary)
        .put_Data({static_cast<const std::uint8_t*>(inBytes), inLength});
}

void SqlStatement::BindValue(std::uint32_t inPosition, const smart_ptr<I_Value>& inValue) {
    if (inValue) {
        PutValue(inPosition, inValue->Clone());
    } else {
        BindNull(inPosition);
    }
}

void SqlStatement::BindRow(const smart_ptr<BindValues>& inValues) {
    CheckGiven(inValues.get());
    if (!HasRows()) {
        AddRow(inValues, /*inIsOwn=*/false);
        return;
    }
    for (std::uint32_t position = 0; position < inValues->get_Count(); ++position) {
        BindValue(position, inValues->get_Items()[position]);
    }
}

void SqlStatement::AddBindingRow() {
    auto row = MakeRef<BindValues>();
    if (const BindValues* first = HasRows() ? mRows->get_ItemAt(1).get() : nullptr) {
        for (const smart_ptr<I_Value>& value : *first) {
            row->AddItem(value ? value->Clone() : nullptr);
        }
    }
    AddRow(std::move(row), /*inIsOwn=*/true);
}

void SqlStatement::put_Bindings(smart_ptr<BindRows> inRows) {
    CheckGiven(inRows.get());
    LetGo(mRows);
    mRows = std::move(inRows);
    ForgetOwnValues(/*inOwnsRows=*/false);
}

void SqlStatement::ClearBindings() {
    LetGo(mRows);
    ForgetOwnValues(/*inOwnsRows=*/false);
}

// Running

/// Marks a run of the statement, and lets go of what it held for the runs when the last of them ends.
///
/// The run holds the statement and its database: code of the host that it calls, such as a trigger, may let
/// go of the host's last references to them. They go once the run is over, the statement first, since it
/// leaves its database's list.
class SqlStatement::StRun : noncopyable {
public:
    explicit StRun(SqlStatement& ioStatement) : mDatabase(ioStatement.mDatabase), mStatement(&ioStatement) {
        ++mStatement->mRuns;
    }
    ~StRun() {
        if (--mStatement->mRuns == 0) {
            // Taken out before they go, since letting go of a plan runs much code.
            const auto held = std::exchange(mStatement->mHeldForRuns, {});
        }
    }

private:
    const smart_ptr<I_SqlDatabaseEx> mDatabase;
    const smart_ptr<SqlStatement> mStatement;
};

template <class T>
void SqlStatement::LetGo(smart_ptr<T>& ioHeld) {
    if (mRuns > 0 && ioHeld) {
        mHeldForRuns.push_back(std::move(ioHeld));
    }
    ioHeld = nullptr;
}

std::uint32_t SqlStatement::SqlExecute() {
    CheckValid();
    const StRun run(*this);
    QueryResult result;
    if (const BindRows* rows = mRows.get()) {
        // By position, and only the rows that there were at the start: a trigger of the host may add rows
        // while the batch runs, which would move the others. Rows that no caller can reach at the start stay
        // so.
        const std::uint32_t count = rows->get_Count();
        const bool areOwn = mOwnsRows;
        for (std::uint32_t position = 1; position <= std::min(count, rows->get_Count()); ++position) {
            const smart_ptr<BindValues>& row = rows->get_ItemAt(position);
            // The first row sets the length for the others.
            if (const BindValues* first = rows->get_ItemAt(1).get(); row.get() != first) {
                CheckSameLength(row.get(), first);
            }
            Run(row, areOwn, kExecuteCursorOptions, result);
        }
    } else {
        Run(nullptr, true, kExecuteCursorOptions, result);
    }
    return result.get_AsULong();
}

smart_ptr<I_Cursor> SqlStatement::SqlSelect(CursorOptions inCursor) {
    QueryResult result;
    RunQuery("SqlSelect()", inCursor, result);
    return result.TakeCursor();
}

smart_ptr<QueryResult> SqlStatement::SqlQuery(CursorOptions inCursor) {
    auto result = MakeRef<QueryResult>();
    RunQuery("SqlQuery()", inCursor, *result);
    return result;
}

smart_ptr<QueryResult> SqlStatement::SqlQueryEx(std::uint16_t inOptions, CursorOptions inCursor) {
    auto result = MakeRef<QueryResult>(inOptions);
    const StMessageCollector collector(*result);
    RunQuery("SqlQueryEx()", inCursor, *result);
    return result;
}

void SqlStatement::CheckValid() const {
    if (!mDatabase) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Using invalid SqlStatement");
    }
}

void SqlStatement::RunQuery(const char* inOperation, CursorOptions inCursor, QueryResult& ioResult) {
    if (mRows && mRows->get_Count() > 1) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, String("Using multi-row binding in ") + inOperation);
    }
    const StRun run(*this);
    if (HasRows()) {
        Run(mRows->get_ItemAt(1), mOwnsRows, inCursor, ioResult);
    } else {
        Run(nullptr, true, inCursor, ioResult);
    }
}

void SqlStatement::Run(const smart_ptr<BindValues>& inBinds, bool inIsOwn, CursorOptions inCursor,
                       QueryResult& ioResult) {
    CheckValid();
    // The host may empty rows of its own, or the row, from code that the run calls. The statement's own rows
    // stay while a run is on (LetGo), and gain positions at most.
    const smart_ptr<BindValues> held = inIsOwn ? nullptr : inBinds;
    const BindValues* binds = inBinds.get();
    if (!mPlan) {
        mPlan = MakeRef<SqlPlan>(*mDatabase, mSqlText, SqlPlan::EUse::kRepeatedly);
        LogSqlToTunes(mSqlText, /*inFoundInPool=*/false);
    }
    // The caller's StRun holds the plan, should the text close its own database.
    mPlan->Run({.cursor = inCursor, .binds = binds, .bindStamp = StampOf(binds), .bindsStay = inIsOwn},
               ioResult);
}

std::uint64_t SqlStatement::StampOf(const BindValues* inBinds) {
    if (!inBinds || !mOwnsRows || mRows->get_Count() != 1 || inBinds != mRows->get_Items().front().get()) {
        return 0;
    }
    if (mBindStamp == 0) {
        mBindStamp = NewShapeStamp();
    }
    return mBindStamp;
}

}  // namespace ork::zsql
