/*
 * Adds FORMAT, which turns a value into text through a formater chosen by the optional pattern,
 * format type and locale. OnResolved notes the database's locale if a pattern is given, and builds
 * the formater at once if no optional argument depends on a record. Calculate asks GetFormater for
 * each record, and the memo behind it builds a new one only when one of the three texts differs
 * from the call before.
 */
#include <algorithm>

#include "ORK/prot/Nodes/Functions/Strings/ORK_ENode_Func_Text.h"
#include "ORK/prot/Nodes/Functions/Strings/ORK_TextMemo.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Unicode/I_Localizable.h"
#include "ZShared/Unicode/I_ValueFormater.h"
#include "ZShared/Values/I_Value.h"

namespace ork {
namespace {

constexpr FunctionDescriptor kFormat{"FORMAT",
                                     EFuncCategory::kString,
                                     1,
                                     4,
                                     "value [,pattern] [,format_type] [,locale]",
                                     "Returns formatted string for any value."};

smart_ptr<I_ValueFormater> MakeFormater(NullableText inPattern, NullableText inType, NullableText inLocale) {
    // A format type that is left out or NULL means a number format; a name that String2Format does
    // not know is an error, not a NULL result.
    const std::optional<EFormat> kind = inType ? String2Format(*inType) : EFormat::kNumberFormat;
    if (!kind) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Unknown format type");
    }
    // A null pointer marks a missing pattern or locale and so keeps it apart from an empty one;
    // the locals give the pointers something to point to during the call.
    const String pattern = inPattern.value_or(u"");
    const String locale = inLocale.value_or(u"");
    return CreateValueFormater(inPattern ? &pattern : nullptr, *kind, inLocale ? &locale : nullptr);
}

/// Empty for a type that has no format.
std::optional<String> FormatValue(I_ValueFormater& ioFormater, EExprType inType, const I_Value& inValue) {
    switch (inType) {
        case EExprType::kInt:
        case EExprType::kPointer:
            // An unsigned value above INT64_MAX reads as negative through get_LLong but positive
            // through get_Double: 18446744073709551615 gives -1 and about 1.8e19. It is formatted
            // as a double, which keeps its sign and size but not all its digits.
            return inValue.get_Double() > 0 && inValue.get_LLong() < 0
                       ? ioFormater.FormatDouble(inValue.get_Double())
                       : ioFormater.FormatInt64(inValue.get_LLong());
        case EExprType::kDouble:
        case EExprType::kMoney: return ioFormater.FormatDouble(inValue.get_Double());
        case EExprType::kDateTime: return ioFormater.FormatDateTime(inValue.get_LLong());
        case EExprType::kDate: return ioFormater.FormatDate(static_cast<DateEncoded>(inValue.get_LLong()));
        case EExprType::kTime: return ioFormater.FormatTime(static_cast<TimeEncoded>(inValue.get_LLong()));
        default: return std::nullopt;
    }
}

/// FORMAT(value [, pattern [, format type [, locale]]]).
class ENode_Func_Format final : public Cloneable<ENode_Func_Format, ENode_Func_String> {
public:
    ENode_Func_Format() : Cloneable(kFormat) {}

private:
    enum EArgument { kValue, kPattern, kFormatType, kLocale };

    void OnResolved(Environment&) override {
        const auto* settings = QueryAs<I_Localizable>(get_Database());
        if (settings && get_ArgCount() > kPattern) {
            mDefaultLocale = String(settings->get_LocaleName());
        }
        // A mistake in the statement's own text is reported even if no record is read.
        if (std::ranges::all_of(get_Args().subspan(kPattern),
                                [](auto& inArg) { return IsLiteral(*inArg); })) {
            // Literals are the same for every record, so record 0 serves. With no optional
            // argument at all the test above holds too, and the default formater is built here.
            GetFormater(FunctionCall(*this, 0));
        }
    }

    I_ValueFormater& GetFormater(const FunctionCall& inCall) {
        const NullableText pattern = inCall.Text(kPattern);
        const NullableText type = inCall.Text(kFormatType);
        // The default locale stands in only when the argument is left out; a locale given as NULL
        // stays empty.
        const NullableText locale = inCall.Has(kLocale) ? inCall.Text(kLocale) : NullableText(mDefaultLocale);
        return *mFormater.Get({pattern, type, locale}, [&] { return MakeFormater(pattern, type, locale); });
    }

    NullableText Calculate(RecID inRecID) override {
        const FunctionCall call(*this, inRecID);
        // This comes before the type and NULL tests, so an unknown format type throws whatever the
        // value is.
        I_ValueFormater& formater = GetFormater(call);
        const EExprType type = Arg(kValue).get_Type();
        if (type == EExprType::kString) {
            return call.Text(kValue);
        }
        const I_Value& value = call.Value(kValue);
        auto text = value.get_IsNull() ? std::nullopt : FormatValue(formater, type, value);
        // The result is only a view, so the text moves into the node's buffer, which outlives this
        // call as the local would not.
        return text ? NullableText(TextBuffer() = std::move(*text)) : std::nullopt;
    }

    std::optional<String> mDefaultLocale;
    TextMemo<smart_ptr<I_ValueFormater>> mFormater;
};

}  // namespace

void RegisterFormatFunction(FunctionMap& ioMap) {
    ioMap.Register<ENode_Func_Format>({"format"});
}

}  // namespace ork
