/*
 * Carries out the forms of SET: a single assignment, a list of them, and variables filled from a
 * query's row. Preparation decides what the target is and resolves the value, and leaves the
 * outcome in prepared state that execution only reads. A single assignment then takes either a
 * short path for integer arithmetic or the general one through the value's expression tree. The
 * list also watches the types of the user variables that its items read, and prepares an item anew
 * just before it runs if one has changed.
 */
#include "ZSQL/Nodes/Procedural/ZSQL_Node_Assign.h"

#include "ORK/prot/Nodes/Expressions/Fields/ORK_ENode_Field.h"
#include "ORK/prot/Nodes/Functions/ORK_FunctionRegistry.h"
#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ZSQL/Engine/Cursors/ZSQL_Cursor.h"
#include "ZSQL/Engine/Cursors/ZSQL_CursorDef.h"
#include "ZSQL/Engine/ZSQL_IntoVariables.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Nodes/Procedural/ZSQL_PlainArithmetic.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Values/I_Value.h"

namespace ork::zsql {
namespace {

bool IsSystemVariable(const String& inName) {
    // Such a name also starts with a single '@', so this is asked before the name is taken for a
    // user variable.
    return inName.view().starts_with(u"@@");
}

}  // namespace

Node_AssignStatementDef::Node_AssignStatementDef(smart_ptr<ENode_Field_Desc> inTarget,
                                                 smart_ptr<ENode> inIndex, smart_ptr<ENode> inValue)
    : mTarget(std::move(inTarget)), mIndex(std::move(inIndex)), mValue(std::move(inValue)) {}

void Node_AssignStatementDef::PreprocessSql(SqlEnvironment& ioEnvironment) {
    const String& name = mTarget->mFieldName;
    const bool isName = mTarget->mTableName.isEmpty() && mTarget->mLinkNames.empty() && !name.isEmpty();
    // A qualified or empty name is accepted only as a trigger reference.
    if (!isName && mTarget->mTriggerReferencing == ETriggerReferencing::kNone) {
        throw xTypeError(ERR_TYPE_ERROR);
    }
    if (mIndex) {
        // a[i] = v stores the array with the one item replaced, computed when the statement runs.
        Children<ENode> arguments;
        // The target is read here as well as written, and it is resolved by itself further down,
        // so the call gets its own copy.
        arguments.emplace_back(CloneTree(static_cast<ENode&>(*mTarget)));
        arguments.emplace_back(mIndex);
        arguments.emplace_back(mValue);
        // From here on a[i] = v is a = array_set(a, i, v). As mValue is replaced, preparing a
        // second time would wrap it again; a new preparation therefore starts from a copy taken
        // before the first.
        mValue = CreateFunctionNode("array_set", std::move(arguments));
    }
    ResolveInPlace(mValue, ioEnvironment);
    if (mTarget->mTriggerReferencing == ETriggerReferencing::kNone && name.view().starts_with(u"@")) {
        if (IsSystemVariable(name)) {
            throw xQuillfernError(ERR_QUILLFERN_ASSIGN_TO_SYSTEM_VARIABLE_ERROR, name);
        }
        // The short path stays off for these variables, as plainValue is not set: their type can
        // change from one assignment to the next.
        mState->variable = GetGlobalVariableDef(name);
        return;
    }
    smart_ptr<ENode> target = mTarget->Resolve(ioEnvironment);
    if (auto* variable = dynamic_cast<ENode_Indirect*>(target.get())) {
        mState->variable = &variable->get_Variable();
        // Of looks at the value after ResolveInPlace has resolved it, so the two must keep this
        // order.
        mState->plainValue = PlainInteger::Of(*mValue);
        mState->isIntegerVariable = mState->variable->get_HasDeclaredType() &&
                                    IsInteger(mState->variable->get_Value().get_Category());
    } else if (auto* field = dynamic_cast<ENode_Field*>(target.get())) {
        field->CheckTriggerAssignment(ioEnvironment);
        mState->field = field->get_Field();
    } else {
        throw xTypeError(ERR_TYPE_ERROR);
    }
}

void Node_AssignStatementDef::ExecuteSql(SqlEnvironment&, Node_Explain* ioExplain) {
    if (ioExplain) {
        const StExplainItem item(ioExplain, u"VAR", mTarget->mFieldName, u"ASSIGN");
        Assign();
    } else {
        // Not even an empty report item is made, as this runs in every pass of a loop.
        Assign();
    }
}

void Node_AssignStatementDef::Assign() {
    // The short path needs both an integer value and a variable declared as integer. Without an
    // own typed value to write to, control falls through to the general path.
    if (mState->plainValue && mState->isIntegerVariable) {
        if (I_Value* value = mState->variable->get_OwnTypedValue()) {
            if (std::int64_t number = 0; mState->plainValue->Evaluate(number)) {
                value->put_LLong(number);
            } else {
                // When Evaluate answers false there is no number to store, and the variable
                // becomes NULL.
                value->put_IsNull(true);
            }
            return;
        }
    }
    // The same tree is evaluated in every pass of a loop, so it is reset before each evaluation.
    mValue->Reset();
    if (mState->variable) {
        mState->variable->Assign(*mValue);
        return;
    }
    // Marked as changed, so that an update writes the column also when its SET does not name it.
    I_Value& value = *mState->field->get_ValueForUpdate();
    // NULL is stored apart, so AssignValueByCategory is reached only with a value that is not
    // null.
    if (mValue->EvaluatesToNull(0)) {
        value.put_IsNull(true);
    } else {
        AssignValueByCategory(value, *mValue, 0, true);
    }
}

void Node_AssignStatementListDef::PreprocessSql(SqlEnvironment& ioEnvironment) {
    mUnprepared->clear();
    for (const auto& assignment : mAssignments) {
        // The copy has to be made before PreprocessSql, which changes the tree.
        smart_ptr<Node_AssignStatementDef> copy = CloneTree(*assignment);
        StNoteReadVariables read;
        assignment->PreprocessSql(ioEnvironment);
        std::vector<ReadVariable> noted = read.Take();
        // Every item gets an entry, even one without a copy, so that indexes match those of
        // mAssignments. The braces evaluate from left to right, so noted is tested before it is
        // moved from.
        mUnprepared->push_back({noted.empty() ? nullptr : std::move(copy), std::move(noted)});
    }
}

void Node_AssignStatementListDef::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    for (std::size_t i = 0; i < mAssignments.size(); ++i) {
        // Checked right before the item runs and not for the whole list up front, as the items
        // before it may have just changed a type.
        PrepareAgainWhereDue(i, ioEnvironment);
        mAssignments[i]->ExecuteSql(ioEnvironment, ioExplain);
    }
}

void Node_AssignStatementListDef::PrepareAgainWhereDue(std::size_t inIndex, SqlEnvironment& ioEnvironment) {
    // After SET @a = 1, SET @a = 0.5, @b = @a + 13 would otherwise add @a as an integer.
    Unprepared& item = (*mUnprepared)[inIndex];
    if (!item.copy || !HasAnotherType(item.read)) {
        return;
    }
    // A clone is prepared and the copy stays as parsed, ready for the next change of type.
    mAssignments[inIndex] = CloneTree(*item.copy);
    StNoteReadVariables again;
    mAssignments[inIndex]->PreprocessSql(ioEnvironment);
    // Later runs compare with the types of this preparation, so the item is not prepared again
    // while they stay the same.
    item.read = again.Take();
}

void Node_AssignStatementListDef::ResetSql() {
    for (const auto& assignment : mAssignments) {
        assignment->ResetSql();
    }
}

Node_AssignCursorDef::Node_AssignCursorDef(std::vector<String> inNames, smart_ptr<I_SqlNode> inQuery)
    : mNames(std::move(inNames)), mQuery(std::move(inQuery)) {}

void Node_AssignCursorDef::PreprocessSql(SqlEnvironment& ioEnvironment) {
    mQuery->PreprocessSql(ioEnvironment);
    *mVariables = ResolveVariableList(ioEnvironment, mNames);
}

void Node_AssignCursorDef::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    const StExplainItem item(ioExplain, u"CURSOR", u"", u"ASSIGN");
    const CursorOptions options = std::exchange(ioEnvironment.mCursorOptions, CursorDef::kOptions);
    mQuery->ExecuteSql(ioEnvironment, ioExplain);
    ioEnvironment.mCursorOptions = options;
    // Moved out of the environment, so that the block around this statement does not pass the
    // cursor on as its own result.
    const smart_ptr<Cursor> cursor = std::move(ioEnvironment.mResultCursor);
    // A query that leaves no cursor has no row to assign from.
    if (!cursor) {
        throw xCardinalitySQLError(ERR_TOO_MUCH_VALUES);
    }
    // The number of variables is checked before the first record is fetched and any variable is
    // written.
    CheckCardinality(*cursor, mVariables->size(), true);
    cursor->FirstRecord();
    RowToValueNodes(*cursor, *mVariables);
}

void Node_AssignCursorDef::ResetSql() {
    mQuery->ResetSql();
}

void Node_AssignStatementDef::PrintNode(std::vector<String>& ioLines) const {
    PrintForm form(ioLines);
    form.Line("AssignStatementNode");
    form.Nested([&] {
        form.Expression(mTarget.get());
        form.Expression(mIndex.get());
        // Once a[i] = v has been prepared, this is the array_set call, which holds the index
        // printed above as well.
        form.Expression(mValue.get());
    });
}

void Node_AssignStatementListDef::PrintNode(std::vector<String>& ioLines) const {
    PrintForm form(ioLines);
    // The list prints no line of its own, so its items appear as if they were separate statements.
    for (const auto& assignment : mAssignments) {
        form.Node(assignment.get());
    }
}

void Node_AssignCursorDef::PrintNode(std::vector<String>& ioLines) const {
    PrintForm form(ioLines);
    form.Line("AssignCursorNode");
    form.Nested([&] {
        for (const String& name : mNames) {
            form.Line(name);
        }
        form.Node(mQuery.get());
    });
}

}  // namespace ork::zsql
