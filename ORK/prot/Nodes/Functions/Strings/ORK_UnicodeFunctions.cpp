// The functions that follow the rules of Unicode: case, normalization and regular expressions.

#include <unicode/unorm2.h>

#include <algorithm>

#include "ORK/prot/Nodes/Expressions/Fields/ORK_ENode_Field.h"
#include "ORK/prot/Nodes/Functions/Strings/ORK_ENode_Func_Text.h"
#include "ORK/prot/Nodes/Functions/Strings/ORK_TextMemo.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ZShared/Unicode/I_Localizable.h"
#include "ZShared/Unicode/IcuSupport.h"
#include "ZShared/Unicode/RegExp_ICU.h"

namespace ork {
namespace {

using enum EFuncCategory;

/// The most units that one unit becomes in another case or in composed form.
constexpr std::uint32_t kMaxGrowth = 3;

constexpr char16_t kLastAscii = 0x7F;

// A row of the case table. The node calls map on its own locale and keeps a reference to the row,
// which therefore needs static storage.
struct CaseFunction {
    FunctionNames names;
    FunctionDescriptor descriptor;
    String (I_Locale::*map)(std::u16string_view) const;

    /// The same mapping for a text of ASCII, where that can be done a character at a time.
    char16_t (*mapAscii)(char16_t) = nullptr;
};

// INITCAP has no mapAscii, as the title case of a letter depends on its place in the word and not
// on the letter alone.
constexpr CaseFunction kCaseFunctions[] = {
    {{"lower"},
     {"LOWER", kString, 1, 1, "Str", "Returns the string str with all characters changed to lower case."},
     &I_Locale::ToLower,
     [](char16_t c) -> char16_t { return c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c; }},
    {{"upper"},
     {"UPPER", kString, 1, 1, "Str", "Returns the string str with all characters changed to upper case."},
     &I_Locale::ToUpper,
     [](char16_t c) -> char16_t { return c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c; }},
    {{"initcap"},
     {"INITCAP", kString, 1, 1, "Str", "Returns the string Str with the first character in Upper case."},
     &I_Locale::ToTitle},
};

/// Maps the case under the locale of the field that is its argument, else under the default one.
class ENode_Func_CaseMapping final : public Cloneable<ENode_Func_CaseMapping, ENode_Func_String> {
public:
    explicit ENode_Func_CaseMapping(const CaseFunction& inFunction)
        : Cloneable(inFunction.descriptor), mFunction(inFunction) {}

    LengthBound get_MaxTextLength() const override { return BoundOfFirstText<kMaxGrowth>(*this); }

private:
    // Chooses the locale and whether the ASCII shortcut may be used; Calculate relies on both, and
    // mLocale is null until this has run.
    void OnResolved(Environment&) override {
        // Only an argument that is itself a field brings a locale along; for any other expression
        // the name is null.
        const ENode_Field* field = AsFieldNode(Arg(0));
        const auto* settings = field ? QueryAs<I_Localizable>(field->get_Field()->get_BaseField()) : nullptr;
        mLocale = CreateLocale(settings ? settings->get_LocaleName() : nullptr);

        // Turkish and its kin have a dotted and a dotless I.
        mMapsAsciiPlainly = mFunction.mapAscii && mLocale->ToUpper(u"i") == u"I";
    }

    NullableText Calculate(RecID inRecID) override {
        const auto text = Arg(0).TryString(inRecID);
        if (!text) {
            return std::nullopt;
        }
        String& result = TextBuffer();
        // One unit above 0x7F sends the whole text through the locale. The shortcut is one unit
        // for one unit, so the length is known beforehand.
        if (mMapsAsciiPlainly && std::ranges::all_of(*text, [](char16_t c) { return c <= kLastAscii; })) {
            std::ranges::transform(*text, result.getBuffer(IcuLength(*text)), mFunction.mapAscii);
            return result;
        }
        // The mapped text is stored in the node's buffer because the returned view needs an owner
        // that outlives this call.
        return result = (*mLocale.*mFunction.map)(*text);
    }

    const CaseFunction& mFunction;
    std::shared_ptr<const I_Locale> mLocale;
    bool mMapsAsciiPlainly = false;
};

// Gives the composed form NFC, in which e followed by U+0301 becomes the single unit U+00E9.
NullableText Normalize(const FunctionCall& inCall, String& ioBuffer) {
    const auto text = inCall.Text(0);
    if (!text) {
        return std::nullopt;
    }
    // ICU functions do nothing when the status they are passed already holds an error, so a
    // failure to get the normalizer carries through the second call and one test of the final
    // status covers both.
    const auto compose = [&](char16_t* outUnits, int inCapacity, UErrorCode* ioStatus) {
        const UNormalizer2* form = unorm2_getNFCInstance(ioStatus);
        return unorm2_normalize(form, IcuText(*text), IcuLength(*text), outUnits, inCapacity, ioStatus);
    };
    // A failure in ICU makes the result NULL; it does not throw.
    return U_SUCCESS(AppendFromIcu(ioBuffer, IcuLength(*text), compose)) ? NullableText(ioBuffer)
                                                                         : std::nullopt;
}

constexpr TextFunction kNormalizeFunctions[] = {
    {{"normalize"},
     {"Normalize", kString, 1, 1, "inSourceStr",
      "Normalize a string.The string will be normalized according the specified "
      "normalization mode and options.inSourceStr - The string to normalize."},
     Normalize,
     BoundOfFirstText<kMaxGrowth>}};

constexpr FunctionDescriptor kRegExReplace{
    "REGEX_REPLACE",
    kString,
    3,
    3,
    "OriginalStr, PatternStr, ReplaceStr",
    "Quillfern uses IBM ICU library implementation of REGEX. You can find detailed description of supported "
    "syntax here: https://unicode-org.github.io/icu/userguide/strings/regexp.html."};

// Has a node class of its own, not a table row, because the compiled expression is kept from
// record to record.
class ENode_Func_RegExReplace final : public Cloneable<ENode_Func_RegExReplace, ENode_Func_String> {
public:
    ENode_Func_RegExReplace() : Cloneable(kRegExReplace) {}

private:
    // Arguments are read in order, each only if what comes before it is usable. A NULL argument,
    // an invalid pattern or a failed replacement gives NULL.
    NullableText Calculate(RecID inRecID) override {
        const auto subject = Arg(0).TryString(inRecID);
        const auto pattern = subject ? Arg(1).TryString(inRecID) : std::nullopt;
        RegExp_ICU* expression = pattern ? Compile(*pattern) : nullptr;
        const auto replacement = expression ? Arg(2).TryString(inRecID) : std::nullopt;
        if (!replacement) {
            return std::nullopt;
        }
        // Placed after the checks, so an empty subject still gives NULL for an invalid pattern or
        // a NULL replacement. Otherwise it is returned unchanged, even if the pattern could match
        // an empty text.
        if (subject->empty()) {
            return subject;
        }
        String& result = TextBuffer();
        return expression->Replace(*subject, *replacement, result) ? NullableText(result) : std::nullopt;
    }

    /// Null when the pattern is invalid.
    RegExp_ICU* Compile(std::u16string_view inPattern) {
        // An expression that failed to open is kept as well, so an invalid pattern is compiled
        // once and not again for each record while it stays the same.
        RegExp_ICU& expression = mRegExp.Get({inPattern}, [&] {
            RegExp_ICU compiled;
            compiled.Open(inPattern);
            return compiled;
        });
        // Points into the memo, so it holds only until a call with another pattern replaces the
        // expression.
        return expression.get_IsOpen() ? &expression : nullptr;
    }

    TextMemo<RegExp_ICU> mRegExp;
};

}  // namespace

// The case functions have their own node class because they need a locale; normalization keeps no
// state and uses the common one.
void RegisterUnicodeFunctions(FunctionMap& ioMap) {
    RegisterTable<ENode_Func_CaseMapping>(ioMap, kCaseFunctions);
    RegisterTable<ENode_Func_Text>(ioMap, kNormalizeFunctions);
    ioMap.Register<ENode_Func_RegExReplace>({"regex_replace"});
}

}  // namespace ork
