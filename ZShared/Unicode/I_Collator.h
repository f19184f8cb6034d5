#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

struct UCollator;

namespace ork {

/// The numbers are ICU's, and are stored in schemas.
enum class EColAttribute : std::int32_t {
    kFrenchCollation = 0,
    kAlternateHandling = 1,
    kCaseFirst = 2,
    kCaseLevel = 3,
    kNormalizationMode = 4,
    kStrength = 5,
    kHiraganaQuaternaryMode = 6,
    kNumericCollation = 7,
};

inline constexpr int kColAttributeCount = 8;

/// The numbers are ICU's, and are stored in schemas.
enum class EColAttributeValue : std::int32_t {
    kDefault = -1,
    kPrimary = 0,
    kSecondary = 1,
    kTertiary = 2,
    kQuaternary = 3,
    kIdentical = 15,
    kOff = 16,
    kOn = 17,
    kShifted = 20,
    kNonIgnorable = 21,
    kLowerFirst = 24,
    kUpperFirst = 25,
};

/// The name of a value, such as "Shifted"; null for a value outside the enumeration.
const char* ColAttribValue2String(EColAttributeValue inValue);
/// The value of a name, in any letter case; none for a text that names no value.
std::optional<EColAttributeValue> String2ColAttribValue(std::u16string_view inName);

/// Orders texts as a locale does. Made by I_Locale::CreateCollator and not reference counted.
/// The const operations may run on several threads at once.
class I_Collator {
public:
    virtual ~I_Collator() = default;

    /// kDefault for an unknown attribute.
    virtual EColAttributeValue get_Attribute(EColAttribute inAttribute) const = 0;
    /// False, with nothing changed, when the value does not suit the attribute.
    virtual bool put_Attribute(EColAttribute inAttribute, EColAttributeValue inValue) = 0;

    /// -1, 0 or 1. Equal texts, and most ASCII texts, are decided without a call to ICU.
    virtual int Compare(std::u16string_view inLeft, std::u16string_view inRight) const = 0;

    /// What CompareQuickly answers where Compare would need ICU.
    static constexpr int kUndecided = 2;
    /// Compare's answer where it is found without ICU, as for equal texts and most ASCII texts; otherwise
    /// kUndecided. For a test of many texts that keeps its own answers for those that need ICU.
    virtual int CompareQuickly(std::u16string_view inLeft, std::u16string_view inRight) const {
        return inLeft == inRight ? 0 : kUndecided;
    }
    /// Where each printable ASCII character has the same primary weight whatever surrounds it, its rank
    /// among them for each ASCII unit, 0 for one that is not printable; null otherwise. Two texts whose first
    /// unequal units both have a rank (the end of a text has -1) and whose ranks differ are unequal under
    /// Compare: the first thing that CompareQuickly looks at, for a test that makes it in its own loop.
    virtual const std::int8_t* get_AsciiRanks() const { return nullptr; }

    /// Appends bytes that order under memcmp as the texts do under Compare. The last byte, and only that
    /// one, is zero, so keys can be joined. They hold until an attribute changes and are not for storing.
    virtual void AppendSortKey(std::u16string_view inText, std::vector<std::uint8_t>& ioKey) const = 0;
    /// Whether Compare may order some texts otherwise than their sort keys do, so that an order made by the
    /// keys must be checked against it.
    virtual bool get_MayDisagreeWithSortKeys() const { return true; }

    /// For sorting many texts: a number that weighs the first few characters of the text, or 0 when they are
    /// not all of a kind that it can weigh. Where two texts have different numbers, neither 0, they order as
    /// their numbers do; otherwise Compare decides.
    virtual std::uint64_t GetLeadingWeights(std::u16string_view /*inText*/) const { return 0; }
    /// How many units of a text GetLeadingWeights weighs.
    static constexpr std::size_t kLeadingWeightUnits = 9;

    /// The position of the first piece of the text that collates as the pattern, or -1.
    virtual int Find(std::u16string_view inText, std::u16string_view inPattern) const = 0;

    /// Whether the other collator has the same rules and attributes. False for null.
    virtual bool IsEqual(const I_Collator* inOther) const = 0;

    /// An independent collator with the same rules and attributes.
    virtual std::unique_ptr<I_Collator> Clone() const = 0;

    virtual const UCollator* get_Handle() const = 0;

    /// Does now what the first comparison or sort key would otherwise do before its answer, such as loading
    /// the collation library, so that another thread may do it ahead of them. A failure is left for them to
    /// meet.
    virtual void OpenAhead() const noexcept {}
};

/// The collator of the calling thread's system localizable.
const I_Collator& GetDefaultCollator();

/// Compares under the collator, or under the default one for null.
inline int CollateText(std::u16string_view inLeft, std::u16string_view inRight,
                       const I_Collator* inCollator) {
    return (inCollator ? *inCollator : GetDefaultCollator()).Compare(inLeft, inRight);
}

}  // namespace ork
