/*
 * Turns bytes into hexadecimal, binary or Base64 text and back. One table-driven class serves the
 * three bases, and each public function picks a constant alphabet and adds only what its format
 * needs, such as padding. Both directions shift bits in at the low end of a 32-bit accumulator and
 * take finished digits or bytes from above a count of pending bits. HexDecoder keeps these two
 * numbers between calls, so Finish has to follow the last piece for a leftover digit to be
 * noticed.
 */
#include "ZShared/Codecs/BinaryText.h"

#include <array>
#include <bit>
#include <span>

#include "ZShared/Errors/Exception.h"

namespace ork {
namespace {

constexpr int kBitsPerByte = 8;

/// The digits of a base that is a power of two. Bytes are written as one run of bits, highest first.
class Alphabet {
public:
    // The number of digits must be a power of two, since its trailing zero bits give the bits per
    // digit: 16 digits give 4, 64 give 6. The other spelling is only read, never written.
    constexpr Alphabet(const char* inName, std::u16string_view inDigits,
                       std::u16string_view inOtherSpelling = {})
        : mName(inName), mDigits(inDigits), mBitsPerDigit(std::countr_zero(inDigits.size())) {
        mValues.fill(kNoDigit);
        for (const std::u16string_view spelling : {inDigits, inOtherSpelling}) {
            for (std::size_t value = 0; value < spelling.size(); ++value) {
                mValues[spelling[value]] = static_cast<std::uint8_t>(value);
            }
        }
    }

    String Encode(const void* inData, std::size_t inLength) const {
        std::u16string text;
        // The extra 1 is room for an incomplete last digit: one byte in Base64 needs 8 / 6 + 1 = 2
        // digits.
        text.reserve(inLength * kBitsPerByte / mBitsPerDigit + 1);
        std::uint32_t bits = 0;
        int bitCount = 0;
        for (const std::uint8_t byte : std::span(static_cast<const std::uint8_t*>(inData), inLength)) {
            // Bits already written are not cleared; they move up and are masked off in
            // GetLowestDigit.
            bits = bits << kBitsPerByte | byte;
            bitCount += kBitsPerByte;
            while (bitCount >= mBitsPerDigit) {
                bitCount -= mBitsPerDigit;
                text += GetLowestDigit(bits >> bitCount);
            }
        }
        if (bitCount > 0) {
            // Fills the last digit with zero bits on the right. The byte 0xFF in Base64 first
            // gives 63, '/', and leaves two bits; shifted by 4 they make 48, 'w'.
            text += GetLowestDigit(bits << (mBitsPerDigit - bitCount));
        }
        return String(std::move(text));
    }

    /// With inWholeBytes, digits left over after the last byte are refused rather than dropped.
    std::vector<std::uint8_t> Decode(std::u16string_view inText, bool inWholeBytes = false) const {
        std::vector<std::uint8_t> bytes;
        bytes.reserve(inText.size() * mBitsPerDigit / kBitsPerByte);
        std::uint32_t bits = 0;
        int bitCount = 0;
        DecodePiece(inText, bits, bitCount, bytes);
        if (inWholeBytes) {
            CheckWholeBytes(bitCount);
        }
        return bytes;
    }

    /// Decodes a piece of a longer text: ioBits and ioBitCount carry the digits that make no byte yet.
    void DecodePiece(std::u16string_view inText, std::uint32_t& ioBits, int& ioBitCount,
                     std::vector<std::uint8_t>& ioBytes) const {
        for (const char16_t character : inText) {
            if (IsWhiteSpace(character)) {
                continue;
            }
            ioBits = ioBits << mBitsPerDigit | GetValueOf(character);
            ioBitCount += mBitsPerDigit;
            // One test is enough: at most 7 pending bits and 6 new ones make 13, which never hold
            // two bytes. The cast then cuts off older bits above the byte.
            if (ioBitCount >= kBitsPerByte) {
                ioBitCount -= kBitsPerByte;
                ioBytes.push_back(static_cast<std::uint8_t>(ioBits >> ioBitCount));
            }
        }
    }

    // In hexadecimal the count left over is 0 or 4, so anything but 0 means an odd number of
    // digits. The message fits only that base.
    void CheckWholeBytes(int inBitCount) const {
        if (inBitCount != 0) {
            throw xValueError(ERR_VALUE_INVALID, String("an odd number of ") + mName + "s");
        }
    }

private:
    static constexpr std::uint8_t kNoDigit = 0xFF;

    static bool IsWhiteSpace(char16_t inCharacter) {
        return inCharacter == u' ' || (inCharacter >= u'\t' && inCharacter <= u'\r');
    }

    // The mask picks a valid index only because the number of digits is a power of two.
    char16_t GetLowestDigit(std::uint32_t inBits) const { return mDigits[inBits & (mDigits.size() - 1)]; }

    std::uint8_t GetValueOf(char16_t inDigit) const {
        // The range test has to come first, as a UTF-16 unit can be far beyond the 128 entries of
        // the table.
        if (inDigit >= mValues.size() || mValues[inDigit] == kNoDigit) {
            throw xValueError(ERR_VALUE_INVALID, "'" + String(1, inDigit) + "' for a " + mName);
        }
        return mValues[inDigit];
    }

    const char* mName;
    std::u16string_view mDigits;
    int mBitsPerDigit;
    std::array<std::uint8_t, 128> mValues{};
};

constexpr Alphabet kBinary("binary digit", u"01");
constexpr Alphabet kHexadecimal("hexadecimal digit", u"0123456789ABCDEF", u"0123456789abcdef");
constexpr Alphabet kBase64("Base64 digit",
                           u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");

constexpr int kBase64GroupSize = 4;
constexpr char16_t kBase64Padding = u'=';

}  // namespace

String DataToHexString(const void* inData, std::size_t inLength) {
    return kHexadecimal.Encode(inData, inLength);
}

std::vector<std::uint8_t> DataFromHexString(std::u16string_view inText) {
    return kHexadecimal.Decode(inText, true);
}

void HexDecoder::Add(std::u16string_view inPiece, std::vector<std::uint8_t>& ioBytes) {
    kHexadecimal.DecodePiece(inPiece, mBits, mBitCount, ioBytes);
}

void HexDecoder::Finish() {
    // The state is reset before the check, so that the decoder can start afresh even when the
    // check throws.
    const int bitCount = mBitCount;
    mBits = 0;
    mBitCount = 0;
    kHexadecimal.CheckWholeBytes(bitCount);
}

String DataToBinString(const void* inData, std::size_t inLength) {
    return kBinary.Encode(inData, inLength);
}

std::vector<std::uint8_t> DataFromBinString(std::u16string_view inText) {
    return kBinary.Decode(inText);
}

String DataToBase64(const void* inData, std::size_t inLength) {
    String text = kBase64.Encode(inData, inLength);
    // One byte gives two digits and two padding signs; empty data stays an empty text.
    while (text.length() % kBase64GroupSize != 0) {
        text += kBase64Padding;
    }
    return text;
}

std::vector<std::uint8_t> DataFromBase64(std::u16string_view inText) {
    // White space goes first, or a line break at the end would hide the padding. Padding signs are
    // no digits of the alphabet, so one left inside the text is refused.
    std::u16string_view digits = Trimmed(inText);
    while (digits.ends_with(kBase64Padding)) {
        digits.remove_suffix(1);
    }
    return kBase64.Decode(digits);
}

}  // namespace ork
