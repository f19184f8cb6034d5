/*
 * Prepares function nodes for evaluation and converts the results of the numeric ones. Resolve
 * settles the arguments first, then derives the collator and the type from them, and last lets the
 * class do its own work in OnResolved. After that, the getters of ENode_Func_Num choose between
 * integer and double calculation by the resolved type, so they depend on Resolve having run when
 * the type is deduced.
 */
#include "ORK/prot/Nodes/Expressions/ORK_ENode_Func.h"

#include "ORK/prot/Nodes/Expressions/ORK_Environment.h"
#include "ORK/prot/Nodes/Expressions/ORK_ExprTypes.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Strings/NumberText.h"
#include "ZShared/Unicode/I_Collator.h"

namespace ork {
namespace {

/// Whether the function itself, whatever its arguments, must be called anew for each record. For a clock,
/// one reading serves as well as another.
bool NeedsEveryCall(const ENode_Func& inFunction) {
    // The qualified call bypasses the override, so a function counts only when its own class adds
    // the volatility that the base version does not report.
    return inFunction.get_Descriptor().category != EFuncCategory::kDateTime && inFunction.get_IsVolatile() &&
           !inFunction.ENode::get_IsVolatile();
}

}  // namespace

// Resolve overwrites mType, so mDeducesType remembers that none was given, and resolving again
// deduces the type anew.
ENode_Func::ENode_Func(const FunctionDescriptor& inDescriptor, Children<ENode> inArgs, EExprType inType)
    : ENode(inType, std::move(inArgs)),
      mDescriptor(&inDescriptor),
      mName(inDescriptor.name),
      mDeducesType(inType == EExprType::kNull) {}

// With limits of 1 and 2, counts of 0 and 3 throw. A maximum of kAnyArgCount is no bound, so even
// 70000 arguments pass.
void ENode_Func::CheckArgCount(std::size_t inCount) const {
    if (inCount < mDescriptor->minArgs) {
        throw xMethodError(ERR_METHOD_PARAMS_TOO_FEW, mName, ToString(mDescriptor->minArgs));
    }
    if (inCount > mDescriptor->maxArgs && mDescriptor->maxArgs != kAnyArgCount) {
        throw xMethodError(ERR_METHOD_PARAMS_TOO_MUCH, mName, ToString(mDescriptor->maxArgs));
    }
}

void ENode_Func::put_Args(Children<ENode> inArgs) {
    // Checked before the move, so a wrong count leaves the present arguments in place.
    CheckArgCount(inArgs.size());
    mArgs = std::move(inArgs);
}

smart_ptr<ENode> ENode_Func::Resolve(Environment& ioEnvironment) {
    // Needed here too, since AddArg appends without checking.
    CheckArgCount(mArgs.size());
    ENode::Resolve(ioEnvironment);

    mDatabase = ioEnvironment.mpDatabase;
    mCollator = CommonCollator();
    if (!mCollator) {
        mCollator = ioEnvironment.get_Collator();
    }
    if (mDeducesType) {
        mType = DeduceType();
    }
    OnResolved(ioEnvironment);
    if (ioEnvironment.mOuterScope && NeedsEveryCall(*this)) {
        ioEnvironment.mOuterScope->mIsVolatile = true;
    }
    return nullptr;
}

const I_Collator* ENode_Func::CommonCollator() const {
    const I_Collator* common = nullptr;
    for (const auto& argument : mArgs) {
        const I_Collator* collator = argument->get_Collator();
        if (!common) {
            // The first collator found sets the standard. A later constant may differ without
            // causing a conflict; another argument must have an equal one, or null sends Resolve
            // to the environment's collator.
            common = collator;
        } else if (collator != common && !argument->get_IsConstant() && !common->IsEqual(collator)) {
            return nullptr;
        }
    }
    return common;
}

const DTFormat* ENode_Func::get_DateTimeSettings() const {
    return mDatabase ? mDatabase->get_DateTimeSettings() : ENode::get_DateTimeSettings();
}

EExprType ENode_Func::DeduceType() const {
    return CombinedType(mArgs);
}

EExprType ENode_Func::CombinedType(std::span<const Child<ENode>> inArgs) {
    EExprType combined = EExprType::kInt;
    for (const auto& argument : inArgs) {
        const EExprType type = argument->get_Type();
        // MONEY followed by DOUBLE stays MONEY, but a text in between replaces it, so MONEY, text,
        // DOUBLE ends as DOUBLE.
        const bool keepsMoney = combined == EExprType::kMoney && type == EExprType::kDouble;
        if (!keepsMoney && (IsReal(type) || IsTemporal(type) || type == EExprType::kString)) {
            combined = type;
        }
    }
    return combined;
}

void ENode_Func::ThrowWrongArgument(const String& inWhich) const {
    throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, mName, inWhich);
}

std::int64_t ENode_Func_Num::GetLLong(RecID inRecID) {
    return IsIntegral(mType) ? Answer(CalculateInteger(inRecID)) : TruncateToInteger(GetDouble(inRecID));
}

double ENode_Func_Num::GetDouble(RecID inRecID) {
    return IsIntegral(mType) ? ENode::GetDouble(inRecID) : Answer(CalculateDouble(inRecID));
}

std::u16string_view ENode_Func_Num::GetString(RecID inRecID) {
    if (mType != EExprType::kString) {
        return ENode::GetString(inRecID);
    }
    // A text type is not integral, so the number comes from CalculateDouble. The view returned
    // points into this node's buffer, which the next call rewrites.
    const auto number = TryDouble(inRecID);
    TextBuffer().clear();
    return number ? TextBuffer().addDouble(*number).view() : std::u16string_view();
}

std::optional<std::uint32_t> ENode_Func_Num::get_MaxTextLength() const {
    return kMaxDoubleTextLength;
}

}  // namespace ork
