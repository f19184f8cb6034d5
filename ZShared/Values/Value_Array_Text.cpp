/*
 * Writes arrays as text and reads them back. Writing walks the items by position, unwraps each and
 * hands it to one of two item writers, for quoted literals or for bare text. Reading is a
 * recursive descent over one view of the text that shrinks from the front; it yields loose values,
 * which AssignItems then copies into the array.
 */
#include "ZShared/Errors/Exception.h"
#include "ZShared/Values/ValueConversion.h"
#include "ZShared/Values/ValueFactory.h"
#include "ZShared/Values/ValueSupport.h"
#include "ZShared/Values/Value_Array.h"

namespace ork {

namespace {

constexpr std::u16string_view kNullText = u"NULL";

// The absent test comes first, so a missing item is written as NULL without quotes whatever its
// type. A nested array comes back here through its own AppendString and so brings its own
// brackets.
void AppendItemLiteral(const I_Value& inItem, String& ioText) {
    const EValueCategory category = inItem.get_Category();
    if (IsAbsent(inItem)) {
        ioText.append(kNullText);
    } else if (IsNumeric(category) || category == EValueCategory::kArray) {
        inItem.AppendString(ioText);
    } else {
        ioText.append(category == EValueCategory::kBinary ? u"x'" : u"'");
        ioText.append(EscapeString(inItem.get_String())).append(u'\'');
    }
}

void AppendBareItem(const I_Value& inItem, String& ioText) {
    if (IsAbsent(inItem)) {
        ioText.append(kNullText);
    } else {
        inItem.AppendString(ioText);
    }
}

// Positions count from 1. An empty array adds nothing.
void AppendItems(const I_ValueArray& inArray, void (*inAppendItem)(const I_Value&, String&), String& ioText) {
    for (std::uint32_t position = 1; position <= inArray.get_DimSize(); ++position) {
        if (position > 1) {
            ioText.append(u',');
        }
        inAppendItem(Unwrap(*inArray.get_ValueAt(position)), ioText);
    }
}

/// Reads the text form of an array into one value for each literal.
class ArrayTextReader {
public:
    using Items = std::vector<smart_ptr<I_Value>>;

    explicit ArrayTextReader(std::u16string_view inText) : mText(inText), mRest(inText) {}

    Items Read() {
        Items items = ReadList(1);
        Require(Trimmed(mRest).empty());
        return items;
    }

private:
    // The error shows the whole text, which is why mText is kept beside the shrinking mRest.
    void Require(bool inCondition) const {
        if (!inCondition) {
            throw xValueError(ERR_ARRAY_VALUE_INVALID, mText);
        }
    }

    // Blanks before the token are dropped even when the token is not there, so a failed Take still
    // leaves mRest at the next visible character.
    bool Take(std::u16string_view inToken) {
        mRest = Trimmed(mRest);
        const bool isThere = CaseStartWith(mRest, inToken);
        mRest.remove_prefix(isThere ? inToken.size() : 0);
        return isThere;
    }

    Items ReadList(int inDepth);
    smart_ptr<I_Value> ReadItem(int inDepth);
    smart_ptr<I_Value> ReadNestedArray(int inDepth);
    smart_ptr<I_Value> ReadQuoted(EValueType inType);
    smart_ptr<I_Value> ReadNumber();

    std::u16string_view mText;
    std::u16string_view mRest;
};

// The outermost list has depth 1, so 64 levels pass and the 65th throws before the recursion goes
// deeper.
ArrayTextReader::Items ArrayTextReader::ReadList(int inDepth) {
    Require(inDepth <= kMaxArrayNesting && Take(u"["));
    Items items;
    while (!Take(u"]")) {
        // Only the first item may come without a comma: ['a' 'b'] fails here.
        Require(items.empty() || Take(u","));
        items.push_back(ReadItem(inDepth));
    }
    return items;
}

smart_ptr<I_Value> ArrayTextReader::ReadItem(int inDepth) {
    if (Take(kNullText)) {
        return CreateValue(EValueType::kVariant);
    }
    if (Take(u"'")) {
        return ReadQuoted(EValueType::kString);
    }
    if (Take(u"x'")) {
        return ReadQuoted(EValueType::kVarBinary);
    }
    // The failed Takes above have already skipped the blanks, so the bracket can be tested
    // directly.
    return mRest.starts_with(u'[') ? ReadNestedArray(inDepth + 1) : ReadNumber();
}

smart_ptr<I_Value> ArrayTextReader::ReadNestedArray(int inDepth) {
    const Items items = ReadList(inDepth);
    auto array = MakeRef<Value_Array>(false);
    // The size comes first because put_ValueAt fills positions that exist, counted from 1.
    array->put_DimSize(static_cast<std::uint32_t>(items.size()));
    for (std::uint32_t i = 0; i < items.size(); ++i) {
        array->put_ValueAt(items[i].get(), i + 1);
    }
    return array;
}

// Take has consumed the opening quote. A backslash is dropped only before a quote or another
// backslash, so \n stays two characters.
smart_ptr<I_Value> ArrayTextReader::ReadQuoted(EValueType inType) {
    String text;
    while (!mRest.starts_with(u'\'')) {
        const bool isEscaped = mRest.starts_with(u"\\'") || mRest.starts_with(u"\\\\");
        mRest.remove_prefix(isEscaped ? 1 : 0);
        // Nothing left here means that the closing quote is missing.
        Require(!mRest.empty());
        text.append(mRest.front());
        mRest.remove_prefix(1);
    }
    mRest.remove_prefix(1);
    smart_ptr<I_Value> value = CreateValue(inType);
    value->put_String(text);
    return value;
}

smart_ptr<I_Value> ArrayTextReader::ReadNumber() {
    const std::u16string_view text = mRest.substr(0, mRest.find_first_of(u",]"));
    const std::optional<Number> number = ParseNumber(text);
    Require(number.has_value());
    mRest.remove_prefix(text.size());

    // The index of the parsed alternative picks the type, so this order must match that of Number.
    constexpr EValueType kTypeOfAlternative[] = {EValueType::kLLong, EValueType::kULLong,
                                                 EValueType::kDouble};
    smart_ptr<I_Value> value = CreateValue(kTypeOfAlternative[number->index()]);
    PutNumber(*value, *number);
    return value;
}

}  // namespace

// NULL adds no text, while an array without items gives [].
void Value_Array::AppendString(String& ioText) const {
    if (!get_IsNull()) {
        AppendItems(*this, AppendItemLiteral, ioText.append(u'['));
        ioText.append(u']');
    }
}

void Value_Array::put_String(std::u16string_view inText) {
    // The text is read completely before AssignItems runs, so malformed text throws with the array
    // unchanged.
    AssignItems(inText.empty() ? Items() : ArrayTextReader(inText).Read(), mItemsType);
}

// Only the outer brackets go: [[1,2],3] gives [1,2],3. NULL and an empty array both give empty
// text.
String Array2String_Bare(const I_ValueArray& inArray) {
    String text;
    if (!inArray.get_IsNull()) {
        AppendItems(inArray, AppendBareItem, text);
    }
    return text;
}

}  // namespace ork
