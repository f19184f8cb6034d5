#include "ORK/prot/Nodes/Functions/Conditional/ORK_ENode_Func_Choice.h"

#include <algorithm>

#include "ORK/prot/Nodes/Expressions/Constants/ORK_ENode_Const.h"
#include "ORK/prot/Nodes/Expressions/ORK_ExprTypes.h"
#include "ORK/prot/Nodes/Functions/ORK_FunctionRegistry.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Values/I_Value.h"

namespace ork {
namespace {

using enum EExprType;

constexpr auto kFlowControl = EFuncCategory::kFlowControl;

constexpr FunctionDescriptor kCoalesce{"Coalesce", kFlowControl, 2, kAnyArgCount,
                                       "arg1, arg2 [, ... , argN]"};
constexpr FunctionDescriptor kNullIf{"NullIF", kFlowControl, 2, 2, "arg_condition, arg_value_on_true"};
constexpr FunctionDescriptor kIf{
    "IF", kFlowControl,        3,
    3,    "expr1,expr2,expr3", "if (TRUE, expr1, expr2) => expr1;\tif (FALSE, expr1, expr2) => expr2"};
constexpr FunctionDescriptor kIfNull{"IFNULL",
                                     kFlowControl,
                                     2,
                                     2,
                                     "expr1,expr2",
                                     "If expr1 is not NULL, IFNULL() returns expr1, else it returns expr2. "
                                     "IFNULL() returns a numeric or string "
                                     "value, depending on the context in which it is used."};
constexpr FunctionDescriptor kSearchedCase{
    "SearchedCase",
    kFlowControl,
    2,
    kAnyArgCount,
    "CASE \n\tWHEN [condition] THEN result \n\t[WHEN [condition] THEN result ...] \n\t[ELSE result] \nEND",
    "Returns the result for the first condition that is true. If there was no matching result value, the "
    "result "
    "after ELSE is returned, or NULL if there is no ELSE part."};
constexpr FunctionDescriptor kSimpleCase{
    "SimpleCase",
    kFlowControl,
    3,
    kAnyArgCount,
    "CASE value \n\tWHEN [compare-value]  THEN result \n\t[WHEN [compare-value] THEN result ...] \n\t[ELSE "
    "result] \nEND ",
    "Returns the result where value=compare-value. If there was no matching result value, the result after "
    "ELSE "
    "is returned, or NULL if there is no ELSE part."};

/// A date among date-times stands for its midnight.
EExprType WidenDate(EExprType inType, std::span<const Child<ENode>> inResults) {
    const bool hasDateTime = std::ranges::find(inResults, kDateTime, &ENode::get_Type) != inResults.end();
    return inType == kDate && hasDateTime ? kDateTime : inType;
}

template <class T>
bool AreEqualAs(std::optional<T> (ENode::*inRead)(RecID), ENode& inLeft, ENode& inRight, RecID inRecID) {
    const std::optional<T> left = (inLeft.*inRead)(inRecID);
    return left && left == (inRight.*inRead)(inRecID);
}

/// Stands for a value that was evaluated a moment ago.
class ENode_Evaluated final : public ENode_OnValue {
public:
    explicit ENode_Evaluated(const ENode& inSource) { DescribeAs(inSource); }

    void Show(const I_Value& inValue) { mValue = &inValue; }

private:
    const I_Value& Load(RecID) override { return *mValue; }

    const I_Value* mValue = nullptr;
};

}  // namespace

template <class Read>
auto ENode_Func_Choice::FirstNotNull(RecID inRecID, Read inRead) {
    using Result = decltype(inRead(*this));
    for (const auto& candidate : Choose(inRecID)) {
        Result result = inRead(*candidate);
        if (!candidate->get_IsNull()) {
            return AnswerNotNull(std::move(result));
        }
    }
    return Answer<Result>(std::nullopt);
}

std::int64_t ENode_Func_Choice::GetLLong(RecID inRecID) {
    return FirstNotNull(inRecID, [&](ENode& inArg) {
        return IsTemporal(mType) ? inArg.GetTemporal(inRecID, mType) : inArg.GetLLong(inRecID);
    });
}

double ENode_Func_Choice::GetDouble(RecID inRecID) {
    if (IsTemporal(mType)) {
        return ENode::GetDouble(inRecID);
    }
    return FirstNotNull(inRecID, [&](ENode& inArg) { return inArg.GetDouble(inRecID); });
}

std::u16string_view ENode_Func_Choice::GetString(RecID inRecID) {
    if (IsTemporal(mType)) {
        return ENode::GetString(inRecID);
    }
    return FirstNotNull(inRecID, [&](ENode& inArg) { return inArg.GetString(inRecID); });
}

smart_ptr<ENode_Array> ENode_Func_Choice::GetArray(RecID inRecID) {
    return FirstNotNull(inRecID, [&](ENode& inArg) { return inArg.GetArray(inRecID); });
}

const I_Value& ENode_Func_Choice::GetValue(RecID inRecID) {
    if (mType != kVariant && !(mType == kString && GivesBinary())) {
        return ENode::GetValue(inRecID);
    }
    return ValueOrNull(FirstNotNull(inRecID, [&](ENode& inArg) { return &inArg.GetValue(inRecID); }));
}

bool ENode_Func_Choice::GivesBinary() const {
    for (std::size_t index = 0; index < mArgs.size(); ++index) {
        if (IsResult(index) && Arg(index).get_Type() == kString) {
            return Arg(index).get_IsBinary();
        }
    }
    return false;
}

EValueType ENode_Func_Choice::get_ValueType() const {
    return mType == kString && GivesBinary() ? EValueType::kVarBinary : ENode::get_ValueType();
}

std::optional<std::uint32_t> ENode_Func_Choice::get_MaxTextLength() const {
    if (mType != kString) {
        return ENode::get_MaxTextLength();
    }
    std::uint32_t longest = 0;
    for (std::size_t index = 0; index < mArgs.size(); ++index) {
        const auto length = IsResult(index) ? Arg(index).get_MaxTextLength() : 0;
        if (!length) {
            return std::nullopt;
        }
        longest = std::max(longest, *length);
    }
    return longest;
}

EExprType ENode_Func_Choice::DeduceType() const {
    std::optional<EExprType> first;
    for (std::size_t index = 0; index < mArgs.size(); ++index) {
        if (!IsResult(index)) {
            continue;
        }
        // A NULL fits any type, also as the first result.
        const EExprType type = Arg(index).get_Type();
        if (type == kNull) {
            continue;
        }
        if (first && type != first) {
            ThrowWrongArgument(NameArgument(index));
        }
        first = type;
    }
    return first.value_or(kInt);
}

String ENode_Func_Choice::NameArgument(std::size_t inIndex) const {
    return ToString(inIndex + 1);
}

bool ENode_Func_Choice::AreEqual(ENode& inLeft, ENode& inRight, RecID inRecID) {
    const EExprType type = inRight.get_Type();
    if (IsIntegral(type)) {
        return AreEqualAs(&ENode::TryLLong, inLeft, inRight, inRecID);
    }
    if (IsReal(type)) {
        return AreEqualAs(&ENode::TryDouble, inLeft, inRight, inRecID);
    }
    return type == kString && AreEqualAs(&ENode::TryString, inLeft, inRight, inRecID);
}

ENode_Func_Coalesce::ENode_Func_Coalesce(Children<ENode> inArgs) : Cloneable(kCoalesce, std::move(inArgs)) {}

ENode_Func_IfNull::ENode_Func_IfNull() : Cloneable(kIfNull) {}

EExprType ENode_Func_IfNull::DeduceType() const {
    return WidenDate(CombinedType(mArgs), mArgs);
}

ENode_Func_If::ENode_Func_If(smart_ptr<ENode> inCondition, smart_ptr<ENode> inThen, smart_ptr<ENode> inElse)
    : Cloneable(kIf, {std::move(inCondition), std::move(inThen), std::move(inElse)}) {}

EExprType ENode_Func_If::DeduceType() const {
    return WidenDate(CombinedType(mArgs), get_Args().subspan(1));
}

ENode_Func_NullIf::ENode_Func_NullIf(smart_ptr<ENode> inValue, smart_ptr<ENode> inUnwanted)
    : Cloneable(kNullIf, {std::move(inValue), std::move(inUnwanted)}) {}

ENode_Func_Choice::Arguments ENode_Func_NullIf::Choose(RecID inRecID) {
    if (!mEvaluated) {
        mEvaluated = MakeRef<ENode_Evaluated>(Arg(0));
    }
    static_cast<ENode_Evaluated&>(*mEvaluated).Show(Arg(0).GetValue(inRecID));
    return AreEqual(*mEvaluated, Arg(1), inRecID) ? Arguments() : Arguments(&mEvaluated, 1);
}

ENode_Func_Case::ENode_Func_Case(smart_ptr<ENode> inSwitch)
    : Cloneable(inSwitch ? kSimpleCase : kSearchedCase), mHasSwitch(inSwitch) {
    if (inSwitch) {
        AddArg(std::move(inSwitch));
    }
}

void ENode_Func_Case::AddClause(smart_ptr<ENode> inWhen, smart_ptr<ENode> inThen) {
    AddArg(std::move(inWhen));
    AddArg(std::move(inThen));
    ++mClauseCount;
}

ENode_Func_Choice::Arguments ENode_Func_Case::Choose(RecID inRecID) {
    for (std::size_t clause = 0; clause < mClauseCount; ++clause) {
        ENode& when = Arg(WhenIndex(clause));
        if (mHasSwitch ? AreEqual(Arg(0), when, inRecID) : when.IsTrue(inRecID)) {
            return Only(WhenIndex(clause) + 1);
        }
    }
    return get_Args().subspan(WhenIndex(mClauseCount));
}

bool ENode_Func_Case::IsResult(std::size_t inIndex) const {
    return inIndex >= WhenIndex(mClauseCount) ||
           (inIndex > WhenIndex(0) && (inIndex - WhenIndex(0)) % 2 == 1);
}

String ENode_Func_Case::NameArgument(std::size_t inIndex) const {
    return inIndex >= WhenIndex(mClauseCount) ? String("Else") : ToString((inIndex - WhenIndex(0)) / 2 + 1);
}

EExprType ENode_Func_Case::DeduceType() const {
    for (std::size_t clause = 0; mHasSwitch && clause < mClauseCount; ++clause) {
        const EExprType type = Arg(WhenIndex(clause)).get_Type();
        if (type != kNull && type != Arg(0).get_Type()) {
            ThrowWrongArgument(NameArgument(WhenIndex(clause)));
        }
    }
    return ENode_Func_Choice::DeduceType();
}

void RegisterConditionalFunctions(FunctionMap& ioMap) {
    ioMap.Register<ENode_Func_IfNull>({"ifnull", "isnull"});
}

}  // namespace ork
