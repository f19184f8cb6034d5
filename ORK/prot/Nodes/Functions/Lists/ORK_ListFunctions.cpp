// The functions on delimited lists and on the items of enumeration types.

#include "ORK/prot/Kernel/Text/ORK_StringTokenizer.h"
#include "ORK/prot/Nodes/Functions/Strings/ORK_ENode_Func_Text.h"
#include "ORK/prot/Nodes/Functions/Strings/ORK_TextMemo.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Kernel/ORK_I_GlobalProperties.h"
#include "ORK/publ/Type/ORK_I_Type.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Values/I_Type_Enumerated.h"

namespace ork {
namespace {

using enum EFuncCategory;

constexpr FunctionDescriptor kGetListItem{"GetListItem",
                                          kList,
                                          2,
                                          3,
                                          "inList, inItemIndex, delimiter = ','",
                                          "Returns inItemIndex item from the inList."};

// Picks one item of a list by its position, counted from 1. A NULL list, a position below 1 and a
// failed split all give NULL.
class ENode_Func_GetListItem final : public Cloneable<ENode_Func_GetListItem, ENode_Func_String> {
public:
    ENode_Func_GetListItem() : Cloneable(kGetListItem) {}

    // An item is a piece of the list, so the bound of the list holds for it too.
    LengthBound get_MaxTextLength() const override { return Arg(0).get_MaxTextLength(); }

private:
    NullableText Calculate(RecID inRecID) override {
        const FunctionCall call(*this, inRecID);
        // A position without a value counts as 0, which the next line answers with NULL without
        // reading the list.
        const std::int64_t position = call.Count(1).value_or(0);
        const auto list = position > 0 ? call.Text(0) : std::nullopt;
        if (!list || !StringTokenizer(call.Delimiter(2), position).Split(*list, mItems)) {
            return std::nullopt;
        }
        return mItems.back();
    }

    // The views own no characters, so they hold only while the text of the list does. As a member,
    // the vector can keep its room from one record to the next.
    std::vector<std::u16string_view> mItems;
};

/// A function whose first argument names an enumeration type.
struct EnumFunction {
    FunctionNames names;
    FunctionDescriptor descriptor;

    /// The answer lies in ioBuffer, which starts empty.
    NullableText (*calculate)(const FunctionCall& inCall, const I_Type_Enumerated& inType, String& ioBuffer);
};

String GetClientLanguage() {
    const I_ClientHandler* handler = GetClientHandler();
    return handler ? handler->get_Language() : GetGlobalProperties()->get_Language();
}

// The conversion is a template argument, so both directions share this body and each still has a
// plain function pointer for the table. A NULL item gives NULL before the locale is read.
template <auto Convert>
NullableText ConvertItem(const FunctionCall& inCall, const I_Type_Enumerated& inType, String& ioBuffer) {
    const auto item = inCall.Text(1);
    if (!item) {
        return std::nullopt;
    }
    const auto locale = inCall.Text(2);
    return ioBuffer = Convert(locale ? String(*locale) : GetClientLanguage(), *item, inType);
}

NullableText ListItems(const FunctionCall& inCall, const I_Type_Enumerated& inType, String& ioBuffer) {
    const std::u16string_view delimiter = inCall.Delimiter(1);
    std::u16string_view separator;
    // The separator is empty for the first item, and the exchange sets it to the delimiter for the
    // later ones: A, B and C give "A,B,C", with no delimiter at either end. A type without items
    // gives an empty text, not NULL.
    for (const String& item : inType.get_IdentsList()) {
        AppendToResult(item, ioBuffer.append(std::exchange(separator, delimiter)));
    }
    return ioBuffer;
}

constexpr EnumFunction kEnumFunctions[] = {
    {{"convert_enum_value_from"},
     {"ConvertEnumValueFrom", kString, 2, 3, "inEnumName, inValue, inLocaleName",
      "Returns english value for inValue defined for inLocale (or client locale) for inEnumName type."},
     ConvertItem<ConvertEnumValueFrom>},
    {{"convert_enum_value_to"},
     {"ConvertEnumValueTo", kString, 2, 3, "inEnumName, inValue, inLocaleName",
      "Returns inValue defined for specified inLocale (or the current client locale) for inEnumName type."},
     ConvertItem<ConvertEnumValueTo>},
    {{"enum_list"},
     {"GetEnumList", kList, 1, 2, "inEnumName, delimiter = ','", "Returns list of all zEnum values."},
     ListItems},
};

class ENode_Func_OnEnumType final : public Cloneable<ENode_Func_OnEnumType, ENode_Func_String> {
public:
    explicit ENode_Func_OnEnumType(const EnumFunction& inFunction)
        : Cloneable(inFunction.descriptor), mFunction(inFunction) {}

    void Reset() override {
        ENode::Reset();
        // Emptying the memo lets go of the type found earlier, so the next run looks the name up
        // again.
        mEnumType.Clear();
    }

private:
    void OnResolved(Environment&) override {
        // LoadEnumType uses the database without a test of its own, so this one has to come first.
        if (!get_Database()) {
            throw xDBError(ERR_DB_NO_ACTIVE_DB);
        }
        // A mistake in the statement's own text is reported even if no record is read.
        if (IsLiteral(Arg(0))) {
            // Only the exception matters here: the type returned is dropped and the memo is not
            // filled.
            LoadEnumType(Arg(0).GetString(0));
        }
    }

    smart_ptr<I_Type_Enumerated> LoadEnumType(const String& inName) const {
        I_Type* type = get_Database()->FindType(inName);
        auto* enumeration = QueryAs<I_Type_Enumerated>(type);
        if (!enumeration) {
            // Whether FindType found anything tells an unknown name from a name that belongs to
            // another kind of type.
            throw xTypeError(type ? ERR_TYPE_WRONG_CATEGORY : ERR_TYPE_NOT_FOUND, inName);
        }
        return enumeration;
    }

    NullableText Calculate(RecID inRecID) override {
        const std::u16string_view name = Arg(0).TryString(inRecID).value_or(u"");
        const auto& type = mEnumType.Get({name}, [&] { return LoadEnumType(name); });
        // ListItems appends to the buffer. Without this line the second record would get "A,BA,B"
        // where "A,B" is due.
        TextBuffer().clear();
        return mFunction.calculate(FunctionCall(*this, inRecID), *type, TextBuffer());
    }

    // A reference to a row of kEnumFunctions, which has static storage and so outlives the nodes.
    const EnumFunction& mFunction;
    TextMemo<smart_ptr<I_Type_Enumerated>> mEnumType;
};

}  // namespace

void RegisterListFunctions(FunctionMap& ioMap) {
    ioMap.Register<ENode_Func_GetListItem>({"list_nthitem"});
    RegisterTable<ENode_Func_OnEnumType>(ioMap, kEnumFunctions);
}

}  // namespace ork
