/*
 * Compiles stored routines and runs stored functions for the expressions that call them. The
 * parsed definition is cached on the stored procedure as a CompiledRoutine, which lends out
 * activations: copies of the body, each prepared with an environment of its own. A StRoutineRun
 * takes one and gives it back, so nested calls never share a body, while later calls reuse a
 * prepared one. The schema change counter decides when an activation, or an expression's link to
 * its function, is out of date.
 */
#include "ZSQL/Nodes/Procedural/ZSQL_Routines.h"

#include "ORK/prot/Nodes/Expressions/ORK_ExprTypes.h"
#include "ORK/prot/Nodes/Expressions/Variables/ORK_ENode_TypeDef.h"
#include "ORK/prot/Nodes/Functions/Routines/ORK_ENode_Func_UDF.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Schema/ORK_I_Goods.h"
#include "ZSQL/Engine/Driver/ZSQL_SqlParser.h"
#include "ZSQL/Engine/ZSQL_I_SqlDatabaseEx.h"
#include "ZSQL/Nodes/Procedural/ZSQL_Node_Block.h"
#include "ZSQL/Nodes/Procedural/ZSQL_Node_Routines.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {
namespace {

I_SqlDatabaseEx& SqlDatabaseOf(I_DatabaseEx& ioDatabase) {
    auto* database = QueryAs<I_SqlDatabaseEx>(&ioDatabase);
    if (!database) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Stored routines outside an SQL database");
    }
    return *database;
}

/// What an expression keeps of the function it calls.
struct FunctionLink final : RoutineLink {
    // Shared with the routine, whose destructor clears the pointer inside. The link thus does not
    // keep the routine alive, and can tell when it is gone.
    std::shared_ptr<CompiledRoutine::WeakCell> routine;
    std::uint64_t schemaStamp = 0;
};

// Looks the function up by name only if there is no link yet, the schema has changed since, or the
// routine is gone. Otherwise a repeated call, say one for each row, costs just these tests.
CompiledRoutine& LinkFunction(I_DatabaseEx& ioDatabase, const String& inName,
                              smart_ptr<RoutineLink>& ioLink) {
    auto* link = static_cast<FunctionLink*>(ioLink.get());
    const std::uint64_t stamp = ioDatabase.get_SchemaChangesCounter();
    if (!link || link->schemaStamp != stamp || !link->routine->routine) {
        I_StoredProcedure* procedure = ioDatabase.FindStoredProcedure(inName);
        if (!procedure) {
            throw xStoredProcedureError(ERR_SP_NOT_FOUND, inName);
        }
        auto fresh = MakeRef<FunctionLink>();
        fresh->routine = CompileRoutine(ioDatabase, *procedure)->get_WeakCell();
        fresh->schemaStamp = stamp;
        link = fresh.get();
        ioLink = std::move(fresh);
    }
    return *link->routine->routine;
}

void UDF_Execute(I_DatabaseEx& ioDatabase, const String& inName, smart_ptr<RoutineLink>& ioRoutine,
                 std::span<const Child<ENode>> inArguments, RecID inRecID,
                 const std::function<void(ENode*)>& inUse) {
    CompiledRoutine& routine = LinkFunction(ioDatabase, inName, ioRoutine);
    // Held while the returned expression is evaluated too, which may call the function again.
    const StRoutineNesting nesting;
    const StRoutineRun run(ioDatabase, &routine);
    SqlEnvironment& environment = run->get_Environment();
    Node_Block& body = run->get_Body();
    // The arguments must be bound before the body runs, as its statements read them as parameters.
    body.BindArguments(inArguments, inRecID);
    body.ExecuteSql(environment, nullptr);
    environment.mResultCursor = nullptr;
    // Two cases have no value: a body that ends without RETURN hands null to inUse, while a RETURN
    // that gave none is an error below. The exchanges also leave the environment clear of both
    // marks.
    if (std::exchange(environment.mControlFlow, EControlFlow::kNormal) != EControlFlow::kReturn) {
        inUse(nullptr);
        return;
    }
    ENode* value = std::exchange(environment.mReturnedValue, nullptr);
    if (!value) {
        throw xZSQL_Semantic(ERR_COMMAND_NOT_ALLOWED, "RETURN no-value");
    }
    // The value is used while the run still holds its activation, since giving it back resets the
    // body.
    inUse(value);
}

void UDF_Prepare(I_DatabaseEx& ioDatabase, I_StoredProcedure& ioProcedure) {
    // Does nothing outside an SQL database, where compiling would throw.
    if (QueryAs<I_SqlDatabaseEx>(&ioDatabase)) {
        CompileRoutine(ioDatabase, ioProcedure);
    }
}

}  // namespace

// mResultType reads the member, as the parameter has been moved from by then; mDefinition must
// stay declared before it.
CompiledRoutine::CompiledRoutine(smart_ptr<Node_Procedure_Def> inDefinition, I_StoredProcedure& ioProcedure)
    : mDefinition(std::move(inDefinition)),
      mProcedure(ioProcedure),
      mResultType(mDefinition->get_ResultType()) {}

CompiledRoutine::~CompiledRoutine() {
    mWeakCell->routine = nullptr;
}

CompiledRoutine::Activation::Activation(I_DatabaseEx& ioDatabase, const Node_Procedure_Def& inDefinition,
                                        const String& inSqlText)
    : mEnvironment(SqlDatabaseOf(ioDatabase), inSqlText),
      mBody(CloneTree(inDefinition.get_Body())),
      mSchemaStamp(ioDatabase.get_SchemaChangesCounter()) {
    // The stamp was read before this, so a schema change during preparation makes the activation
    // count as stale. The definition itself is never prepared, which keeps it fit for further
    // copies.
    mBody->PreprocessSql(mEnvironment);
}

// Hands out a free activation that matches the schema, or prepares a new one. If a function calls
// itself, the outer call holds the first activation, the inner call finds it taken and gets a
// second, and both remain for later calls. Stale ones are dropped on the way, but only when free,
// because a run may still be using a taken one.
CompiledRoutine::Activation& CompiledRoutine::Take(I_DatabaseEx& ioDatabase) {
    const std::uint64_t stamp = ioDatabase.get_SchemaChangesCounter();
    for (auto it = mActivations.begin(); it != mActivations.end();) {
        Activation& activation = **it;
        if (activation.mIsTaken) {
            ++it;
        } else if (activation.mSchemaStamp != stamp) {
            it = mActivations.erase(it);
        } else {
            activation.mIsTaken = true;
            return activation;
        }
    }
    // Also true when the loop has just dropped every stale activation, so the argument counts and
    // the used objects are recorded again for the new schema.
    const bool isFirst = mActivations.empty();
    auto activation = std::make_unique<Activation>(ioDatabase, *mDefinition, mProcedure.get_SqlText());
    if (isFirst) {
        const Node_Block& body = activation->get_Body();
        mProcedure.put_ArgCounts(body.get_RequiredArgCount(), body.get_MaxArgCount());
        mProcedure.put_Arguments(body.get_ParamsText());
        if (auto* consumer = QueryAs<I_Consumer>(&mProcedure)) {
            RegisterUsedObjects(activation->get_Environment(), *consumer);
        }
    }
    activation->mIsTaken = true;
    // Added only after preparation and recording have succeeded, so an error above leaves no
    // half-made entry. The list owns pointers, so its growth does not move the activations that
    // runs refer to.
    return *mActivations.emplace_back(std::move(activation));
}

// Clears what the run left behind, because Take hands out a free activation without resetting it.
void CompiledRoutine::GiveBack(Activation& ioActivation) {
    ioActivation.mBody->ResetSql();
    SqlEnvironment& environment = ioActivation.mEnvironment;
    environment.mResultCursor = nullptr;
    environment.mAffectedRecords = 0;
    environment.mQueryFlags = 0;
    environment.mControlFlow = EControlFlow::kNormal;
    environment.mReturnedValue = nullptr;
    ioActivation.mIsTaken = false;
}

// Holds the routine as well as the activation, so the routine outlives the run even if its
// procedure lets go of it. mRoutine must be declared first, as Take is called through it.
StRoutineRun::StRoutineRun(I_DatabaseEx& ioDatabase, smart_ptr<CompiledRoutine> inRoutine)
    : mRoutine(std::move(inRoutine)), mActivation(&mRoutine->Take(ioDatabase)) {}

void StRoutineRun::Release() {
    if (mActivation) {
        // The exchange makes a second Release do nothing.
        mRoutine->GiveBack(*std::exchange(mActivation, nullptr));
    }
}

smart_ptr<CompiledRoutine> CompileRoutine(I_DatabaseEx& ioDatabase, I_StoredProcedure& ioProcedure) {
    if (auto* compiled = dynamic_cast<CompiledRoutine*>(ioProcedure.get_CachedTree().get())) {
        return compiled;
    }
    smart_ptr<I_SqlNode> root;
    {
        const PoolObjectHolder<SqlParser> parser;
        root = parser->ParseSingleCommand(&ioDatabase, ioProcedure.get_SqlText());
    }
    const smart_ptr<Node_Procedure_Def> definition = dynamic_cast<Node_Procedure_Def*>(root.get());
    if (!definition) {
        throw xZSQL_Semantic(ERR_INVALID_OBJECT, ioProcedure.get_Name(), ioProcedure.get_SqlText());
    }
    auto routine = MakeRef<CompiledRoutine>(definition, ioProcedure);
    // Cached before the body is prepared, so that a request for the same routine during
    // preparation, as for a function that calls itself, finds it instead of parsing without end.
    ioProcedure.put_CachedTree(routine);
    // Preparing a first copy now reports a body that no longer fits the schema, and records what it uses.
    routine->GiveBack(routine->Take(ioDatabase));
    return routine;
}

StoredFunctionShape ShapeOfReturnType(const ENode_TypeDef& inReturnType) {
    StoredFunctionShape shape{.type = ExprTypeOf(inReturnType.get_ValueType())};
    // For an array, mDataType gives the type of the items, not of the whole.
    if (shape.type == EExprType::kArray) {
        shape.itemsType = inReturnType.mDataType;
        shape.itemCount = inReturnType.mArrayItemsCount;
    }
    return shape;
}

// No result means that there is no such function. An empty shape means that the function exists
// but is not compiled yet, so its type is unknown; it is not compiled here.
std::optional<StoredFunctionShape> FindStoredFunctionShape(const I_DatabaseEx& inDatabase,
                                                           const String& inName) {
    I_StoredProcedure* procedure = inDatabase.FindStoredProcedure(inName);
    if (!procedure || !procedure->get_IsUDF()) {
        return std::nullopt;
    }
    const auto* compiled = dynamic_cast<const CompiledRoutine*>(procedure->get_CachedTree().get());
    const ENode_TypeDef* returnType = compiled ? compiled->get_Definition().get_ReturnType() : nullptr;
    return returnType ? ShapeOfReturnType(*returnType) : StoredFunctionShape{};
}

// Both functions are local to this file, and expressions reach them only through these pointers,
// so this has to run before a stored function is used.
void InstallRoutineHooks() {
    pUDF_Execute = UDF_Execute;
    pUDF_Prepare = UDF_Prepare;
}

}  // namespace ork::zsql
