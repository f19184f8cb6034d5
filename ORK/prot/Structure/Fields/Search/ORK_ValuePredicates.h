#pragma once

#include <span>
#include <vector>

#include "ORK/publ/Field/ORK_Predicate_Field.h"
#include "ZShared/Values/I_Value.h"
#include "ZShared/Values/Range.h"

namespace ork {

/// Accepts a value that equals one of the values or lies in one of the ranges. These are of the type of
/// the values tested, and none of them is NULL.
class Predicate_Field_ValuesAndRanges final : public Predicate_Field {
public:
    Predicate_Field_ValuesAndRanges(std::vector<smart_ptr<I_Value>> inValues,
                                    std::vector<smart_ptr<Range>> inRanges);

    bool TestValue(const I_Value& inValue) override;
    /// The values and bounds are only compared with, by their const operations, and a collator's const
    /// operations may run on several threads at once.
    bool get_IsSharable() const override { return true; }

    /// In ascending order.
    std::span<const smart_ptr<I_Value>> get_Values() const { return mValues; }
    std::span<const smart_ptr<Range>> get_Ranges() const { return mRanges; }

private:
    std::vector<smart_ptr<I_Value>> mValues;
    std::vector<smart_ptr<Range>> mRanges;
};

class Predicate_Field_IsNull final : public Predicate_Field {
public:
    bool TestValue(const I_Value& inValue) override { return inValue.get_IsNull(); }
};

}  // namespace ork
