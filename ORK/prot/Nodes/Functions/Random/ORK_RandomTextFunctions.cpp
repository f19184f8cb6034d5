// The functions that give random texts.

#include <algorithm>

#include "ORK/prot/Nodes/Functions/Random/ORK_PatternGenerator.h"
#include "ORK/prot/Nodes/Functions/Strings/ORK_ENode_Func_Text.h"
#include "ORK/prot/Nodes/Functions/Strings/ORK_TextMemo.h"
#include "ZShared/Codecs/Random.h"

namespace ork {
namespace {

using enum EFuncCategory;

// Gives a text of the requested number of units, each drawn on its own from kFirst to kLast, both
// included: for a to z UpTo gets 25.
template <char16_t kFirst, char16_t kLast>
NullableText RandomUnits(const FunctionCall& inCall, String& ioBuffer) {
    const auto length = inCall.Count(0);
    // A NULL or negative length gives NULL, while 0 passes and gives an empty text.
    if (!length || *length < 0) {
        return std::nullopt;
    }
    // Has to come before the buffer is requested, since the length is narrowed to int there.
    CheckResultLength(*length);
    Random& random = GetThreadRandom();
    std::generate_n(ioBuffer.getBuffer(static_cast<int>(*length)), *length,
                    [&] { return static_cast<char16_t>(kFirst + random.UpTo(kLast - kFirst)); });
    return ioBuffer;
}

constexpr TextFunction kRandomTextFunctions[] = {
    {.names = {"rand_string", "next_string_rand"},
     .descriptor = {"RAND_STRING", kString, 1, 1, "inLength",
                    "Returns the random string of inLength length. "},
     .calculate = RandomUnits<u'a', u'z'>,
     .bound = BoundOfFirstCount,
     .changesByItself = true},
    {.names = {"rand_binary", "next_binary_rand"},
     .descriptor = {"RAND_BINARY", kString, 1, 1, "inLength",
                    "Returns the random binary data of inLength length. "},
     .calculate = RandomUnits<0, UINT8_MAX>,
     .bound = BoundOfFirstCount,
     .changesByItself = true},
};

constexpr FunctionDescriptor kRandRegExp{"RAND_REGEXP",
                                         kString,
                                         1,
                                         2,
                                         "inPattern [, inRandValue]",
                                         "Returns the random string following inPatern. inRandValue is used "
                                         "instead of internal random value if mentioned."};

class ENode_Func_Rand_RegExp_String final
    : public Cloneable<ENode_Func_Rand_RegExp_String, ENode_Func_String> {
public:
    ENode_Func_Rand_RegExp_String() : Cloneable(kRandRegExp) {}

    // With a value given, the text depends on the arguments alone, so their own constancy decides.
    // Without one, every evaluation draws a number, even for a constant pattern.
    bool get_IsConstant() const override { return HasValue() && ENode::get_IsConstant(); }
    bool get_IsVolatile() const override { return !HasValue() || ENode::get_IsVolatile(); }

private:
    // Limits only the drawn values, from 0 up to and including this one; a value given as an
    // argument may be larger.
    static constexpr std::uint32_t kMaxRandomValue = 32767;

    bool HasValue() const { return get_ArgCount() > 1; }

    NullableText Calculate(RecID inRecID) override {
        const auto pattern = Arg(0).TryString(inRecID);
        if (!pattern) {
            return std::nullopt;
        }
        // The parsed tree is kept under the pattern's text, so repeating a pattern need not parse
        // it again. A pattern that ParsePattern refuses has a null generator and gives NULL.
        const auto& generator = mGenerator.Get({pattern}, [&] { return ParsePattern(*pattern); });
        if (!generator) {
            return std::nullopt;
        }
        // A NULL second argument counts as 0 and does not make the result NULL. The value is cut
        // to 32 bits, so -1 becomes 4294967295.
        const auto value = static_cast<std::uint32_t>(HasValue() ? Arg(1).TryLLong(inRecID).value_or(0)
                                                                 : GetThreadRandom().UpTo(kMaxRandomValue));
        // Generate appends, so without this the text of the previous record would stay in front.
        TextBuffer().clear();
        generator->Generate(TextBuffer(), value);
        return TextBuffer();
    }

    TextMemo<std::unique_ptr<I_Generator>> mGenerator;
};

}  // namespace

void RegisterRandomTextFunctions(FunctionMap& ioMap) {
    RegisterTable<ENode_Func_Text>(ioMap, kRandomTextFunctions);
    // Registered apart from the table because it needs a class of its own, which holds the parsed
    // pattern between records.
    ioMap.Register<ENode_Func_Rand_RegExp_String>({"rand_regexp"});
}

}  // namespace ork
