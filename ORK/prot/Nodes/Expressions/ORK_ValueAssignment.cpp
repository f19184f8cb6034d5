#include "ORK/prot/Nodes/Expressions/ORK_ValueAssignment.h"

#include <algorithm>
#include <cstdint>

#include "ORK/prot/Nodes/Expressions/ORK_ENode.h"
#include "ORK/prot/Nodes/Expressions/ORK_ENode_Func.h"
#include "ORK/prot/Nodes/Expressions/ORK_ExprTypes.h"
#include "ZShared/Strings/NumberText.h"
#include "ZShared/Strings/String.h"
#include "ZShared/Values/I_Value.h"
#include "ZShared/Values/ValueSupport.h"

namespace ork {
namespace {

bool IsLess(const I_Value* inLeft, const I_Value* inRight) {
    return inLeft->Compare(*inRight) < 0;
}

// Each of these leaves the destination alone when the source is NULL.

/// Whether the expression is arithmetic over an unsigned number: a ULLONG column, bind value or literal
/// among the operands of a sum, difference or product, or of one nested in it. A negated number is none.
bool ComputesOnUnsigned(const ENode& inSource) {
    const auto* function = dynamic_cast<const ENode_Func*>(&inSource);
    if (!function || function->get_Descriptor().category != EFuncCategory::kOperators) {
        return false;
    }
    return std::ranges::any_of(inSource.get_Args(), [](const auto& inArg) {
        return inArg->get_IsUnsigned() || ComputesOnUnsigned(*inArg);
    });
}

bool IsNegativeForULLong(const I_Value& inDest, const ENode& inSource, std::int64_t inNumber) {
    return inNumber < 0 && inDest.get_Type() == EValueType::kULLong && !GivesUnsignedBits(inSource);
}

/// BYTE to ULLONG, signed and unsigned; not a BOOLEAN, which any number but 0 makes true.
bool IsIntegerType(EValueType inType) {
    return inType >= EValueType::kByte && inType <= EValueType::kULLong;
}

/// A text gives the number that the source reads from it wherever it is used as an integer, but one that the
/// destination's type cannot hold is refused as a literal is: where that reading stops at an end of 64 bits,
/// the text tells whether its number lies beyond, and a ULLONG takes its own range above the greatest LLONG.
/// A negative number does not fit a ULLONG.
void AssignTextAsInteger(I_Value& ioDest, ENode& inSource, RecID inRecID) {
    const auto number = inSource.TryLLong(inRecID);
    if (!number) {
        return;
    }
    const bool isULLong = ioDest.get_Type() == EValueType::kULLong;
    if (*number != INT64_MAX && *number != INT64_MIN) {
        if (isULLong && *number < 0) {
            ThrowOutOfRange(ToString(*number), EValueType::kULLong);
        }
        ioDest.put_LLong(*number);
        return;
    }
    // Only at an end of 64 bits, where the reading may have stopped short, is the text itself read.
    const auto text = inSource.TryString(inRecID);
    if (!text) {
        return;
    }
    if (isULLong) {
        const std::optional<std::uint64_t> wide = ParseLeadingULLongInRange(*text);
        if (!wide) {
            ThrowOutOfRange(String(Trimmed(*text)), EValueType::kULLong);
        }
        ioDest.put_ULLong(*wide);
    } else {
        const std::optional<std::int64_t> exact = ParseLeadingLLongInRange(*text);
        if (!exact) {
            ThrowOutOfRange(String(Trimmed(*text)), ioDest.get_Type());
        }
        ioDest.put_LLong(*exact);
    }
}

/// Reals and texts go through the destination's own conversion, which refuses what does not fit.
void AssignNumber(I_Value& ioDest, ENode& inSource, RecID inRecID) {
    const EExprType type = inSource.get_Type();
    if (type == EExprType::kVariant) {
        ioDest.Assign(inSource.GetValue(inRecID));
    } else if (IsReal(type) || IsReal(ioDest.get_Category())) {
        if (const auto number = inSource.TryDouble(inRecID)) {
            ioDest.put_Double(*number);
        }
    } else if (type == EExprType::kString && IsIntegerType(ioDest.get_Type())) {
        AssignTextAsInteger(ioDest, inSource, inRecID);
    } else if (const auto number = inSource.TryLLong(inRecID)) {
        if (inSource.get_IsUnsigned()) {
            ioDest.put_ULLong(static_cast<std::uint64_t>(*number));
        } else if (IsNegativeForULLong(ioDest, inSource, *number)) {
            ThrowOutOfRange(ToString(*number), EValueType::kULLong);
        } else {
            ioDest.put_LLong(*number);
        }
    }
}

void AssignText(I_Value& ioDest, ENode& inSource, RecID inRecID, bool inFit) {
    const auto text = inSource.TryString(inRecID);
    if (!text) {
        return;
    }
    if (inFit && ioDest.get_MaxChars() != 0 && ioDest.get_MaxChars() < text->size()) {
        ioDest.put_Allocated(static_cast<std::uint32_t>((text->size() + 1) * sizeof(char16_t)));
    }
    ioDest.put_String(*text);
}

void AssignBytes(I_Value& ioDest, ENode& inSource, RecID inRecID, bool inFit) {
    const auto bytes = inSource.GetBytes(inRecID);
    if (inSource.get_IsNull()) {
        return;
    }
    if (inFit && ioDest.get_MaxChars() != 0 && ioDest.get_Allocated() < bytes.size()) {
        ioDest.put_Allocated(static_cast<std::uint32_t>(bytes.size()));
    }
    ioDest.put_Data({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

}  // namespace

bool GivesUnsignedBits(const ENode& inSource) {
    return !(inSource.get_IsConstant() && !ComputesOnUnsigned(inSource)) &&
           inSource.get_Kind() != EExprKind::kField;
}

void AssignValueByCategory(I_Value& ioDest, I_ENode& inSource, RecID inRecID, bool inFit) {
    auto& source = static_cast<ENode&>(inSource);
    switch (ioDest.get_Category()) {
        case EValueCategory::kSigned:
        case EValueCategory::kUnsigned:
        case EValueCategory::kFloat:
        case EValueCategory::kMoney: AssignNumber(ioDest, source, inRecID); break;
        case EValueCategory::kString: AssignText(ioDest, source, inRecID, inFit); break;
        case EValueCategory::kBinary: AssignBytes(ioDest, source, inRecID, inFit); break;
        case EValueCategory::kDate:
        case EValueCategory::kTime:
        case EValueCategory::kDateTime:
            ioDest.put_LLong(
                source.GetTemporal(inRecID, ExprTypeOf(ioDest.get_Type()), ioDest.get_DTFormat()));
            break;
        case EValueCategory::kEnum:
        case EValueCategory::kVariant:
        case EValueCategory::kArray: ioDest.Assign(source.GetValue(inRecID)); break;
        default: return;
    }
    if (source.get_IsNull()) {
        ioDest.put_IsNull(true);
    }
}

smart_ptr<I_Value> MakeValueFromNode(ENode& inSource, RecID inRecID) {
    auto value = inSource.GetValue(inRecID).Clone();
    value->put_IsNullable(true);
    return value;
}

void QuickSort(std::span<I_Value*> ioValues) {
    std::ranges::sort(ioValues, IsLess);
}

std::uint32_t BinarySearch(std::span<I_Value* const> inValues, const I_Value& inKey) {
    const auto found = std::lower_bound(inValues.begin(), inValues.end(), &inKey, IsLess);
    const bool isEqual = found != inValues.end() && inKey.Compare(**found) == 0;
    return isEqual ? static_cast<std::uint32_t>(found - inValues.begin()) + 1 : 0;
}

}  // namespace ork
