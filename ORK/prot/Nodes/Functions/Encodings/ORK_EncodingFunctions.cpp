// The functions that write data as digits, encipher it or digest it.

#include <algorithm>
#include <bit>

#include "ORK/prot/Nodes/Expressions/Fields/ORK_ENode_Field.h"
#include "ORK/prot/Nodes/Functions/Strings/ORK_ENode_Func_Text.h"
#include "ORK/prot/Nodes/Functions/Strings/ORK_TextMemo.h"
#include "ORK/publ/Storage/ORK_I_Encryptor.h"
#include "ZShared/Codecs/BinaryText.h"
#include "ZShared/Codecs/Digests.h"
#include "ZShared/Codecs/EncryptionKey.h"
#include "ZShared/Values/ValueConversion.h"

namespace ork {
namespace {

// TextToDigits takes this as its second template argument for the hexadecimal form and
// kBitsPerByte for the binary one, so either number has to match what the encoder next to it
// writes for a byte.
constexpr std::uint32_t kHexDigitsPerByte = 2;
constexpr std::uint32_t kBitsPerByte = 8;
constexpr std::uint32_t kMaxHexNumberLength = 18;
// An MD5 digest has 16 bytes, which make 32 hexadecimal digits.
constexpr std::uint32_t kMD5Length = 32;

/// Writes the low byte of each unit of the text as digits.
template <String (*Encode)(const void*, std::size_t), std::uint32_t kDigitsPerByte>
NullableText TextToDigits(const FunctionCall& inCall, String& ioBuffer) {
    const auto text = inCall.Text(0);
    if (!text) {
        return std::nullopt;
    }
    // The check comes before the encoding, from the number of units alone, because a unit gives
    // one byte: 5 units make 10 hexadecimal or 40 binary digits.
    CheckResultLength(text->size(), kDigitsPerByte);
    // bytes is a copy of its own, so ioBuffer can first hold the text and then take the digits
    // without disturbing what Encode reads.
    const std::string bytes = ioBuffer.setTo(*text).toLatin1();
    return ioBuffer = Encode(bytes.data(), bytes.size());
}

NullableText BitsToText(const FunctionCall& inCall, String& ioBuffer) {
    const auto bits = inCall.Text(0);
    // NULL and a text with any other character than 0 and 1 both give NULL. An empty text passes
    // this test, since there is nothing in it to find.
    if (!bits || bits->find_first_not_of(u"01") != std::u16string_view::npos) {
        return std::nullopt;
    }
    for (const std::uint8_t byte : DataFromBinString(*bits)) {
        // Appends rather than assigns, so the answer is made of the decoded bytes alone just when
        // ioBuffer comes in empty.
        ioBuffer.append(byte);
    }
    return ioBuffer;
}

LengthBound BoundOfBitsToText(const ENode_Func& inFunction) {
    const LengthBound bits = inFunction.Arg(0).get_MaxTextLength();
    // Whole bytes are counted: a bound of 20 digits gives 2. An argument without a bound leaves
    // the result without one.
    return bits ? LengthBound(*bits / kBitsPerByte) : std::nullopt;
}

NullableText Hex(const FunctionCall& inCall, String& ioBuffer) {
    const auto number = inCall.Arg(0).TryLLong(inCall.get_RecID());
    // The cast keeps the bit pattern of a negative number, so -1 is written as 2^64 - 1, which
    // takes sixteen digits.
    return number ? NullableText(ioBuffer.addHex(static_cast<std::uint64_t>(*number))) : std::nullopt;
}

NullableText BinaryLeft(const FunctionCall& inCall, String& ioBuffer) {
    const auto length = inCall.Count(1);
    if (!length) {
        return std::nullopt;
    }
    // A negative length gives an empty text without a look at the data. A length of zero goes on,
    // so that a NULL value still gives NULL.
    if (*length < 0) {
        return u"";
    }
    // The length is limited before it is narrowed. Without that, 2^32 + 1 would turn into 1 and
    // cut the data after one byte.
    const auto limit = static_cast<std::uint32_t>(std::min<std::int64_t>(*length, UINT32_MAX));
    ENode_Field* field = AsFieldNode(inCall.Arg(0));
    // A field is asked for the start of its value with the limit passed along, while any other
    // argument is evaluated as a whole. The cut to size further down therefore has to stay.
    const I_Value& value = field ? field->GetValueStart(inCall.get_RecID(), limit) : inCall.Value(0);
    if (value.get_IsNull()) {
        return std::nullopt;
    }
    const I_Value::Bytes data = Unwrap(value).get_Data();
    const std::size_t size = std::min<std::size_t>(data.size(), limit);
    // Counted in bytes of data and scaled to digits: 10 bytes with a length of 4 leave a size of 4
    // and a result of 8 digits.
    CheckResultLength(size, kHexDigitsPerByte);
    return ioBuffer = DataToHexString(data.data(), size);
}

LengthBound BoundOfBinaryLeft(const ENode_Func& inFunction) {
    // The length argument alone sets the bound, because shorter data can only shorten the result:
    // a length of 4 allows 8 digits.
    return ScaleBound(BoundOfCount(inFunction, 1), kHexDigitsPerByte);
}

NullableText MD5(const FunctionCall& inCall, String& ioBuffer) {
    const auto text = inCall.Text(0);
    // ioBuffer serves twice, first for the text to digest and then for the digest, which replaces
    // it once GetMD5 has returned.
    return text ? NullableText(ioBuffer = GetMD5(ioBuffer.setTo(*text))) : std::nullopt;
}

/// STR_ENCODE or STR_DECODE. Of the password, and of the text, the cipher gets as many bytes as there are
/// units, which is the first half. Stored values depend on that.
class ENode_Func_Cipher final : public Cloneable<ENode_Func_Cipher, ENode_Func_String> {
public:
    // The direction is fixed for the life of the node, so the two functions share this class and
    // differ in what they are registered with.
    ENode_Func_Cipher(const FunctionDescriptor* inDescriptor, I_Encryptor::EDirection inDirection)
        : Cloneable(*inDescriptor), mDirection(inDirection) {}

    // The cipher works in place and keeps the number of units, so the bound of the text is that of
    // the result.
    LengthBound get_MaxTextLength() const override { return Arg(0).get_MaxTextLength(); }

private:
    // The units are handed over as raw memory. The letter A is stored here as the bytes 41 00 in
    // hexadecimal, and in the other byte order the same text would give a different key and
    // result.
    static_assert(std::endian::native == std::endian::little,
                  "The cipher takes the low byte of a unit first");

    NullableText Calculate(RecID inRecID) override {
        const auto text = Arg(0).TryString(inRecID);
        // The password is evaluated only if there is a text. A NULL text thus leaves password
        // empty too, and the one test below covers both arguments.
        const auto password = text ? Arg(1).TryString(inRecID) : std::nullopt;
        if (!password || password->empty()) {
            return std::nullopt;
        }
        // The encryptor is kept under the password it was made from, so a password that stays the
        // same from record to record does not call for a new one. The direction need not be part
        // of that key, as it cannot change within a node.
        const auto& encryptor = mEncryptor.Get({password}, [&] {
            // The pointer is to units of two bytes, but the size counts units: the password
            // "secret" gives 6 bytes, those of its first three letters.
            const auto key = MakeRef<EncryptionKey>(password->data(), password->size());
            return CreateEncryptor(EncryptorTypes::kBlowfish, key.get(), mDirection);
        });
        // The cipher overwrites its input, so it is given a copy in the node's own buffer and the
        // argument's text stays as it was.
        String& result = TextBuffer().setTo(*text);
        encryptor->ProcessBuffer(result.getBuffer(result.length()), result.length());
        return result;
    }

    I_Encryptor::EDirection mDirection;
    TextMemo<smart_ptr<I_Encryptor>> mEncryptor;
};

using enum EFuncCategory;

// The bound in an entry must not be less than what its function can return. For a text of at most
// 10 units, rawtohex needs 20 and frombin 80.
constexpr TextFunction kEncodingFunctions[] = {
    {{"rawtohex"},
     {"RAWTOHEX", kString, 1, 1, "Str", "Returns the string representing the string str in the HEX form."},
     TextToDigits<DataToHexString, kHexDigitsPerByte>,
     BoundOfFirstText<kHexDigitsPerByte>},
    {{"hex"},
     {"HEX", kString, 1, 1, "Number", "Returns string representation of hex number."},
     Hex,
     FixedBound<kMaxHexNumberLength>},
    {{"frombin"},
     {"FromBin", kString, 1, 1, "Str", "Returns '011010100' representation of binary data."},
     TextToDigits<DataToBinString, kBitsPerByte>,
     BoundOfFirstText<kBitsPerByte>},
    {{"tobin"},
     {"ToBin", kString, 1, 1, "Str", "Returns binary data from '011010100' representation."},
     BitsToText,
     BoundOfBitsToText},
    {{"binary_left"},
     {"BINARY_LEFT", kString, 2, 2, "data, Len",
      "Returns the leftmost len bytes from the data in the HEX form."},
     BinaryLeft,
     BoundOfBinaryLeft},
    {{"md5"}, {"MD5", kString, 1, 1, "Str", "Returns MD-hash of Str."}, MD5, FixedBound<kMD5Length>},
};

constexpr FunctionDescriptor kEncode{
    "ENCODE", kString, 2, 2, "Str, Password", "Returns Str encoded with Password using BlowFish algorithm."};
constexpr FunctionDescriptor kDecode{"DECODE", kString,         2,
                                     2,        "Str, Password", "Returns decoded Str with Password."};

}  // namespace

void RegisterEncodingFunctions(FunctionMap& ioMap) {
    RegisterTable<ENode_Func_Text>(ioMap, kEncodingFunctions);
    // The registered names carry the prefix str_, while the descriptors show ENCODE and DECODE, so
    // a search for one name does not find the other.
    ioMap.Register<ENode_Func_Cipher>({"str_encode"}, &kEncode, I_Encryptor::EDirection::kEncrypt);
    ioMap.Register<ENode_Func_Cipher>({"str_decode"}, &kDecode, I_Encryptor::EDirection::kDecrypt);
}

}  // namespace ork
