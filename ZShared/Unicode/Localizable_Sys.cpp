/*
 * Keeps the system's locale, collation settings and I/O encoding, and converts text between that
 * encoding and UTF-16. Each thread has an object of its own, which also supplies the default
 * collator and the converter of last resort; one more object is shared by the whole process. The
 * collator is made from the locale, so a change of locale replaces both. Conversions build the
 * whole result first and then copy what fits into the caller's buffer.
 */
#include <algorithm>
#include <string_view>

#include "ZShared/Errors/Exception.h"
#include "ZShared/Unicode/I_Localizable.h"

namespace ork {

namespace {

constexpr char kNativeEncoding[] = "UTF-16";

/// A root that owns all its settings and stores nothing.
class Localizable_Sys final : public I_Localizable {
public:
    I_Localizable* get_Parent() const override { return nullptr; }

    const char* get_LocaleName() const override { return mLocale->get_Name(); }
    void put_LocaleName(const String& inName) override;

    EColAttributeValue get_CollationAttribute(EColAttribute inAttribute) const override {
        return mCollator->get_Attribute(inAttribute);
    }
    void put_CollationAttribute(EColAttribute inAttribute, EColAttributeValue inValue) override {
        mCollator->put_Attribute(inAttribute, inValue);
    }
    void ResetCollationAttribute(EColAttribute inAttribute) override {
        // With no parent to inherit from, a reset hands the attribute back to the collator's
        // default.
        mCollator->put_Attribute(inAttribute, EColAttributeValue::kDefault);
    }

    String get_IOEncoding() const override { return mIOConverter->get_Name(); }
    void put_IOEncoding(const String& inName) override;
    String get_StorageEncoding() const override { return kNativeEncoding; }
    void put_StorageEncoding(const String&) override {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Storage encoding of the system");
    }

    // There is no parent whose settings could apply, so these answers are fixed and do not depend
    // on whether a setter was called.
    bool get_HasOwnLocale() const override { return true; }
    bool get_HasOwnCollationAttributes() const override { return true; }
    bool get_HasOwnCollationAttribute(EColAttribute) const override { return true; }
    bool get_HasOwnStorageEncoding() const override { return false; }
    bool get_HasOwnIOEncoding() const override { return true; }
    bool get_NeedByteSwap() const override { return false; }

    I_Locale* get_Locale() const override { return mLocale.get(); }
    I_Collator* get_Collator() const override { return mCollator.get(); }
    I_Converter* get_StorageConverter() const override { return nullptr; }
    I_Converter* get_IOConverter() const override { return mIOConverter.get(); }

private:
    // The order of these members matters: mCollator is initialized from mLocale, which must be
    // declared before it.
    std::unique_ptr<I_Locale> mLocale = CreateLocale();
    std::unique_ptr<I_Collator> mCollator = mLocale->CreateCollator();
    std::unique_ptr<I_Converter> mIOConverter = CreateConverter();
};

// Builds the new pair aside and replaces the old one last, so an exception on the way leaves the
// object as it was.
void Localizable_Sys::put_LocaleName(const String& inName) {
    // The UTF-8 temporary lives until the end of this statement, long enough because Locale_ICU
    // copies the name.
    auto locale = CreateLocale(inName.isEmpty() ? nullptr : inName.toUtf8().c_str());
    auto collator = locale->CreateCollator();
    // Attributes set earlier belong to the object rather than to the locale, so their current
    // values are carried over to the new collator.
    for (int number = 0; number < kColAttributeCount; ++number) {
        const auto attribute = static_cast<EColAttribute>(number);
        collator->put_Attribute(attribute, mCollator->get_Attribute(attribute));
    }
    // Pointers that get_Locale and get_Collator gave out before are invalid from here on.
    mLocale = std::move(locale);
    mCollator = std::move(collator);
}

void Localizable_Sys::put_IOEncoding(const String& inName) {
    auto converter = CreateConverter(inName.isEmpty() ? nullptr : inName.toUtf8().c_str());
    // Checked before the assignment, so a refused name leaves the previous converter in use.
    if (converter->get_Type() == EConverterType::kUnsupported) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, inName);
    }
    mIOConverter = std::move(converter);
}

Localizable_Sys& GetThreadLocalizable() {
    thread_local const smart_ptr<Localizable_Sys> sLocalizable = MakeRef<Localizable_Sys>();
    return *sLocalizable;
}

}  // namespace

namespace {

// The caller's converter comes first, then the object's own, then that of the calling thread's
// system object.
const I_Converter& ConverterFor(const I_Localizable& inObject, const I_Converter* inConverter) {
    if (inConverter) {
        return *inConverter;
    }
    if (const I_Converter* own = inObject.get_IOConverter()) {
        return *own;
    }
    return *GetThreadLocalizable().get_IOConverter();
}

/// Copies as much as fits, and answers the end of the copy.
template <class Char>
Char* CopyOut(std::basic_string_view<Char> inText, Char* outText, std::ptrdiff_t inCapacity) {
    // A negative capacity counts as 0, and nothing is written.
    const auto capacity = static_cast<std::size_t>(std::max<std::ptrdiff_t>(inCapacity, 0));
    if (inText.size() > capacity) {
        std::copy_n(inText.data(), capacity, outText);
        return outText + capacity;
    }
    std::copy(inText.begin(), inText.end(), outText);
    // The terminator is written only where room is left. "abc" in a capacity of 4 is terminated,
    // in 3 it is not, and in 2 it is cut to "ab". An end short of the capacity therefore means
    // that the text is complete and terminated.
    if (inText.size() < capacity) {
        outText[inText.size()] = Char();
    }
    return outText + inText.size();
}

}  // namespace

char16_t* I_Localizable::ConvertToUTF16(const char* inText, std::ptrdiff_t inLength, char16_t* outText,
                                        std::ptrdiff_t inCapacity, I_Converter* inConverter) const {
    // A negative length means that the text ends at its first null character; any other length may
    // include nulls.
    const std::string_view bytes = inLength < 0
                                       ? std::string_view(inText)
                                       : std::string_view(inText, static_cast<std::size_t>(inLength));
    String text;
    ConverterFor(*this, inConverter).ToUnicode(bytes, text);
    return CopyOut(std::u16string_view(text.begin(), text.end()), outText, inCapacity);
}

char* I_Localizable::ConvertFromUTF16(const char16_t* inText, std::ptrdiff_t inLength, char* outText,
                                      std::ptrdiff_t inCapacity, I_Converter* inConverter) const {
    const std::u16string_view text = inLength < 0
                                         ? std::u16string_view(inText)
                                         : std::u16string_view(inText, static_cast<std::size_t>(inLength));
    std::string bytes;
    ConverterFor(*this, inConverter).FromUnicode(text, bytes);
    return CopyOut(std::string_view(bytes), outText, inCapacity);
}

// Changes made through this object affect the calling thread alone, including what
// GetDefaultCollator answers there.
smart_ptr<I_Localizable> GetLocalizableSys_Exclusive() {
    return &GetThreadLocalizable();
}

// Separate from the objects of the threads: a locale set on one of those does not show here.
smart_ptr<I_Localizable> GetLocalizableSys_Shared() {
    static const smart_ptr<I_Localizable> sLocalizable = MakeRef<Localizable_Sys>();
    return sLocalizable;
}

// The reference holds until the thread's system object is given another locale, which replaces its
// collator.
const I_Collator& GetDefaultCollator() {
    return *GetThreadLocalizable().get_Collator();
}

}  // namespace ork
