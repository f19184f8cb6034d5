#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "ZShared/Strings/String.h"

namespace ork {

/// A JSON value with all that it contains. Members keep their order and numbers their text, so that a
/// document survives being parsed and printed. Of members with one name, lookups find the first.
class Json {
public:
    enum class EType : std::uint32_t {
        kFalse = 0,
        kTrue = 1,
        kNull = 2,
        kNumber = 3,
        kString = 4,
        kArray = 5,
        kObject = 6
    };

    /// The steps to a value: names of members, and positions of items counted from 1.
    using Path = std::span<const std::u16string_view>;

    /// How deep a parsed document may nest, and how long a path that changes one may be.
    static constexpr std::size_t kMaxDepth = 512;

    /// Nothing when the text is not exactly one JSON value, or nests too deeply.
    static std::optional<Json> Parse(std::u16string_view inText);

    /// Null, or an empty array or object, or a Boolean.
    explicit Json(EType inType = EType::kNull) : mType(inType) {}
    static Json FromBoolean(bool inValue) { return Json(inValue ? EType::kTrue : EType::kFalse); }
    static Json FromString(String inText);

    /// The text must be a JSON number.
    static Json FromNumberText(String inText);

    EType get_Type() const { return mType; }

    /// The characters of a string or the text of a number; empty for the other types.
    const String& get_Text() const { return mText; }

    /// The items of an array or the members' values of an object; none for the other types.
    std::span<const Json> get_Items() const { return mItems; }

    /// The value that one step leads to, or null.
    const Json* FindChild(std::u16string_view inStep) const;

    /// The value at the end of the path, or null.
    const Json* Find(Path inPath) const;

    /// These append, and answer the value where it now lies.
    Json& AddItemToArray(Json inItem);
    Json& AddItemToObject(String inName, Json inValue);

    /// Puts the value before the addressed item of an array (last for a position past the end), or adds it to
    /// an object that lacks the member. False, with nothing changed, in every other case.
    bool InsertValue(Json inValue, Path inPath);

    /// Replaces the addressed value. With inCreateMissing, makes the members that the path names and appends
    /// an item for a position past the end. False, with nothing changed, when the path leads nowhere.
    bool SetValue(Json inValue, Path inPath, bool inCreateMissing);

    /// Without any white space.
    String PrintUnformatted() const;

    /// One item or member to a line, indented.
    String Print() const;

private:
    std::optional<std::size_t> FindIndex(std::u16string_view inStep) const;

    /// Follows the path as far as it exists, and leaves in ioPath the steps that remain.
    Json& Descend(Path& ioPath);

    /// No level means no white space.
    void AppendTo(String& ioText, std::optional<int> inLevel) const;
    void AppendItemsTo(String& ioText, std::optional<int> inLevel) const;

    EType mType;
    String mText;
    std::vector<Json> mItems;

    /// Of an object: the name of each item.
    std::vector<String> mNames;
};

}  // namespace ork
