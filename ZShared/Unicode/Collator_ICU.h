#pragma once

#include "ZShared/Unicode/I_Collator.h"
#include "ZShared/Unicode/IcuI18nFunctions.h"
#include "ZShared/Unicode/IcuSupport.h"

namespace ork {

/// The collator that locales make.
class Collator_ICU final : public I_Collator {
public:
    using Handle = IcuI18nHandle<UCollator, &IcuI18nFunctions::ucol_close>;

    /// A locale that ICU cannot make sense of gives the root collation.
    explicit Collator_ICU(const char* inLocale);
    explicit Collator_ICU(Handle inHandle);

    EColAttributeValue get_Attribute(EColAttribute inAttribute) const override;
    bool put_Attribute(EColAttribute inAttribute, EColAttributeValue inValue) override;
    int Compare(std::u16string_view inLeft, std::u16string_view inRight) const override;
    void AppendSortKey(std::u16string_view inText, std::vector<std::uint8_t>& ioKey) const override;
    std::uint64_t GetLeadingWeights(std::u16string_view inText) const override;
    int Find(std::u16string_view inText, std::u16string_view inPattern) const override;
    bool IsEqual(const I_Collator* inOther) const override;
    std::unique_ptr<I_Collator> Clone() const override;
    const UCollator* get_Handle() const override { return mHandle.get(); }

    bool get_HasPlainAscii() const { return mHasPlainAscii; }

private:
    bool DetectPlainAscii() const;

    Handle mHandle;
    /// Whether each printable ASCII character has the weight of the root collation, whatever surrounds it.
    bool mHasPlainAscii;
};

}  // namespace ork
