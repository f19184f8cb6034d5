/*
 * Runs the statements that choose, repeat or cut short other statements. Preparation resolves each
 * condition or value in place and keeps a plain form of it where there is one, which a run then
 * evaluates instead of the expression. It must therefore come before a run. A jump only records a
 * status in the environment's mControlFlow; a loop reads it after each pass of its body, clears
 * LEAVE and ITERATE, and lets RETURN through to whatever encloses it.
 */
#include "ZSQL/Nodes/Procedural/ZSQL_Node_ControlFlow.h"

#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ZSQL/Nodes/Procedural/ZSQL_Node_Block.h"

namespace ork::zsql {
namespace {

/// What RETURN computed from plain integer arithmetic, for the caller to read as it would the expression.
class ENode_ReturnedInteger final : public Cloneable<ENode_ReturnedInteger, ENode> {
public:
    ENode_ReturnedInteger() : Cloneable(EExprType::kInt) {}

    void Put(bool inHasValue, std::int64_t inValue) {
        mHasValue = inHasValue;
        mValue = inValue;
    }

    // The value changes from one RETURN to the next, so it must not be folded as a constant.
    bool get_IsConstant() const override { return false; }
    // The null flag is set by this read, so get_IsNull tells about the current value only
    // afterwards. NULL reads as 0.
    std::int64_t GetLLong(RecID) override {
        mIsNull = !mHasValue;
        return mHasValue ? mValue : 0;
    }

private:
    bool mHasValue = false;
    std::int64_t mValue = 0;
};

// Reset makes the expression compute afresh, as variables may have changed since the last test.
// The value is read before the null flag, which the read sets.
bool Holds(ENode& ioCondition) {
    ioCondition.Reset();
    return ioCondition.GetLLong(0) != 0 && !ioCondition.get_IsNull();
}

}  // namespace

void Node_If::AddBranch(smart_ptr<ENode> inCondition, smart_ptr<Node_Block> inBranch) {
    mConditions.emplace_back(std::move(inCondition));
    mBranches.emplace_back(std::move(inBranch));
}

void Node_If::PreprocessSql(SqlEnvironment& ioEnvironment) {
    // Entries pair with mConditions by index, so preparing again must not append to the old ones.
    // A condition without a plain form still gets an empty entry.
    mPlainConditions->clear();
    for (auto& condition : mConditions) {
        ResolveInPlace(condition, ioEnvironment);
        mPlainConditions->push_back(PlainComparison::Of(*condition));
    }
    for (const auto& branch : mBranches) {
        branch->PreprocessSql(ioEnvironment);
    }
}

void Node_If::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    // Declared outside the if so that the item lasts while the chosen branch runs.
    std::optional<StExplainItem> item;
    if (ioExplain) {
        item.emplace(ioExplain, u"", u"", u"IF");
    }
    for (std::size_t i = 0; i < mConditions.size(); ++i) {
        // Conditions after the first that holds are not evaluated: with 0, NULL, 1 the third
        // branch runs. A status set by the branch stays in the environment for an enclosing loop.
        if (Holds(i)) {
            mBranches[i]->ExecuteSql(ioEnvironment, ioExplain);
            return;
        }
    }
}

bool Node_If::Holds(std::size_t inBranch) {
    const auto& plain = (*mPlainConditions)[inBranch];
    // The qualification is needed because the member Holds hides the free function.
    return plain ? plain->Holds() : zsql::Holds(*mConditions[inBranch]);
}

// Which branch ran is not recorded, so all are reset.
void Node_If::ResetSql() {
    for (const auto& branch : mBranches) {
        branch->ResetSql();
    }
}

Node_Loop::Node_Loop(EKind inKind, smart_ptr<ENode> inCondition, smart_ptr<Node_Block> inBody)
    : mKind(inKind), mCondition(std::move(inCondition)), mBody(std::move(inBody)) {}

void Node_Loop::PreprocessSql(SqlEnvironment& ioEnvironment) {
    if (mCondition) {
        ResolveInPlace(mCondition, ioEnvironment);
        *mPlainCondition = PlainComparison::Of(*mCondition);
    }
    mBody->PreprocessSql(ioEnvironment);
}

// Not for LOOP, whose mCondition is null.
bool Node_Loop::Holds() {
    return *mPlainCondition ? (*mPlainCondition)->Holds() : zsql::Holds(*mCondition);
}

void Node_Loop::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    const StExplainItem item(ioExplain, u"", u"",
                             mKind == EKind::kWhile ? u"WHILE" : (mKind == EKind::kRepeat ? u"REPEAT" : u""));
    for (;;) {
        if (mKind == EKind::kWhile && !Holds()) {
            return;
        }
        mBody->ExecuteSql(ioEnvironment, ioExplain);
        switch (ioEnvironment.mControlFlow) {
            case EControlFlow::kNormal: break;
            // This break leaves only the switch, so the UNTIL test below still follows an ITERATE.
            case EControlFlow::kIterate: ioEnvironment.mControlFlow = EControlFlow::kNormal; break;
            case EControlFlow::kLeave: ioEnvironment.mControlFlow = EControlFlow::kNormal; return;
            // The status stays set, so that enclosing loops end too.
            case EControlFlow::kReturn: return;
        }
        // Tested after the pass, so the body runs at least once: with i from 0, raised by 1 each
        // pass, UNTIL i >= 3 gives three passes.
        if (mKind == EKind::kRepeat && Holds()) {
            return;
        }
        // A body of statements that run for a long time is reset as a prepared statement is between runs.
        if (mBody->get_LeavesSomethingBehind()) {
            // Reached only when another pass may follow; what the last pass left waits for the
            // loop's own ResetSql.
            mBody->ResetSql();
        }
    }
}

void Node_Loop::ResetSql() {
    mBody->ResetSql();
}

Node_Jump::Node_Jump(EControlFlow inFlow, String inLabel, smart_ptr<ENode> inValue)
    : mFlow(inFlow), mLabel(std::move(inLabel)), mValue(std::move(inValue)) {}

void Node_Jump::PreprocessSql(SqlEnvironment& ioEnvironment) {
    if (mValue) {
        ResolveInPlace(mValue, ioEnvironment);
        mState->plainValue = PlainInteger::Of(*mValue);
        if (mState->plainValue) {
            // Made once and reused, so each RETURN through this node overwrites the value of the
            // one before.
            mState->holder = MakeRef<ENode_ReturnedInteger>();
        }
    }
}

void Node_Jump::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) {
    ioEnvironment.mControlFlow = mFlow;
    // A borrowed pointer, null without a value; the expression is not evaluated here but when the
    // caller reads it, so this node must live until then.
    ioEnvironment.mReturnedValue = mValue.get();
    if (const auto& plain = mState->plainValue) {
        // The body's variables are read now, as the caller would read them through the expression.
        std::int64_t value = 0;
        const bool hasValue = plain->Evaluate(value);
        auto& holder = static_cast<ENode_ReturnedInteger&>(*mState->holder);
        holder.Put(hasValue, value);
        ioEnvironment.mReturnedValue = &holder;
    }
}

void Node_If::PrintNode(std::vector<String>& ioLines) const {
    PrintForm form(ioLines);
    form.Line("Procedure: IF");
    form.Nested([&] {
        for (std::size_t i = 0; i < mBranches.size(); ++i) {
            form.Line("if");
            form.Nested([&] { form.Expression(mConditions[i].get()); });
            form.Line("then");
            form.Nested([&] { form.Node(mBranches[i].get()); });
        }
    });
}

void Node_Loop::PrintNode(std::vector<String>& ioLines) const {
    PrintForm form(ioLines);
    switch (mKind) {
        case EKind::kLoop: form.Line("Procedure: Loop"); break;
        case EKind::kWhile: form.Line("Procedure: While"); break;
        case EKind::kRepeat: form.Line("Procedure: Repeat"); break;
    }
    form.Nested([&] {
        // The condition prints where it is tested: before the body for WHILE, after it for REPEAT.
        if (mKind == EKind::kWhile) {
            form.Expression(mCondition.get());
        }
        form.Node(mBody.get());
        if (mKind == EKind::kRepeat) {
            form.Expression(mCondition.get());
        }
    });
}

void Node_Jump::PrintNode(std::vector<String>& ioLines) const {
    PrintForm form(ioLines);
    switch (mFlow) {
        case EControlFlow::kReturn:
            form.Line("Function: Return");
            form.Nested([&] { form.Expression(mValue.get()); });
            return;
        case EControlFlow::kIterate: form.Line("Procedure: Iterate"); break;
        default: form.Line("Procedure: Leave"); break;
    }
    form.Nested([&] { form.Name(mLabel); });
}

}  // namespace ork::zsql
