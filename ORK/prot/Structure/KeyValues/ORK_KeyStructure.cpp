/*
 * Converts key structures between text and type lists, and fills or prints compound keys part by
 * part. ParseKeyStructure reads a comma-separated list of type names or type numbers, and
 * KeyStructureToString writes one. MakeKeyTemplate turns such a list into a compound with one
 * value per type, SplitKeyString fills a compound like that from delimited text, and JoinStrings
 * writes it out again. The parts of a compound are counted from 1.
 */
#include "ORK/publ/KeyValue/ORK_KeyStructure.h"

#include <algorithm>

#include "ZShared/Errors/Exception.h"
#include "ZShared/Strings/NumberText.h"
#include "ZShared/Values/ValueConversion.h"
#include "ZShared/Values/ValueFactory.h"
#include "ZShared/Values/Value_Numeric.h"
#include "ZShared/Values/Value_string.h"

namespace ork {
namespace {

using enum EValueType;

constexpr EValueType kKeyTypes[] = {kByte,  kShort,  kUShort,  kLong,     kULong,
                                    kLLong, kULLong, kVarChar, kVarBinary};

bool IsKeyType(EValueType inType) {
    return std::ranges::find(kKeyTypes, inType) != std::end(kKeyTypes);
}

/// Visits the trimmed pieces between the delimiters. An empty text has none.
template <class Visit>
void ForEachPiece(std::u16string_view inText, char16_t inDelimiter, Visit inVisit) {
    // The test is <= so that a delimiter at the end yields a last, empty piece: "a," visits "a"
    // and then "" at start 2. A missing delimiter clamps end to the size, and start then passes it
    // and ends the loop.
    for (std::size_t start = 0; !inText.empty() && start <= inText.size();) {
        const std::size_t end = std::min(inText.find(inDelimiter, start), inText.size());
        inVisit(Trimmed(inText.substr(start, end - start)));
        start = end + 1;
    }
}

smart_ptr<I_Value> MakeKeyPart(EValueType inType) {
    if (!IsKeyType(inType)) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "This type as KEY");
    }
    if (inType != kVarChar) {
        return CreateValue(inType);
    }
    // Binary comparison keeps the equality and order of text parts independent of any collation.
    auto text = MakeRef<Value_string>();
    text->put_CompareType(ECompareType::kBinary);
    return text;
}

template <class Value, class Integer>
bool PutExactly(Integer inNumber, I_Value& outPart) {
    Value source;
    source.Set(inNumber);
    // Anything but an exact conversion counts as failure, so 300 for a kByte part is refused and
    // not cut down to fit.
    return TryAssign(outPart, source) == EConversion::kExact;
}

bool PutInteger(std::u16string_view inPiece, I_Value& outPart) {
    const std::optional<Number> number = ParseNumber(inPiece);
    // A piece that parses as a double is refused whatever its value, so no key is ever rounded to
    // an integer.
    if (!number || std::holds_alternative<double>(*number)) {
        return false;
    }
    if (const auto* large = std::get_if<std::uint64_t>(&*number)) {
        return PutExactly<Value_ullong>(*large, outPart);
    }
    return PutExactly<Value_llong>(std::get<std::int64_t>(*number), outPart);
}

bool PutPiece(std::u16string_view inPiece, I_Value& outPart) {
    if (IsInteger(outPart.get_Category())) {
        return PutInteger(inPiece, outPart);
    }
    // A binary part takes the UTF-8 bytes of the piece. Only integer parts can make this function
    // return false.
    if (outPart.get_Category() == EValueCategory::kBinary) {
        const std::string bytes = ToUtf8(inPiece);
        outPart.put_Data({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    } else {
        outPart.put_String(inPiece);
    }
    return true;
}

}  // namespace

KeyStructure ParseKeyStructure(const String& inText, bool inByName, bool inCheck) {
    KeyStructure structure;
    ForEachPiece(inText, u',', [&](std::u16string_view inPiece) {
        const EValueType type =
            inByName ? String2Type(inPiece) : static_cast<EValueType>(ParseLeadingULLong(inPiece));
        // Without inCheck an unsuitable type gets into the structure, and is refused only when
        // MakeKeyTemplate builds a part for it.
        if (inCheck && !IsKeyType(type)) {
            throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED,
                                "Type " + ToString(static_cast<std::uint32_t>(type)) + " as a KEY");
        }
        structure.push_back(type);
    });
    return structure;
}

String KeyStructureToString(const KeyStructure& inStructure, bool inByName) {
    String text;
    for (const EValueType type : inStructure) {
        if (!text.isEmpty()) {
            text += u',';
        }
        text += inByName ? String(Type2String(type)) : ToString(static_cast<std::uint32_t>(type));
    }
    return text;
}

smart_ptr<I_ValueCompound> MakeKeyTemplate(const KeyStructure& inStructure) {
    std::vector<smart_ptr<I_Value>> parts(inStructure.size());
    std::ranges::transform(inStructure, parts.begin(), MakeKeyPart);
    return QueryAs<I_ValueCompound>(CreateValueCompound(std::move(parts)));
}

KeyPieces SplitKeyString(std::u16string_view inText, I_ValueCompound& ioKey, char16_t inDelimiter) {
    KeyPieces pieces;
    ForEachPiece(inText, inDelimiter, [&](std::u16string_view inPiece) {
        // A piece beyond the last part is counted but not stored: "1,2,3" for a key of two parts
        // gives a count of 3, which shows the caller the mismatch. One bad piece turns areValid
        // false for good, though later pieces are still put.
        if (I_Value* part = ioKey.get_SubValue(++pieces.count)) {
            pieces.areValid &= PutPiece(inPiece, *part);
        }
    });
    return pieces;
}

String JoinStrings(const I_ValueCompound& inKey, char16_t inSeparator) {
    String text;
    for (std::uint32_t position = 1; position <= inKey.get_SubValueCount(); ++position) {
        // The position decides, not whether the text is empty, so an empty first part keeps its
        // separator: "" and "a" give ",a".
        if (position > 1) {
            text += inSeparator;
        }
        inKey.get_SubValue(position)->AppendString(text);
    }
    return text;
}

}  // namespace ork
