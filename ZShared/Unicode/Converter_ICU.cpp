/*
 * Converts text between UTF-16 and a named encoding by wrapping one ICU converter, and answers
 * questions about encoding names and byte-order marks. CreateConverter builds the object; its
 * constructor opens the ICU handle and installs the decoding callback. Both FromUnicode forms go
 * through Encode, while decoding goes through that callback, which adds to the object's count. The
 * ICU handle carries state that const methods change too. An encoding that ICU does not know
 * leaves the handle null, and the conversions then append or write nothing.
 */
#include <unicode/ucnv.h>

#include <algorithm>

#include "ZShared/Errors/Exception.h"
#include "ZShared/Unicode/I_Converter.h"
#include "ZShared/Unicode/IcuSupport.h"

namespace ork {

void (*gpOnAmbiguousEncoding)(const char* inEncoding) = nullptr;

namespace {

// Leaves every byte outside a to z as it is and so does not depend on the C locale, as toupper
// does.
char AsciiUpper(char inChar) {
    return inChar >= 'a' && inChar <= 'z' ? static_cast<char>(inChar - 'a' + 'A') : inChar;
}

using ConverterHandle = IcuHandle<UConverter, ucnv_close>;

ConverterHandle OpenConverter(const char* inEncoding) {
    UErrorCode status = U_ZERO_ERROR;
    ConverterHandle handle(ucnv_open(inEncoding, &status));
    // This status is a warning, not a failure: ICU has opened one of the possible encodings, and
    // the handle is returned as usual.
    if (status == U_AMBIGUOUS_ALIAS_WARNING && gpOnAmbiguousEncoding) {
        gpOnAmbiguousEncoding(inEncoding);
    }
    return handle;
}

/// ICU's substitution of what cannot be decoded, which also counts each sequence of bytes that the encoding
/// does not allow or leaves unassigned; the context is the count.
void CountingSubstitute(const void* inContext, UConverterToUnicodeArgs* ioArgs, const char* inUnits,
                        std::int32_t inLength, UConverterCallbackReason inReason, UErrorCode* ioStatus) {
    // The reasons up to this one concern bytes that were read; the later ones, such as reset and
    // close, report events in the converter's life and must not be counted.
    if (inReason <= UCNV_IRREGULAR) {
        ++*static_cast<std::size_t*>(const_cast<void*>(inContext));
    }
    // The null context makes ICU substitute in every such case. Passing on the counter would be
    // wrong, as ICU reads a context here as an option string.
    UCNV_TO_U_CALLBACK_SUBSTITUTE(nullptr, ioArgs, inUnits, inLength, inReason, ioStatus);
}

class Converter_ICU final : public I_Converter {
public:
    explicit Converter_ICU(const char* inEncoding);

    String get_Name() const override { return mName; }
    EConverterType get_Type() const override {
        // Types without an enumerator pass through as ICU's number: UTF-32LE gives 8.
        return mHandle ? static_cast<EConverterType>(ucnv_getType(mHandle.get()))
                       : EConverterType::kUnsupported;
    }
    bool get_NeedsConversion() const override {
        return get_Type() != EConverterType::kUTF16BigEndian &&
               get_Type() != EConverterType::kUTF16LittleEndian;
    }
    int get_MaxCharSize() const override { return mHandle ? ucnv_getMaxCharSize(mHandle.get()) : 0; }
    void put_Unmappable(EUnmappable inHandling) override;

    void FromUnicode(std::u16string_view inText, std::string& ioBytes) const override;
    std::size_t FromUnicode(std::u16string_view inText, std::span<char> outBytes) const override;
    void ToUnicode(std::string_view inBytes, String& ioText) const override;
    void ToUnicodePiece(std::string_view inBytes, bool inIsLast, String& ioText) override;
    std::size_t get_UndecodedCount() const override { return mUndecoded; }

private:
    /// Answers the size of the whole encoded text, which was written only if it fits.
    std::size_t Encode(std::u16string_view inText, std::span<char> outBytes) const;

    ConverterHandle mHandle;
    String mName;
    /// The name that the caller gave, which the refusal of a character repeats: the canonical one may be
    /// unlike it, as ICU's name of windows-1252 is.
    String mGivenName;
    // Must agree with the callback set in the handle, since Encode decides by it whether to throw.
    // The initial value matches ICU's own default, so the constructor sets no callback for
    // encoding.
    EUnmappable mUnmappable = EUnmappable::kSubstitute;
    /// Written by CountingSubstitute, also from the const ToUnicode.
    mutable std::size_t mUndecoded = 0;
};

Converter_ICU::Converter_ICU(const char* inEncoding)
    : mHandle(OpenConverter(inEncoding)), mGivenName(inEncoding ? inEncoding : "UTF-8") {
    if (!mHandle) {
        return;
    }
    UErrorCode status = U_ZERO_ERROR;
    mName = ucnv_getName(mHandle.get(), &status);

    // ICU's converters of unstated byte order would begin every text with a byte-order mark.
    const UConverterType type = ucnv_getType(mHandle.get());
    // The name was taken before this swap, so "UTF-16" keeps that name while get_Type reports
    // little-endian and get_NeedsConversion answers false.
    if (type == UCNV_UTF16 || type == UCNV_UTF32) {
        mHandle = OpenConverter(type == UCNV_UTF16 ? "UTF-16LE" : "UTF-32LE");
    }
    if (mHandle) {
        status = U_ZERO_ERROR;
        // Set only now because a replaced handle would have lost it. ICU keeps the address of
        // mUndecoded, so the object must stay where it was built.
        ucnv_setToUCallBack(mHandle.get(), CountingSubstitute, &mUndecoded, nullptr, nullptr, &status);
    }
}

void Converter_ICU::put_Unmappable(EUnmappable inHandling) {
    mUnmappable = inHandling;
    if (!mHandle) {
        return;
    }
    UErrorCode status = U_ZERO_ERROR;
    switch (inHandling) {
        case EUnmappable::kSubstitute:
            ucnv_setFromUCallBack(mHandle.get(), UCNV_FROM_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr,
                                  &status);
            break;
        case EUnmappable::kXmlReference:
            ucnv_setFromUCallBack(mHandle.get(), UCNV_FROM_U_CALLBACK_ESCAPE, UCNV_ESCAPE_XML_DEC, nullptr,
                                  nullptr, &status);
            break;
        case EUnmappable::kRefuse:
            ucnv_setFromUCallBack(mHandle.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                                  &status);
            break;
    }
}

std::size_t Converter_ICU::Encode(std::u16string_view inText, std::span<char> outBytes) const {
    UErrorCode status = U_ZERO_ERROR;
    // ICU resets the encoding state first, so each call stands alone and can be repeated on any
    // part of a text. When the output is too small, ICU still answers the full size, which both
    // callers rely on.
    const std::int32_t size =
        ucnv_fromUChars(mHandle.get(), outBytes.data(), static_cast<std::int32_t>(outBytes.size()),
                        IcuText(inText), IcuLength(inText), &status);
    if (mUnmappable == EUnmappable::kRefuse &&
        (status == U_INVALID_CHAR_FOUND || status == U_ILLEGAL_CHAR_FOUND)) {
        throw xValueError(ERR_INVALID_CHARACTER_SET, mGivenName);
    }
    return size;
}

void Converter_ICU::FromUnicode(std::u16string_view inText, std::string& ioBytes) const {
    const std::size_t start = ioBytes.size();
    // ICU's macro adds ten units of slack for shift sequences and the like: 5 units in UTF-8, at 3
    // bytes each, give (5 + 10) * 3 = 45.
    const std::size_t capacity = UCNV_GET_MAX_BYTES_FOR_STRING(inText.size(), get_MaxCharSize());
    ioBytes.resize(start + capacity);
    std::size_t size = Encode(inText, {ioBytes.data() + start, capacity});
    // References in place of unmappable characters take more room than any character of the encoding.
    if (size > capacity) {
        // Two unmappable units U+4E00 in a single-byte encoding have a capacity of 12 but become
        // "&#19968;" twice, 16 bytes. The second pass has exactly that room; ICU then only warns
        // that no zero was added.
        ioBytes.resize(start + size);
        size = Encode(inText, {ioBytes.data() + start, size});
    }
    ioBytes.resize(start + size);
}

std::size_t Converter_ICU::FromUnicode(std::u16string_view inText, std::span<char> outBytes) const {
    const std::size_t size = Encode(inText, outBytes);
    if (size <= outBytes.size()) {
        return size;
    }
    // Bisection works for every encoding, also for those that end a text with a shift sequence.
    std::size_t fitting = 0;
    std::size_t tooLong = inText.size();
    // The first fitting units are known to fit and the first tooLong are known not to. For "aéb"
    // in UTF-8 and 2 bytes of room, 1 unit takes 1 byte and fits, 2 units take 3 and do not, so 1
    // remains.
    while (tooLong - fitting > 1) {
        const std::size_t middle = (fitting + tooLong) / 2;
        const bool fits = Encode(CutText(inText, middle), {}) <= outBytes.size();
        (fits ? fitting : tooLong) = middle;
    }
    const std::size_t written = Encode(CutText(inText, fitting), outBytes);
    // The first, overlong attempt may have left bytes of later characters here.
    std::ranges::fill(outBytes.subspan(written), '\0');
    return written;
}

void Converter_ICU::ToUnicode(std::string_view inBytes, String& ioText) const {
    const auto size = static_cast<std::int32_t>(inBytes.size());
    AppendFromIcu(ioText, size, [&](char16_t* outUnits, int inCapacity, UErrorCode* outStatus) {
        // This resets the decoding state, so a call between two pieces of a stream drops the
        // unfinished character that ToUnicodePiece left waiting.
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
        // ICU does nothing when entered with a failed status, so the overflow of the last round
        // has to be cleared. Source has moved past what was read, and the next round goes on from
        // there.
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

std::string_view GetFileSignature(std::string_view inEncoding) {
    struct Signature {
        std::string_view names[2];
        std::string_view bytes;
    };
    using namespace std::string_view_literals;
    // The first entry also serves the empty name and must stay first. The sv suffix keeps the zero
    // bytes of the UTF-32 mark, which a conversion from a plain literal would cut off.
    static constexpr Signature kSignatures[] = {
        {{"UTF-16"sv, "UTF16"sv}, "\xFF\xFE"sv},
        {{"UTF-32"sv, "UTF32"sv}, "\xFF\xFE\0\0"sv},
        {{"UTF-8"sv, "UTF8"sv}, "\xEF\xBB\xBF"sv},
        {{"UTF-7"sv, "UTF7"sv}, "+/v8-"sv},
        {{"SCSU"sv, "SCSU"sv}, "\x0E\xFE\xFF"sv},
        {{"BOCU-1"sv, "BOCU-1"sv}, "\xFB\xEE\x28"sv},
        {{"UTF-EBCDIC"sv, "UTF-EBCDIC"sv}, "\xDD\x73\x66\x73"sv},
    };
    if (inEncoding.empty()) {
        return kSignatures[0].bytes;
    }
    const auto isName = [&](std::string_view inName) {
        // Whole names are compared, so "utf-16" matches but "UTF-16LE" does not match its
        // beginning.
        return std::ranges::equal(
            inName, inEncoding, {}, [](char inChar) { return AsciiUpper(inChar); },
            [](char inChar) { return AsciiUpper(inChar); });
    };
    for (const Signature& signature : kSignatures) {
        if (std::ranges::any_of(signature.names, isName)) {
            return signature.bytes;
        }
    }
    return {};
}

std::optional<UnicodeSignature> DetectUnicodeSignature(std::string_view inBytes) {
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t length = 0;
    // ICU names the byte order it found, as in "UTF-16LE" for FF FE, a name for which
    // GetFileSignature gives no mark.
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
        // A status of its own, because a failure left in the enumeration's status would make
        // uenum_next end the loop early.
        UErrorCode nameStatus = U_ZERO_ERROR;
        // A converter to which the standard gives no name is left out.
        if (const char* name = ucnv_getStandardName(converter, inStandard, &nameStatus)) {
            names.emplace_back(name);
        }
    }
    return names;
}

}  // namespace ork
