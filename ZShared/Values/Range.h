#pragma once

#include "ZShared/Values/I_Value.h"

namespace ork {

/// An interval of values. A missing bound leaves its side open, which a NULL bound does not.
/// The bounds are shared with the caller, may be one object, and may differ in type.
class Range final : public RefCounted<> {
public:
    /// Open on both sides.
    Range() = default;
    Range(bool inIncludeLeft, smart_ptr<I_Value> inLeft, smart_ptr<I_Value> inRight, bool inIncludeRight);

    I_Value* get_LeftValue() const { return mLeft.get(); }
    I_Value* get_RightValue() const { return mRight.get(); }
    bool get_IncludeLeft() const { return mIncludeLeft; }
    bool get_IncludeRight() const { return mIncludeRight; }

    /// The type of the first bound that is there; kEmpty without any.
    EValueType get_Type() const;
    /// Whether the bounds leave no room between them.
    bool get_IsEmpty() const;
    bool Contains(const I_Value& inValue) const;

    /// Such as "[1, 5)" or "(-inf, 5]".
    String get_String() const;

    /// The range that holds the same values of the model's type, with bounds that are clones of the model:
    /// (1.5, 300] becomes (1, +inf) for a BYTE. Null when a bound shows that there is no such value.
    smart_ptr<Range> ConvertToType(const I_Value& inModel) const;

private:
    smart_ptr<I_Value> mLeft;
    smart_ptr<I_Value> mRight;
    bool mIncludeLeft = false;
    bool mIncludeRight = false;
};

}  // namespace ork
