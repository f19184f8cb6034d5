// The functions that build a JSON document, or tell of a whole one.

#include <algorithm>

#include "ORK/prot/Nodes/Functions/Json/ORK_JsonArguments.h"
#include "ORK/prot/Nodes/Functions/Strings/ORK_ENode_Func_Text.h"
#include "ZShared/Json/JsonValues.h"

namespace ork {
namespace {

// An upper limit with room to spare: the longest name below, "boolean", has 7 characters.
constexpr std::uint32_t kMaxTypeNameLength = 20;

/// By Json::EType.
constexpr std::u16string_view kJsonTypeNames[] = {u"boolean", u"boolean", u"null",  u"number",
                                                  u"string",  u"array",   u"object"};

NullableText TypeOf(const FunctionCall& inCall, String& ioBuffer) {
    const auto document = ParseJsonText(ReadJsonText(inCall, 0, ioBuffer));
    // The type is used as an index, so the table of names needs an entry for each enumerator, in
    // the same order. A new enumerator in the middle would shift the names after it.
    return document ? NullableText(kJsonTypeNames[static_cast<std::size_t>(document->get_Type())])
                    : std::nullopt;
}

NullableText Format(const FunctionCall& inCall, String& ioBuffer) {
    const auto document = ParseJsonText(ReadJsonText(inCall, 0, ioBuffer));
    // Parsing and printing again replaces the layout of the input. The document is printed before
    // ioBuffer, which may hold the text it was read from, is assigned.
    return document ? NullableText(ioBuffer = document->Print()) : std::nullopt;
}

Json ArgumentToJson(const FunctionCall& inCall, std::size_t inIndex, String& ioBuffer) {
    // A JSONB argument is parsed so that it nests as a document of its own. If it is NULL or does
    // not parse, a default Json takes its place and the call goes on. An argument of another type
    // is converted by value, even if its text looks like JSON.
    if (inCall.Arg(inIndex).get_ValueType() == EValueType::kJSONB) {
        return ParseJsonText(ReadJsonText(inCall, inIndex, ioBuffer)).value_or(Json());
    }
    return ValueToJson(inCall.Value(inIndex));
}

// ioBuffer is scratch space for one argument after another and takes the answer only at the end. A
// call without arguments gives an empty array, not NULL.
NullableText BuildArray(const FunctionCall& inCall, String& ioBuffer) {
    Json array(Json::EType::kArray);
    for (std::size_t index = 0; inCall.Has(index); ++index) {
        array.AddItemToArray(ArgumentToJson(inCall, index, ioBuffer));
    }
    return ioBuffer = array.PrintUnformatted();
}

NullableText BuildObject(const FunctionCall& inCall, String& ioBuffer) {
    // With an odd count the last key would have no value, and the loop below would ask for an
    // argument beyond the end.
    if (inCall.get_ArgCount() % 2 != 0) {
        return std::nullopt;
    }
    Json object(Json::EType::kObject);
    for (std::size_t index = 0; inCall.Has(index); index += 2) {
        const auto key = inCall.Text(index);
        // A NULL key makes the whole result NULL, whereas a NULL value is left to ArgumentToJson
        // and does not.
        if (!key) {
            return std::nullopt;
        }
        // Keys stand at 0, 2, 4 and so on, with the value right after. The arguments 'a', 1, 'b',
        // 2 give a the value 1 and b the value 2.
        object.AddItemToObject(*key, ArgumentToJson(inCall, index + 1, ioBuffer));
    }
    return ioBuffer = object.PrintUnformatted();
}

/// From an array of keys and an array of values, or from one array in which they take turns.
NullableText ObjectFromArrays(const FunctionCall& inCall, String& ioBuffer) {
    const bool takeTurns = !inCall.Has(1);
    const Json keyArray = ValueToJson(inCall.Value(0));
    const Json valueArray = takeTurns ? keyArray : ValueToJson(inCall.Value(1));
    // The two spans look into keyArray and valueArray, which therefore have to live until the
    // object is built.
    const std::span<const Json> keys = keyArray.get_Items();
    const std::span<const Json> values = valueArray.get_Items();
    const std::size_t step = takeTurns ? 2 : 1;
    // With one array both spans have the same length, so it is the test for an even count that
    // matters. With two arrays step is 1, that test cannot fail, and the comparison of lengths
    // decides.
    if (keyArray.get_Type() != Json::EType::kArray || valueArray.get_Type() != Json::EType::kArray ||
        keys.size() != values.size() || keys.size() % step != 0) {
        return std::nullopt;
    }
    Json object(Json::EType::kObject);
    for (std::size_t index = 0; index < keys.size(); index += step) {
        const Json& key = keys[index];
        // A number may be a key and is used by its text. A key of any other type makes the whole
        // result NULL.
        if (key.get_Type() != Json::EType::kString && key.get_Type() != Json::EType::kNumber) {
            return std::nullopt;
        }
        // With one array, index 2 is a key and index 3 its value, as step is 2. With two arrays,
        // index 2 picks the third item from both.
        object.AddItemToObject(key.get_Text(), values[index + step - 1]);
    }
    return ioBuffer = object.PrintUnformatted();
}

using enum EFuncCategory;

// Only json_typeof states a bound, since its answers come from a fixed list. The length of the
// others depends on the data.
constexpr TextFunction kJsonFunctions[] = {
    {{"json_typeof"},
     {"json_typeof", kJson, 1, 1, "inVal",
      "Returns the type of the outermost JSON value as a text string.Possible types are object, array, "
      "string, number, boolean, and null."},
     TypeOf,
     FixedBound<kMaxTypeNameLength>},
    {{"json_format"}, {"json_format", kJson, 1, 1, "inStr", "Formatting JSON text."}, Format},
    {{"json_build_object"},
     {"json_build_object", kJson, 0, kAnyArgCount, "[inKey1, inValue1,..., inKeyN, inValueN]",
      "Creates a JSON object from the list of input arguments."},
     BuildObject},
    {{"json_build_array"},
     {"json_build_array", kJson, 0, kAnyArgCount, "[inValue1,...,inValueN]",
      "Creates a JSON array from the list of input arguments."},
     BuildArray},
    {{"json_object"},
     {"json_object", kJson, 1, 2, "inArray1 [, inArray2]", "Creates a JSON object from an array."},
     ObjectFromArrays},
};

constexpr FunctionDescriptor kJsonLength{
    "json_length",
    kJson,
    1,
    1,
    "inStr",
    "Returns the number of elements in the outermost JSON array or object.Returns size of array if function "
    "was successfully completed, otherwise null.\n"};

// A class of its own because the answer is a number, while the entries of the table above answer
// with text.
class ENode_Func_JSON_Length final : public Cloneable<ENode_Func_JSON_Length, ENode_Func_Int> {
public:
    ENode_Func_JSON_Length() : Cloneable(kJsonLength) {}

private:
    std::optional<std::int64_t> Calculate(RecID inRecID) override {
        const auto text = ReadJsonText(FunctionCall(*this, inRecID), 0, mText);
        // This has to be asked before parsing, because an empty text is not JSON and would give
        // NULL instead of 0.
        if (text && text->empty()) {
            return 0;
        }
        const auto document = ParseJsonText(text);
        // Only the items of the outermost level count, so [1,[2,3]] gives 2.
        return document ? std::optional(std::ssize(document->get_Items())) : std::nullopt;
    }

    // A member, so that the text read into it outlasts the reading and its storage can serve the
    // next record.
    String mText;
};

}  // namespace

void RegisterJsonFunctions(FunctionMap& ioMap) {
    RegisterTable<ENode_Func_Text>(ioMap, kJsonFunctions);
    ioMap.Register<ENode_Func_JSON_Length>({kJsonLength.name});
}

}  // namespace ork
