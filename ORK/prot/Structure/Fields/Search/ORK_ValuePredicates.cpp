/*
 * Turns search conditions into objects that answer yes or no for one value at a time. For a text
 * condition, TestValue takes the text out of the value and TestText decides, by a stored pattern
 * and match function or by a regular expression. The predicate of values and ranges compares whole
 * values instead, and its constructor also lays out their texts so that TestText can repeat the
 * same search on bare text.
 */
#include "ORK/prot/Structure/Fields/Search/ORK_ValuePredicates.h"

#include <algorithm>

#include "ZShared/Unicode/I_Collator.h"
#include "ZShared/Unicode/RegExp_ICU.h"
#include "ZShared/Unicode/TextMatching.h"

namespace ork {
namespace {

/// Tests a text against a pattern by the function that it is given.
template <class Matches>
class Predicate_Field_Pattern final : public Predicate_Field_Text {
public:
    Predicate_Field_Pattern(std::u16string_view inPattern, Matches inMatches)
        : mPattern(inPattern), mMatches(std::move(inMatches)) {}

    bool TestText(std::u16string_view inText) override { return mMatches(inText, mPattern.view()); }
    /// The match functions keep nothing between calls, and a collator's const operations may run on several
    /// threads at once.
    bool get_IsSharable() const override { return true; }

private:
    String mPattern;
    Matches mMatches;
};

template <class Matches>
smart_ptr<Predicate_Field_Text> MakePatternPredicate(std::u16string_view inPattern, Matches inMatches) {
    return MakeRef<Predicate_Field_Pattern<Matches>>(inPattern, std::move(inMatches));
}

// Every test runs through the one mExpression, so this class does not override get_IsSharable as
// the pattern predicate does.
class Predicate_Field_RegEx_Value final : public Predicate_Field_Text {
public:
    explicit Predicate_Field_RegEx_Value(std::u16string_view inPattern) { mExpression.Open(inPattern); }

    bool TestText(std::u16string_view inText) override { return mExpression.Find(inText); }

private:
    RegExp_ICU mExpression;
};

/// The text of a pattern "%text%" without further wildcards.
std::optional<std::u16string_view> GetEnclosedText(std::u16string_view inPattern, char16_t inEscape) {
    // A lone "%" both starts and ends with the sign, so the length test keeps size() - 2 from
    // wrapping below zero.
    if (inPattern.size() < 2 || !inPattern.starts_with(u'%') || !inPattern.ends_with(u'%') ||
        inEscape == u'%') {
        return std::nullopt;
    }
    const std::u16string_view text = inPattern.substr(1, inPattern.size() - 2);
    // "%abc%" gives "abc", while "%a_c%" gives nothing. Looking for the escape as well catches a
    // last sign that is itself escaped: with '!' as escape, "%ab!%" leaves "ab!" and is refused.
    const char16_t special[] = {u'%', u'_', inEscape};
    const bool isLiteral = text.find_first_of(special, 0, std::size(special)) == std::u16string_view::npos;
    return isLiteral ? std::optional(text) : std::nullopt;
}

// Works on a clone, so the caller's collator keeps its settings. Strength is only lowered, so
// primary stays primary. The case level goes off too, because it would tell cases apart even at a
// low strength.
std::unique_ptr<I_Collator> IgnoringCase(const I_Collator& inCollator) {
    std::unique_ptr<I_Collator> collator = inCollator.Clone();
    if (collator->get_Attribute(EColAttribute::kStrength) > EColAttributeValue::kSecondary) {
        collator->put_Attribute(EColAttribute::kStrength, EColAttributeValue::kSecondary);
    }
    collator->put_Attribute(EColAttribute::kCaseLevel, EColAttributeValue::kOff);
    return collator;
}

}  // namespace

Predicate_Field_ValuesAndRanges::Predicate_Field_ValuesAndRanges(std::vector<smart_ptr<I_Value>> inValues,
                                                                 std::vector<smart_ptr<Range>> inRanges)
    : mValues(std::move(inValues)), mRanges(std::move(inRanges)) {
    // TestValue halves this list, so it must be ascending; the text views are taken after the sort
    // to share its order.
    std::ranges::sort(mValues,
                      [](const auto& inLeft, const auto& inRight) { return inLeft->Compare(*inRight) < 0; });
    // An unset bound is open; a NULL one compares otherwise than a text, and keeps to TestValue.
    const auto isText = [](const I_Value* inValue) {
        return !inValue || (inValue->get_Category() == EValueCategory::kString && !inValue->get_IsNull());
    };
    mAreTexts = std::ranges::all_of(mValues, [&](const auto& inValue) { return isText(inValue.get()); }) &&
                std::ranges::all_of(mRanges, [&](const auto& inRange) {
                    return isText(inRange->get_LeftValue()) && isText(inRange->get_RightValue());
                });
    if (!mAreTexts) {
        return;
    }
    const auto textOf = [](const I_Value* inBound) {
        return inBound ? std::optional(inBound->get_TextView()) : std::nullopt;
    };
    for (const smart_ptr<I_Value>& value : mValues) {
        mValueTexts.push_back(value->get_TextView());
    }
    // An unset bound stays empty, and TestText then takes that side as open. The views rely on the
    // bound values staying unchanged while the predicate is in use.
    for (const smart_ptr<Range>& range : mRanges) {
        mTextRanges.push_back({textOf(range->get_LeftValue()), textOf(range->get_RightValue()),
                               range->get_IncludeLeft(), range->get_IncludeRight()});
    }
}

bool Predicate_Field_ValuesAndRanges::TestValue(const I_Value& inValue) {
    // A binary search that needs one comparison for each step, since those of texts are dear.
    for (std::span rest = get_Values(); !rest.empty();) {
        // Among 10, 20, 30, 40 the value 25 meets 30 first, keeps {10, 20}, meets 20 and keeps
        // nothing. The middle itself is dropped each time, so the loop ends.
        const std::size_t middle = rest.size() / 2;
        const int order = inValue.Compare(*rest[middle]);
        if (order == 0) {
            return true;
        }
        rest = order < 0 ? rest.first(middle) : rest.subspan(middle + 1);
    }
    return std::ranges::any_of(mRanges, [&](const auto& inRange) { return inRange->Contains(inValue); });
}

bool Predicate_Field_Text::TestValue(const I_Value& inValue) {
    // A converted text is a temporary that lives until TestText returns, so TestText must not keep
    // the view.
    return inValue.get_Category() == EValueCategory::kString ? TestText(inValue.get_TextView())
                                                             : TestText(inValue.get_String());
}

// "abc%" gives "abc", because its first special character is also its last; "%" and "a_c%" give
// nothing. The result is a view into inPattern and lasts no longer than that text.
std::optional<std::u16string_view> GetLikePrefix(std::u16string_view inPattern, char16_t inEscape) {
    const char16_t special[] = {u'%', u'_', inEscape};
    const bool isPrefix = inPattern.size() > 1 && inPattern.back() == u'%' && inEscape != u'%' &&
                          inPattern.find_first_of(special, 0, std::size(special)) == inPattern.size() - 1;
    return isPrefix ? std::optional(inPattern.substr(0, inPattern.size() - 1)) : std::nullopt;
}

smart_ptr<Predicate_Field_Text> CreateLikePredicate(std::u16string_view inPattern, char16_t inEscape,
                                                    const I_Collator* inCollator) {
    if (const auto text = GetEnclosedText(inPattern, inEscape); text && !inCollator) {
        return MakePatternPredicate(*text,
                                    [](auto inText, auto inPart) { return TextContains(inText, inPart); });
    }
    // The case-blind collator is cloned once, here, and the closure owns it, so inCollator need
    // not outlive the predicate.
    return MakePatternPredicate(
        inPattern,
        [inEscape, caseBlind = inCollator ? IgnoringCase(*inCollator) : nullptr](auto inText, auto inLike) {
            return MatchLike(inText, inLike, inEscape, caseBlind.get());
        });
}

smart_ptr<Predicate_Field_Text> CreateRegExPredicate(std::u16string_view inPattern) {
    return MakeRef<Predicate_Field_RegEx_Value>(inPattern);
}

smart_ptr<Predicate_Field_Text> CreateStartsWithPredicate(std::u16string_view inPattern,
                                                          const I_Collator& inCollator,
                                                          bool inWholeIfShorter) {
    // The collator is held by reference here and in the two functions below, so it must outlive
    // the predicate.
    return MakePatternPredicate(inPattern, [&inCollator, inWholeIfShorter](auto inText, auto inPart) {
        return TextStartsWith(inText, inPart, &inCollator, inWholeIfShorter);
    });
}

smart_ptr<Predicate_Field_Text> CreateEndsWithPredicate(std::u16string_view inPattern,
                                                        const I_Collator& inCollator) {
    return MakePatternPredicate(inPattern, [&inCollator](auto inText, auto inPart) {
        return TextEndsWith(inText, inPart, &inCollator, true);
    });
}

smart_ptr<Predicate_Field_Text> CreateContainsPredicate(std::u16string_view inPattern,
                                                        const I_Collator& inCollator) {
    return MakePatternPredicate(inPattern, [&inCollator](auto inText, auto inPart) {
        // An empty part is found in every text, even an empty one; otherwise an empty text is
        // refused before the collator is asked.
        return inPart.empty() || (!inText.empty() && inCollator.Find(inText, inPart) >= 0);
    });
}

}  // namespace ork
