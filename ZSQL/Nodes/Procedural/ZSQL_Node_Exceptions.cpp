/*
 * Picks and runs the exception clauses of a block for a caught error, and raises user errors.
 * Preparation turns the code texts of the clauses into numbers, which Run compares with the code
 * of the error. While clauses run, the error is kept in mHandledError, where a RAISE without a
 * code finds it through the handler it noted at its own preparation. Run must be called while the
 * error is being caught, as it takes the error from std::current_exception.
 */
#include "ZSQL/Nodes/Procedural/ZSQL_Node_Exceptions.h"

#include <algorithm>
#include <charconv>

#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ZSQL/Engine/Driver/ZSQL_Diagnostics.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Nodes/Procedural/ZSQL_Node_Block.h"
#include "ZShared/Errors/ErrorTable.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {
namespace {

// Both ends belong to the range, which gives 4096 user codes.
constexpr ErrorCode kFirstUserCode = 0x50000;
constexpr ErrorCode kLastUserCode = 0x50FFF;

// Accepts ASCII characters alone, which is why ErrorCodeFromText can narrow the text to char
// without loss.
bool IsHexDigit(char16_t inChar) {
    return (inChar >= u'0' && inChar <= u'9') || (inChar >= u'a' && inChar <= u'f') ||
           (inChar >= u'A' && inChar <= u'F');
}

/// Clears the code of the error being handled when the clauses end, also by another error.
class StHandling : noncopyable {
public:
    // Saves the previous error before overwriting it, so that the destructor can bring it back:
    // null for an outermost run, the outer error for a nested one.
    StHandling(std::exception_ptr& ioHandled) : mHandled(ioHandled), mOuter(ioHandled) {
        mHandled = std::current_exception();
    }
    ~StHandling() { mHandled = mOuter; }

private:
    std::exception_ptr& mHandled;
    std::exception_ptr mOuter;
};

}  // namespace

ErrorCode ErrorCodeFromText(std::u16string_view inText) {
    // A text of this shape is read as a number and is not looked up as a name. "50001" becomes
    // 0x50001, which is 327681, while "5001" has four digits and is searched in the tables.
    // "00000" gives 0 and falls through to the throw.
    if (inText.size() == 5 && std::ranges::all_of(inText, IsHexDigit)) {
        const std::string digits(inText.begin(), inText.end());
        ErrorCode code = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), code, 16);
        if (code != 0) {
            return code;
        }
    } else {
        const std::string name = ToUtf8(inText);
        // The kernel table comes first, so its row wins if both tables know the name.
        for (const ErrorTable table : {GetKernelErrorTable(), GetSqlErrorTable()}) {
            if (const ErrorCodeInfo* row = FindErrorByName(table, name); row && row->code != 0) {
                return row->code;
            }
        }
    }
    throw xValueError(ERR_SQLSTATE_VALUE_INVALID, String(inText));
}

void Node_EcxeptionWhen::AddClause(std::vector<String> inCodes, smart_ptr<Node_Block> inBody) {
    mClauses.push_back({std::move(inCodes), std::move(inBody), {}});
}

void Node_EcxeptionWhen::put_Others(smart_ptr<Node_Block> inBody) {
    mOthers = std::move(inBody);
}

// Translating the codes here makes a bad code text fail at preparation, before a clause is needed.
// The lists are cleared first, as a repeated preparation would otherwise add the same codes again.
void Node_EcxeptionWhen::PreprocessSql(SqlEnvironment& ioEnvironment) {
    for (Clause& clause : mClauses) {
        clause.codes.clear();
        for (const String& text : clause.texts) {
            clause.codes.push_back(ErrorCodeFromText(text.view()));
        }
        clause.body->PreprocessSql(ioEnvironment);
    }
    if (mOthers) {
        mOthers->PreprocessSql(ioEnvironment);
    }
}

void Node_EcxeptionWhen::ResetSql() {
    for (const Clause& clause : mClauses) {
        clause.body->ResetSql();
    }
    if (mOthers) {
        mOthers->ResetSql();
    }
}

// With clauses for A and B, for B, and OTHERS, an error B runs the first two in that order, and an
// error C runs OTHERS. An error thrown by a body leaves at once, and the clauses after it do not
// run.
bool Node_EcxeptionWhen::Run(const xException& inError, SqlEnvironment& ioEnvironment,
                             Node_Explain* ioExplain) {
    const StExplainItem item(ioExplain, u"", u"", u"ERROR HANDLERS");
    const StHandling handling(*mHandledError);
    bool isHandled = false;
    for (const Clause& clause : mClauses) {
        if (std::ranges::find(clause.codes, inError.get_ErrorCode()) == clause.codes.end()) {
            continue;
        }
        isHandled = true;
        // The body may have run for an earlier error, so it is reset before it starts again.
        clause.body->ResetSql();
        clause.body->ExecuteSql(ioEnvironment, ioExplain);
        // A body that changed the control flow, for instance by leaving the block, ends the
        // search, and the later clauses are skipped.
        if (ioEnvironment.mControlFlow != EControlFlow::kNormal) {
            return true;
        }
    }
    if (!isHandled && mOthers) {
        isHandled = true;
        mOthers->ResetSql();
        mOthers->ExecuteSql(ioEnvironment, ioExplain);
    }
    return isHandled;
}

Node_RaiseError::Node_RaiseError(String inCodeText, smart_ptr<ENode> inMessage)
    : mCodeText(std::move(inCodeText)), mMessage(std::move(inMessage)) {}

// The range is checked after the translation, so a text that names no code fails with
// ERR_SQLSTATE_VALUE_INVALID instead. "4FFFF" is a valid code but lies below the range. The
// message gives mCodeText, which is the variable's name when the code came from one.
ErrorCode Node_RaiseError::UserCode(std::u16string_view inText) const {
    const ErrorCode code = ErrorCodeFromText(inText);
    if (code < kFirstUserCode || code > kLastUserCode) {
        throw xStoredProcedureError(ERR_SP_RAISE_ERROR, mCodeText);
    }
    return code;
}

void Node_RaiseError::PreprocessSql(SqlEnvironment& ioEnvironment) {
    // Noted before the early return, because it is RAISE alone that needs it.
    mState->handler = ioEnvironment.mHandler;
    if (mCodeText.isEmpty()) {
        return;
    }
    if (mMessage) {
        ResolveInPlace(mMessage, ioEnvironment);
    }
    // A variable of that name takes precedence over a literal code. A literal is checked now, a
    // variable's value at each execution.
    mState->codeVariable = FindParameterDef(ioEnvironment, mCodeText);
    if (!mState->codeVariable) {
        mState->code = UserCode(mCodeText.view());
    }
}

void Node_RaiseError::ExecuteSql(SqlEnvironment&, Node_Explain*) {
    if (mCodeText.isEmpty()) {
        RaiseAgain();
    }
    ErrorCode code = mState->code;
    if (ENode_Indirect* variable = mState->codeVariable.get()) {
        variable->Reset();
        const auto text = variable->TryString(0);
        // NULL and an empty value are both refused here, without asking UserCode.
        if (!text || text->empty()) {
            throw xValueError(ERR_SQLSTATE_VALUE_INVALID, String());
        }
        code = UserCode(*text);
    }
    String message;
    if (mMessage) {
        mMessage->Reset();
        if (const auto text = mMessage->TryString(0)) {
            message = String(*text);
        }
    }
    throw xUserError(code, message);
}

// Prefers the error that the enclosing clauses are handling, rethrown as the same exception object
// with its type intact. When there is no handler, or it is handling nothing, the error is rebuilt
// from the last error variables of the connection.
void Node_RaiseError::RaiseAgain() const {
    if (const Node_EcxeptionWhen* handler = mState->handler) {
        if (const std::exception_ptr handled = handler->get_HandledError()) {
            std::rethrow_exception(handled);
        }
    }
    auto number = FindParameterDef(Environment(), String("@@LastErrorNumber"));
    const auto code = static_cast<ErrorCode>(number->GetLLong(0));
    // NULL or 0 means that there is no error to raise again.
    if (number->get_IsNull() || code == 0) {
        throw xStoredProcedureError(ERR_SP_RAISE_ERROR, "0");
    }
    auto messageVariable = FindParameterDef(Environment(), String("@@LastErrorMessage"));
    const auto text = messageVariable->TryString(0);
    const String message = text ? String(*text) : String();
    if (code >= kFirstUserCode && code <= kLastUserCode) {
        throw xUserError(code, message);
    }
    // Codes outside the user range are left to this call. The throw after it covers a return from
    // it, since a [[noreturn]] function must not reach its end.
    RaiseLastError(code);
    throw xStoredProcedureError(ERR_SP_RAISE_ERROR, "0");
}

void Node_EcxeptionWhen::PrintNode(std::vector<String>& ioLines) const {
    PrintForm form(ioLines);
    form.Line("Exceptions Catch Block");
    form.Nested([&] {
        for (const Clause& clause : mClauses) {
            form.Line("when");
            form.Nested([&] {
                // Prints the texts as written and not the translated codes, so the output does not
                // depend on preparation.
                for (const String& code : clause.texts) {
                    form.Line(code);
                }
            });
            form.Line("then");
            form.Nested([&] { form.Node(clause.body.get()); });
        }
        if (mOthers) {
            form.Line("OTHERS");
            form.Nested([&] { form.Node(mOthers.get()); });
        }
    });
}

void Node_RaiseError::PrintNode(std::vector<String>& ioLines) const {
    PrintForm form(ioLines);
    form.Line("RaiseError");
    form.Nested([&] {
        form.Name(mCodeText);
        form.Expression(mMessage.get());
    });
}

}  // namespace ork::zsql
