/*
 * Runs the cursor statements of procedural SQL, that is declaring, opening, closing and fetching,
 * and beside them EXECUTE, which runs SQL text. Preparing a declaration fills a CursorDef; OPEN,
 * CLOSE and FETCH find that definition by name and share its mOpenCursor and mOpenCount. OPEN runs
 * the query and moves the result cursor out of the environment into the definition, FETCH moves
 * that cursor and copies its row into variables, and Close drops it. The count of openings tells a
 * FETCH when its cached columns belong to an earlier opening. A FETCH or CLOSE therefore needs an
 * OPEN that gave a cursor before it.
 */
#include "ZSQL/Nodes/Procedural/ZSQL_Node_Cursors.h"

#include <charconv>

#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ORK/publ/Field/ORK_FieldContent.h"
#include "ORK/publ/Field/ORK_I_Field.h"
#include "ORK/publ/Field/ORK_I_FldBlob.h"
#include "ORK/publ/Sql/ORK_QueryResult.h"
#include "ZSQL/Engine/Cursors/ZSQL_Cursor.h"
#include "ZSQL/Engine/Driver/ZSQL_SqlParser.h"
#include "ZSQL/Engine/ZSQL_I_SqlDatabaseEx.h"
#include "ZSQL/Engine/ZSQL_IntoVariables.h"
#include "ZSQL/Engine/ZSQL_RoutineNesting.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Values/I_Value.h"
#include "ZShared/Values/ValueFactory.h"

namespace ork::zsql {
namespace {

/// The variable's value as text; empty when it is NULL.
String TextOf(ENode_Indirect& ioVariable) {
    ioVariable.Reset();
    const auto text = ioVariable.TryString(0);
    return text ? String(*text) : String();
}

// Releases the cursor first, then resets the query it came from, and drops last the environment in
// which a dynamic query was prepared. mQuery is null for a dynamic cursor that was not opened yet.
// mOpenCount stays as it is, so that the next opening gets a number of its own and a FETCH notices
// the change.
void Close(CursorDef& ioCursor) {
    ioCursor.mOpenCursor = nullptr;
    if (ioCursor.mQuery) {
        ioCursor.mQuery->ResetSql();
    }
    ioCursor.mDynamicEnvironment = nullptr;
}

}  // namespace

Node_CursorDef::Node_CursorDef(String inName, smart_ptr<I_SqlNode> inQuery)
    : mName(std::move(inName)), mQuery(std::move(inQuery)) {}

Node_CursorDef::Node_CursorDef(String inName, String inVariableName)
    : mName(std::move(inName)), mVariableName(std::move(inVariableName)) {}

void Node_CursorDef::PreprocessSql(SqlEnvironment& ioEnvironment) {
    CursorDef& cursor = *mCursor;
    if (mQuery) {
        mQuery->PreprocessSql(ioEnvironment);
        // The definition shares the node's query, which is prepared here once and executed again
        // at each OPEN.
        cursor.mQuery = mQuery;
    } else {
        const auto variable = FindParameterDef(ioEnvironment, mVariableName);
        if (!variable) {
            throw xDBError(ERR_DB_IDENTIFIER_NOT_FOUND, mVariableName);
        }
        // Keeps the address of the variable and not its text, so an assignment made between the
        // declaration and OPEN takes effect. The variable has to live as long as the definition
        // uses it.
        cursor.mQueryVariable = &variable->get_Variable();
    }
    cursor.mName = mName;
    // Kept by address too: the environment must not move or go away while the definition refers to
    // it.
    cursor.mDeclaringEnvironment = &ioEnvironment;
}

void Node_CursorDef::ResetSql() {
    Close(*mCursor);
}

// Looks the cursor up by name at each run and refuses a change to the state it is already in: OPEN
// of an open cursor and CLOSE of a closed one both throw. After an error the explain item keeps
// its kind and name but gets no action and is not finished.
void Node_CursorOpenClose::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    Node_Explain* item = ioExplain ? &ioExplain->AddItem() : nullptr;
    if (item) {
        item->mObjectKind = u"CURSOR";
        item->mObjectName = mName;
    }
    CursorDef& cursor = FindCursorDef(ioEnvironment, mName);
    if (mOpens) {
        if (cursor.mOpenCursor) {
            throw xCursorError(ERR_CURSOR_ALREADY_OPENED, mName);
        }
        Open(cursor, ioEnvironment, ioExplain);
    } else {
        if (!cursor.mOpenCursor) {
            throw xCursorError(ERR_CURSOR_ALREADY_CLOSED, mName);
        }
        Close(cursor);
    }
    if (item) {
        item->mAction = mOpens ? u"Open cursor" : u"Close cursor";
        item->Finish();
    }
}

void Node_CursorOpenClose::Open(CursorDef& ioCursor, SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    // The query must run with the cursor options of a declared cursor, not with those of the
    // surrounding statement. The guard puts the latter back on every way out, also when parsing or
    // execution throws.
    const CursorOptions options = std::exchange(ioEnvironment.mCursorOptions, CursorDef::kOptions);
    const StOnExit restore([&] { ioEnvironment.mCursorOptions = options; });
    if (ioCursor.mQueryVariable) {
        const auto variable = MakeRef<ENode_Indirect>(ioCursor.mQueryVariable);
        String text = TextOf(*variable);
        smart_ptr<I_SqlNode> statement;
        {
            // This block ends before the statement is prepared and run, so the nesting and the
            // hold on the parser cover the parsing alone.
            const StRoutineNesting nesting;
            const PoolObjectHolder<SqlParser> parser;
            statement = parser->ParseSingleCommand(ioEnvironment.mpDatabase, text);
        }
        if (!statement) {
            throw xSyntaxOrAccessSQLError(ERR_SYNTAX_ERROR_OR_ACCESS_RULE_VIOLATION);
        }
        // The copy is made while the declared cursor's options are in force, so it keeps them
        // after the guard has restored the caller's. It goes on the heap because it has to outlive
        // this call together with the cursor. The text may be moved into it since parsing is over.
        auto environment = std::make_unique<SqlEnvironment>(ioEnvironment);
        environment->mSqlText = std::make_shared<const String>(std::move(text));
        // The copy brings along a result cursor that the caller's environment may hold. Without
        // this line the test below could take that one for the result of the dynamic statement.
        environment->mResultCursor = nullptr;
        // Stored before preparation, so that Close reaches the new statement through the
        // definition. It replaces the statement of the previous opening.
        ioCursor.mQuery = statement;
        ++ioCursor.mOpenCount;
        statement->PreprocessSql(*environment);
        statement->ExecuteSql(*environment, ioExplain);
        // A statement that gives no rows leaves the cursor closed: OPEN itself succeeds, but a
        // FETCH or CLOSE after it throws ERR_CURSOR_ALREADY_CLOSED. The cursor has to be taken out
        // before the environment is moved, since afterwards the local pointer is null.
        if (environment->mResultCursor) {
            ioCursor.mOpenCursor = std::move(environment->mResultCursor);
            ioCursor.mDynamicEnvironment = std::move(environment);
        } else {
            statement->ResetSql();
        }
        return;
    }
    ioCursor.mQuery->ExecuteSql(ioEnvironment, ioExplain);
    // Moved and not copied, so that the rows belong to the cursor and do not also become the
    // result of the OPEN statement.
    ioCursor.mOpenCursor = std::move(ioEnvironment.mResultCursor);
    ++ioCursor.mOpenCount;
}

// The whole text has to be a number: "2147483647" is accepted, "2147483648" overflows, "12a" stops
// before its end, and an empty text has no digits; the last three throw the same error. A leading
// minus is read, a leading plus is not.
std::int32_t ReadFetchCount(std::string_view inDigits) {
    std::int32_t count = 0;
    const auto [end, error] = std::from_chars(inDigits.data(), inDigits.data() + inDigits.size(), count);
    if (error != std::errc() || end != inDigits.data() + inDigits.size()) {
        throw xDataSQLError(ERR_NUMERIC_VALUE_OUT_OF_RANGE, String(inDigits));
    }
    return count;
}

Node_CursorFetch::Node_CursorFetch(String inName, EFetchDirection inDirection, std::int32_t inCount,
                                   std::vector<String> inInto)
    : mName(std::move(inName)), mDirection(inDirection), mCount(inCount), mInto(std::move(inInto)) {}

// Resolves the INTO names once. The definition found by an earlier run is forgotten, so the next
// run looks the name up in its own environment.
void Node_CursorFetch::PreprocessSql(SqlEnvironment& ioEnvironment) {
    mState->targets = ResolveVariableList(ioEnvironment, mInto);
    mState->cursor = nullptr;
    mState->checkedOpening = 0;
}

void Node_CursorFetch::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    Node_Explain* item = ioExplain ? &ioExplain->AddItem() : nullptr;
    if (item) {
        item->mObjectKind = u"CURSOR";
        item->mObjectName = mName;
    }
    if (!mState->cursor) {
        mState->cursor = &FindCursorDef(ioEnvironment, mName);
    }
    CursorDef& definition = *mState->cursor;
    I_Cursor* cursor = definition.mOpenCursor.get();
    if (!cursor) {
        throw xCursorError(ERR_CURSOR_ALREADY_CLOSED, mName);
    }
    // The columns of an opening stay as they are.
    if (mState->checkedOpening != definition.mOpenCount) {
        CheckCardinality(*cursor, mState->targets.size(), false);
        // Noted only after the check has passed, so a wrong number of variables is reported again
        // at the next FETCH.
        mState->checkedOpening = definition.mOpenCount;
    }
    // A move that fails throws before the assignment, so the variables keep their former values.
    Move(*cursor);
    AssignRow(definition, *cursor);
    if (item) {
        item->mAction = u"Fetch cursor";
        item->Finish();
    }
}

void Node_CursorFetch::AssignRow(CursorDef& ioDefinition, I_Cursor& ioCursor) {
    State& state = *mState;
    // Without records there are no values to read through the cached columns, so the targets are
    // filled by the shared helper instead.
    if (ioCursor.get_RecordCount() == 0) {
        RowToValueNodes(ioCursor, state.targets);
        return;
    }
    // Fields belong to the cursor of one opening and must be fetched anew for the next. Positions
    // count from 1 and the vectors from 0: with three targets, positions 1, 2 and 3 land at
    // indexes 0, 1 and 2.
    if (state.openCount != ioDefinition.mOpenCount || state.columns.empty()) {
        state.openCount = ioDefinition.mOpenCount;
        state.columns.clear();
        state.isBlob.clear();
        for (std::uint16_t position = 1; position <= state.targets.size(); ++position) {
            smart_ptr<I_Field> column = ioCursor.get_Field(position);
            // The test for a blob needs the field, so it comes before the line that moves it away.
            state.isBlob.push_back(QueryAs<I_FldBlob>(column) != nullptr);
            state.columns.push_back(std::move(column));
        }
    }
    // Targets are filled from left to right. If one assignment throws, those before it already
    // hold the new row.
    for (std::size_t i = 0; i < state.targets.size(); ++i) {
        ENode_ParameterDef& target = *state.targets[i];
        if (state.isBlob[i]) {
            target.Assign(*ReadFieldContent(*state.columns[i]));
        } else if (I_Value* value = target.get_OwnTypedValue()) {
            // What a variable of a declared type takes it keeps in its own value, converted.
            value->Assign(*state.columns[i]->GetValue());
        } else {
            target.Assign(*state.columns[i]->GetValue());
        }
    }
}

void Node_CursorFetch::Move(I_Cursor& ioCursor) const {
    // Checks the range in 64 bits before the cast, which would turn a negative position into a
    // large positive one. Reading the position back confirms that the cursor really went there.
    const auto moveTo = [&](std::int64_t inPosition) {
        if (inPosition < 1 || inPosition > ioCursor.get_RecordCount()) {
            return false;
        }
        ioCursor.put_Position(static_cast<std::uint32_t>(inPosition));
        return ioCursor.get_Position() == inPosition;
    };
    // Added in 64 bits so that no sum can overflow. From position 3 a count of -5 gives -2, which
    // moveTo refuses.
    const std::int64_t relative = std::int64_t{ioCursor.get_Position()} + mCount;
    bool hasMoved = true;
    switch (mDirection) {
        // Leaves the cursor where it stands, so the current row is assigned again. The forward and
        // backward cases below move by one record and do not use mCount.
        case EFetchDirection::kNone: return;
        case EFetchDirection::kNext:
        case EFetchDirection::kForward: hasMoved = ioCursor.NextRecord(); break;
        case EFetchDirection::kPrior:
        case EFetchDirection::kBackward: hasMoved = ioCursor.PrevRecord(); break;
        case EFetchDirection::kFirst: hasMoved = ioCursor.FirstRecord(); break;
        case EFetchDirection::kLast: hasMoved = ioCursor.LastRecord(); break;
        case EFetchDirection::kAbsolute: hasMoved = moveTo(mCount); break;
        case EFetchDirection::kRelative: hasMoved = moveTo(relative); break;
    }
    if (hasMoved) {
        return;
    }
    // Names the failed step for the message. RELATIVE reports the target position and not the
    // count: from position 2 with a count of 5 it is "put_Position( 7)".
    String operation;
    switch (mDirection) {
        case EFetchDirection::kPrior:
        case EFetchDirection::kBackward: operation = "PrevRecord"; break;
        case EFetchDirection::kFirst: operation = "FirstRecord"; break;
        case EFetchDirection::kLast: operation = "Last"; break;
        case EFetchDirection::kAbsolute: operation = "put_Position( " + ToString(mCount) + ")"; break;
        case EFetchDirection::kRelative: operation = "put_Position( " + ToString(relative) + ")"; break;
        default: operation = "NextRecord";
    }
    throw xCursorError(ERR_CURSOR_WRONG_POSITION, mName, operation);
}

Node_Execute::Node_Execute(String inVariableName, std::vector<String> inUsing)
    : mVariableName(std::move(inVariableName)), mUsing(std::move(inUsing)) {}

// Pushes a null for a name that is no variable, which keeps usingVariables at the same indexes as
// mUsing; ExecuteSql relies on that.
void Node_Execute::PreprocessSql(SqlEnvironment& ioEnvironment) {
    mState->variable = FindParameterDef(ioEnvironment, mVariableName);
    mState->usingVariables.clear();
    for (const String& name : mUsing) {
        mState->usingVariables.push_back(FindParameterDef(ioEnvironment, name));
    }
}

void Node_Execute::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) {
    // When no variable has this name, the name itself is taken as the SQL text.
    const String text = mState->variable ? TextOf(*mState->variable) : mVariableName;
    smart_ptr<BindValues> binds;
    if (!mUsing.empty()) {
        binds = MakeRef<BindValues>();
        for (std::size_t i = 0; i < mUsing.size(); ++i) {
            if (ENode_Indirect* variable = mState->usingVariables[i].get()) {
                variable->Reset();
                // Cloned, so that the bind value stands apart from the variable it was read from.
                // In the other branch a USING name that is no variable is bound as a string
                // holding the name.
                binds->AddItem(variable->GetValue(0).Clone());
            } else {
                binds->AddItem(CreateValueString(mUsing[i].view()));
            }
        }
    }
    if (!ioEnvironment.mSqlDatabase) {
        throw xDBError(ERR_DB_NO_ACTIVE_DB);
    }
    const StRoutineNesting nesting;
    const auto result = ioEnvironment.mSqlDatabase->SqlQuery(
        text, {ECursorLocation::kClientSide, ELockType::kReadOnly, ECursorDirection::kForwardOnly}, binds);
    // Null when the result is no Cursor, which also clears what an earlier statement left here.
    // The affected count is replaced too, not added to.
    ioEnvironment.mResultCursor = dynamic_cast<Cursor*>(result->get_AsCursor().get());
    ioEnvironment.mAffectedRecords = result->get_AsULong();
}

void Node_CursorDef::PrintNode(std::vector<String>& ioLines) const {
    PrintForm form(ioLines);
    form.Line("Declare Cursor");
    form.Nested([&] {
        form.Line(mName);
        form.Node(mQuery.get());
    });
}

void Node_CursorOpenClose::PrintNode(std::vector<String>& ioLines) const {
    PrintForm form(ioLines);
    form.Line(mOpens ? "Procedure Cursor Open" : "Procedure Cursor Close");
    form.Nested([&] { form.Line(mName); });
}

void Node_CursorFetch::PrintNode(std::vector<String>& ioLines) const {
    PrintForm form(ioLines);
    form.Line("Procedure Cursor Fetch");
    form.Nested([&] {
        form.Line(mName);
        // Printed as the number of the enumerator, kPrior as 2 for example, so reordering
        // EFetchDirection changes the printed form.
        form.Line(ToString(static_cast<std::int64_t>(mDirection)));
        form.Line(ToString(std::int64_t{mCount}));
        form.Nested([&] {
            for (const String& name : mInto) {
                form.Line(name);
            }
        });
    });
}

void Node_Execute::PrintNode(std::vector<String>& ioLines) const {
    PrintForm form(ioLines);
    form.Line("Execute");
    form.Nested([&] {
        form.Line(mVariableName);
        form.Nested([&] {
            for (const String& name : mUsing) {
                form.Line(name);
            }
        });
    });
}

}  // namespace ork::zsql
