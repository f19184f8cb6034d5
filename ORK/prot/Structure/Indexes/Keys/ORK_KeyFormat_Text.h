#pragma once

#include <optional>
#include <string>
#include <utility>

#include "ORK/prot/Structure/Indexes/Keys/ORK_KeyFormat.h"
#include "ZShared/Strings/String.h"

namespace ork {

class I_Collator;
class I_Converter;
class Value_string;

/// Keys that are texts: a byte count, then the text in the field's storage encoding, cut when it is too
/// long. The count is one byte, except for TEXT and JSON, whose longer keys may take two.
class KeyFormat_Text final : public KeyFormat {
public:
    explicit KeyFormat_Text(const I_Value& inPattern);
    ~KeyFormat_Text() override;

    void Bind(bool inSwap) override;

    EKeyFit Write(const I_Value& inValue, KeyBytes& outKey) override;
    EKeyFit WriteText(std::u16string_view inText, KeyBytes& outKey);
    void Read(const std::byte* inKey, I_Value& outValue) const override;
    /// Valid until the next call of any operation.
    std::u16string_view TextAt(const std::byte* inKey) const { return Decode(inKey, mRight); }
    bool MayBeCut(const std::byte* inKey) const override;

    int Compare(const std::byte* inLeft, const std::byte* inRight) const override;
    std::function<int(const std::byte*)> CompareWithEquals(const I_Value& inValue) override;
    bool get_HasSortKeys() const override { return true; }
    bool get_MayDisagreeWithSortKeys() const override;
    void AppendSortKey(const std::byte* inKey, std::vector<std::uint8_t>& ioSortKey) const override;
    std::uint64_t GetLeadingWeights(const std::byte* inKey, std::size_t inFrom) const override;

    const Value_string& get_Text() const { return mText; }

private:
    /// Where a key is decoded to.
    struct Buffer {
        std::vector<char16_t> units;
        String converted;
    };

    std::size_t Measure(const std::byte* inKey) const override;
    /// The bytes behind the count.
    std::span<const std::byte> ContentAt(const std::byte* inKey) const;
    std::u16string_view Decode(const std::byte* inKey, Buffer& ioBuffer) const;
    void Frame(std::span<const std::byte> inContent, KeyBytes& outKey) const;
    std::function<int(const std::byte*)> CompareWithEqualsOfUnheld(std::u16string_view inText);

    const Value_string& mText;
    const std::uint32_t mDeclaredLength;
    const bool mHasLongKeys;
    const std::size_t mMaxContentSize;
    /// Null for UTF-16.
    std::unique_ptr<I_Converter> mConverter;
    std::string mEncoded;
    /// A text decomposed, kept for its room.
    std::u16string mDecomposed;
    mutable Buffer mLeft;
    mutable Buffer mRight;
};

/// The bounds of the texts that keys of inKeptUnits keep of the forms of inText other than its own, where
/// such forms can lie on both sides of the cut and their keys then differ from inText's: from its decomposed
/// form up to a letter some way before the cut, to the text itself followed by the highest units. ioScratch
/// keeps its room from one call to the next.
std::optional<std::pair<std::u16string, std::u16string>> BoundsOfOtherForms(std::u16string_view inText,
                                                                            std::size_t inKeptUnits,
                                                                            std::u16string& ioScratch);

/// Appends bytes that order under memcmp as the texts do under the collator, or by code point without one.
void AppendTextSortKey(std::u16string_view inText, const I_Collator* inCollator,
                       std::vector<std::uint8_t>& ioSortKey);

}  // namespace ork
