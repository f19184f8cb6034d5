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
        mCollator->put_Attribute(inAttribute, EColAttributeValue::kDefault);
    }

    String get_IOEncoding() const override { return mIOConverter->get_Name(); }
    void put_IOEncoding(const String& inName) override;
    String get_StorageEncoding() const override { return kNativeEncoding; }
    void put_StorageEncoding(const String&) override {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Storage encoding of the system");
    }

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
    std::unique_ptr<I_Locale> mLocale = CreateLocale();
    std::unique_ptr<I_Collator> mCollator = mLocale->CreateCollator();
    std::unique_ptr<I_Converter> mIOConverter = CreateConverter();
};

void Localizable_Sys::put_LocaleName(const String& inName) {
    auto locale = CreateLocale(inName.isEmpty() ? nullptr : inName.toUtf8().c_str());
    auto collator = locale->CreateCollator();
    for (int number = 0; number < kColAttributeCount; ++number) {
        const auto attribute = static_cast<EColAttribute>(number);
        collator->put_Attribute(attribute, mCollator->get_Attribute(attribute));
    }
    mLocale = std::move(locale);
    mCollator = std::move(collator);
}

void Localizable_Sys::put_IOEncoding(const String& inName) {
    auto converter = CreateConverter(inName.isEmpty() ? nullptr : inName.toUtf8().c_str());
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

smart_ptr<I_Localizable> GetLocalizableSys_Exclusive() {
    return &GetThreadLocalizable();
}

smart_ptr<I_Localizable> GetLocalizableSys_Shared() {
    static const smart_ptr<I_Localizable> sLocalizable = MakeRef<Localizable_Sys>();
    return sLocalizable;
}

const I_Collator& GetDefaultCollator() {
    return *GetThreadLocalizable().get_Collator();
}

}  // namespace ork
