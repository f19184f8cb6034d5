#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "ZShared/Unicode/I_Collator.h"
#include "ZShared/Unicode/IcuI18nFunctions.h"
#include "ZShared/Unicode/IcuSupport.h"

namespace ork {

/// The collator that locales make.
///
/// Most languages sort as ICU's root does, with no rules of their own. For a locale known to be one of them
/// the collator keeps its attributes itself and opens its ICU collator only when it first compares a text
/// that needs ICU, makes a sort key or is asked for its handle, so that a process which opens a database and
/// never orders a text does not load ICU's collation library. What it answers is what the ICU collator would.
class Collator_ICU final : public I_Collator {
public:
    using Handle = IcuI18nHandle<UCollator, &IcuI18nFunctions::ucol_close>;
    using Attributes = std::array<EColAttributeValue, kColAttributeCount>;

    /// A locale that ICU cannot make sense of gives the root collation.
    explicit Collator_ICU(const char* inLocale);
    explicit Collator_ICU(Handle inHandle);

    EColAttributeValue get_Attribute(EColAttribute inAttribute) const override;
    bool put_Attribute(EColAttribute inAttribute, EColAttributeValue inValue) override;
    int Compare(std::u16string_view inLeft, std::u16string_view inRight) const override;
    int CompareQuickly(std::u16string_view inLeft, std::u16string_view inRight) const override;
    const std::int8_t* get_AsciiRanks() const override;
    void AppendSortKey(std::u16string_view inText, std::vector<std::uint8_t>& ioKey) const override;
    std::uint64_t GetLeadingWeights(std::u16string_view inText) const override;
    int Find(std::u16string_view inText, std::u16string_view inPattern) const override;
    bool IsEqual(const I_Collator* inOther) const override;
    std::unique_ptr<I_Collator> Clone() const override;
    const UCollator* get_Handle() const override { return Opened(); }
    void OpenAhead() const noexcept override;

    bool get_HasPlainAscii() const { return mHasPlainAscii; }
    /// Whether the order is the root's under the attributes, which the collator then keeps itself.
    bool get_SortsAsRoot() const { return mRoot.has_value(); }
    /// Whether the ICU collator has been opened.
    bool get_IsOpen() const { return mIsOpen.load(std::memory_order_acquire); }

private:
    /// The locale's name and the attributes of a collator that sorts as the root.
    struct RootOrder {
        std::string locale;
        Attributes attributes;
    };

    /// Opens when first needed.
    explicit Collator_ICU(const RootOrder& inRoot);

    const UCollator* Opened() const { return get_IsOpen() ? mHandle.get() : Open(); }
    const UCollator* Open() const;
    std::u16string_view get_Rules() const;
    bool DetectPlainAscii() const;
    /// Whether ICU's comparison may order texts otherwise than its sort keys under the attributes.
    bool ComparesBySortKeys() const;
    bool get_MayDisagreeWithSortKeys() const override;
    /// Compares the texts' sort keys.
    int CompareSortKeys(std::u16string_view inLeft, std::u16string_view inRight) const;

    std::optional<RootOrder> mRoot;
    /// Opened once, by whichever thread first needs it; constant from then on.
    mutable Handle mHandle;
    mutable std::atomic<bool> mIsOpen = false;
    mutable std::mutex mOpening;
    /// Whether each printable ASCII character has the weight of the root collation, whatever surrounds it.
    bool mHasPlainAscii;
    /// Under numeric collation, and with shifted punctuation or accents weighed from the end, ICU's
    /// comparison orders some texts otherwise than its sort keys, which sorts and indexes are built by, and
    /// is not even transitive there, as with digits of other scripts; the keys then decide every comparison.
    bool mComparesBySortKeys;
};

/// Whether ICU gives the locale the root's order with the root's attributes, as it does for every language
/// whose collation data lies in the root alone. Asked of the collation data's bundles through ICU's common
/// library, without loading the collation library. False, leaving the answer to ICU, for a name with
/// keywords or of another form than letters, digits and underscores.
bool SortsAsRootCollation(const char* inLocale);

}  // namespace ork
