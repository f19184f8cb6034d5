#include <nlohmann/json.hpp>

#include "ZShared/Json/Json.h"

namespace ork {
namespace {

/// Builds the tree from the parser's events, which unlike its own tree carry the text of a fraction.
class TreeBuilder final : public nlohmann::json::json_sax_t {
public:
    Json TakeRoot() { return std::move(mRoot); }

    bool null() override { return Add(Json()); }
    bool boolean(bool inValue) override { return Add(Json::FromBoolean(inValue)); }
    bool number_integer(number_integer_t inValue) override {
        return Add(Json::FromNumberText(ToString(inValue)));
    }
    bool number_unsigned(number_unsigned_t inValue) override {
        return Add(Json::FromNumberText(ToString(inValue)));
    }
    bool number_float(number_float_t, const string_t& inText) override {
        return Add(Json::FromNumberText(inText));
    }
    bool string(string_t& inText) override { return Add(Json::FromString(inText)); }
    bool binary(binary_t&) override { return false; }

    bool start_object(std::size_t) override { return Enter(Json::EType::kObject); }
    bool start_array(std::size_t) override { return Enter(Json::EType::kArray); }
    bool end_object() override { return Leave(); }
    bool end_array() override { return Leave(); }

    bool key(string_t& inName) override {
        mName = inName;
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) override {
        return false;
    }

private:
    Json& Place(Json inValue) {
        if (mOpen.empty()) {
            return mRoot = std::move(inValue);
        }
        Json& parent = *mOpen.back();
        return parent.get_Type() == Json::EType::kArray
                   ? parent.AddItemToArray(std::move(inValue))
                   : parent.AddItemToObject(std::move(mName), std::move(inValue));
    }

    bool Add(Json inValue) {
        Place(std::move(inValue));
        return true;
    }

    bool Enter(Json::EType inType) {
        mOpen.push_back(&Place(Json(inType)));
        return mOpen.size() <= Json::kMaxDepth;
    }

    bool Leave() {
        mOpen.pop_back();
        return true;
    }

    Json mRoot;

    /// The arrays and objects not yet closed. Only the last one grows, so the others stay where they are.
    std::vector<Json*> mOpen;
    String mName;
};

}  // namespace

std::optional<Json> Json::Parse(std::u16string_view inText) {
    // The parser would take a zero character for the end of the text.
    if (inText.find(u'\0') != inText.npos) {
        return std::nullopt;
    }
    TreeBuilder builder;
    if (!nlohmann::json::sax_parse(ToUtf8(inText), &builder)) {
        return std::nullopt;
    }
    return builder.TakeRoot();
}

}  // namespace ork
