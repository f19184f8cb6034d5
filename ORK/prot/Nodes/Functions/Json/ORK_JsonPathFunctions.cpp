// The functions that read or change a JSON document at the end of a path.

#include "ORK/prot/Kernel/Text/ORK_StringTokenizer.h"
#include "ORK/prot/Nodes/Functions/Json/ORK_JsonArguments.h"
#include "ORK/prot/Nodes/Functions/ORK_FunctionRegistry.h"
#include "ORK/prot/Nodes/Functions/Strings/ORK_TextMemo.h"

namespace ork {
namespace {

// Positions from 0. kCreateMissing holds for json_set only: in json_insert the argument at
// position 3 is the delimiter, so Change reads the flag just for kSet.
enum EArgument { kDocument, kPath, kNewValue, kCreateMissing };

/// A function whose arguments begin with a document and a path, and end with an optional delimiter of steps.
struct JsonPathFunction {
    // Its maxArgs must count the delimiter as the last argument, since ReadPath derives the
    // position of the delimiter from it.
    FunctionDescriptor descriptor;

    /// The answer is inText or lies in outResult.
    NullableText (*calculate)(const FunctionCall& inCall, std::u16string_view inText, Json::Path inPath,
                              String& outResult);
};

NullableText Extract(const FunctionCall&, std::u16string_view inText, Json::Path inPath, String& outResult) {
    // An empty document or path is answered with an empty text before any parsing, even if the
    // document is not JSON. A path that leads nowhere gives NULL.
    if (inText.empty() || inPath.empty()) {
        return u"";
    }
    const auto document = Json::Parse(inText);
    // found points into document, so the value must be printed while document is still there.
    const Json* found = document ? document->Find(inPath) : nullptr;
    return found ? NullableText(outResult = found->PrintUnformatted()) : std::nullopt;
}

enum class EChange { kInsert, kSet };

// The order of the tests decides the answer. A document that does not parse gives NULL, even with
// an empty path. Next, an empty new value or path gives the document back unchanged. Only then is
// the new value parsed, and NULL is the answer if that fails.
template <EChange kChange>
NullableText Change(const FunctionCall& inCall, std::u16string_view inText, Json::Path inPath,
                    String& outResult) {
    auto document = Json::Parse(inText);
    // outResult is borrowed here for the text of the new value. That is possible because inText
    // lies elsewhere and the parsed value replaces this text before the answer is written.
    const auto newText = document ? ReadJsonText(inCall, kNewValue, outResult) : std::nullopt;
    if (newText && (newText->empty() || inPath.empty())) {
        // The text itself is returned, with its own spacing, and not a new print of the document.
        return inText;
    }
    auto newValue = ParseJsonText(newText);
    // Reached with an empty newValue for a bad document, for a NULL new value and for one that is
    // not JSON.
    if (!newValue) {
        return std::nullopt;
    }
    if constexpr (kChange == EChange::kInsert) {
        document->InsertValue(std::move(*newValue), inPath);
    } else {
        document->SetValue(std::move(*newValue), inPath, inCall.Flag(kCreateMissing, true));
    }
    return outResult = document->PrintUnformatted();
}

using enum EFuncCategory;

constexpr JsonPathFunction kJsonPathFunctions[] = {
    {{"json_extract_path", kJson, 2, 3, "inStr, inPath, inDelimiter = ','",
      "Returns JSON value pointed to by inPath"},
     Extract},
    {{"json_insert", kJson, 3, 4, "inStr, inPath, inNewValue, inDelimiter = ','",
      "Returns inStr with inNewValue inserted.If inStr section designated by path is in a JSONB array, "
      "inNewValue will be inserted before target.If inStr section designated by path is in JSONB object, "
      "inNewValue will be inserted only if target does not exist."},
     Change<EChange::kInsert>},
    {{"json_set", kJson, 3, 5, "inStr, inPath, inNewValue, flagCreateMissing = TRUE, delimiter = ',' ]",
      "Set new value in JSON string by path."},
     Change<EChange::kSet>},
};

class ENode_Func_JSON_OnPath final : public Cloneable<ENode_Func_JSON_OnPath, ENode_Func_String> {
public:
    // Keeps a reference to the entry, not a copy, so the entry has to outlive the node. Those of
    // the constant table do.
    explicit ENode_Func_JSON_OnPath(const JsonPathFunction& inFunction)
        : Cloneable(inFunction.descriptor), mFunction(inFunction) {}

private:
    using Steps = std::vector<std::u16string_view>;

    NullableText Calculate(RecID inRecID) override {
        const FunctionCall call(*this, inRecID);
        const auto text = ReadJsonText(call, kDocument, mText);
        // The document stays in mText while the function writes to TextBuffer. With one buffer for
        // both, reading a new value could overwrite the document that Change may still return.
        return text ? mFunction.calculate(call, *text, ReadPath(call), TextBuffer()) : std::nullopt;
    }

    Json::Path ReadPath(const FunctionCall& inCall) {
        const std::u16string_view path = inCall.Text(kPath).value_or(u"");
        // A NULL path counts as an empty one, and the function that was called decides what that
        // means.
        if (path.empty()) {
            return {};
        }
        // The delimiter comes last, so it is at position 2 for json_extract_path, 3 for
        // json_insert and 4 for json_set.
        const std::u16string_view delimiter = inCall.Delimiter(get_Descriptor().maxArgs - 1);
        return mSteps.Get({path, delimiter}, [&] {
            Steps steps;
            // The steps are views, so the memo's own copy of the path is split, not the argument,
            // whose text may change with the next record while the steps are still in use. The
            // path "a,b" with a comma gives the steps a and b.
            StringTokenizer(delimiter).Split(mSteps.KeptText(0), steps);
            return steps;
        });
    }

    const JsonPathFunction& mFunction;
    String mText;
    TextMemo<Steps> mSteps;
};

}  // namespace

void RegisterJsonPathFunctions(FunctionMap& ioMap) {
    for (const JsonPathFunction& function : kJsonPathFunctions) {
        // std::cref hands on the table's entry itself, as the node stores a reference to what it
        // receives.
        ioMap.Register<ENode_Func_JSON_OnPath>({function.descriptor.name}, std::cref(function));
    }
}

}  // namespace ork
