// The functions that build a text from characters, from other texts or from the name of a type.

#include <algorithm>

#include "ORK/prot/Nodes/Functions/Strings/ORK_ENode_Func_Text.h"
#include "ZShared/Values/ValueConversion.h"

namespace ork {
namespace {

constexpr std::uint32_t kMaxTypeNameLength = 20;

template <LengthBound (*Combine)(LengthBound, LengthBound)>
LengthBound BoundOfAllTexts(const ENode_Func& inFunction) {
    LengthBound bound = 0;
    for (const auto& argument : inFunction.get_Args()) {
        bound = Combine(bound, argument->get_MaxTextLength());
    }
    return bound;
}

NullableText Chr(const FunctionCall& inCall, String& ioBuffer) {
    const auto code = inCall.Arg(0).TryLLong(inCall.get_RecID());
    return code ? NullableText(ioBuffer.append(static_cast<std::uint8_t>(*code))) : std::nullopt;
}

NullableText Concat(const FunctionCall& inCall, String& ioBuffer) {
    for (std::size_t index = 0; inCall.Has(index); ++index) {
        const auto text = inCall.Text(index);
        if (!text) {
            return std::nullopt;
        }
        AppendToResult(*text, ioBuffer);
    }
    return ioBuffer;
}

NullableText GreatestNumber(const FunctionCall& inCall, String& ioBuffer) {
    const I_Value* greatest = nullptr;
    for (std::size_t index = 0; inCall.Has(index); ++index) {
        const I_Value& value = inCall.Value(index);
        if (value.get_IsNull()) {
            return std::nullopt;
        }
        if (!greatest || value.Compare(*greatest) > 0) {
            greatest = &value;
        }
    }
    greatest->AppendString(ioBuffer);
    return ioBuffer;
}

NullableText GreatestText(const FunctionCall& inCall) {
    NullableText greatest = inCall.Text(0);
    for (std::size_t index = 1; greatest && inCall.Has(index); ++index) {
        const auto text = inCall.Text(index);
        if (!text || StringCompare(*text, *greatest) > 0) {
            greatest = text;
        }
    }
    return greatest;
}

NullableText Greatest(const FunctionCall& inCall, String& ioBuffer) {
    const bool areNumbers = std::ranges::all_of(inCall.get_Function().get_Args(), [](const auto& inArg) {
        return inArg->get_Type() == EExprType::kInt || IsReal(inArg->get_Type());
    });
    return areNumbers ? GreatestNumber(inCall, ioBuffer) : GreatestText(inCall);
}

NullableText Repeat(const FunctionCall& inCall, String& ioBuffer) {
    const auto count = inCall.Count(1);
    const auto text = count ? inCall.Text(0) : std::nullopt;
    if (!text) {
        return std::nullopt;
    }
    const std::uint64_t copies = std::max<std::int64_t>(*count, 0);
    CheckResultLength(text->size(), copies);
    AppendRepeated(*text, text->size() * copies, ioBuffer);
    return ioBuffer;
}

LengthBound BoundOfRepeat(const ENode_Func& inFunction) {
    return ScaleBound(inFunction.Arg(0).get_MaxTextLength(), BoundOfCount(inFunction, 1));
}

NullableText Reverse(const FunctionCall& inCall, String& ioBuffer) {
    const auto text = inCall.Text(0);
    return text ? NullableText(ioBuffer.setTo(*text).reverse()) : std::nullopt;
}

NullableText Space(const FunctionCall& inCall, String& ioBuffer) {
    const auto count = inCall.Count(0);
    if (!count) {
        return std::nullopt;
    }
    AppendRepeated(u" ", std::max<std::int64_t>(*count, 0), ioBuffer);
    return ioBuffer;
}

NullableText TypeName(const FunctionCall& inCall, String& ioBuffer) {
    const ENode& argument = inCall.Arg(0);
    if (argument.get_Kind() != EExprKind::kField && argument.get_ConstKind() != EConstKind::kPointedField) {
        return std::nullopt;
    }
    EValueType type = argument.get_ValueType();
    if (type == EValueType::kVariant) {
        const I_Value& value = inCall.Value(0);
        type = value.get_IsNull() ? type : Unwrap(value).get_Type();
    }
    return ioBuffer.appendUtf8(Type2String(type));
}

using enum EFuncCategory;

constexpr TextFunction kCharacterFunctions[] = {
    {{"chr"}, {"CHR", kString, 1, 1, "X", "Returns symbol for X code."}, Chr, FixedBound<2>},
    {{"concat"},
     {"CONCAT", kString, 1, kAnyArgCount, "str1 [, ... ,strN]",
      "Returns the string that results from concatenating the arguments. Returns NULL if any argument is "
      "NULL. May have one or more arguments. A numeric argument is converted to its equivalent string form."},
     Concat,
     BoundOfAllTexts<AddBounds>},
    {{"greatest"},
     {"GREATEST", kString, 1, kAnyArgCount, "arg1 [, ... , argN]", "Return greatest value in the list"},
     Greatest,
     BoundOfAllTexts<LargerBound>},
    {{"repeat"},
     {"REPEAT", kString, 2, 2, "Str, Count",
      "Returns string that have string str repeated count times. If count < 0 returns empty string. Returns "
      "NULL if str or count is NULL."},
     Repeat,
     BoundOfRepeat},
    {{"reverse"},
     {"REVERSE", kString, 1, 1, "Str", "Returns the string str with the order of characters reversed."},
     Reverse,
     BoundOfFirstText},
    {{"space"},
     {"SPACE", kString, 1, 1, "N", "Returns a string consisting of N space characters."},
     Space,
     BoundOfFirstCount},
    {{"value_type_str"},
     {"TYPE_STR", kString, 1, 1, "X", "Returns type of the field as a string."},
     TypeName,
     FixedBound<kMaxTypeNameLength>},
};

}  // namespace

void RegisterCharacterFunctions(FunctionMap& ioMap) {
    RegisterTable<ENode_Func_Text>(ioMap, kCharacterFunctions);
}

}  // namespace ork
