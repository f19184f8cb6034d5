#pragma once

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "ORK/prot/Nodes/Expressions/ORK_ENode.h"
#include "ORK/publ/Schema/ORK_I_StoredProcedure.h"
#include "ZSQL/Engine/ZSQL_RoutineNesting.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"

namespace ork {
class ENode_TypeDef;
class I_DatabaseEx;
}  // namespace ork

namespace ork::zsql {

class Node_Block;
class Node_Procedure_Def;

/// What a stored procedure or SQL function keeps in memory: the parsed CREATE statement, whose body every
/// run copies, and the copies prepared so far, which runs take and give back. A copy serves one run at a
/// time, so a routine that calls itself runs each level in a copy of its own.
///
/// The procedure holds it as its cached tree; a change of an object that the body uses drops it, and a
/// schema change of its database makes the prepared copies stale, so that they are prepared again.
class CompiledRoutine final : public RefCounted<> {
public:
    CompiledRoutine(smart_ptr<Node_Procedure_Def> inDefinition, I_StoredProcedure& ioProcedure);
    ~CompiledRoutine() override;

    /// The type of a function's result; kNull for a procedure.
    EExprType get_ResultType() const { return mResultType; }
    const Node_Procedure_Def& get_Definition() const { return *mDefinition; }

    /// Points to the routine while it lives, and to nothing after: what a call in an expression keeps, since
    /// a counted reference would close a cycle through the body of a routine that calls itself.
    struct WeakCell {
        CompiledRoutine* routine;
    };
    const std::shared_ptr<WeakCell>& get_WeakCell() const { return mWeakCell; }

    /// A prepared copy of the body, taken until it is given back.
    class Activation;
    Activation& Take(I_DatabaseEx& ioDatabase);
    void GiveBack(Activation& ioActivation);

private:
    smart_ptr<Node_Procedure_Def> mDefinition;
    I_StoredProcedure& mProcedure;  ///< Holds this object.
    EExprType mResultType;
    std::vector<std::unique_ptr<Activation>> mActivations;
    std::shared_ptr<WeakCell> mWeakCell = std::make_shared<WeakCell>(this);
};

class CompiledRoutine::Activation {
public:
    Activation(I_DatabaseEx& ioDatabase, const Node_Procedure_Def& inDefinition, const String& inSqlText);

    SqlEnvironment& get_Environment() { return mEnvironment; }
    Node_Block& get_Body() { return *mBody; }

private:
    friend class CompiledRoutine;

    SqlEnvironment mEnvironment;
    smart_ptr<Node_Block> mBody;
    std::uint64_t mSchemaStamp;
    bool mIsTaken = false;
};

/// The compiled form of the procedure, parsed from its text when it has none.
smart_ptr<CompiledRoutine> CompileRoutine(I_DatabaseEx& ioDatabase, I_StoredProcedure& ioProcedure);

/// An activation of a routine taken for as long as the object lives, or until Release. It may outlive the run
/// of the body, as a call's does while its cursor reads the body's tree, so it counts no nesting: the caller
/// holds a StRoutineNesting while the body runs.
class StRoutineRun : noncopyable {
public:
    StRoutineRun(I_DatabaseEx& ioDatabase, smart_ptr<CompiledRoutine> inRoutine);
    ~StRoutineRun() { Release(); }

    CompiledRoutine::Activation& operator*() const { return *mActivation; }
    CompiledRoutine::Activation* operator->() const { return mActivation; }

    /// Gives the activation back, reset.
    void Release();

private:
    smart_ptr<CompiledRoutine> mRoutine;
    CompiledRoutine::Activation* mActivation;
};

/// What a call of a stored SQL function says of its result: its type, and of an array the type of its items
/// and their declared number. The type is kNull while the function is not compiled.
struct StoredFunctionShape {
    EExprType type = EExprType::kNull;
    EValueType itemsType = EValueType::kEmpty;
    std::uint32_t itemCount = 0;
};

/// That of a declared return type.
StoredFunctionShape ShapeOfReturnType(const ENode_TypeDef& inReturnType);

/// The shape of the result of a stored SQL function of that name, when it is one.
std::optional<StoredFunctionShape> FindStoredFunctionShape(const I_DatabaseEx& inDatabase,
                                                           const String& inName);

/// Gives pUDF_Execute and pUDF_Prepare their SQL implementations.
void InstallRoutineHooks();

}  // namespace ork::zsql
