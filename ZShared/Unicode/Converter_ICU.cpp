#include <unicode/ucnv.h>

#include <algorithm>

#include "ZShared/Unicode/I_Converter.h"
#include "ZShared/Unicode/IcuSupport.h"

namespace ork {

void (*gpOnAmbiguousEncoding)(const char* inEncoding) = nullptr;

namespace {

using ConverterHandle = IcuHandle<UConverter, ucnv_close>;

ConverterHandle OpenConverter(const char* inEncoding) {
    UErrorCode status = U_ZERO_ERROR;
    ConverterHandle handle(ucnv_open(inEncoding, &status));
    if (status == U_AMBIGUOUS_ALIAS_WARNING && gpOnAmbiguousEncoding) {
        gpOnAmbiguousEncoding(inEncoding);
    }
    return handle;
}

class Converter_ICU final : public I_Converter {
public:
    explicit Converter_ICU(const char* inEncoding);

    String get_Name() const override { return mName; }
    EConverterType get_Type() const override {
        return mHandle ? static_cast<EConverterType>(ucnv_getType(mHandle.get()))
                       : EConverterType::kUnsupported;
    }
    bool get_NeedsConversion() const override {
        return get_Type() != EConverterType::kUTF16BigEndian &&
               get_Type() != EConverterType::kUTF16LittleEndian;
    }
    int get_MaxCharSize() const override { return mHandle ? ucnv_getMaxCharSize(mHandle.get()) : 0; }

    void FromUnicode(std::u16string_view inText, std::string& ioBytes) const override;
    std::size_t FromUnicode(std::u16string_view inText, std::span<char> outBytes) const override;
    void ToUnicode(std::string_view inBytes, String& ioText) const override;
    void ToUnicodePiece(std::string_view inBytes, bool inIsLast, String& ioText) override;

private:
    /// Answers the size of the whole encoded text, which was written only if it fits.
    std::size_t Encode(std::u16string_view inText, std::span<char> outBytes) const;

    ConverterHandle mHandle;
    String mName;
};

Converter_ICU::Converter_ICU(const char* inEncoding) : mHandle(OpenConverter(inEncoding)) {
    if (!mHandle) {
        return;
    }
    UErrorCode status = U_ZERO_ERROR;
    mName = ucnv_getName(mHandle.get(), &status);

    // ICU's converters of unstated byte order would begin every text with a byte-order mark.
    const UConverterType type = ucnv_getType(mHandle.get());
    if (type == UCNV_UTF16 || type == UCNV_UTF32) {
        mHandle = OpenConverter(type == UCNV_UTF16 ? "UTF-16LE" : "UTF-32LE");
    }
}

std::size_t Converter_ICU::Encode(std::u16string_view inText, std::span<char> outBytes) const {
    UErrorCode status = U_ZERO_ERROR;
    return ucnv_fromUChars(mHandle.get(), outBytes.data(), static_cast<std::int32_t>(outBytes.size()),
                           IcuText(inText), IcuLength(inText), &status);
}

void Converter_ICU::FromUnicode(std::u16string_view inText, std::string& ioBytes) const {
    const std::size_t start = ioBytes.size();
    const std::size_t capacity = UCNV_GET_MAX_BYTES_FOR_STRING(inText.size(), get_MaxCharSize());
    ioBytes.resize(start + capacity);
    ioBytes.resize(start + Encode(inText, {ioBytes.data() + start, capacity}));
}

std::size_t Converter_ICU::FromUnicode(std::u16string_view inText, std::span<char> outBytes) const {
    const std::size_t size = Encode(inText, outBytes);
    if (size <= outBytes.size()) {
        return size;
    }
    // Bisection works for every encoding, also for those that end a text with a shift sequence.
    std::size_t fitting = 0;
    std::size_t tooLong = inText.size();
    while (tooLong - fitting > 1) {
        const std::size_t middle = (fitting + tooLong) / 2;
        const bool fits = Encode(CutText(inText, middle), {}) <= outBytes.size();
        (fits ? fitting : tooLong) = middle;
    }
    const std::size_t written = Encode(CutText(inText, fitting), outBytes);
    std::ranges::fill(outBytes.subspan(written), '\0');
    return written;
}

void Converter_ICU::ToUnicode(std::string_view inBytes, String& ioText) const {
    const auto size = static_cast<std::int32_t>(inBytes.size());
    AppendFromIcu(ioText, size, [&](char16_t* outUnits, int inCapacity, UErrorCode* outStatus) {
        return ucnv_toUChars(mHandle.get(), outUnits, inCapacity, inBytes.data(), size, outStatus);
    });
}

void Converter_ICU::ToUnicodePiece(std::string_view inBytes, bool inIsLast, String& ioText) {
    const char* source = inBytes.empty() ? "" : inBytes.data();
    const char* const sourceEnd = source + inBytes.size();
    UErrorCode status = U_ZERO_ERROR;
    do {
        char16_t units[1024];
        char16_t* target = units;
        status = U_ZERO_ERROR;
        ucnv_toUnicode(mHandle.get(), &target, std::end(units), &source, sourceEnd, nullptr, inIsLast,
                       &status);
        ioText.append({units, target});
    } while (status == U_BUFFER_OVERFLOW_ERROR);
}

}  // namespace

std::unique_ptr<I_Converter> CreateConverter(const char* inEncoding) {
    return std::make_unique<Converter_ICU>(inEncoding ? inEncoding : "UTF-8");
}

std::optional<UnicodeSignature> DetectUnicodeSignature(std::string_view inBytes) {
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t length = 0;
    const char* encoding = ucnv_detectUnicodeSignature(
        inBytes.data(), static_cast<std::int32_t>(inBytes.size()), &length, &status);
    if (!encoding) {
        return std::nullopt;
    }
    return UnicodeSignature{encoding, static_cast<std::size_t>(length)};
}

std::vector<String> GetAvailableEncodings(const char* inStandard) {
    UErrorCode status = U_ZERO_ERROR;
    const IcuHandle<UEnumeration, uenum_close> converters(ucnv_openAllNames(&status));
    std::vector<String> names;
    while (const char* converter = uenum_next(converters.get(), nullptr, &status)) {
        UErrorCode nameStatus = U_ZERO_ERROR;
        if (const char* name = ucnv_getStandardName(converter, inStandard, &nameStatus)) {
            names.emplace_back(name);
        }
    }
    return names;
}

}  // namespace ork
