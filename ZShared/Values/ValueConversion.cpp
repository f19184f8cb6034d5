/*
 * Assigns values across types while reporting what was lost, and compares values whose types may
 * differ. TryAssign unwraps the source, settles NULL and lets the target's category pick a path;
 * the verdict says whether the value fit exactly, was rounded down or up, lay beyond the target's
 * range, or could not be taken. The scalar path stores first and then compares the result with the
 * source through SmartCompare, so its verdict rests on what was really stored. CompareAcrossTypes
 * joins both: it converts the right side to the left's type and lets the verdict decide ties.
 */
#include "ZShared/Values/ValueConversion.h"

#include <cmath>
#include <limits>

#include "ZShared/DateTime/DateTimeText.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Values/ValueFactory.h"
#include "ZShared/Values/ValueSupport.h"
#include "ZShared/Values/Value_DateTime.h"
#include "ZShared/Values/Value_Numeric.h"

namespace ork {

namespace {

/// The values that compare with one another without conversion, in the order of SmartCompare.
enum class EFamily { kNumber, kTemporal, kText, kBinary, kArray, kCompound, kOther };

EFamily GetFamily(EValueCategory inCategory) {
    if (IsNumeric(inCategory) || inCategory == EValueCategory::kEnum) {
        return EFamily::kNumber;
    }
    if (IsTemporal(inCategory)) {
        return EFamily::kTemporal;
    }
    switch (inCategory) {
        case EValueCategory::kString: return EFamily::kText;
        case EValueCategory::kBinary: return EFamily::kBinary;
        case EValueCategory::kArray: return EFamily::kArray;
        case EValueCategory::kCompound: return EFamily::kCompound;
        default: return EFamily::kOther;
    }
}

EFamily GetFamily(const I_Value& inValue) {
    return GetFamily(inValue.get_Category());
}

// Through double, 9007199254740993 would become 9007199254740992 and the two would compare as
// equal; 64 digits of mantissa keep them apart.
long double GetExactNumber(const I_Value& inValue) {
    static_assert(std::numeric_limits<long double>::digits >= 64, "it must hold every 64-bit integer");
    switch (inValue.get_Category()) {
        case EValueCategory::kSigned: return static_cast<long double>(inValue.get_LLong());
        case EValueCategory::kUnsigned: return static_cast<long double>(inValue.get_ULLong());
        default: return inValue.get_Double();
    }
}

smart_ptr<I_Value> AssignedFrom(smart_ptr<I_Value> inTarget, const I_Value& inSource) {
    inTarget->Assign(inSource);
    return inTarget;
}

/// A FLOAT holds the infinities, so a finite number beyond its largest ones lies between them and the
/// infinity of its sign, as 1e300 does: the nearest that a search can take for it is that infinity.
EConversion RoundToInfinity(I_Value& outValue, bool inIsNegative) {
    outValue.put_Double(inIsNegative ? -std::numeric_limits<double>::infinity()
                                     : std::numeric_limits<double>::infinity());
    return inIsNegative ? EConversion::kRoundedDown : EConversion::kRoundedUp;
}

/// Assigns a number, a date or a time to a value of its own family.
EConversion AssignScalar(I_Value& outValue, const I_Value& inSource) {
    // The sign is read up front because a refused assignment leaves no result to compare, and the
    // sign then tells on which side the source lies.
    const bool isNegative = inSource.get_Double() < 0;
    if (isNegative && outValue.get_Type() == EValueType::kBoolean) {
        return EConversion::kBelowRange;
    }
    try {
        outValue.Assign(inSource);
    } catch (const xValueError&) {
        if (outValue.get_Type() == EValueType::kFloat && std::isfinite(inSource.get_Double())) {
            return RoundToInfinity(outValue, isNegative);
        }
        return isNegative ? EConversion::kBelowRange : EConversion::kAboveRange;
    }
    // The direction is that of the stored value as seen from the source: 2.5 stored as 2 gives an
    // order below 0 and so kRoundedDown, stored as 3 it gives kRoundedUp.
    const int order = SmartCompare(outValue, inSource);
    if (order == 0) {
        return EConversion::kExact;
    }
    // A time of day stands for that time on the date 0, so another date lies beyond all of them.
    if (outValue.get_Category() == EValueCategory::kTime) {
        return order < 0 ? EConversion::kAboveRange : EConversion::kBelowRange;
    }
    return order < 0 ? EConversion::kRoundedDown : EConversion::kRoundedUp;
}

template <class Value, class Scalar>
EConversion AssignScalarAs(I_Value& outValue, Scalar inScalar) {
    Value source;
    source.Set(inScalar);
    return AssignScalar(outValue, source);
}

// Each alternative travels in a value of its own type, so a large integer reaches the comparison
// in AssignScalar without passing through double.
EConversion AssignNumber(I_Value& outValue, const Number& inNumber) {
    if (const auto* integer = std::get_if<std::int64_t>(&inNumber)) {
        return AssignScalarAs<Value_llong>(outValue, *integer);
    }
    if (const auto* large = std::get_if<std::uint64_t>(&inNumber)) {
        return AssignScalarAs<Value_ullong>(outValue, *large);
    }
    return AssignScalarAs<Value_double>(outValue, std::get<double>(inNumber));
}

/// Assigns to a string or a binary value, which can lose only what lies beyond its limit.
EConversion AssignSequence(I_Value& outValue, const I_Value& inSource) {
    outValue.Assign(inSource);
    const bool isSameFamily = GetFamily(inSource) == GetFamily(outValue);
    // A source of another family has no length in the target's terms, so it is converted once more
    // without the target's limit. The number 12345 in a text cut to "123" has a whole length of 5
    // against 3, hence kRoundedDown: a cut text counts as below the whole one.
    const std::uint32_t wholeLength =
        isSameFamily ? inSource.get_Length() : ConvertValue(inSource, outValue.get_Type())->get_Length();
    return outValue.get_Length() == wholeLength ? EConversion::kExact : EConversion::kRoundedDown;
}

/// Between signed integers Assign takes the number whole or refuses it as out of range, so nothing is left to
/// compare afterwards.
EConversion AssignSignedInteger(I_Value& outValue, const I_Value& inSource) {
    try {
        outValue.Assign(inSource);
        return EConversion::kExact;
    } catch (const xValueError&) {
        return inSource.get_LLong() < 0 ? EConversion::kBelowRange : EConversion::kAboveRange;
    }
}

/// AssignAndJudge where the two are not both signed integers: apart, so that the common road stays short.
[[gnu::noinline]] EConversion AssignAndJudgeOther(I_Value& outValue, const I_Value& inSource,
                                                  EValueCategory inCategory) {
    const EValueCategory category = inCategory;
    const EFamily family = GetFamily(category);
    if (family == EFamily::kText || family == EFamily::kBinary) {
        return AssignSequence(outValue, inSource);
    }
    const bool isScalar = family == EFamily::kNumber || family == EFamily::kTemporal;
    // Two enums skip the scalar path: if Assign below accepts the source, the result is kExact
    // without a comparison.
    const bool areBothEnums = outValue.get_EnumType() && inSource.get_EnumType();
    if (isScalar && family == GetFamily(inSource) && !areBothEnums) {
        return AssignScalar(outValue, inSource);
    }
    if (GetFamily(inSource) == EFamily::kText) {
        const std::u16string_view text = inSource.get_TextView();
        // Text is parsed first so that the number in it can be judged like any other, with
        // rounding and range reported. Text that gives no number falls through to Assign, which
        // takes or refuses it.
        if (const auto number = IsNumeric(category) ? ParseNumber(text) : std::nullopt) {
            return AssignNumber(outValue, *number);
        }
        if (category == EValueCategory::kDate) {
            return AssignScalarAs<Value_datetime>(outValue, ParseDateTime(text, *outValue.get_DTFormat()));
        }
    }
    outValue.Assign(inSource);
    // Arrays and compounds have no nearest value to round to, so any difference after the
    // assignment makes the conversion impossible. Across families there is nothing to compare, and
    // acceptance by Assign counts as exact.
    const bool lostItems =
        !isScalar && family == GetFamily(inSource) && SmartCompare(outValue, inSource) != 0;
    return lostItems ? EConversion::kImpossible : EConversion::kExact;
}

/// TryAssign for an unwrapped source that is not NULL; what Assign refuses passes as its exception.
EConversion AssignAndJudge(I_Value& outValue, const I_Value& inSource) {
    const EValueCategory category = outValue.get_Category();
    if (category == EValueCategory::kSigned && inSource.get_Category() == EValueCategory::kSigned) {
        return AssignSignedInteger(outValue, inSource);
    }
    return AssignAndJudgeOther(outValue, inSource, category);
}

}  // namespace

// The result refers to the argument or to what it holds, so it must not outlive the argument. A
// variant that holds nothing comes back as itself.
const I_Value& Unwrap(const I_Value& inValue) {
    if (inValue.get_Category() != EValueCategory::kVariant) {
        return inValue;
    }
    const I_Value* held = static_cast<const I_ValueVariant&>(inValue).get_VariantValue();
    return held ? *held : inValue;
}

smart_ptr<I_Value> ConvertValue(const I_Value& inValue, EValueType inType) {
    smart_ptr<I_Value> converted =
        CreateValue(inType, {.format = inValue.get_DTFormat(), .enumType = inValue.get_EnumType()});
    if (!converted) {
        throw xValueError(ERR_CONVERT_NOT_ALLOWED, Type2String(inValue.get_Type()), Type2String(inType));
    }
    return AssignedFrom(std::move(converted), inValue);
}

smart_ptr<I_Value> ConvertValue(const I_Value& inValue, I_Type_Enumerated& inType) {
    return AssignedFrom(CreateValue_Enum(inType), inValue);
}

EConversion TryAssign(I_Value& outValue, const I_Value& inSource) {
    const I_Value& source = Unwrap(inSource);
    if (IsAbsent(source)) {
        outValue.put_IsNull(true);
        // The flag is read back because a target that is not nullable may not take the NULL; Range
        // makes its targets nullable beforehand for this.
        return outValue.get_IsNull() ? EConversion::kExact : EConversion::kImpossible;
    }
    // Only xValueError becomes a verdict; other exceptions reach the caller.
    try {
        return AssignAndJudge(outValue, source);
    } catch (const xValueError&) {
        return EConversion::kImpossible;
    }
}

int SmartCompare(const I_Value& inLeft, const I_Value& inRight, ECompareType inType) {
    const I_Value& left = Unwrap(inLeft);
    const I_Value& right = Unwrap(inRight);
    const bool leftIsAbsent = IsAbsent(left);
    const bool rightIsAbsent = IsAbsent(right);
    if (leftIsAbsent || rightIsAbsent) {
        return CompareNulls(leftIsAbsent, rightIsAbsent);
    }
    const EFamily family = GetFamily(left);
    // Values of different families are ordered by the position of their family in EFamily,
    // whatever they hold: the number 5 comes before the text "3".
    if (family != GetFamily(right)) {
        return CompareScalars(family, GetFamily(right));
    }
    switch (family) {
        case EFamily::kNumber: return CompareScalars(GetExactNumber(left), GetExactNumber(right));
        case EFamily::kTemporal: return CompareScalars(GetAsDateTime(left), GetAsDateTime(right));
        default: return left.Compare(right, inType);
    }
}

int CompareAcrossTypes(const I_Value& inLeft, const I_Value& inRight, ECompareType inType) {
    const I_Value& right = Unwrap(inRight);
    if (IsAbsent(inLeft) || IsAbsent(right) || GetFamily(inLeft) == GetFamily(right)) {
        return SmartCompare(inLeft, right, inType);
    }
    const smart_ptr<I_Value> converted = inLeft.Clone(false);
    const EConversion conversion = TryAssign(*converted, right);
    switch (conversion) {
        // The right side lies below everything the left's type can hold, so the left is the
        // greater one.
        case EConversion::kBelowRange: return 1;
        case EConversion::kAboveRange: return -1;
        case EConversion::kImpossible: return SmartCompare(inLeft, right, inType);
        default: break;
    }
    const int order = SmartCompare(inLeft, *converted, inType);
    if (order != 0 || conversion == EConversion::kExact) {
        return order;
    }
    // The left equals the rounded value, not the real one. With 2 on the left and "2.5" rounded
    // down to 2, the right is really larger, so the answer is -1.
    return conversion == EConversion::kRoundedDown ? -1 : 1;
}

std::optional<double> NearestFloat(double inNumber) {
    if (!std::isfinite(inNumber) || inNumber == 0) {
        return inNumber;
    }
    // This must come before the cast, since converting a double beyond float's range is undefined
    // in C++.
    if (std::fabs(inNumber) > std::numeric_limits<float>::max()) {
        return std::nullopt;
    }
    const float nearest = static_cast<float>(inNumber);
    // Zero itself returned earlier, so a zero here means that a number such as 1e-50 was too small
    // for a float, and it gives no result.
    return nearest == 0 ? std::nullopt : std::optional<double>(nearest);
}

}  // namespace ork
