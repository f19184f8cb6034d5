#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ZShared/Strings/String.h"

namespace ork {

/// The kinds of converter that the engine tells apart. The numbers are ICU's, which has more.
enum class EConverterType : int {
    kUnsupported = -1,
    kUTF8 = 4,
    kUTF16BigEndian = 5,
    kUTF16LittleEndian = 6,
};

/// What the conversion from UTF-16 makes of a character that the encoding cannot hold, and of a lone
/// surrogate.
enum class EUnmappable {
    kSubstitute,    ///< The encoding's substitution character.
    kXmlReference,  ///< A decimal character reference, "&#55296;", which any XML reader takes back.
    kRefuse,        ///< xValueError ERR_INVALID_CHARACTER_SET with the encoding's name.
};

/// Converts between UTF-16 and one encoding. Not reference counted; used by one thread at a time.
///
/// It never writes a byte-order mark: "UTF-16" and "UTF-32" mean the little-endian forms. What cannot be
/// converted becomes a substitution character. A converter of an unknown encoding converts nothing.
class I_Converter {
public:
    virtual ~I_Converter() = default;

    /// The canonical name, which CreateConverter accepts.
    virtual String get_Name() const = 0;
    virtual EConverterType get_Type() const = 0;
    /// False for the UTF-16 encodings.
    virtual bool get_NeedsConversion() const = 0;
    /// The most bytes that one UTF-16 unit can take.
    virtual int get_MaxCharSize() const = 0;

    /// kSubstitute until set otherwise.
    virtual void put_Unmappable(EUnmappable inHandling) = 0;

    /// Appends the encoded text.
    virtual void FromUnicode(std::u16string_view inText, std::string& ioBytes) const = 0;
    /// Encodes as many whole characters as fit, and answers the number of bytes written.
    virtual std::size_t FromUnicode(std::u16string_view inText, std::span<char> outBytes) const = 0;

    /// Appends the decoded text.
    virtual void ToUnicode(std::string_view inBytes, String& ioText) const = 0;
    /// The same for a stream read in pieces: an unfinished character waits for the next piece.
    virtual void ToUnicodePiece(std::string_view inBytes, bool inIsLast, String& ioText) = 0;
    /// How many sequences of bytes that the encoding does not allow, or to which it gives no character, the
    /// decoding has read as a substitution character so far.
    virtual std::size_t get_UndecodedCount() const = 0;
};

/// Null means UTF-8. An unknown encoding gives a converter of type kUnsupported.
std::unique_ptr<I_Converter> CreateConverter(const char* inEncoding = nullptr);

/// Told of each name given to CreateConverter that stands for several encodings. The kernel sets it.
extern void (*gpOnAmbiguousEncoding)(const char* inEncoding);

struct UnicodeSignature {
    const char* encoding;
    std::size_t length;
};

/// The byte-order mark that the bytes begin with, if any.
std::optional<UnicodeSignature> DetectUnicodeSignature(std::string_view inBytes);

/// The byte-order mark that a text file in that encoding begins with, by the name compared without
/// regard to case: empty, "UTF-16" or "UTF16" give FF FE, and so do the other Unicode forms each their own
/// ("UTF-32", "UTF-8", "UTF-7", "SCSU", "BOCU-1", "UTF-EBCDIC", with or without the dash where they have
/// one). Every other name, "UTF-16LE" and "UTF-16BE" among them, gives none.
std::string_view GetFileSignature(std::string_view inEncoding);

/// The names that a standard, such as "MIME" or "IANA", gives to the known encodings.
std::vector<String> GetAvailableEncodings(const char* inStandard);

}  // namespace ork
