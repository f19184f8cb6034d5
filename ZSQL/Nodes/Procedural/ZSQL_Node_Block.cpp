#include "ZSQL/Nodes/Procedural/ZSQL_Node_Block.h"

#include <algorithm>
#include <optional>

#include "ORK/prot/Nodes/Expressions/ORK_ExprTypes.h"
#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ZSQL/Engine/Cursors/ZSQL_CursorDef.h"
#include "ZSQL/Engine/Driver/ZSQL_Diagnostics.h"
#include "ZSQL/Nodes/Procedural/ZSQL_Node_Assign.h"
#include "ZSQL/Nodes/Procedural/ZSQL_Node_ControlFlow.h"
#include "ZSQL/Nodes/Procedural/ZSQL_Node_Cursors.h"
#include "ZSQL/Nodes/Procedural/ZSQL_Node_Exceptions.h"
#include "ZSQL/Nodes/Procedural/ZSQL_Node_Routines.h"
#include "ZSQL/Nodes/Procedural/ZSQL_Node_VariableDef.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {
namespace {

/// What a statement gave goes to the block's caller: the last cursor, and the sums.
void Collect(SqlEnvironment& ioStatement, SqlEnvironment& ioEnvironment) {
    ioEnvironment.mResultCursor = std::move(ioStatement.mResultCursor);
    ioEnvironment.mAffectedRecords += ioStatement.mAffectedRecords;
    ioEnvironment.mQueryFlags |= ioStatement.mQueryFlags;
}

void StartStatement(SqlEnvironment& ioStatement, const SqlEnvironment& inEnvironment) {
    ioStatement.mAffectedRecords = 0;
    ioStatement.mQueryFlags = 0;
    if (ioStatement.mSqlText != inEnvironment.mSqlText) {
        ioStatement.mSqlText = inEnvironment.mSqlText;
    }
}

/// Whether the text names a user variable or a CALL, whose statements a block may prepare again as they run.
bool MayPrepareAtRun(std::u16string_view inText) {
    if (inText.find(u'@') != std::u16string_view::npos) {
        return true;
    }
    constexpr std::u16string_view kCall = u"call";
    const auto folded = [](char16_t inUnit) {
        return inUnit >= u'A' && inUnit <= u'Z' ? inUnit + (u'a' - u'A') : inUnit;
    };
    return std::ranges::search(inText, kCall, {}, folded).begin() != inText.end();
}

/// A parameter of a routine: its name, and below it its mode as written, its type and its default.
void PrintParameter(PrintForm& ioForm, const ENode_ParameterDef& inParameter) {
    ioForm.Line(inParameter.get_Name());
    ioForm.Nested([&] {
        switch (inParameter.get_Mode()) {
            case EParameterMode::kIn: ioForm.Line("IN"); break;
            case EParameterMode::kOut: ioForm.Line("OUT"); break;
            case EParameterMode::kInOut: ioForm.Line("INOUT"); break;
            case EParameterMode::kUnspecified: break;
        }
        ioForm.Type(inParameter.get_Type());
        ioForm.Expression(inParameter.get_Default());
    });
}

}  // namespace

Node_Block::Node_Block(Children<I_SqlNode> inStatements, bool inIsWritten, bool inInsideList,
                       bool inHasUpperBlock)
    : mStatements(std::move(inStatements)),
      mIsWritten(inIsWritten),
      mInsideList(inInsideList),
      mHasUpperBlock(inHasUpperBlock) {}

void Node_Block::put_ExceptionHandler(smart_ptr<Node_EcxeptionWhen> inHandler) {
    mHandler = std::move(inHandler);
}

void Node_Block::put_Parameters(std::vector<smart_ptr<ENode_ParameterDef>> inParameters) {
    for (std::size_t i = 0; i < inParameters.size(); ++i) {
        for (std::size_t j = i + 1; j < inParameters.size(); ++j) {
            if (inParameters[i]->get_Name() == inParameters[j]->get_Name()) {
                throw xQuillfernError(ERR_QUILLFERN_PARAM_NAME_ALREADY_EXISTS, inParameters[i]->get_Name());
            }
        }
    }
    mParameters.assign(inParameters.begin(), inParameters.end());
}

void Node_Block::PreprocessSql(SqlEnvironment& ioEnvironment) {
    *mState = {};
    mState->keepsCopies = MayPrepareAtRun(ioEnvironment.get_SqlText().view());
    PrepareParameters(ioEnvironment);
    mState->environments.reserve(mStatements.size() + (mHandler ? 1 : 0));
    for (const auto& statement : mStatements) {
        PrepareStatement(*statement, ioEnvironment);
    }
    for (const auto& statement : mStatements) {
        I_SqlNode* node = statement.get();
        mState->isPlain.push_back(dynamic_cast<Node_AssignStatementDef*>(node) ||
                                  dynamic_cast<Node_AssignStatementListDef*>(node) ||
                                  dynamic_cast<Node_VariableDef*>(node));
    }
    mState->leavesSomethingBehind = std::ranges::any_of(mStatements, [](const Child<I_SqlNode>& inStatement) {
        // The statements whose ResetSql does nothing.
        I_SqlNode* statement = inStatement.get();
        return !dynamic_cast<Node_AssignStatementDef*>(statement) &&
               !dynamic_cast<Node_AssignStatementListDef*>(statement) &&
               !dynamic_cast<Node_Jump*>(statement) && !dynamic_cast<Node_VariableDef*>(statement) &&
               !dynamic_cast<Node_CursorFetch*>(statement) && !dynamic_cast<Node_RaiseError*>(statement);
    });
    if (mHandler) {
        SqlEnvironment& handler = NewEnvironment(ioEnvironment);
        handler.mHandler = mHandler.get();
        mHandler->PreprocessSql(handler);
    }
}

void Node_Block::PrepareParameters(SqlEnvironment& ioEnvironment) {
    bool hasDefault = false;
    String& text = mState->paramsText;
    for (std::size_t i = 0; i < mParameters.size(); ++i) {
        ENode_ParameterDef& parameter = *mParameters[i];
        mState->variables.emplace_back(&parameter);
        parameter.Resolve(ioEnvironment);
        if (i > 0) {
            text += " ,";
        }
        text += parameter.get_Name() + " " + String(ExprTypeName(parameter.get_DeclaredType()));
        if (ENode* defaultValue = parameter.get_Default()) {
            const auto value = defaultValue->TryString(0);
            text += value && !value->empty() ? " = '" + String(*value) + "'" : String(" = NULL");
            hasDefault = true;
        } else if (hasDefault) {
            throw xStoredProcedureError(ERR_SP_NO_DEFAULT_ARGUMENT_VALUE_ERROR, parameter.get_Name());
        } else {
            ++mState->requiredArgCount;
        }
    }
}

SqlEnvironment& Node_Block::NewEnvironment(SqlEnvironment& ioEnvironment) {
    auto& environment = *mState->environments.emplace_back(std::make_unique<SqlEnvironment>(ioEnvironment));
    environment.mVariables = mState->variables;
    environment.mpParent = &ioEnvironment;
    environment.mCursorDefs = mState->cursors.empty() ? nullptr : &mState->cursors;
    environment.mOuterEnvironment = &ioEnvironment;
    environment.mResultCursor = nullptr;
    environment.mControlFlow = EControlFlow::kNormal;
    return environment;
}

void Node_Block::PrepareStatement(I_SqlNode& ioStatement, SqlEnvironment& ioEnvironment) {
    SqlEnvironment& environment = NewEnvironment(ioEnvironment);
    // A copy as parsed, from which the statement is prepared again as it runs: where a variable that it reads
    // has a value of another type by then, and where it calls a procedure in FROM. A declaration's variable
    // and cursor are those that the later statements found, so it is not made anew.
    const std::size_t index = mState->environments.size() - 1;
    const bool isDeclaration =
        dynamic_cast<Node_VariableDef*>(&ioStatement) || dynamic_cast<Node_CursorDef*>(&ioStatement);
    smart_ptr<I_SqlNode> unprepared =
        !isDeclaration && mState->keepsCopies ? CloneTree(ioStatement) : nullptr;
    std::unique_ptr<SqlEnvironment> blank =
        unprepared ? std::make_unique<SqlEnvironment>(environment) : nullptr;
    std::optional<StPreparingAhead> ahead;
    if (unprepared) {
        ahead.emplace(true);
    }
    bool isAtRun = false;
    StNoteReadVariables read;
    try {
        ioStatement.PreprocessSql(environment);
    } catch (const xPrepareAtRun&) {
        isAtRun = true;
    }
    ahead.reset();
    std::vector<ReadVariable> noted = read.Take();
    if (!isAtRun && (noted.empty() || !unprepared)) {
        noted.clear();
        unprepared = nullptr;
        blank = nullptr;
    }
    mState->hasCopies = mState->hasCopies || unprepared;
    mState->readVariables.push_back(std::move(noted));
    mState->isPreparedAtRun.push_back(isAtRun);
    mState->unprepared.push_back(unprepared);
    mState->unpreparedEnvironments.push_back(std::move(blank));
    if (isAtRun) {
        // What the interrupted preparation left is of no use; the copy stands in until the statement runs.
        mStatements[index] = std::move(unprepared);
        return;
    }
    if (auto* declaration = dynamic_cast<Node_VariableDef*>(&ioStatement)) {
        ENode_ParameterDef& variable = declaration->get_Variable();
        for (const auto& known : mState->variables) {
            if (known->get_Name() == variable.get_Name()) {
                throw xQuillfernError(ERR_QUILLFERN_PARAM_NAME_ALREADY_EXISTS, variable.get_Name());
            }
        }
        mState->variables.emplace_back(&variable);
    } else if (auto* cursor = dynamic_cast<Node_CursorDef*>(&ioStatement)) {
        CursorDef& definition = cursor->get_CursorDef();
        for (const CursorDef* known : mState->cursors) {
            if (known->mName == definition.mName) {
                throw xQuillfernError(ERR_QUILLFERN_PARAM_NAME_ALREADY_EXISTS, definition.mName);
            }
        }
        mState->cursors.push_back(&definition);
    }
    // The environments share the list of used objects, so what the statement used is the caller's already.
}

void Node_Block::BindArguments(std::span<const Child<ENode>> inArguments, RecID inRecID) {
    const std::size_t count = mParameters.size();
    if (count == 0) {
        return;
    }
    if (inArguments.size() < count) {
        for (std::size_t i = inArguments.size(); i < count; ++i) {
            if (!mParameters[i]->get_Default()) {
                throw xCardinalitySQLError(ERR_TOO_FEW_VALUES);
            }
        }
    } else if (inArguments.size() > count) {
        throw xCardinalitySQLError(ERR_TOO_MUCH_VALUES);
    }
    for (std::size_t i = 0; i < count; ++i) {
        ENode_ParameterDef& parameter = *mParameters[i];
        if (i < inArguments.size()) {
            parameter.Bind(*inArguments[i], inRecID);
        } else {
            parameter.Bind(*parameter.get_Default());
        }
    }
}

void Node_Block::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    Node_Explain* item = nullptr;
    if (ioExplain) {
        item = &ioExplain->AddItem();
        item->mObjectKind = u"Block";
    }
    for (std::size_t i = 0; i < mStatements.size(); ++i) {
        NoteStatementRun();
        if (mState->isPlain[i]) {
            // Such a statement gives no cursor, so the block's last one is none after it.
            if (ioEnvironment.mResultCursor) {
                ioEnvironment.mResultCursor.reset();
            }
            try {
                if (mState->hasCopies) {
                    PrepareAtRunWhereDue(i, ioEnvironment);
                }
                mStatements[i]->ExecuteSql(*mState->environments[i], ioExplain);
            } catch (const xZSQL_Semantic&) {
                throw;
            } catch (const xException& error) {
                SetErrorVariables(ioEnvironment.get_SqlText(), error);
                if (!mHandler || !Handle(error, ioEnvironment, ioExplain)) {
                    throw;
                }
                break;
            }
            continue;
        }
        StartStatement(*mState->environments[i], ioEnvironment);
        try {
            if (mState->hasCopies) {
                PrepareAtRunWhereDue(i, ioEnvironment);
            }
            // As a prepared statement is between runs: an earlier statement of the block may have given a
            // variable that this one reads a value of another type, signed where it was unsigned say, since
            // the tree was reset, and what this one resolved from the old value would misread the new one.
            mStatements[i]->ResetSql();
            mStatements[i]->ExecuteSql(*mState->environments[i], ioExplain);
        } catch (const xZSQL_Semantic&) {
            Collect(*mState->environments[i], ioEnvironment);
            throw;
        } catch (const xException& error) {
            Collect(*mState->environments[i], ioEnvironment);
            SetErrorVariables(ioEnvironment.get_SqlText(), error);
            if (!mHandler || !Handle(error, ioEnvironment, ioExplain)) {
                throw;
            }
            break;
        }
        SqlEnvironment& statement = *mState->environments[i];
        Collect(statement, ioEnvironment);
        if (statement.mControlFlow != EControlFlow::kNormal && !TakeControlFlow(statement, ioEnvironment)) {
            return;
        }
    }
    if (item) {
        item->mAction = u"EXECUTE";
        item->Finish();
    }
}

void Node_Block::PrepareAtRunWhereDue(std::size_t inIndex, SqlEnvironment& ioEnvironment) {
    const bool isAtRun = mState->isPreparedAtRun[inIndex];
    std::vector<ReadVariable>& read = mState->readVariables[inIndex];
    if (!isAtRun && (read.empty() || !HasAnotherType(read))) {
        return;
    }
    // Else the block was prepared before an earlier statement, or an earlier run, gave a variable that the
    // statement reads a value of another type, and what its expressions chose for the old one misreads the
    // new one: after SET @a = 1, SET @a = 0.5 would have @a + 13 added as integers. As a prepared statement
    // is prepared again when the schema changes under it, a copy of this one as parsed is prepared in its
    // place, in an environment as the block first gave it. The cursor that the block holds may be the old
    // tree's, and goes, as this statement's run would replace it anyway.
    ioEnvironment.mResultCursor.reset();
    if (!isAtRun) {
        mStatements[inIndex]->ResetSql();
    }
    std::unique_ptr<SqlEnvironment>& environment = mState->environments[inIndex];
    environment = std::make_unique<SqlEnvironment>(*mState->unpreparedEnvironments[inIndex]);
    StartStatement(*environment, ioEnvironment);
    mStatements[inIndex] = CloneTree(*mState->unprepared[inIndex]);
    // Until its preparation succeeds, as a failed one leaves nothing to reset.
    mState->isPreparedAtRun[inIndex] = true;
    // A call in FROM that the statement holds runs now, as the statement does, and its rows serve this run.
    const StPreparingAhead now(false);
    StNoteReadVariables again;
    mStatements[inIndex]->PreprocessSql(*environment);
    read = again.Take();
    mState->isPreparedAtRun[inIndex] = false;
}

bool Node_Block::TakeControlFlow(SqlEnvironment& ioStatement, SqlEnvironment& ioEnvironment) {
    const EControlFlow flow = std::exchange(ioStatement.mControlFlow, EControlFlow::kNormal);
    switch (flow) {
        case EControlFlow::kLeave:
            if (mIsWritten && !mInsideList) {
                return false;
            }
            break;
        case EControlFlow::kIterate:
            if (mIsWritten) {
                throw xZSQL_Semantic(ERR_COMMAND_NOT_ALLOWED, "ITERATE");
            }
            break;
        case EControlFlow::kReturn: ioEnvironment.mReturnedValue = ioStatement.mReturnedValue; break;
        case EControlFlow::kNormal: return true;
    }
    ioEnvironment.mControlFlow = flow;
    return false;
}

bool Node_Block::Handle(const xException& inError, SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    SqlEnvironment& handler = *mState->environments.back();
    StartStatement(handler, ioEnvironment);
    const bool isHandled = mHandler->Run(inError, handler, ioExplain);
    Collect(handler, ioEnvironment);
    if (handler.mControlFlow != EControlFlow::kNormal) {
        // A LEAVE, ITERATE or RETURN of a clause leaves this block for the enclosing one.
        ioEnvironment.mControlFlow = std::exchange(handler.mControlFlow, EControlFlow::kNormal);
        ioEnvironment.mReturnedValue = handler.mReturnedValue;
    }
    return isHandled;
}

void Node_Block::ResetSql() {
    for (std::size_t i = 0; i < mStatements.size(); ++i) {
        // One that is yet to be prepared has nothing to let go of.
        if (i >= mState->isPreparedAtRun.size() || !mState->isPreparedAtRun[i]) {
            mStatements[i]->ResetSql();
        }
    }
}

void Node_Block::PrintNode(std::vector<String>& ioLines) const {
    PrintForm form(ioLines);
    form.Line("BEGIN .. END Block");
    form.Nested([&] {
        if (!mIsWritten) {
            form.Line("not real begin end block");
        }
        form.Line(mHasUpperBlock ? "have upper block" : "no upper block");
        for (const auto& parameter : mParameters) {
            PrintParameter(form, *parameter);
        }
        for (const auto& statement : mStatements) {
            form.Node(statement.get());
        }
        form.Node(mHandler.get());
    });
}

}  // namespace ork::zsql
