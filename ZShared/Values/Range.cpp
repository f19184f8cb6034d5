#include "ZShared/Values/Range.h"

#include "ZShared/Values/ValueConversion.h"

namespace ork {

namespace {

/// What each outcome of a conversion means for one side of a range.
struct Side {
    /// The converted bound lies inside the range.
    EConversion roundedInwards;
    /// The bound shuts no value of the type out.
    EConversion beyondAll;
};

constexpr Side kLeftSide = {EConversion::kRoundedUp, EConversion::kBelowRange};
constexpr Side kRightSide = {EConversion::kRoundedDown, EConversion::kAboveRange};

/// A clone of the model that can hold the bound. A cut text would not do: under a collator other values may
/// lie between it and the whole one.
smart_ptr<I_Value> MakeRoomFor(const I_Value& inBound, const I_Value& inModel) {
    smart_ptr<I_Value> value = inModel.Clone(false);
    value->put_IsNullable(true);
    const EValueCategory category = value->get_Category();
    if (category == EValueCategory::kString || category == EValueCategory::kBinary) {
        const std::uint32_t needed = ConvertValue(inBound, value->get_Type())->get_Allocated();
        value->put_Allocated(std::max(needed, value->get_Allocated()));
    }
    return value;
}

/// False when the bound shuts every value of the type out.
bool ConvertBound(smart_ptr<I_Value>& ioBound, bool& ioIsIncluded, const I_Value& inModel,
                  const Side& inSide) {
    if (!ioBound) {
        return true;
    }
    smart_ptr<I_Value> converted = MakeRoomFor(*ioBound, inModel);
    const EConversion conversion = TryAssign(*converted, *ioBound);
    const bool isRounded = conversion == EConversion::kRoundedDown || conversion == EConversion::kRoundedUp;
    if (conversion != EConversion::kExact) {
        ioIsIncluded = conversion == inSide.roundedInwards;
    }
    const bool hasResult = isRounded || conversion == EConversion::kExact;
    ioBound = hasResult ? converted : nullptr;
    return hasResult || conversion == inSide.beyondAll;
}

String GetBoundText(const I_Value* inBound, const char* inWhenOpen) {
    if (!inBound) {
        return inWhenOpen;
    }
    return inBound->get_IsNull() ? String("NULL") : inBound->get_String();
}

}  // namespace

Range::Range(bool inIncludeLeft, smart_ptr<I_Value> inLeft, smart_ptr<I_Value> inRight, bool inIncludeRight)
    : mLeft(std::move(inLeft)),
      mRight(std::move(inRight)),
      mIncludeLeft(inIncludeLeft),
      mIncludeRight(inIncludeRight) {}

EValueType Range::get_Type() const {
    const I_Value* bound = mLeft ? mLeft.get() : mRight.get();
    return bound ? bound->get_Type() : EValueType::kEmpty;
}

bool Range::get_IsEmpty() const {
    if (!mLeft || !mRight) {
        return false;
    }
    const int order = mLeft->Compare(*mRight);
    return order > 0 || (order == 0 && !(mIncludeLeft && mIncludeRight));
}

bool Range::Contains(const I_Value& inValue) const {
    const int toLeft = mLeft ? inValue.Compare(*mLeft) : 1;
    if (toLeft < 0 || (toLeft == 0 && !mIncludeLeft)) {
        return false;
    }
    const int toRight = mRight ? inValue.Compare(*mRight) : -1;
    return toRight < 0 || (toRight == 0 && mIncludeRight);
}

String Range::get_String() const {
    return String(mLeft && mIncludeLeft ? "[" : "(") + GetBoundText(mLeft.get(), "-inf") + ", " +
           GetBoundText(mRight.get(), "+inf") + (mRight && mIncludeRight ? "]" : ")");
}

smart_ptr<Range> Range::ConvertToType(const I_Value& inModel) const {
    auto range = MakeRef<Range>(*this);
    const bool hasValues = ConvertBound(range->mLeft, range->mIncludeLeft, inModel, kLeftSide) &&
                           ConvertBound(range->mRight, range->mIncludeRight, inModel, kRightSide);
    return hasValues ? range : nullptr;
}

}  // namespace ork
