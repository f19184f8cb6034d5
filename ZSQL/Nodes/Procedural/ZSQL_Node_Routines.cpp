/*
 * Creates, drops and calls stored procedures and functions, and lets a call serve as a query.
 * Creation stores an unprepared copy of the definition, which a later call compiles into an
 * activation with an environment and body of its own. A call binds its arguments to that body,
 * runs it and hands the result cursor, counts and flags to the caller, holding the activation
 * while a cursor may still read it. As a query, the call may have to run at preparation just to
 * learn its columns; those rows are kept for the first execution if nothing has run since.
 */
#include "ZSQL/Nodes/Procedural/ZSQL_Node_Routines.h"

#include <utility>

#include "ORK/prot/Nodes/Expressions/ORK_ExprTypes.h"
#include "ORK/prot/Nodes/Functions/ORK_FunctionRegistry.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Schema/ORK_I_Goods.h"
#include "ORK/publ/Schema/ORK_NameRules.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZSQL/Engine/Cursors/ZSQL_Cursor.h"
#include "ZSQL/Nodes/Procedural/ZSQL_Node_Block.h"
#include "ZSQL/Nodes/Procedural/ZSQL_Routines.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"

namespace ork::zsql {
namespace {

// Strips the four blank characters tested here from both ends; a text of blanks alone becomes
// empty.
String Trimmed(const String& inText) {
    std::u16string_view text = inText.view();
    const auto isBlank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return String(text);
}

// Lowers ASCII letters only, so the other bytes of a UTF-8 name stay intact, and asks the registry
// to create the function. A result means that the name is taken.
bool IsBuiltInFunction(const String& inName) {
    std::string key = inName.toUtf8();
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return static_cast<bool>(gFunctionMap.CreateFunctionByName(key));
}

}  // namespace

Node_Procedure_Def::Node_Procedure_Def(String inName, bool inOrReplace,
                                       std::vector<smart_ptr<ENode_ParameterDef>> inParameters,
                                       smart_ptr<ENode_TypeDef> inReturnType, smart_ptr<Node_Block> inBody)
    : mName(std::move(inName)),
      mOrReplace(inOrReplace),
      mReturnType(std::move(inReturnType)),
      mBody(std::move(inBody)) {
    // The body holds the parameters from here on, because it is the body that binds the arguments
    // of a call. It must therefore not be null.
    mBody->put_Parameters(std::move(inParameters));
}

EExprType Node_Procedure_Def::get_ResultType() const {
    return mReturnType ? ExprTypeOf(mReturnType->get_ValueType()) : EExprType::kNull;
}

void Node_Procedure_Def::PreprocessSql(SqlEnvironment& ioEnvironment) {
    // Cloned before the body is prepared, so that the routine keeps a tree free of this
    // statement's preparation. With lazy compilation the body is not prepared at all, and its
    // errors do not show at creation.
    mState->definition = CloneTree(*this);
    mState->isCompiled = !GetCurrentLazySQLCompilation();
    if (mState->isCompiled) {
        mBody->PreprocessSql(ioEnvironment);
    }
}

// Does nothing but check, so it can run before the old routine is touched. With OR REPLACE an
// existing routine of either kind passes, so a function may take the place of a procedure. The
// name of a built-in function is refused even then.
void Node_Procedure_Def::CheckReplacement(I_DatabaseEx& ioDatabase) const {
    if (get_IsFunction() && IsBuiltInFunction(mName)) {
        throw xUDFError(ERR_UDF_MASK_STANDARD_FUNCTION, mName);
    }
    if (!IsIdentifierName(mName.view())) {
        throw xStoredProcedureError(ERR_SP_BAD_NAME, mName);
    }
    I_StoredProcedure* existing = ioDatabase.FindStoredProcedure(mName);
    if (existing && !mOrReplace) {
        if (get_IsFunction() && existing->get_IsUDF()) {
            throw xUDFError(ERR_UDF_NAME_NOT_UNIQUE, mName);
        }
        throw xStoredProcedureError(ERR_SP_NAME_NOT_UNIQUE, mName);
    }
}

void Node_Procedure_Def::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) {
    const StWarningsMuter muter;
    I_DatabaseEx& database = ioEnvironment.get_Database();
    // Has to come before the drop: a refused definition leaves the existing routine in place.
    CheckReplacement(database);
    if (I_StoredProcedure* existing = database.FindStoredProcedure(mName)) {
        database.DropStoredProcedure(existing);
    }
    // The routine keeps the text of the whole statement, not just its body.
    const smart_ptr<I_StoredProcedure> procedure =
        database.CreateStoredProcedure(mName, Trimmed(ioEnvironment.get_SqlText()));
    procedure->put_IsUDF(get_IsFunction());
    if (mReturnType) {
        procedure->put_UDFResultLength(mReturnType->mLength);
    }
    procedure->put_CachedTree(MakeRef<CompiledRoutine>(mState->definition, *procedure));
    // Argument counts, parameter text and used objects come from a prepared body, so with lazy
    // compilation they are not recorded here.
    if (mState->isCompiled) {
        procedure->put_ArgCounts(mBody->get_RequiredArgCount(), mBody->get_MaxArgCount());
        procedure->put_Arguments(mBody->get_ParamsText());
        if (auto* consumer = QueryAs<I_Consumer>(procedure)) {
            RegisterUsedObjects(ioEnvironment, *consumer);
        }
    }
    ioEnvironment.NoteSchemaChange();
}

void Node_ProcedureDropDef::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) {
    const StWarningsMuter muter;
    I_DatabaseEx& database = ioEnvironment.get_Database();
    I_StoredProcedure* procedure = database.FindStoredProcedure(mName);
    // The kind is compared before the missing case is handled, so DROP FUNCTION on a procedure
    // throws even with IF EXISTS.
    if (procedure && procedure->get_IsUDF() != mIsFunction) {
        if (mIsFunction) {
            throw xUDFError(ERR_UDF_CANT_BE_DROPPED_ERROR, mName);
        }
        throw xStoredProcedureError(ERR_SP_CANT_BE_DROPPED_ERROR, mName);
    }
    if (!procedure) {
        // Nothing was changed, so no schema change is noted either.
        if (mIfExists) {
            return;
        }
        throw xStoredProcedureError(ERR_SP_NOT_FOUND, mName);
    }
    database.DropStoredProcedure(procedure);
    ioEnvironment.NoteSchemaChange();
}

Node_CallProcedureDef::Node_CallProcedureDef(String inName, Children<ENode> inArguments)
    : mName(std::move(inName)), mArguments(std::move(inArguments)) {}

// The arguments are resolved among the caller's names, not those of the procedure.
void Node_CallProcedureDef::PreprocessSql(SqlEnvironment& ioEnvironment) {
    for (auto& argument : mArguments) {
        ResolveInPlace(argument, ioEnvironment);
    }
}

void Node_CallProcedureDef::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    Node_Explain* item = ioExplain ? &ioExplain->AddItem() : nullptr;
    if (item) {
        item->mObjectKind = u"SP";
        item->mObjectName = mName;
    }
    // Gives back the activation that a former run may have kept for its cursor, before a new one
    // takes its place.
    mHeldRun->reset();
    I_DatabaseEx& database = ioEnvironment.get_Database();
    const smart_ptr<I_StoredProcedure> procedure = database.get_StoredProcedure(mName);
    if (!procedure) {
        throw xStoredProcedureError(ERR_SP_NOT_FOUND, mName);
    }
    // Only while the body runs: the activation is held after it for a cursor of the body's rows, and would
    // otherwise count against every later call of the statement as if the procedure still ran.
    const StRoutineNesting nesting;
    StRoutineRun& run = mHeldRun->emplace(database, CompileRoutine(database, *procedure));
    // Returns the activation on each way out, also by an error, unless it is dismissed below for a
    // cursor.
    StOnExit giveBack([this] { mHeldRun->reset(); });
    SqlEnvironment& environment = run->get_Environment();
    Node_Block& body = run->get_Body();
    // Reset so that the expressions are evaluated anew with the caller's present values.
    for (auto& argument : mArguments) {
        argument->Reset();
    }
    body.BindArguments(mArguments);
    environment.mSqlText = ioEnvironment.mSqlText;
    body.ExecuteSql(environment, ioExplain);
    // RETURN alone just ends the body, while RETURN with a value is an error in a procedure call.
    // The exchanges also clear both fields in the activation's environment.
    if (std::exchange(environment.mControlFlow, EControlFlow::kNormal) == EControlFlow::kReturn &&
        std::exchange(environment.mReturnedValue, nullptr)) {
        throw xZSQL_Semantic(ERR_COMMAND_NOT_ALLOWED, "RETURN value");
    }
    ioEnvironment.mResultCursor = std::move(environment.mResultCursor);
    // Added to what the caller has already counted: 2 records before and 3 in the body make 5. The
    // flags are merged in the same way, and both are cleared in the activation.
    ioEnvironment.mAffectedRecords += std::exchange(environment.mAffectedRecords, 0);
    ioEnvironment.mQueryFlags |= std::exchange(environment.mQueryFlags, 0);
    if (ioEnvironment.mResultCursor) {
        // The cursor's columns may read the body's tree until the engine resets this statement.
        giveBack.Dismiss();
    }
    if (item) {
        item->mAction = u"CALL PROCEDURE";
        item->Finish();
    }
}

void Node_CallProcedureDef::ResetSql() {
    mHeldRun->reset();
}

void Node_QueryCallProcedure::DoPreprocessSql(SqlEnvironment& ioEnvironment) {
    mCall->PreprocessSql(ioEnvironment);
    // DescribeColumns is not given an environment, so a copy is kept here for the run it may need.
    mState->scope = std::make_unique<SqlEnvironment>(ioEnvironment);
}

namespace {

// One flag for each thread. While it is set, DescribeColumns throws xPrepareAtRun and the
// procedure does not run ahead of its time.
thread_local bool tIsPreparingAhead = false;

}  // namespace

// The former value is saved and restored, so these scopes can be nested.
StPreparingAhead::StPreparingAhead(bool inIsAhead) : mWasAhead(std::exchange(tIsPreparingAhead, inIsAhead)) {}

StPreparingAhead::~StPreparingAhead() {
    tIsPreparingAhead = mWasAhead;
}

// The columns of a call are known only from its rows, so the first request runs the procedure and
// later ones read the kept result.
std::vector<ResultColumn> Node_QueryCallProcedure::DescribeColumns(I_DatabaseEx&) {
    State& state = *mState;
    if (!state.described) {
        if (tIsPreparingAhead) {
            throw xPrepareAtRun();
        }
        state.described = RunCall(*state.scope, nullptr);
        // Taken after the run, so that statements the body itself ran do not make its rows look
        // outdated.
        state.describedAt = get_StatementsRun();
    }
    return ColumnsOf(*state.described);
}

namespace {

/// The report's step of a call that gives rows, beside the call's own; null when none is recorded.
Node_Explain* StartRowsOfCall(Node_Explain* ioExplain) {
    return ioExplain ? &ioExplain->AddItem() : nullptr;
}

/// A call that failed leaves its step with the time it began only.
void FinishRowsOfCall(Node_Explain* ioItem, const I_Table* inRows) {
    if (ioItem) {
        ioItem->mAction = u"Select from SP";
        ioItem->mRows = inRows ? inRows->get_RecordCount() : 0;
        ioItem->Finish();
    }
}

}  // namespace

void Node_QueryCallProcedure::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    // An arranged query goes through the base class. Otherwise the cursor of the call is the
    // result as it stands, with no table taken out of it.
    if (get_IsArranged()) {
        Node_QueryExpr::ExecuteSql(ioEnvironment, ioExplain);
        return;
    }
    Node_Explain* item = StartRowsOfCall(ioExplain);
    mCall->ExecuteSql(ioEnvironment, ioExplain);
    FinishRowsOfCall(item, ioEnvironment.mResultCursor.get());
}

smart_ptr<I_TableEx> Node_QueryCallProcedure::DoExecuteSql(SqlEnvironment& ioEnvironment,
                                                           Node_Explain* ioExplain) {
    Node_Explain* item = StartRowsOfCall(ioExplain);
    // Moved out, so the described rows serve one execution and the next one runs the procedure
    // again.
    smart_ptr<I_TableEx> rows = std::move(mState->described);
    if (!rows) {
        rows = RunCall(ioEnvironment, ioExplain);
    } else if (ioExplain) {
        // The call whose rows these are ran when the statement was prepared.
        const StExplainItem call(ioExplain, u"SP", mCall->get_Name(), u"CALL PROCEDURE");
    }
    FinishRowsOfCall(item, rows.get());
    return rows;
}

smart_ptr<I_TableEx> Node_QueryCallProcedure::RunCall(const SqlEnvironment& inEnvironment,
                                                      Node_Explain* ioExplain) {
    auto& environment = mState->environment;
    // Kept in the state and not as a local, so that it outlives this function together with the
    // rows. The inherited result cursor is cleared on the copy, or a procedure without rows would
    // seem to have returned it.
    environment = std::make_unique<SqlEnvironment>(inEnvironment);
    environment->mResultCursor = nullptr;
    mCall->ExecuteSql(*environment, ioExplain);
    const smart_ptr<Cursor> cursor = std::move(environment->mResultCursor);
    if (!cursor) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "A procedure without rows as a query");
    }
    return QueryAs<I_TableEx>(cursor->get_Table());
}

void Node_QueryCallProcedure::ResetSql() {
    // The rows of the run that described the columns serve the first execution, unless a statement has run
    // since, which may have changed them: the body then runs again. A run for each would write twice what
    // the procedure writes.
    if (mState->described && mState->describedAt == get_StatementsRun()) {
        // The held activation and the environment stay as well, because the kept rows may still
        // read them. If the count was 7 at the description and is 7 now, the rows stay; at 8 they
        // are dropped.
        return;
    }
    // The rows go first, then the activation they may read, then the environment of the run.
    mState->described = nullptr;
    mCall->ResetSql();
    mState->environment = nullptr;
    Node_QueryExpr::ResetSql();
}

void Node_Procedure_Def::PrintNode(std::vector<String>& ioLines) const {
    PrintForm form(ioLines);
    form.Line(get_IsFunction() ? "FunctionCreate" : "ProcedureCreate");
    form.Nested([&] {
        form.Line(mName);
        form.Line(mOrReplace ? "1" : "0");
        // The parameters were handed to the body in the constructor, so they have no line of their
        // own here.
        form.Type(mReturnType.get());
        form.Node(mBody.get());
    });
}

void Node_ProcedureDropDef::PrintNode(std::vector<String>& ioLines) const {
    PrintForm form(ioLines);
    form.Line(mIsFunction ? "FunctionDrop" : "ProcedureDrop");
    form.Nested([&] {
        form.Line(mName);
        form.Value("IfExists", mIfExists ? 1 : 0);
    });
}

void Node_CallProcedureDef::PrintNode(std::vector<String>& ioLines) const {
    PrintForm form(ioLines);
    form.Line("CallProcedure");
    form.Nested([&] {
        form.Line(mName);
        for (const auto& argument : mArguments) {
            form.Expression(argument.get());
        }
    });
}

void Node_QueryCallProcedure::PrintNode(std::vector<String>& ioLines) const {
    PrintForm form(ioLines);
    form.Line("CALL PROC");
    // The call prints its own name and arguments, nested under this heading.
    form.Nested([&] { form.Node(mCall.get()); });
}

}  // namespace ork::zsql
