#pragma once

#include <optional>

#include "ZShared/Values/I_Value.h"

namespace ork {

/// A new nullable value of that type, without a length limit, assigned from inValue. Throws as Assign does.
smart_ptr<I_Value> ConvertValue(const I_Value& inValue, EValueType inType);
smart_ptr<I_Value> ConvertValue(const I_Value& inValue, I_Type_Enumerated& inType);

/// How a converted value stands to its source.
enum class EConversion {
    kExact,
    kRoundedDown,  ///< The result is below the source: 1 from 1.5, a date from a date-time, a cut text.
    kRoundedUp,    ///< The result is above the source: -1 from -1.5.
    kBelowRange,   ///< The source is below every value of the type. There is no result.
    kAboveRange,   ///< The source is above every value of the type. There is no result.
    kImpossible,   ///< The source is no value of the type. There is no result.
};

/// Assign for searches and joins: it says how faithful the conversion was, and does not throw.
/// NULL converts exactly to a nullable value.
EConversion TryAssign(I_Value& outValue, const I_Value& inSource);

/// One total order over the values of all types: -1, 0 or 1. NULL comes first, then numbers (enumerations by
/// position), dates and times, texts (under the left one's collator), binary values, arrays and compounds.
/// A variant stands for what it holds. Nothing is converted from one family to another.
int SmartCompare(const I_Value& inLeft, const I_Value& inRight, ECompareType inType = ECompareType::kNatural);

/// The float nearest to a number, as a FLOAT column stores it, so that 0.1 finds what 0.1 stored; nothing
/// where that float would be a zero or an infinity that the number is not, as for 1e-50 or 1e300, which no
/// FLOAT holds even roughly. NaN, the infinities and the zeros are their own floats.
std::optional<double> NearestFloat(double inNumber);

/// What a variant holds, or else the value itself.
const I_Value& Unwrap(const I_Value& inValue);

}  // namespace ork
