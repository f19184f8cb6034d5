#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "ORK/publ/Field/ORK_Predicate_Field.h"
#include "ZShared/Unicode/I_Collator.h"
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

    /// Whether every value and bound is a text, which TestText needs.
    bool get_AreTexts() const { return mAreTexts; }
    /// TestValue's answer for a text value holding inText, where inOrder(inText, other) gives each of the
    /// value's comparisons with the texts of the values and bounds that the test needs, as
    /// I_Collator::CompareQuickly does; none where it gives kUndecided instead.
    template <class Order>
    std::optional<bool> TestText(std::u16string_view inText, const Order& inOrder) const;

private:
    /// The texts of a range's bounds, where they are set.
    struct TextRange {
        std::optional<std::u16string_view> left;
        std::optional<std::u16string_view> right;
        bool includesLeft = false;
        bool includesRight = false;
    };

    std::vector<smart_ptr<I_Value>> mValues;
    std::vector<smart_ptr<Range>> mRanges;
    bool mAreTexts = false;
    /// Views of the texts of the values, in their order, and of the ranges, where mAreTexts.
    std::vector<std::u16string_view> mValueTexts;
    std::vector<TextRange> mTextRanges;
};

template <class Order>
[[gnu::always_inline]] inline std::optional<bool> Predicate_Field_ValuesAndRanges::TestText(
    std::u16string_view inText, const Order& inOrder) const {
    // The same comparisons as TestValue and Range::Contains make, in the same order.
    for (std::span<const std::u16string_view> rest = mValueTexts; !rest.empty();) {
        const std::size_t middle = rest.size() / 2;
        const int order = inOrder(inText, rest[middle]);
        if (order == I_Collator::kUndecided) {
            return std::nullopt;
        }
        if (order == 0) {
            return true;
        }
        rest = order < 0 ? rest.first(middle) : rest.subspan(middle + 1);
    }
    for (const TextRange& range : mTextRanges) {
        const int toLeft = range.left ? inOrder(inText, *range.left) : 1;
        if (toLeft == I_Collator::kUndecided) {
            return std::nullopt;
        }
        if (toLeft < 0 || (toLeft == 0 && !range.includesLeft)) {
            continue;
        }
        const int toRight = range.right ? inOrder(inText, *range.right) : -1;
        if (toRight == I_Collator::kUndecided) {
            return std::nullopt;
        }
        if (toRight < 0 || (toRight == 0 && range.includesRight)) {
            return true;
        }
    }
    return false;
}

class Predicate_Field_IsNull final : public Predicate_Field {
public:
    bool TestValue(const I_Value& inValue) override { return inValue.get_IsNull(); }
};

}  // namespace ork
