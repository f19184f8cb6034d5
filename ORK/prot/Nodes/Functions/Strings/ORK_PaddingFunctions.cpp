// The functions that add characters at the ends of a text, or take those of a set away.

#include <algorithm>

#include "ORK/prot/Nodes/Functions/Strings/ORK_ENode_Func_Text.h"
#include "ZShared/Strings/Characters.h"

namespace ork {
namespace {

enum class ESide { kLeft, kRight, kBoth };

// Builds the padding first, then puts the text after it for the left side or before it for the
// right. For the text ab, length 5 and pad xy, 3 units are missing, so the buffer gets xyx and the
// result is xyxab or abxyx. An empty pad adds nothing.
template <ESide kSide>
NullableText Pad(const FunctionCall& inCall, String& ioBuffer) {
    const auto length = inCall.Count(1);
    // Comes before the other arguments are read, so a length below 1 gives an empty text even if
    // one of them is NULL.
    if (length && *length < 1) {
        return u"";
    }
    // Each argument is read only if those before it are not NULL, and one test of the last covers
    // them all.
    const auto text = length ? inCall.Text(0) : std::nullopt;
    const auto pad = text ? inCall.Text(2) : std::nullopt;
    if (!pad) {
        return std::nullopt;
    }
    // AppendRepeated takes an unsigned length, in which a negative difference would become a huge
    // one; hence the floor of 0.
    const std::int64_t missing = std::max<std::int64_t>(*length - std::ssize(*text), 0);
    AppendRepeated(*pad, missing, ioBuffer);
    return kSide == ESide::kLeft ? ioBuffer.append(*text) : ioBuffer.insert(0, *text);
}

// Known only if the text has a bound and the length is a literal: a text of at most 10 units
// padded to 20 is bounded by 20.
LengthBound BoundOfPad(const ENode_Func& inFunction) {
    return LargerBound(inFunction.Arg(0).get_MaxTextLength(), BoundOfCount(inFunction, 1));
}

// The character at one end of a text that is not empty: one unit, or a surrogate pair.

std::u16string_view FirstCharacter(std::u16string_view inText) {
    // The size is tested first so that inText[1] exists. A surrogate without its partner counts as
    // a character by itself.
    const bool isPair = inText.size() > 1 && IsHighSurrogate(inText[0]) && IsLowSurrogate(inText[1]);
    return inText.substr(0, isPair ? 2 : 1);
}

std::u16string_view LastCharacter(std::u16string_view inText) {
    // On an empty text this would wrap around; DropTrailing tests for that before each call.
    const std::size_t last = inText.size() - 1;
    const bool isPair = last > 0 && IsHighSurrogate(inText[last - 1]) && IsLowSurrogate(inText[last]);
    return inText.substr(isPair ? last - 1 : last);
}

// Both units of a pair are sought together. An empty set holds nothing, as a character has at
// least one unit.
bool IsInSet(std::u16string_view inCharacter, std::u16string_view inSet) {
    return inSet.find(inCharacter) != std::u16string_view::npos;
}

// Gives a view of the end of the same text, so a caller can tell the length of the dropped run
// from the difference in size.
template <class Test>
std::u16string_view DropLeading(std::u16string_view inText, Test inIsDropped) {
    while (!inText.empty() && inIsDropped(FirstCharacter(inText))) {
        inText.remove_prefix(FirstCharacter(inText).size());
    }
    return inText;
}

template <class Test>
std::u16string_view DropTrailing(std::u16string_view inText, Test inIsDropped) {
    while (!inText.empty() && inIsDropped(LastCharacter(inText))) {
        inText.remove_suffix(LastCharacter(inText).size());
    }
    return inText;
}

// Works on views of the argument and leaves the buffer unused. With the set x, trimming both ends
// of "  xab x" drops two spaces and x in front, then x and a space behind, which leaves ab.
template <ESide kSide>
NullableText Trim(const FunctionCall& inCall, String&) {
    const auto text = inCall.Text(0);
    if (!text) {
        return std::nullopt;
    }
    // A set that is NULL or left out reads as empty; the space is dropped whatever the set holds.
    const auto isDropped = [set = inCall.Text(1).value_or(u"")](std::u16string_view inCharacter) {
        return inCharacter == u" " || IsInSet(inCharacter, set);
    };
    const std::u16string_view rest = kSide == ESide::kRight ? *text : DropLeading(*text, isDropped);
    return kSide == ESide::kLeft ? rest : DropTrailing(rest, isDropped);
}

/// HEAD or TAIL: a text's leading run of characters of a set, or what follows that run.
class ENode_Func_HeadOrTail final : public Cloneable<ENode_Func_HeadOrTail, ENode_Func_String> {
public:
    ENode_Func_HeadOrTail(const FunctionDescriptor* inDescriptor, ESide inKept)
        : Cloneable(*inDescriptor), mKept(inKept) {}

    LengthBound get_MaxTextLength() const override { return Arg(0).get_MaxTextLength(); }

private:
    /// NOT before the set is no condition here: it stands for all the other characters.
    void OnResolved(Environment&) override {
        const auto* function = dynamic_cast<const ENode_Func*>(&Arg(1));
        if (function && function->get_Name() == "not") {
            // The operand of NOT takes the place of the NOT node, so Calculate reads the set's
            // text directly. The node may be freed by this assignment, so function must not be
            // used after it.
            mArgs[1] = smart_ptr<ENode>(&function->Arg(0));
            mNegate = true;
        }
    }

    NullableText Calculate(RecID inRecID) override {
        const auto text = Arg(0).TryString(inRecID);
        const auto set = text ? Arg(1).TryString(inRecID) : std::nullopt;
        if (!set) {
            return std::nullopt;
        }
        // The comparison with mNegate turns the test round for NOT. For the text 12ab and the set
        // 123 the tail is ab; with NOT the run ends at once and the tail is the whole text.
        const std::u16string_view tail = DropLeading(
            *text, [&](std::u16string_view inCharacter) { return IsInSet(inCharacter, *set) != mNegate; });
        // The tail is a suffix of the text, so the head is what remains in front: 4 - 2 units, or
        // 12, in the same example.
        return mKept == ESide::kRight ? tail : text->substr(0, text->size() - tail.size());
    }

    ESide mKept;
    bool mNegate = false;
};

using enum EFuncCategory;

// The nodes keep a reference to their row, so the table must live as long as the program. Trimming
// only shortens a text, hence the bound of the first argument.
constexpr TextFunction kPaddingFunctions[] = {
    {{"lpad"},
     {"LPAD", kString, 3, 3, "Str, Len, PadStr",
      "Returns the string str, left-padded with the string padstr to a length of len characters. If str is "
      "longer than len, the return value is shortened to len characters."},
     Pad<ESide::kLeft>,
     BoundOfPad},
    {{"rpad"},
     {"RPAD", kString, 3, 3, "Str, Len, PadStr",
      "Returns the string str, right-padded with the string padstr to a length of len characters. If str is "
      "longer than len, the return value is shortened to len characters."},
     Pad<ESide::kRight>,
     BoundOfPad},
    {{"ltrim"},
     {"LTRIM", kString, 1, 2, "str [, charSet]",
      "Returns the string str with left space and, optionally charSet, characters removed."},
     Trim<ESide::kLeft>,
     BoundOfFirstText},
    {{"rtrim"},
     {"RTRIM", kString, 1, 2, "str, charSet = ' '",
      "Returns the string str with space and, optionally charSet, characters removed."},
     Trim<ESide::kRight>,
     BoundOfFirstText},
    {{"btrim"},
     {"TRIM", kString, 1, 2, "str [, charSet]",
      "Returns the string str with both left and right space and, optionally charSet, characters removed."},
     Trim<ESide::kBoth>,
     BoundOfFirstText},
};

constexpr FunctionDescriptor kHead{"HEAD",
                                   kString,
                                   2,
                                   2,
                                   "Str, CharSet",
                                   "Returns the left substring of a Str that contains only characters from a "
                                   "CharSet. HEAD() allows using of operator NOT for Charset."};

constexpr FunctionDescriptor kTail{
    "TAIL",
    kString,
    2,
    2,
    "Str, CharSet",
    "Returns the right substring of a Str that contains characters after all initialcharacters that are in "
    "CharSet. TAIL() allows the use of operator NOT for Charset."};

}  // namespace

void RegisterPaddingFunctions(FunctionMap& ioMap) {
    RegisterTable<ENode_Func_Text>(ioMap, kPaddingFunctions);
    // HEAD and TAIL need a node of their own, because they rewrite an argument when resolved and
    // keep mNegate; a table row has no state.
    ioMap.Register<ENode_Func_HeadOrTail>({"head"}, &kHead, ESide::kLeft);
    ioMap.Register<ENode_Func_HeadOrTail>({"tail"}, &kTail, ESide::kRight);
}

}  // namespace ork
