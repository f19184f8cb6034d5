// The functions that cut, overwrite or replace a part of a text.

#include <algorithm>

#include "ORK/prot/Nodes/Functions/Strings/ORK_ENode_Func_Text.h"

namespace ork {
namespace {

constexpr std::size_t kNotFound = std::u16string_view::npos;

// The length is read first: NULL gives NULL, and a negative one gives an empty text without a look
// at the text. A length beyond the end gives the whole text, as substr cuts it.
NullableText Left(const FunctionCall& inCall, String&) {
    const auto length = inCall.Count(1);
    if (!length) {
        return std::nullopt;
    }
    if (*length < 0) {
        return u"";
    }
    const auto text = inCall.Text(0);
    return text ? text->substr(0, *length) : text;
}

NullableText Right(const FunctionCall& inCall, String&) {
    const auto text = inCall.Text(0);
    const auto length = text ? inCall.Count(1) : std::nullopt;
    if (!length) {
        return std::nullopt;
    }
    // The clamp keeps the start inside the text. For abcd, length 2 starts at 2 and gives cd, 9
    // counts as 4 and gives the whole text, and -1 counts as 0 and gives an empty one.
    return text->substr(text->size() - std::clamp<std::int64_t>(*length, 0, std::ssize(*text)));
}

// The smaller of the two bounds, or the one that is known. LEFT of a text of at most 10 units has
// the bound 3 for a literal length of 3, and 10 for a length that varies by record.
LengthBound BoundOfEnd(const ENode_Func& inFunction) {
    const LengthBound text = inFunction.Arg(0).get_MaxTextLength();
    const LengthBound length = BoundOfCount(inFunction, 1);
    return text && (!length || text < length) ? text : length;
}

NullableText SubStr(const FunctionCall& inCall, String&) {
    // Stands for a length that is left out, so a written length of 0 also takes the rest of the
    // text. A NULL length is different and gives NULL.
    constexpr std::int64_t kToTheEnd = 0;
    const auto position = inCall.Count(1);
    const auto length = inCall.Has(2) ? inCall.Count(2) : kToTheEnd;
    if (!position || !length) {
        return std::nullopt;
    }
    if (*position < 1 || *length < 0) {
        return u"";
    }
    const auto text = inCall.Text(0);
    if (!text) {
        return std::nullopt;
    }
    // Positions count from 1. The start is held to the text's size because substr throws beyond
    // it: position 5 in abc starts at 3 and gives an empty text.
    const std::u16string_view rest = text->substr(std::min(*position - 1, std::ssize(*text)));
    return *length == kToTheEnd ? rest : rest.substr(0, *length);
}

NullableText Insert(const FunctionCall& inCall, String& ioBuffer) {
    const auto text = inCall.Text(0);
    const auto position = text ? inCall.Count(1) : std::nullopt;
    if (!position) {
        return std::nullopt;
    }
    if (*position < 1 || *position > std::ssize(*text)) {
        return text;
    }
    const auto length = inCall.Count(2);
    if (length && *length < 0) {
        return text;
    }
    const auto newText = length ? inCall.Text(3) : std::nullopt;
    if (!newText) {
        return std::nullopt;
    }
    const std::size_t start = *position - 1;
    // A length that runs past the end counts only the units that are there: in abcdef, position 5
    // with length 10 replaces 2.
    const std::size_t replaced = text->substr(start, *length).size();
    // No more of the new text is taken than is replaced, so the result never outgrows the
    // original, as its BoundOfFirstText requires. Position 3 and length 2 in abcdef with XY give
    // ab, XY and ef.
    ioBuffer.append(text->substr(0, start)).append(newText->substr(0, replaced));
    return ioBuffer.append(text->substr(start + replaced));
}

NullableText Replace(const FunctionCall& inCall, String& ioBuffer) {
    const auto text = inCall.Text(0);
    const auto oldText = text ? inCall.Text(1) : std::nullopt;
    if (!oldText) {
        return std::nullopt;
    }
    // An empty search text counts as not found, since it would match everywhere without moving the
    // loop on. Without a match the text is returned uncopied, and the third argument is not read.
    std::size_t found = oldText->empty() ? kNotFound : text->find(*oldText);
    if (found == kNotFound) {
        return text;
    }
    const auto newText = inCall.Text(2);
    if (!newText) {
        return std::nullopt;
    }
    std::u16string_view rest = *text;
    // The search goes on behind each match, so inserted text is never searched again: replacing aa
    // by a in aaa gives aa. AppendToResult throws when a replacement would take the result past
    // the limit.
    for (; found != kNotFound; found = rest.find(*oldText)) {
        AppendToResult(*newText, ioBuffer.append(rest.substr(0, found)));
        rest.remove_prefix(found + oldText->size());
    }
    return ioBuffer.append(rest);
}

/// At worst, every unit of the text is replaced.
LengthBound BoundOfReplace(const ENode_Func& inFunction) {
    // The factor is at least 1 because units that are not replaced stay. A text of 10 units and a
    // new text of 3 give 30; with an empty new text the bound is still 10.
    return ScaleBound(inFunction.Arg(0).get_MaxTextLength(),
                      LargerBound(inFunction.Arg(2).get_MaxTextLength(), 1));
}

using enum EFuncCategory;

constexpr TextFunction kSubstringFunctions[] = {
    {{"left"},
     {"LEFT", kString, 2, 2, "Str, Len", "Returns the leftmost len characters from the string str."},
     Left,
     BoundOfEnd,
     EConstKind::kLeft},
    {{"right"},
     {"RIGHT", kString, 2, 2, "Str, Len", "Returns the rightmost len characters from the string str."},
     Right,
     BoundOfEnd,
     EConstKind::kRight},
    {{"substr"},
     {"SUBSTR", kString, 2, 3, "Str, Pos [, Len]",
      "Returns substring len characters long from string str, starting at position pos. If parameter len is "
      "not specified then returns substring from string str, starting from position pos."},
     SubStr,
     BoundOfFirstText},
    {{"insert", "insert_str"},
     {"Insert", kString, 4, 4, "Str, Pos, Len, NewStr",
      "Returns the string str, with the substring beginning at position pos and len characters long replaced "
      "by the string newstr. Returns the original string if pos is not within the length of the string. "
      "Replaces the rest of the string from position pos if len is not within the length of the rest of the "
      "string. Returns NULL if any argument is NULL."},
     Insert,
     BoundOfFirstText},
    {{"replace"},
     {"REPLACE", kString, 3, 3, "Str, From_Str, To_Str",
      "Returns the string str with all occurrences of the string from_str replaced by the string to_str."},
     Replace,
     BoundOfReplace},
};

}  // namespace

void RegisterSubstringFunctions(FunctionMap& ioMap) {
    RegisterTable<ENode_Func_Text>(ioMap, kSubstringFunctions);
}

}  // namespace ork
