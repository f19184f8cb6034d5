#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/Support/UnicodeUnits.h"

namespace ork::test {

/// A JSON value as its text means it: an object keeps every member in its order, a name written twice too,
/// and a number keeps the text it was written with, so that two numbers compare by what they say.
struct JsonNode {
    enum class Kind { kNull, kFalse, kTrue, kNumber, kString, kArray, kObject };

    Kind kind = Kind::kNull;
    std::string number;
    std::u16string text;
    std::vector<JsonNode> items;
    std::vector<std::pair<std::u16string, JsonNode>> members;

    std::size_t Count() const { return kind == Kind::kArray ? items.size() : members.size(); }
    bool IsContainer() const { return kind == Kind::kArray || kind == Kind::kObject; }
    /// The first member of that name, as a path step finds it.
    const JsonNode* Member(std::u16string_view inName) const;
    JsonNode* Member(std::u16string_view inName);
};

/// Equal in meaning: the same kind, numbers of the same value (integers exactly, others as doubles), the
/// same units of text, the same items and members in the same order.
bool SameJson(const JsonNode& inLeft, const JsonNode& inRight);

/// Strict JSON of RFC 8259; nothing for a text that is not one JSON value with blanks around it. The dialect
/// takes at most 512 arrays and objects inside each other, no number beyond the range of a double and no
/// escape of half a surrogate pair, which the standard leaves it free to refuse.
std::optional<JsonNode> ParseJson(std::u16string_view inText, int inMaxDepth = 512);

/// The compact text, every unit that needs it escaped.
std::u16string CompactJson(const JsonNode& inNode);
/// "object", "array", "string", "number", "boolean" or "null".
const char16_t* JsonKindName(JsonNode::Kind inKind);

/// Draws JSON documents, their texts written in every legal way and spoiled in the common ways, paths into
/// them, texts and numbers at their edges, and lists with their delimiters.
class JsonGenerator {
public:
    explicit JsonGenerator(std::uint32_t inSeed) : mRandom(inSeed) {}

    /// A document of at most that depth, with every kind of scalar, empty containers and repeated names.
    JsonNode Document(int inDepth);
    /// inDepth arrays or objects inside each other around a scalar.
    JsonNode Deep(int inDepth);
    /// The text of the node with blanks, escapes and number forms drawn at random, which parses to it.
    std::u16string Write(const JsonNode& inNode);
    /// A text that is not JSON, made from a valid one.
    std::u16string Spoil(const std::u16string& inText);

    /// A scalar of any kind.
    JsonNode Scalar();
    /// A text of every plane, with the characters that need escapes.
    std::u16string Text(int inMaxLength);
    /// A member name: often short and shared, sometimes holding the delimiters of paths.
    std::u16string Name();
    /// A number text at the edges of 64-bit integers and doubles, in one of its legal forms.
    std::string NumberText();

    /// The steps of a path that follows the document some way and may then go astray: positions at and
    /// beyond their bounds, names that are missing.
    std::vector<std::u16string> Path(const JsonNode& inDocument);

    bool OneIn(unsigned inCount) { return mRandom() % inCount == 0; }
    std::size_t Below(std::size_t inCount) { return inCount == 0 ? 0 : mRandom() % inCount; }
    template <typename T>
    const T& Pick(const std::vector<T>& inFrom) {
        return inFrom[Below(inFrom.size())];
    }
    std::mt19937_64& Random() { return mRandom; }

private:
    void WriteTo(const JsonNode& inNode, std::u16string& ioText, int inDepth);
    void WriteString(std::u16string_view inText, std::u16string& ioText);
    void Blank(std::u16string& ioText);

    std::mt19937_64 mRandom;
};

/// The 64-bit integers at and around their edges.
const std::vector<std::int64_t>& EdgeIntegers();
/// Doubles at and around their edges, as texts that SQL and JSON both read.
const std::vector<std::string>& EdgeReals();

}  // namespace ork::test
