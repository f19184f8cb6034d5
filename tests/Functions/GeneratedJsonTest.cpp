// The JSON, array and list functions, and rows given as JSON text, on values drawn from a seed at their
// edges, against a model of what the dialect's guide says each must give. Where the guide leaves a case open
// the model says what a user would expect, in a line beside it.

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ORK/publ/Dump/ORK_TableText.h"
#include "ORK/publ/Field/ORK_FieldContent.h"
#include "ORK/publ/Sql/ORK_I_Cursor.h"
#include "ORK/publ/Sql/ORK_I_Sqlite.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Values/ValueFactory.h"
#include "tests/Support/JsonGenerator.h"
#include "tests/Support/Seeds.h"
#include "tests/Support/SqlTest.h"
#include "tests/Support/TypedColumns.h"

namespace ork::test {
namespace {

using Kind = JsonNode::Kind;
using Text = std::optional<std::u16string>;

// One seed makes 24 * 8 = 192 calls of the JSON functions. All the calls of a seed draw from one
// generator, so a change to one of these counts also changes the values that the later steps of
// the same seed see.
constexpr int kDocumentsPerSeed = 24;
constexpr int kCallsPerDocument = 8;
constexpr int kArrayCallsPerSeed = 120;
constexpr int kListCallsPerSeed = 60;

/// What a call must answer: NULL, exactly a text, or a JSON text that means a value.
struct Expected {
    // The form decides how an answer is compared: kText unit by unit, kJson by the meaning of the
    // parsed text, so that spacing does not count, and kNumber by value, so that another spelling
    // of the same number holds.
    enum class Form { kNull, kText, kJson, kNumber };
    Form form = Form::kNull;
    std::u16string text;
    JsonNode json;

    // The default members already say NULL, which is why an Expected that is never filled in
    // stands for NULL.
    static Expected Null() { return {}; }
    static Expected Exactly(std::u16string inText) { return {Form::kText, std::move(inText), {}}; }
    static Expected Json(JsonNode inNode) { return {Form::kJson, {}, std::move(inNode)}; }
    // The number keeps its text and is compared by SameJson, since the dialect may write a real
    // number otherwise than the test's literal does.
    static Expected Number(std::string inText) {
        JsonNode node;
        node.kind = Kind::kNumber;
        node.number = std::move(inText);
        return {Form::kNumber, {}, std::move(node)};
    }
    // Answers are read as text, so a count is expected as its decimal digits: 12 must read '12',
    // and '12.0' or '012' would not hold.
    static Expected Count(std::int64_t inCount) { return Exactly(Utf16Of(std::to_string(inCount))); }

    // NULL and the empty text are different answers here: the first is an empty optional, the
    // second a text of no units. Each form but kNull therefore checks first that there is an
    // answer at all.
    bool Holds(const Text& inAnswer) const {
        switch (form) {
            case Form::kNull: return !inAnswer;
            case Form::kText: return inAnswer && *inAnswer == text;
            case Form::kJson: {
                // An answer that does not parse gives nothing here and so fails, whatever it
                // holds; a JSON expectation cannot be met by NULL or by a bare, unquoted text.
                const auto parsed = inAnswer ? ParseJson(*inAnswer) : std::nullopt;
                return parsed && SameJson(*parsed, json);
            }
            case Form::kNumber: {
                // The answer's text goes into a node as it stands and is compared as a number. The
                // parse in the return line adds the demand that this text is JSON, because the
                // node made here would take any characters.
                JsonNode answer;
                answer.kind = Kind::kNumber;
                answer.number = inAnswer ? Utf8Of(*inAnswer) : "";
                return inAnswer && ParseJson(*inAnswer) && SameJson(answer, json);
            }
        }
        return false;
    }

    // Writes the expectation for a failure message. The JSON and number forms both go through the
    // compact form of their node, so the message can show another spacing than the answer has and
    // still mean the same.
    std::string Show() const {
        switch (form) {
            case Form::kNull: return "NULL";
            case Form::kText: return "'" + Utf8Of(text) + "'";
            default: return Utf8Of(CompactJson(json));
        }
    }
};

// The number is kept as text and not as a double, so that an integer near the 64-bit limits
// reaches the comparison with its digits intact.
JsonNode JsonNumber(std::string inText) {
    JsonNode node;
    node.kind = Kind::kNumber;
    node.number = std::move(inText);
    return node;
}

JsonNode JsonString(std::u16string inText) {
    JsonNode node;
    node.kind = Kind::kString;
    node.text = std::move(inText);
    return node;
}

/// A path split as the guide says: at each whole occurrence of the delimiter, empty steps counted; a NULL
/// delimiter is the comma, and an empty one leaves the path one step.
std::vector<std::u16string> Split(const std::u16string& inPath, const Text& inDelimiter) {
    // NULL and empty part ways here: NULL turns into the comma, while an empty delimiter stays
    // empty and is handled below.
    const std::u16string delimiter = inDelimiter ? *inDelimiter : u",";
    std::vector<std::u16string> steps;
    // Needed before the loop: an empty delimiter would be found at the very position where the
    // search starts, from would not move on, and the loop would not end.
    if (delimiter.empty()) {
        return {inPath};
    }
    std::size_t from = 0;
    for (;;) {
        // Searches on from the end of the last match, so matches do not overlap. With the
        // delimiter '--', 'a---b' gives 'a' and '-b'; with a comma, 'a,,b' gives 'a', '' and 'b'.
        const std::size_t at = inPath.find(delimiter, from);
        if (at == std::u16string::npos) {
            // The rest after the last delimiter is a step even when it is empty, so 'a,' gives two
            // steps and an empty path gives one. The result thus holds at least one step, and
            // callers may take back() without a check.
            steps.push_back(inPath.substr(from));
            return steps;
        }
        steps.push_back(inPath.substr(from, at - from));
        from = at + delimiter.size();
    }
}

// The opposite of Split as long as no step holds the delimiter; Delimiter looks for one that meets
// this. No steps give the empty path.
std::u16string Join(const std::vector<std::u16string>& inSteps, const std::u16string& inDelimiter) {
    std::u16string path;
    for (std::size_t at = 0; at < inSteps.size(); ++at) {
        path += (at ? inDelimiter : u"") + inSteps[at];
    }
    return path;
}

/// The position that a step names in an array, counted from 1; nothing for a step that is no number or
/// lies beyond 64 bits (open in the guide: a user expects such a step to find no item).
std::optional<std::int64_t> Position(const std::u16string& inStep) {
    const std::string step = Utf8Of(inStep);
    // Up to 18 characters, a number fits in 64 bits and std::stoll below cannot overflow. Longer
    // ones are not converted: a negative one becomes 0, which callers refuse as less than 1, and
    // another becomes INT64_MAX, past the end of any array.
    if (step.empty() || step.size() > 18) {
        // A number beyond 64 bits lies past the end of any array.
        return step.size() > 18 && step.find_first_not_of("-0123456789") == std::string::npos
                   ? std::optional<std::int64_t>(step[0] == '-' ? 0 : INT64_MAX)
                   : std::nullopt;
    }
    for (std::size_t at = 0; at < step.size(); ++at) {
        // A minus sign counts just in the first place, so '-3' is a number and '3-' is none.
        // Leading zeros pass: '007' names position 7. The cast keeps bytes from 0x80 up, which
        // come from letters outside ASCII, within what std::isdigit accepts.
        if (!(std::isdigit(static_cast<unsigned char>(step[at])) || (at == 0 && step[at] == '-'))) {
            return std::nullopt;
        }
    }
    // A lone minus sign passes the loop above but would make std::stoll throw. Zero and negative
    // numbers are returned as they are; the callers compare them with 1.
    return step == "-" ? std::nullopt : std::optional(std::stoll(step));
}

// The model of the JSON functions over a text argument.

std::optional<JsonNode> Document(const Text& inText) {
    // A NULL argument and a text that is not JSON come out alike, as nothing, and the models that
    // use this answer NULL for both.
    return inText ? ParseJson(*inText) : std::nullopt;
}

// '[1,2]' and '{"a":1,"b":2}' give 2, '5' gives 0, and NULL or a text that is not JSON gives NULL.
Expected ModelLength(const Text& inText) {
    // Tested ahead of the parse because the empty text has an answer of its own, 0, where a text
    // that is not JSON answers NULL.
    if (inText && inText->empty()) {
        return Expected::Count(0);
    }
    const auto document = Document(inText);
    // Open in the guide: a scalar has no elements, so 0.
    return document
               ? Expected::Count(static_cast<std::int64_t>(document->IsContainer() ? document->Count() : 0))
               : Expected::Null();
}

Expected ModelTypeof(const Text& inText) {
    const auto document = Document(inText);
    return document ? Expected::Exactly(JsonKindName(document->kind)) : Expected::Null();
}

// Just the meaning is held against the answer: line breaks and indents that the function adds are
// not looked at, but a lost or changed value fails.
Expected ModelFormat(const Text& inText) {
    const auto document = Document(inText);
    return document ? Expected::Json(*document) : Expected::Null();
}

// Walks the document step by step as the path says. For '[[1,2],3]' and the path '1,2' the first
// step leads to [1,2] and the second to 2. A step that leads nowhere ends the walk with NULL.
Expected ModelExtract(const Text& inText, const Text& inPath, const Text& inDelimiter) {
    if (!inText) {
        return Expected::Null();
    }
    // The order of these checks is part of the model: a missing or empty path answers the empty
    // text even when the document is not JSON, because the document is parsed after this.
    if (inText->empty() || !inPath || inPath->empty()) {
        return Expected::Exactly(u"");
    }
    auto document = ParseJson(*inText);
    if (!document) {
        return Expected::Null();
    }
    // Points into document, which lives until the return, so the walk copies no subtree.
    // Expected::Json takes its copy at the end.
    const JsonNode* node = &*document;
    for (const auto& step : Split(*inPath, inDelimiter)) {
        if (node->kind == Kind::kArray) {
            const auto position = Position(step);
            // Positions count from 1, so 0 and negative ones find nothing, and so does one past
            // the last item. The check must come before the subtraction below, which would
            // otherwise index outside the items.
            if (!position || *position < 1 || *position > static_cast<std::int64_t>(node->items.size())) {
                return Expected::Null();
            }
            node = &node->items[*position - 1];
        } else if (node->kind == Kind::kObject) {
            // In an object a step is a name even if it looks like a number: '1' finds the member
            // called "1", not the first member.
            node = node->Member(step);
            if (!node) {
                return Expected::Null();
            }
        } else {
            // A step past a scalar finds nothing, as the dialect's cases show.
            return Expected::Null();
        }
    }
    // What is found is expected as JSON text, so a string must come with its quotes and escapes:
    // for '{"a":"x"}' and 'a' the answer is "x" in quotes, and a bare x would fail to parse.
    return Expected::Json(*node);
}

/// The place that a path's last step names, or nothing when an earlier step finds none; json_set with its
/// flag makes the objects that the path names and the document lacks (the guide's example), the others
/// leave the document as it is (open in the guide: a user expects a change that cannot be made to make none).
JsonNode* Parent(JsonNode& ioDocument, const std::vector<std::u16string>& inSteps, bool inCreate) {
    JsonNode* node = &ioDocument;
    // The last step is left to the caller, which alone knows whether it replaces, inserts or adds.
    // For a path of one step the loop does not run and the document itself is returned.
    for (std::size_t at = 0; at + 1 < inSteps.size(); ++at) {
        const auto& step = inSteps[at];
        if (node->kind == Kind::kArray) {
            const auto position = Position(step);
            if (!position || *position < 1) {
                return nullptr;
            }
            if (*position > static_cast<std::int64_t>(node->items.size())) {
                // A position past the end makes a new last item, as a missing member does.
                if (!inCreate) {
                    return nullptr;
                }
                // The new object goes at the end whatever the position was: on '[1]' the path
                // '9,x' makes [1,{}] and returns the empty object. From there on each step misses
                // its member and makes one, so creation cannot stop halfway through a path.
                node->items.emplace_back().kind = Kind::kObject;
                node = &node->items.back();
                continue;
            }
            node = &node->items[*position - 1];
        } else if (node->kind == Kind::kObject) {
            // Once an object has been created, the next steps come through here with no member
            // found: on '{}' the path 'a,b,c' leaves {"a":{"b":{}}} and returns the inner object,
            // where the caller puts c.
            JsonNode* member = node->Member(step);
            if (!member) {
                if (!inCreate) {
                    return nullptr;
                }
                JsonNode created;
                created.kind = Kind::kObject;
                node->members.emplace_back(step, created);
                // The pointer is taken after the member has been added, because adding may move
                // the members to new storage and leave an earlier pointer dangling.
                member = &node->members.back().second;
            }
            node = member;
        } else {
            // A scalar stands in the way of the path. The caller then changes nothing and gives
            // back the document as it was, even with the flag that creates.
            return nullptr;
        }
    }
    return node;
}

// Models JSON_SET and JSON_INSERT together. On '[1,2]' with the path '2' and the value 9, set
// gives [1,9] and insert gives [1,9,2]; with the path '5' both append, set just when it may
// create.
Expected ModelChange(bool inSet, const Text& inText, const Text& inPath, const Text& inValue, bool inCreate,
                     const Text& inDelimiter) {
    if (!inText || inText->empty()) {
        return Expected::Null();
    }
    auto document = ParseJson(*inText);
    // The document is parsed before the path is looked at, so a document that is not JSON answers
    // NULL even when there is no path. ModelExtract has the opposite order.
    if (!document || !inValue) {
        return Expected::Null();
    }
    // With nothing to change, the text comes back unit for unit, hence Exactly and not Json: a
    // reformatted document would fail here although it means the same.
    if (inValue->empty() || !inPath || inPath->empty()) {
        return Expected::Exactly(*inText);
    }
    const auto value = ParseJson(*inValue);
    if (!value) {
        // The guide's example: a new value that is not JSON gives NULL.
        return Expected::Null();
    }
    const auto steps = Split(*inPath, inDelimiter);
    // Just JSON_SET with its flag may build the way to the last step. Insert passes false, so a
    // missing earlier step leaves the document unchanged even though insert can add the last one.
    JsonNode* parent = Parent(*document, steps, inSet && inCreate);
    // The parent's kind decides how the last step is read: as a position in an array, as a name in
    // an object. No parent, or a scalar one, falls through both branches and leaves the document
    // as it is.
    if (parent && parent->kind == Kind::kArray) {
        const auto position = Position(steps.back());
        const auto count = static_cast<std::int64_t>(parent->items.size());
        if (position && *position >= 1 && *position <= count) {
            if (inSet) {
                parent->items[*position - 1] = *value;
            } else {
                // Insert puts the value before the item that has the position, so the old item and
                // those after it move up by one.
                parent->items.insert(parent->items.begin() + (*position - 1), *value);
            }
        } else if (position && *position > count && (!inSet || inCreate)) {
            // Any position past the end appends.
            parent->items.push_back(*value);
        }
    } else if (parent && parent->kind == Kind::kObject) {
        // Set replaces a member that exists and insert leaves it untouched, so JSON_INSERT on
        // '{"a":1}' at 'a' gives the same document back. A missing member is added by insert, and
        // by set when it may create.
        JsonNode* member = parent->Member(steps.back());
        if (member && inSet) {
            *member = *value;
        } else if (!member && (!inSet || inCreate)) {
            parent->members.emplace_back(steps.back(), *value);
        }
    }
    // Also reached when no change could be made; the unchanged document is then expected by its
    // meaning, and its spacing may differ.
    return Expected::Json(*document);
}

/// A value of SQL, as a literal, with the JSON item that it makes.
struct SqlValue {
    // The text to put in the query and the JSON that must come out of it are drawn together, so
    // the two cannot drift apart. The json member left at its default is JSON null.
    std::u16string literal;
    JsonNode json;
    // Tells SQL NULL from a value that JSON cannot hold. Both have null as their JSON, but
    // CallBuilders has to recognise each to know what JSON_SET gives.
    bool isNull = false;
    /// The same value as a bind value, where one can stand for it.
    smart_ptr<I_Value> bind;
};

/// Items of an array as the guide describes them: typed, and matched by type and text.
struct Item {
    // The type says which one of the members below counts; the others may hold leftovers, as
    // ARRAY_SET's new value does in CallArrayFunctions.
    enum class Type { kNull, kInt, kReal, kText, kArray };
    Type type = Type::kNull;
    std::int64_t integer = 0;
    // A real number stays in the spelling of its literal, so that the query and the expected JSON
    // are made from the same digits.
    std::string real;
    std::u16string text;
    std::vector<Item> items;

    // Nested items write themselves in the same way, so 1 and an array of 'a' give ARRAY[1,
    // ARRAY['a']]. An array without items would give ARRAY[], which ArrayLiteral avoids for the
    // outer one and ArrayItem for nested ones.
    std::u16string Literal() const {
        switch (type) {
            case Type::kNull: return u"NULL";
            case Type::kInt: return IntegerLiteral(integer);
            case Type::kReal: return Utf16Of(real);
            case Type::kText: return Quoted(text);
            case Type::kArray: {
                std::u16string literal = u"ARRAY[";
                for (std::size_t at = 0; at < items.size(); ++at) {
                    literal += (at ? u", " : u"") + items[at].Literal();
                }
                return literal + u"]";
            }
        }
        return u"";
    }

    // The counterpart of Literal: what the same item must look like after ARRAY_TO_JSON. SQL NULL
    // becomes the default node, JSON null.
    JsonNode Json() const {
        switch (type) {
            case Type::kNull: return {};
            case Type::kInt: return JsonNumber(std::to_string(integer));
            case Type::kReal: return JsonNumber(real);
            case Type::kText: return JsonString(text);
            case Type::kArray: {
                JsonNode node;
                node.kind = Kind::kArray;
                for (const auto& item : items) {
                    node.items.push_back(item.Json());
                }
                return node;
            }
        }
        return {};
    }

    /// Of the same type and the same text, as ARRAY_POSITION and ARRAY_REMOVE match.
    bool Matches(const Item& inOther) const {
        // No conversion takes place between types: the integer 1 does not match the text '1'. This
        // is stricter than Compare, which follows the rules of the equals sign.
        if (type != inOther.type) {
            return false;
        }
        switch (type) {
            // A NULL matches a NULL here, unlike in an SQL comparison, so a search for NULL finds
            // the NULL items of an array.
            case Type::kNull: return true;
            case Type::kInt: return integer == inOther.integer;
            case Type::kReal:
                // Real numbers are compared by value and not by spelling, so 1.5 and 1.50 are the
                // same item.
                return std::strtod(real.c_str(), nullptr) == std::strtod(inOther.real.c_str(), nullptr);
            case Type::kText: return text == inOther.text;
            // A nested array matches nothing. Wanted gives no nested array to look for, so this
            // decides just that the array's own nested items are passed over.
            case Type::kArray: return false;
        }
        return false;
    }
};

using Items = std::vector<Item>;

/// The literal of an array; an empty one comes from JSON.
std::u16string ArrayLiteral(const Items& inItems) {
    if (inItems.empty()) {
        return u"JSON_TO_ARRAY('[]')";
    }
    Item array;
    array.type = Item::Type::kArray;
    array.items = inItems;
    return array.Literal();
}

// Wraps the items in one array item, so that the outer array and the nested ones go through the
// same conversion.
JsonNode ArrayJson(const Items& inItems) {
    Item array;
    array.type = Item::Type::kArray;
    array.items = inItems;
    return array.Json();
}

/// The type common to the items, as ARRAY_CONTAINS decides by it: NULL items are skipped, a nested array
/// gives its own, two types give the mixed one; nothing when no item has a type.
enum class Common { kNone, kInt, kReal, kText, kMixed };

// 1, NULL, 2 gives kInt; 1 and 'a' give kMixed; NULL alone, or no item, gives kNone. An array of
// integers next to an integer gives kInt too, which is why ModelContains also asks HasNested.
Common CommonType(const Items& inItems) {
    Common common = Common::kNone;
    for (const auto& item : inItems) {
        Common type = Common::kNone;
        switch (item.type) {
            case Item::Type::kInt: type = Common::kInt; break;
            case Item::Type::kReal: type = Common::kReal; break;
            case Item::Type::kText: type = Common::kText; break;
            case Item::Type::kArray: type = CommonType(item.items); break;
            case Item::Type::kNull: break;
        }
        // NULL items, and nested arrays that hold nothing typed, have no say; without this skip
        // they would reset what the items before them settled.
        if (type == Common::kNone) {
            continue;
        }
        // The first pair of unlike types settles the answer. An integer and a real number count as
        // unlike here, although Compare could weigh one against the other.
        if (common != Common::kNone && common != type) {
            return Common::kMixed;
        }
        common = type;
    }
    return common;
}

// Looks at the first level only, which is enough: an array nested deeper sits inside one that this
// already finds.
bool HasNested(const Items& inItems) {
    return std::any_of(inItems.begin(), inItems.end(),
                       [](const Item& inItem) { return inItem.type == Item::Type::kArray; });
}

// The third value keeps the model honest: a comparison that it cannot predict makes ModelContains
// give up, and the call is then not made at all.
enum class Comparison { kEqual, kDiffer, kUnknown };

/// Two items compared under the deciding array's type, which converts the other as = does; where that
/// conversion is not the model's to say (a text read as a number, a real number's text, a nested array),
/// unknown.
Comparison Compare(const Item& inDeciding, const Item& inOther, Common inType) {
    // Comes first because NULL takes no part in conversions: NULL equals NULL and differs from the
    // rest, nested arrays included.
    if (inDeciding.type == Item::Type::kNull || inOther.type == Item::Type::kNull) {
        return inDeciding.type == inOther.type ? Comparison::kEqual : Comparison::kDiffer;
    }
    if (inDeciding.type == Item::Type::kArray || inOther.type == Item::Type::kArray) {
        return Comparison::kUnknown;
    }
    // Items of one type need no conversion, so beyond this point the two types differ and neither
    // is NULL or an array.
    if (inDeciding.type == inOther.type) {
        return inDeciding.Matches(inOther) ? Comparison::kEqual : Comparison::kDiffer;
    }
    // Used for an integer against a real number, where both become doubles, so integers beyond 2
    // to the power of 53 are compared as rounded.
    const auto real = [](const Item& inItem) {
        return inItem.type == Item::Type::kInt ? static_cast<double>(inItem.integer)
                                               : std::strtod(inItem.real.c_str(), nullptr);
    };
    // With neither side a text and the types unlike, one is an integer and the other a real
    // number. Under a real array 2.0 equals 2; under an integer array the answer would hang on how
    // the real number is converted, so it is unknown.
    if (inType != Common::kText && inDeciding.type != Item::Type::kText &&
        inOther.type != Item::Type::kText) {
        if (inType == Common::kInt &&
            (inDeciding.type == Item::Type::kReal || inOther.type == Item::Type::kReal)) {
            return Comparison::kUnknown;
        }
        return real(inDeciding) == real(inOther) ? Comparison::kEqual : Comparison::kDiffer;
    }
    // An array of texts reads an integer as its decimal digits: '1' equals 1, while '01' and '1.0'
    // differ from it.
    if (inType == Common::kText && inOther.type == Item::Type::kInt) {
        return Utf16Of(std::to_string(inOther.integer)) == inDeciding.text ? Comparison::kEqual
                                                                           : Comparison::kDiffer;
    }
    return Comparison::kUnknown;
}

/// ARRAY_CONTAINS (inAll) or ARRAY_OVERLAP, as the guide and its cases put them: 0 for an empty array, NULL
/// where the deciding array's items cannot be compared, and an item of the second array may match one of the
/// first as often as it repeats. Nothing where the model cannot say.
std::optional<Expected> ModelContains(const Items& inFirst, const Items& inSecond, bool inAll) {
    // Stands ahead of the type check on purpose: an empty array has no common type and would
    // otherwise give NULL where 0 is expected.
    if (inFirst.empty() || inSecond.empty()) {
        return Expected::Count(0);
    }
    // The inner array is the one searched, and its type decides. For ARRAY_CONTAINS that is the
    // first argument; for ARRAY_OVERLAP it is the longer one, and the second when both are of
    // equal length. So the overlap of ['1','2'] and [2] is decided by the texts and finds '2'.
    const Items& outer = inAll ? inSecond : (inFirst.size() > inSecond.size() ? inSecond : inFirst);
    const Items& inner = inAll ? inFirst : (inFirst.size() > inSecond.size() ? inFirst : inSecond);
    const Common common = CommonType(inner);
    // Just the searched array is judged. The other may hold mixed types or nested arrays; those
    // come up item by item in Compare.
    if (common == Common::kNone || common == Common::kMixed || HasNested(inner)) {
        return Expected::Null();
    }
    std::size_t found = 0;
    for (const auto& wanted : outer) {
        bool present = false;
        for (const auto& item : inner) {
            // The deciding item goes first, since Compare treats its two sides differently. An
            // equal item met earlier ends the search, so an unknown comparison matters just when
            // no match came before it.
            const Comparison comparison = Compare(item, wanted, common);
            if (comparison == Comparison::kUnknown) {
                return std::nullopt;
            }
            if (comparison == Comparison::kEqual) {
                present = true;
                break;
            }
        }
        // Counts wanted items and does not use up what they match: [1] contains [1,1], because
        // both wanted items find the same 1 and found reaches 2 of 2.
        found += present ? 1 : 0;
        // One common item is enough for an overlap, so the rest, which might hold unknown
        // comparisons, is not looked at.
        if (present && !inAll) {
            return Expected::Count(1);
        }
    }
    // For an overlap this point means that nothing matched, so it gives 0. For ARRAY_CONTAINS it
    // is 1 if each wanted item was found.
    return Expected::Count(inAll && found == outer.size() ? 1 : 0);
}

// Each test instance is one seed. The helpers draw from the shared mDraw in a fixed order, so a
// failure comes back under the same seed, and an added or removed draw changes what follows it.
// Queries run through Ask, AskAll or AskValues, and most results are held against a model's
// Expected by Check or Run.
class GeneratedJsonTest : public SqlTest, public testing::WithParamInterface<std::uint32_t> {
protected:
    // The seed is the test's parameter, so the drawn values depend on nothing else that this class
    // keeps.
    GeneratedJsonTest() : mDraw(GetParam()) {}

    /// The first row of a query, each value as text or NULL.
    std::vector<Text> Ask(const std::u16string& inQuery,
                          const std::vector<smart_ptr<I_Value>>& inBinds = {}) {
        const auto binds = MakeRef<zsql::BindValues>(inBinds);
        // Without bind values a null pointer is passed instead of an empty list.
        const auto cursor = mSql->SqlSelect(String(inQuery), {}, inBinds.empty() ? nullptr : binds);
        std::vector<Text> row;
        // A missing cursor or an empty result gives a row without values. Check demands exactly
        // one value, so it reports that as a failure and does not mistake it for NULL.
        if (cursor && cursor->NextRecord()) {
            for (std::uint16_t index = 0; index < cursor->get_FieldCount(); ++index) {
                // Fields are numbered from 1 while the loop counts from 0, hence the added one;
                // AskAll and AskValues do the same.
                const auto value = ReadFieldContent(*cursor->get_Field(index + 1));
                row.push_back(value->get_IsNull() ? Text() : Text(value->get_String().view()));
            }
        }
        return row;
    }

    /// Every row of a query.
    std::vector<std::vector<Text>> AskAll(const std::u16string& inQuery) {
        // Unlike Ask this reads on to the end. A missing cursor gives no rows, so callers compare
        // the count of rows before they index into them.
        const auto cursor = mSql->SqlSelect(String(inQuery));
        std::vector<std::vector<Text>> rows;
        while (cursor && cursor->NextRecord()) {
            auto& row = rows.emplace_back();
            for (std::uint16_t index = 0; index < cursor->get_FieldCount(); ++index) {
                const auto value = ReadFieldContent(*cursor->get_Field(index + 1));
                row.push_back(value->get_IsNull() ? Text() : Text(value->get_String().view()));
            }
        }
        return rows;
    }

    /// Runs one call and holds its answer against the model; a failure tells the kind in its first word.
    void Check(const char* inKind, const std::u16string& inCall, const Expected& inExpected,
               const std::vector<smart_ptr<I_Value>>& inBinds = {}, const std::u16string& inFrom = u"") {
        // Errors of the database are turned into test failures here, so one refused call is
        // reported with its text and the remaining calls of the seed still run.
        try {
            const auto row = Ask(u"SELECT " + inCall + inFrom, inBinds);
            // Holds is reached only when there is a value to look at; the size test before it
            // guards row[0].
            if (row.size() != 1 || !inExpected.Holds(row[0])) {
                std::string values;
                for (const auto& bind : inBinds) {
                    // Texts are cut in the message because a deep document can run to thousands of
                    // characters.
                    values += bind->get_IsNull()
                                  ? " NULL"
                                  : " '" + Utf8Of(bind->get_String().view()).substr(0, 300) + "'";
                }
                ADD_FAILURE() << inKind << ": " << Utf8Of(inCall).substr(0, 600) << values << "\n  ours "
                              << (row.empty() ? "no row"
                                  : row[0]    ? "'" + Utf8Of(*row[0]).substr(0, 300) + "'"
                                              : "NULL")
                              << "\n  expected " << inExpected.Show().substr(0, 300);
            }
        } catch (const xException& error) {
            ADD_FAILURE() << inKind << " (error): " << Utf8Of(inCall).substr(0, 400) << "\n  "
                          << error.get_ErrorString().toUtf8();
        } catch (const std::exception& error) {
            ADD_FAILURE() << inKind << " (exception): " << Utf8Of(inCall).substr(0, 400) << "\n  "
                          << error.what();
        }
    }

    /// Passes a text to a call as a literal, a bind value or a column of the one row of src.
    class Arguments {
    public:
        // The way is drawn once for a call, so that its texts all go as literals, as bind values
        // or as columns. An object serves one call: its binds and cells add up and are not reset.
        explicit Arguments(JsonGenerator& ioDraw) : mDraw(ioDraw), mMode(ioDraw.Below(3)) {}

        // Returns what to write into the call and remembers the value. Bind values go by position,
        // so Pass must be called in the order in which the results stand in the query; two calls
        // within one expression would leave that order to the compiler.
        std::u16string Pass(const Text& inText) {
            if (mMode == 0) {
                return inText ? Quoted(*inText) : u"NULL";
            }
            if (mMode == 1) {
                // A NULL is bound as a value of the string type that holds nothing, so the marker
                // has a type even without a text.
                mBinds.push_back(inText ? CreateValueString(*inText) : CreateValue(EValueType::kString));
                return u"?";
            }
            mCells.push_back(inText);
            // The size after the push is the number of the column: the first cell becomes t1. The
            // table src has six columns, which is the most that a call may pass this way.
            return u"t" + Utf16Of(std::to_string(mCells.size()));
        }

        std::u16string PassNumber(std::optional<std::int64_t> inNumber) {
            // The grammar takes no NULL literal for an index.
            if (mMode == 1 || !inNumber) {
                // A NULL index becomes a bind value whatever way was drawn, so Binds() may hold
                // something even for a call of literals. Callers hand it on in each case.
                mBinds.push_back(inNumber ? CreateValueLLong(*inNumber) : CreateValue(EValueType::kLLong));
                return u"?";
            }
            return inNumber ? IntegerLiteral(*inNumber) : u"NULL";
        }

        /// " FROM src" after the row is written, when a column was passed.
        std::u16string From(GeneratedJsonTest& ioTest) {
            // To be called after the last Pass, when the cells are complete. With literals or bind
            // values there are none, and the query then needs no table.
            if (mCells.empty()) {
                return u"";
            }
            std::vector<smart_ptr<I_Value>> values;
            // Fills up to the six columns of src, because the INSERT below names six markers; the
            // cells not used are NULL.
            for (std::size_t at = 0; at < 6; ++at) {
                values.push_back(at < mCells.size() && mCells[at] ? CreateValueString(*mCells[at])
                                                                  : CreateValue(EValueType::kString));
            }
            mShown = values;
            // The table must hold one row and no more: a row left from the call before would give
            // the query a second one, and Ask would read whichever comes first.
            ioTest.Execute("DELETE FROM src");
            ioTest.Execute("INSERT INTO src VALUES (?, ?, ?, ?, ?, ?)", MakeRef<zsql::BindValues>(values));
            return u" FROM src";
        }

        const std::vector<smart_ptr<I_Value>>& Binds() const { return mBinds; }
        /// The cells of src, to tell them in a failure.
        const std::vector<smart_ptr<I_Value>>& Cells() const { return mShown; }

    private:
        JsonGenerator& mDraw;
        std::size_t mMode;
        std::vector<smart_ptr<I_Value>> mBinds;
        std::vector<Text> mCells;
        std::vector<smart_ptr<I_Value>> mShown;
    };

    void Run(const char* inKind, Arguments& ioArguments, const std::u16string& inCall,
             const Expected& inExpected) {
        // The row has to be in src before the query runs. The call text is complete by now, since
        // the caller builds it with Pass before it enters this function.
        const std::u16string from = ioArguments.From(*this);
        try {
            // A first, quiet attempt: an answer that holds ends here, and anything else goes on to
            // Check, which asks the same query and words the failure.
            const auto row = Ask(u"SELECT " + inCall + from, ioArguments.Binds());
            if (row.size() == 1 && inExpected.Holds(row[0])) {
                return;
            }
        } catch (const std::exception&) {
        }
        std::vector<smart_ptr<I_Value>> shown = ioArguments.Binds();
        shown.insert(shown.end(), ioArguments.Cells().begin(), ioArguments.Cells().end());
        Check(inKind, inCall, inExpected,
              shown.size() == ioArguments.Binds().size() ? shown : ioArguments.Binds(), from);
        // Check shows the call and its bind values, and a call through columns reads just t1, t2
        // and so on; the texts behind those names are told here.
        if (!ioArguments.Cells().empty()) {
            std::string cells;
            for (const auto& cell : ioArguments.Cells()) {
                cells += cell->get_IsNull() ? " NULL"
                                            : " '" + Utf8Of(cell->get_String().view()).substr(0, 300) + "'";
            }
            ADD_FAILURE() << "  (cells" << cells << ")";
        }
    }

    /// A document's text: mostly valid, now and then spoiled, empty or NULL.
    Text DocumentText(std::optional<JsonNode>& outDocument) {
        // outDocument stays empty on this path, which tells the caller that the text stands for no
        // known document.
        if (mDraw.OneIn(20)) {
            return mDraw.OneIn(2) ? Text() : Text(u"");
        }
        // Once in fifteen the document is a deep nest. The depths 511, 512 and 513 lie on both
        // sides of the 512 levels from which ReadRowsAsJson derives its limit of 515.
        const JsonNode document =
            mDraw.OneIn(15)
                ? mDraw.Deep(static_cast<int>(mDraw.Pick(std::vector<std::size_t>{50, 511, 512, 513, 1000})))
                : mDraw.Document(static_cast<int>(mDraw.Below(5)));
        const std::u16string text = mDraw.Write(document);
        // A spoiled text may by chance still be JSON. outDocument is left empty all the same; the
        // models parse the text themselves and so do not depend on it.
        if (mDraw.OneIn(6)) {
            return mDraw.Spoil(text);
        }
        // Deeper than the dialect takes, or holding a number beyond a double's range: no JSON to it.
        if (ParseJson(text)) {
            outDocument = document;
        }
        return text;
    }

    // Chooses a delimiter that the steps do not hold, so that the joined path splits back into the
    // same steps. A NULL is given without that check: should a step then hold a comma, the model
    // splits the joined text the same way and expects the result of that other path.
    Text Delimiter(const std::vector<std::u16string>& inSteps) {
        static const std::vector<std::u16string> delimiters = {u",", u"/", u"::", u";", u"\U0001F600", u"."};
        if (mDraw.OneIn(6)) {
            return Text();
        }
        for (int attempt = 0; attempt < 4; ++attempt) {
            const std::u16string delimiter = mDraw.Pick(delimiters);
            const bool clean = std::none_of(
                inSteps.begin(), inSteps.end(),
                [&](const std::u16string& inStep) { return inStep.find(delimiter) != std::u16string::npos; });
            // A single empty step would join to the empty path, which means no path at all, so it
            // is refused and ends with the empty delimiter.
            if (clean && !(inSteps.size() == 1 && inSteps[0].empty())) {
                return delimiter;
            }
        }
        // After four misses the empty delimiter remains, under which the whole path is one step.
        // Callers must then pass just the first step, as CallOneJsonFunction does.
        return u"";
    }

    void CallJsonFunctions() {
        for (int documentCount = 0; documentCount < kDocumentsPerSeed; ++documentCount) {
            std::optional<JsonNode> document;
            const Text text = DocumentText(document);
            for (int count = 0; count < kCallsPerDocument; ++count) {
                // The same text is used for eight calls, each with its own function, path and way
                // of passing the arguments.
                CallOneJsonFunction(text, document);
            }
        }
    }

    void CallOneJsonFunction(const Text& inText, const std::optional<JsonNode>& inDocument) {
        Arguments arguments(mDraw);
        // Without a known document a null node stands in, so that a path can still be drawn for a
        // text that is empty, spoiled or NULL.
        const JsonNode document = inDocument ? *inDocument : JsonNode();
        std::vector<std::u16string> steps = mDraw.Path(document);
        Text delimiter = Delimiter(steps);
        // A NULL delimiter means the comma, so the steps are joined by one; the empty delimiter
        // takes the comma here too but is put right just below.
        Text path = Join(steps, delimiter && !delimiter->empty() ? *delimiter : u",");
        if (delimiter && delimiter->empty()) {
            path = steps.empty() ? u"" : steps[0];
        }
        if (mDraw.OneIn(12)) {
            path = mDraw.OneIn(2) ? Text() : Text(u"");
        }
        // Seven outcomes share five branches: the functions with a path get two of seven each, the
        // three without one get one each.
        switch (mDraw.Below(7)) {
            case 0:
                Run("length", arguments, u"JSON_LENGTH(" + arguments.Pass(inText) + u")",
                    ModelLength(inText));
                break;
            case 1:
                Run("typeof", arguments, u"JSON_TYPEOF(" + arguments.Pass(inText) + u")",
                    ModelTypeof(inText));
                break;
            case 2:
                Run("format", arguments, u"JSON_FORMAT(" + arguments.Pass(inText) + u")",
                    ModelFormat(inText));
                break;
            case 3:
            case 4: {
                // Binds go in the order of the markers, so each argument is passed in its turn.
                std::u16string call = u"JSON_EXTRACT_PATH(" + arguments.Pass(inText);
                call += u", " + arguments.Pass(path);
                // The delimiter can be left out just when it is the comma, the default, and then
                // it is left out half the time. A NULL one is passed, to see that it too means the
                // comma.
                const bool givesDelimiter = !delimiter || *delimiter != u"," || mDraw.OneIn(2);
                call += givesDelimiter ? u", " + arguments.Pass(delimiter) + u")" : u")";
                Run("extract", arguments, call, ModelExtract(inText, path, delimiter));
                break;
            }
            default: {
                const bool isSet = mDraw.OneIn(2);
                const JsonNode newValue = mDraw.Document(static_cast<int>(mDraw.Below(3)));
                Text value = mDraw.Write(newValue);
                if (mDraw.OneIn(10)) {
                    // One in three of these is NULL; the rest are split between the empty text and
                    // a spoiled one. The three have different outcomes in ModelChange: NULL, the
                    // unchanged document, and NULL for a text that no longer parses.
                    value = mDraw.OneIn(3) ? Text() : mDraw.OneIn(2) ? Text(u"") : Text(mDraw.Spoil(*value));
                }
                std::u16string call =
                    std::u16string(isSet ? u"JSON_SET(" : u"JSON_INSERT(") + arguments.Pass(inText);
                call += u", " + arguments.Pass(path);
                call += u", " + arguments.Pass(value);
                // The value for a call without the flag: the model takes JSON_SET to create by
                // default. For JSON_INSERT it stays true and has no effect.
                bool create = true;
                // In JSON_SET the flag stands before the delimiter, so it must be written whenever
                // a delimiter follows, and otherwise half the time. JSON_INSERT takes no flag.
                if (isSet && (mDraw.OneIn(2) || !delimiter || *delimiter != u",")) {
                    create = !mDraw.OneIn(3);
                    call += create ? u", 1" : u", 0";
                }
                // The comma is left out as the default. This matches the condition above: whenever
                // a delimiter is written here for JSON_SET, the flag is already in the call.
                call +=
                    (delimiter && *delimiter == u",") ? std::u16string() : u", " + arguments.Pass(delimiter);
                call += u")";
                Run(isSet ? "set" : "insert", arguments, call,
                    ModelChange(isSet, inText, path, value, create, delimiter));
                break;
            }
        }
    }

    SqlValue Value() {
        SqlValue value;
        // Nine outcomes for eight branches: the default takes two of them, so plain texts come up
        // twice as often as the other kinds.
        switch (mDraw.Below(9)) {
            case 0:
                value.literal = u"NULL";
                value.isNull = true;
                // A NULL bind carries a type, and both a text and a number are tried, since a
                // builder must give null for either.
                value.bind = CreateValue(mDraw.OneIn(2) ? EValueType::kString : EValueType::kLLong);
                break;
            case 1: {
                const std::int64_t number = mDraw.Pick(EdgeIntegers());
                value.literal = IntegerLiteral(number);
                value.json = JsonNumber(std::to_string(number));
                value.bind = CreateValueLLong(number);
                break;
            }
            case 2: {
                const std::string real = mDraw.Pick(EdgeReals());
                // The literal and the JSON use the same spelling, while the bind value passes
                // through a double; the comparison by value lets both meet the same expectation.
                value.literal = Utf16Of(real);
                value.json = JsonNumber(real);
                value.bind = CreateValueDouble(std::strtod(real.c_str(), nullptr));
                break;
            }
            case 3:
                value.json.kind = mDraw.OneIn(2) ? Kind::kTrue : Kind::kFalse;
                value.literal = value.json.kind == Kind::kTrue ? u"TRUE" : u"FALSE";
                value.bind = CreateValue(EValueType::kBoolean);
                value.bind->put_Boolean(value.json.kind == Kind::kTrue);
                break;
            case 4: {
                // Arrays get no bind value, so CallBuilders writes them as literals even in a call
                // that otherwise binds. Reals are left out of them.
                const Items items = ArrayItems(3, false);
                value.literal = ArrayLiteral(items);
                value.json = ArrayJson(items);
                break;
            }
            case 5: {
                // Bytes are a string of Base64.
                static const std::vector<std::pair<std::u16string, std::vector<std::uint8_t>>> bytes = {
                    {u"X'00'", {0}},
                    {u"X'FFFE01'", {0xFF, 0xFE, 0x01}},
                    {u"X'41424344'", {0x41, 0x42, 0x43, 0x44}}};
                const auto& [literal, data] = mDraw.Pick(bytes);
                value.literal = literal;
                // The expected text comes from this class's own Base64: the bytes 41 42 43 44 must
                // give QUJDRA==, and a single zero byte AA==.
                value.json = JsonString(Base64(data));
                value.bind = CreateValue(EValueType::kVarBinary);
                value.bind->put_Data(data);
                break;
            }
            case 6:
                // What JSON cannot hold is null.
                value.literal = mDraw.OneIn(2) ? u"(1e308 * 10)" : u"(-1e308 * 10)";
                value.bind = CreateValueDouble(mDraw.OneIn(2) ? HUGE_VAL : -HUGE_VAL);
                break;
            default:
                value.json = JsonString(mDraw.Text(5));
                value.literal = Quoted(value.json.text);
                value.bind = CreateValueString(value.json.text);
                break;
        }
        return value;
    }

    void CallBuilders() {
        for (int count = 0; count < 30; ++count) {
            // None to five values, so the builders are also called without arguments and must then
            // give [] or {}.
            std::vector<SqlValue> values(mDraw.Below(6));
            for (auto& value : values) {
                value = Value();
            }
            switch (mDraw.Below(3)) {
                case 0: {
                    // Through literals and bind values.
                    std::u16string call = u"JSON_BUILD_ARRAY(";
                    JsonNode expected;
                    expected.kind = Kind::kArray;
                    std::vector<smart_ptr<I_Value>> binds;
                    // When bound, literals and markers can stand side by side in one call, because
                    // a value without a bind form stays a literal.
                    const bool bound = mDraw.OneIn(2);
                    for (std::size_t at = 0; at < values.size(); ++at) {
                        const bool asBind = bound && values[at].bind;
                        call += (at ? u", " : u"") + (asBind ? u"?" : values[at].literal);
                        if (asBind) {
                            // Added in the same pass that writes the markers, which keeps the
                            // order of the two the same.
                            binds.push_back(values[at].bind);
                        }
                        expected.items.push_back(values[at].json);
                    }
                    Check("build_array", call + u")", Expected::Json(expected), binds);
                    // A number as the new value of JSON_SET is that number; what JSON cannot hold gives NULL.
                    for (const auto& value : values) {
                        // Goes on with numbers, with the values that JSON cannot hold and with SQL
                        // NULL. Strings, Booleans, arrays and bytes are passed over, as JSON_SET
                        // would read a text as JSON and not as a value.
                        if (value.json.kind != Kind::kNumber &&
                            !(value.bind && value.literal.starts_with(u"(")) && !value.isNull) {
                            continue;
                        }
                        JsonNode changed;
                        changed.kind = Kind::kObject;
                        changed.members.emplace_back(u"a", value.json);
                        // An infinite value and NULL both come here with null as their JSON, but
                        // as the new value of JSON_SET they make the whole answer NULL and not a
                        // member that is null.
                        const Expected set =
                            value.json.kind == Kind::kNumber ? Expected::Json(changed) : Expected::Null();
                        const bool asBind = mDraw.OneIn(2);
                        Check("set_number", u"JSON_SET('{}', 'a', " + (asBind ? u"?" : value.literal) + u")",
                              set,
                              asBind ? std::vector<smart_ptr<I_Value>>{value.bind}
                                     : std::vector<smart_ptr<I_Value>>{});
                    }
                    break;
                }
                case 1: {
                    // Keys are texts, numbers read as their text, and now and then NULL.
                    std::u16string call = u"JSON_BUILD_OBJECT(";
                    JsonNode expected;
                    expected.kind = Kind::kObject;
                    // An odd count leaves the last name without a value, and the model then
                    // expects NULL for the whole call. A NULL key has the same effect.
                    bool isNull = values.size() % 2 != 0;
                    for (std::size_t at = 0; at < values.size(); ++at) {
                        if (at % 2 == 0) {
                            const std::u16string name = mDraw.Name();
                            const bool nullKey = mDraw.OneIn(12);
                            call += (at ? u", " : u"") + (nullKey ? u"NULL" : Quoted(name));
                            isNull = isNull || nullKey;
                            // The name goes in with null for now, and the next round, at an odd
                            // index, puts the value in its place.
                            expected.members.emplace_back(name, JsonNode());
                        } else {
                            call += u", " + values[at].literal;
                            expected.members.back().second = values[at].json;
                        }
                    }
                    Check("build_object", call + u")", isNull ? Expected::Null() : Expected::Json(expected));
                    break;
                }
                default: {
                    Items keys;
                    Items items;
                    JsonNode expected;
                    expected.kind = Kind::kObject;
                    const std::size_t pairs = 1 + mDraw.Below(4);
                    bool isNull = false;
                    for (std::size_t at = 0; at < pairs; ++at) {
                        Item key;
                        key.type = mDraw.OneIn(5) ? Item::Type::kInt : Item::Type::kText;
                        // The integer and the text are both drawn, and the type alone decides
                        // which one counts. An integer key is expected as its decimal text.
                        key.integer = mDraw.Pick(EdgeIntegers());
                        key.text = mDraw.Name();
                        keys.push_back(key);
                        Item item = ArrayItem(1, false);
                        items.push_back(item);
                        expected.members.emplace_back(
                            key.type == Item::Type::kInt ? Utf16Of(std::to_string(key.integer)) : key.text,
                            item.Json());
                    }
                    // The two shapes of JSON_OBJECT: one array in which keys and values take
                    // turns, or an array of keys and one of values.
                    if (mDraw.OneIn(2)) {
                        Items together;
                        for (std::size_t at = 0; at < pairs; ++at) {
                            together.push_back(keys[at]);
                            together.push_back(items[at]);
                        }
                        // Taking off the last item leaves a key without its value, and NULL is
                        // expected. Each pair gives two items, so the array without it has an odd
                        // count of at least 1.
                        if (mDraw.OneIn(6)) {
                            together.pop_back();
                            isNull = true;
                        }
                        Check("json_object", u"JSON_OBJECT(" + ArrayLiteral(together) + u")",
                              isNull ? Expected::Null() : Expected::Json(expected));
                    } else {
                        Check("json_object",
                              u"JSON_OBJECT(" + ArrayLiteral(keys) + u", " + ArrayLiteral(items) + u")",
                              Expected::Json(expected));
                    }
                    break;
                }
            }
        }
    }

    // Draws one item. A depth of 0 rules out nested arrays, which ends the recursion with
    // ArrayItems; each nesting uses up one level.
    Item ArrayItem(int inDepth, bool inWithReals) {
        Item item;
        switch (mDraw.Below(inDepth > 0 ? 6 : 5)) {
            // The item stays as it was made, a NULL.
            case 0: break;
            case 1:
            case 2:
                item.type = Item::Type::kInt;
                // Half the integers are from 0 to 3, so that arrays repeat items and searches have
                // something to find; edge values alone would seldom match.
                item.integer =
                    mDraw.OneIn(2) ? mDraw.Pick(EdgeIntegers()) : static_cast<std::int64_t>(mDraw.Below(4));
                break;
            case 3:
                // Where the caller cannot have reals, this draw gives a text instead.
                if (inWithReals) {
                    item.type = Item::Type::kReal;
                    item.real = mDraw.OneIn(2) ? mDraw.Pick(EdgeReals()) : std::string("1.5");
                    break;
                }
                [[fallthrough]];
            case 4:
                item.type = Item::Type::kText;
                // The short list holds 'a' and 'A', which differ in case, '1', which looks like
                // the integer, and the empty text, which must not be taken for NULL.
                item.text = mDraw.OneIn(2) ? mDraw.Text(3)
                                           : mDraw.Pick(std::vector<std::u16string>{u"a", u"A", u"1", u""});
                break;
            default:
                item.type = Item::Type::kArray;
                item.items = ArrayItems(inDepth - 1, inWithReals);
                // A nested array gets at least one item, because its literal is written as
                // ARRAY[...] and the way around by JSON in ArrayLiteral covers just the outer
                // array.
                if (item.items.empty()) {
                    item.items.push_back(ArrayItem(0, inWithReals));
                }
                break;
        }
        return item;
    }

    Items ArrayItems(int inDepth, bool inWithReals) {
        // One array in eight is empty; the others have one to five items.
        Items items(mDraw.OneIn(8) ? 0 : 1 + mDraw.Below(5));
        // Arrays of one type are the common case, and the one that ARRAY_CONTAINS can compare.
        const bool oneType = mDraw.OneIn(2);
        for (auto& item : items) {
            item = ArrayItem(inDepth, inWithReals);
            // The first item sets the type. NULLs may stay among the others, since CommonType
            // skips them.
            if (oneType && &item != &items[0] && item.type != Item::Type::kNull) {
                const Item first = items[0];
                // Just integers and texts are followed: the redraw below asks for no real number
                // and no nested array, so with such a first item the loop would end at nothing but
                // a NULL.
                if (first.type == Item::Type::kInt || first.type == Item::Type::kText) {
                    item = ArrayItem(0, false);
                    // Ends on the type of the first item or on a NULL, either of which leaves the
                    // common type as it is.
                    while (item.type != first.type && item.type != Item::Type::kNull) {
                        item = ArrayItem(0, false);
                    }
                }
            }
        }
        return items;
    }

    /// The text of a scalar item as a cell shows it, or nothing where the model cannot say it exactly.
    static std::optional<std::u16string> ItemText(const Item& inItem) {
        // Real numbers give nothing because their spelling in a cell is not certain; NULL and
        // arrays have no scalar text. Callers that dereference the result must rule these out
        // first.
        switch (inItem.type) {
            case Item::Type::kInt: return Utf16Of(std::to_string(inItem.integer));
            case Item::Type::kText: return inItem.text;
            default: return std::nullopt;
        }
    }

    /// The text of an item as ARRAY_TO_STRING writes it: a nested array is its items joined by commas, with
    /// "NULL" for a NULL one.
    static std::u16string JoinedText(const Item& inItem) {
        // Real numbers must not come here, as ItemText has nothing for them; the ARRAY_TO_STRING
        // case leaves out arrays drawn with reals for this reason.
        if (inItem.type != Item::Type::kArray) {
            return inItem.type == Item::Type::kNull ? u"NULL" : *ItemText(inItem);
        }
        std::u16string text;
        for (std::size_t at = 0; at < inItem.items.size(); ++at) {
            // Inside a nested array the comma is fixed, whatever delimiter the outer call has, and
            // so is NULL in letters. An array of 2 and NULL gives '2,NULL'.
            text += (at ? u"," : u"") + JoinedText(inItem.items[at]);
        }
        return text;
    }

    // Picks the comparison by type: a real number by value, a nested array by meaning, an integer
    // or a text to the letter.
    Expected ItemExpected(const Item& inItem) {
        switch (inItem.type) {
            case Item::Type::kNull: return Expected::Null();
            case Item::Type::kReal: return Expected::Number(inItem.real);
            case Item::Type::kArray: return Expected::Json(inItem.Json());
            default: return Expected::Exactly(*ItemText(inItem));
        }
    }

    std::optional<std::int64_t> Index(std::size_t inCount) {
        // 4294967297 is 2 to the power of 32 plus 1: cut to 32 bits it would turn into 1 and find
        // the first item, and 4294967296 would turn into 0. The model expects both to be past the
        // end.
        static const std::vector<std::int64_t> beyond = {0, -1, 4294967297, 4294967296, INT64_MAX, INT64_MIN};
        if (mDraw.OneIn(12)) {
            return std::nullopt;
        }
        // Two times in three an index within the array, if there is one. The rest are half the
        // position just past the end and half the far ones.
        if (inCount > 0 && !mDraw.OneIn(3)) {
            return static_cast<std::int64_t>(1 + mDraw.Below(inCount));
        }
        return mDraw.OneIn(2) ? static_cast<std::int64_t>(inCount + 1) : mDraw.Pick(beyond);
    }

    static bool InRange(std::optional<std::int64_t> inIndex, std::size_t inCount) {
        // False for a NULL index, so a true answer also allows the index to be dereferenced.
        return inIndex && *inIndex >= 1 && *inIndex <= static_cast<std::int64_t>(inCount);
    }

    /// An item to look for: one of the array's own, or another of any type.
    Item Wanted(const Items& inItems) {
        // Half the time an item that the array holds, so that searches succeed often enough. A
        // nested array drawn here is dropped for a scalar, as Matches would not find it.
        if (!inItems.empty() && mDraw.OneIn(2)) {
            const Item& item = mDraw.Pick(inItems);
            if (item.type != Item::Type::kArray) {
                return item;
            }
        }
        return ArrayItem(0, true);
    }

    void CallArrayFunctions() {
        for (int count = 0; count < kArrayCallsPerSeed; ++count) {
            // Reals are drawn for half the calls, since some expectations, such as the joined
            // text, can be made just without them.
            const bool withReals = mDraw.OneIn(2);
            const Items items = ArrayItems(2, withReals);
            const std::u16string array = ArrayLiteral(items);
            Arguments arguments(mDraw);
            switch (mDraw.Below(12)) {
                case 0: {
                    const auto index = Index(items.size());
                    // Null when the index is NULL or outside, so that a single test covers both,
                    // and the subtraction happens for valid indexes alone.
                    const Item* item = InRange(index, items.size()) ? &items[*index - 1] : nullptr;
                    if (item && item->type == Item::Type::kArray) {
                        // PassNumber adds to the bind values while the arguments are built, and
                        // Binds() gives a reference to the same list. So Check sees the new value
                        // in whatever order the compiler evaluates the two.
                        Check("element",
                              u"ARRAY_TO_JSON((" + array + u")[" + arguments.PassNumber(index) + u"])",
                              Expected::Json(item->Json()), arguments.Binds());
                    } else {
                        Check("element", u"(" + array + u")[" + arguments.PassNumber(index) + u"]",
                              item ? ItemExpected(*item) : Expected::Null(), arguments.Binds());
                    }
                    break;
                }
                case 1:
                    Check("length", u"ARRAY_LENGTH(" + array + u")", Expected::Count(items.size()));
                    break;
                case 2:
                case 3: {
                    const Item wanted = Wanted(items);
                    const bool withStart = mDraw.OneIn(2);
                    // Without a start argument the search begins at 1, and so it does below when
                    // the argument is given but NULL.
                    const auto start = withStart ? Index(items.size()) : std::optional<std::int64_t>(1);
                    std::int64_t found = 0;
                    // A start that is NULL, zero or negative searches from the first item. A start
                    // past the end skips the loop, and 0 is expected, the same as for an item that
                    // is not there.
                    const std::int64_t from = std::max<std::int64_t>(start.value_or(1), 1);
                    for (std::int64_t at = from; at <= static_cast<std::int64_t>(items.size()); ++at) {
                        if (items[at - 1].Matches(wanted)) {
                            found = at;
                            break;
                        }
                    }
                    Check("position",
                          u"ARRAY_POSITION(" + array + u", " + wanted.Literal() +
                              (withStart ? u", " + arguments.PassNumber(start) : u"") + u")",
                          Expected::Count(found), arguments.Binds());
                    break;
                }
                case 4: {
                    const Item wanted = Wanted(items);
                    Items positions;
                    Items kept;
                    Items replaced;
                    const Item other = ArrayItem(0, withReals);
                    // One pass prepares the three answers: the positions counted from 1, the array
                    // without its matches, and the array with each match replaced. For 5, 7, 5 and
                    // the item 5 these are [1,3], [7] and [other,7,other].
                    for (std::size_t at = 0; at < items.size(); ++at) {
                        const bool matches = items[at].Matches(wanted);
                        if (matches) {
                            Item position;
                            position.type = Item::Type::kInt;
                            position.integer = static_cast<std::int64_t>(at + 1);
                            positions.push_back(position);
                        } else {
                            kept.push_back(items[at]);
                        }
                        replaced.push_back(matches ? other : items[at]);
                    }
                    switch (mDraw.Below(3)) {
                        case 0:
                            Check(
                                "positions",
                                u"ARRAY_TO_JSON(ARRAY_POSITIONS(" + array + u", " + wanted.Literal() + u"))",
                                Expected::Json(ArrayJson(positions)));
                            break;
                        case 1:
                            Check("remove",
                                  u"ARRAY_TO_JSON(ARRAY_REMOVE(" + array + u", " + wanted.Literal() + u"))",
                                  Expected::Json(ArrayJson(kept)));
                            break;
                        default:
                            Check("replace",
                                  u"ARRAY_TO_JSON(ARRAY_REPLACE(" + array + u", " + wanted.Literal() + u", " +
                                      other.Literal() + u"))",
                                  Expected::Json(ArrayJson(replaced)));
                            break;
                    }
                    break;
                }
                case 5: {
                    const Item added = ArrayItem(1, withReals);
                    // The four results are worked out before one of them is drawn. For this to be
                    // simple the second array is drawn in each case, which also keeps the count of
                    // draws independent of the branch.
                    Items appended = items;
                    appended.push_back(added);
                    Items prepended = {added};
                    prepended.insert(prepended.end(), items.begin(), items.end());
                    const Items second = ArrayItems(1, withReals);
                    Items concatenated = items;
                    concatenated.insert(concatenated.end(), second.begin(), second.end());
                    // As many copies as the array has items: ARRAY_FILL keeps the length, and an
                    // empty array stays empty.
                    Items filled(items.size(), added);
                    switch (mDraw.Below(4)) {
                        case 0:
                            Check("append",
                                  u"ARRAY_TO_JSON(ARRAY_APPEND(" + array + u", " + added.Literal() + u"))",
                                  Expected::Json(ArrayJson(appended)));
                            break;
                        case 1:
                            Check("prepend",
                                  u"ARRAY_TO_JSON(ARRAY_PREPEND(" + added.Literal() + u", " + array + u"))",
                                  Expected::Json(ArrayJson(prepended)));
                            break;
                        case 2:
                            Check(
                                "concat",
                                u"ARRAY_TO_JSON(ARRAY_CONCAT(" + array + u", " + ArrayLiteral(second) + u"))",
                                Expected::Json(ArrayJson(concatenated)));
                            break;
                        default:
                            Check("fill",
                                  u"ARRAY_TO_JSON(ARRAY_FILL(" + array + u", " + added.Literal() + u"))",
                                  Expected::Json(ArrayJson(filled)));
                            break;
                    }
                    break;
                }
                case 6: {
                    const auto index = Index(items.size());
                    Item value = ArrayItem(0, withReals);
                    // Holds for an index that is NULL or outside the array: ARRAY_SET neither
                    // appends nor ignores it but gives NULL.
                    Expected expected = Expected::Null();
                    if (InRange(index, items.size())) {
                        Items changed = items;
                        Item& old = changed[*index - 1];
                        // The new value takes the old item's type; draw one of that type, or NULL.
                        if (old.type != Item::Type::kNull && old.type != Item::Type::kArray &&
                            value.type != Item::Type::kNull) {
                            // Copying the old item takes over its type, and then each content is
                            // drawn anew, of which just the one for that type counts. An old NULL
                            // has no type to keep, so the value drawn above stays.
                            value = old;
                            value.integer = mDraw.Pick(EdgeIntegers());
                            value.text = mDraw.Text(3);
                            value.real = mDraw.Pick(EdgeReals());
                        }
                        // No new nested array is made here; a nested item is replaced by NULL.
                        if (old.type == Item::Type::kArray) {
                            value = Item();
                        }
                        // old refers into changed, so this line changes the expected array. It has
                        // to stand after the tests above, which still need the old type.
                        old = value;
                        expected = Expected::Json(ArrayJson(changed));
                    }
                    Check("set",
                          u"ARRAY_TO_JSON(ARRAY_SET(" + array + u", " + arguments.PassNumber(index) + u", " +
                              value.Literal() + u"))",
                          expected, arguments.Binds());
                    break;
                }
                case 7: {
                    // The spelling of a real number in the joined text is not something the model
                    // can say, so no call is made for such arrays.
                    if (withReals) {
                        break;
                    }
                    static const std::vector<std::u16string> delimiters = {u",", u"-", u"", u"::",
                                                                           u"\U0001F600"};
                    const std::u16string delimiter = mDraw.Pick(delimiters);
                    // The four forms of the third argument: left out, a literal NULL, the literal
                    // 'x', and a drawn text that may be empty.
                    const int nullForm = static_cast<int>(mDraw.Below(4));
                    const std::u16string nullText = nullForm == 3 ? mDraw.Text(2) : u"x";
                    std::u16string joined;
                    // Tells whether a piece has been written. The item's index would not do: when
                    // the first items are NULL and left out, the next one must still come without
                    // a delimiter before it.
                    bool first = true;
                    for (const auto& item : items) {
                        std::u16string piece;
                        if (item.type == Item::Type::kNull) {
                            // Left out without a third argument, with a NULL or an empty one.
                            if (nullForm < 2 || (nullForm == 3 && nullText.empty())) {
                                continue;
                            }
                            piece = nullForm == 2 ? u"x" : nullText;
                        } else {
                            piece = JoinedText(item);
                        }
                        joined += (first ? u"" : delimiter) + piece;
                        first = false;
                    }
                    // The delimiter is passed before the text for NULL, in the order of their
                    // markers, and the two calls stand in separate statements to make sure of it.
                    std::u16string call = u"ARRAY_TO_STRING(" + array + u", " + arguments.Pass(delimiter);
                    call += nullForm == 0   ? u")"
                            : nullForm == 1 ? u", NULL)"
                            : nullForm == 2 ? u", 'x')"
                                            : u", " + arguments.Pass(nullText) + u")";
                    Run("to_string", arguments, call, Expected::Exactly(joined));
                    break;
                }
                case 8:
                case 9: {
                    // Half the time the second array starts with items of its own; then up to two
                    // are added that the first array may hold, so both answers come up.
                    Items second = mDraw.OneIn(2) ? ArrayItems(0, withReals) : Items{};
                    for (std::size_t at = 0, count = mDraw.Below(3); at < count; ++at) {
                        second.push_back(Wanted(items));
                    }
                    const bool all = mDraw.OneIn(2);
                    // Nothing means that the model cannot predict the comparison; the call is then
                    // left out and not guessed at.
                    if (const auto expected = ModelContains(items, second, all)) {
                        Check(all ? "contains" : "overlap",
                              std::u16string(all ? u"ARRAY_CONTAINS(" : u"ARRAY_OVERLAP(") + array + u", " +
                                  ArrayLiteral(second) + u")",
                              *expected);
                    }
                    break;
                }
                case 10: {
                    // Through JSON and back.
                    const JsonNode json = ArrayJson(items);
                    Check("to_json", u"ARRAY_TO_JSON(" + array + (mDraw.OneIn(3) ? u", 1)" : u")"),
                          Expected::Json(json));
                    // Write may spell the document otherwise than ARRAY_TO_JSON does, so this
                    // checks that the array depends on the meaning of the text and not on its
                    // form.
                    const std::u16string text = mDraw.Write(json);
                    Check("json_to_array", u"ARRAY_TO_JSON(JSON_TO_ARRAY(" + Quoted(text) + u"))",
                          Expected::Json(json));
                    break;
                }
                default: {
                    const auto index = Index(items.size());
                    Check("json_to_array_element",
                          u"ARRAY_LENGTH(JSON_TO_ARRAY(" + Quoted(CompactJson(ArrayJson(items))) + u"))",
                          Expected::Count(items.size()));
                    (void)index;
                    break;
                }
            }
        }
    }

    /// One call over the records of a table, each with arguments of its own, so that nothing that one record
    /// gives may stay for the next: paths and delimiters that change, NULL among them, and indexes.
    void CallOverRecords() {
        Execute("CREATE TABLE batch (k INTEGER, a1 TEXT, a2 TEXT, a3 TEXT, a4 TEXT, n LLONG)");
        static const std::vector<std::u16string> listDelimiters = {u",", u";", u"--", u"\U0001F600", u"-"};
        for (int round = 0; round < 6; ++round) {
            // One of four calls for the whole round; the number is also the index into calls
            // further down, so the branches and that list must keep the same order.
            const std::size_t shape = mDraw.Below(4);
            std::vector<Expected> expected;
            for (std::int64_t k = 0; k < 10; ++k) {
                std::optional<JsonNode> document;
                Text text = DocumentText(document);
                const auto steps = mDraw.Path(document ? *document : JsonNode());
                Text delimiter = Delimiter(steps);
                Text path = Join(steps, delimiter && !delimiter->empty() ? *delimiter : u",");
                // The same rule as in CallOneJsonFunction: with an empty delimiter the path is one
                // step, so just the first is written.
                if (delimiter && delimiter->empty()) {
                    path = steps.empty() ? u"" : steps[0];
                }
                Text value = mDraw.Write(mDraw.Document(1));
                std::optional<std::int64_t> index;
                if (shape == 0) {
                    expected.push_back(ModelExtract(text, path, delimiter));
                } else if (shape == 1) {
                    // Creation is set to true because the call in the list below passes 1 as its
                    // flag.
                    expected.push_back(ModelChange(true, text, path, value, true, delimiter));
                } else if (shape == 2) {
                    expected.push_back(ModelChange(false, text, path, value, true, delimiter));
                } else {
                    // A list has its own delimiters, so the one drawn for the path is replaced
                    // here before it is stored in a4.
                    delimiter = mDraw.OneIn(6) ? Text() : Text(mDraw.Pick(listDelimiters));
                    std::u16string list;
                    for (std::size_t at = 0, items = 1 + mDraw.Below(4); at < items; ++at) {
                        list += (at ? (delimiter ? *delimiter : u",") : u"") + mDraw.Text(2);
                    }
                    text = mDraw.OneIn(10) ? Text() : Text(list);
                    // The pieces are counted by splitting the list and not by how many were drawn,
                    // because a drawn text may itself hold the delimiter.
                    const auto pieces = Split(list, delimiter);
                    index = Index(pieces.size());
                    expected.push_back(text && InRange(index, pieces.size())
                                           ? Expected::Exactly(pieces[*index - 1])
                                           : Expected::Null());
                }
                const auto cell = [](const Text& inText) {
                    return inText ? CreateValueString(*inText) : CreateValue(EValueType::kString);
                };
                // Each column is filled for each shape, also those that the call does not read, so
                // that one INSERT serves them all.
                Execute("INSERT INTO batch VALUES (?, ?, ?, ?, ?, ?)",
                        MakeRef<zsql::BindValues>(std::vector<smart_ptr<I_Value>>{
                            CreateValueLLong(k), cell(text), cell(path), cell(value), cell(delimiter),
                            index ? CreateValueLLong(*index) : CreateValue(EValueType::kLLong)}));
            }
            static const char16_t* calls[] = {u"JSON_EXTRACT_PATH(a1, a2, a4)",
                                              u"JSON_SET(a1, a2, a3, 1, a4)", u"JSON_INSERT(a1, a2, a3, a4)",
                                              u"LIST_NTHITEM(a1, n, a4)"};
            // Ordered by k, so that row k of the answer belongs to entry k of expected. The
            // columns a1 to a4 come along for the message: the answer is column 1 and they are 2
            // to 5.
            const auto rows = AskAll(u"SELECT k, " + std::u16string(calls[shape]) +
                                     u", a1, a2, a3, a4 FROM batch ORDER BY k");
            // Guards the indexing below. A failed ASSERT leaves just this function, and the test
            // goes on with the next step.
            ASSERT_EQ(rows.size(), expected.size());
            for (std::size_t k = 0; k < rows.size(); ++k) {
                EXPECT_TRUE(expected[k].Holds(rows[k][1]))
                    << "records: " << Utf8Of(calls[shape]) << " of record " << k << " ("
                    << Utf8Of(rows[k][2].value_or(u"NULL")).substr(0, 200) << " | "
                    << Utf8Of(rows[k][3].value_or(u"NULL")) << " | "
                    << Utf8Of(rows[k][4].value_or(u"NULL")).substr(0, 100) << " | "
                    << Utf8Of(rows[k][5].value_or(u"NULL")) << ") reads "
                    << (rows[k][1] ? "'" + Utf8Of(*rows[k][1]).substr(0, 300) + "'" : "NULL") << ", expected "
                    << expected[k].Show().substr(0, 300);
            }
            // The next round starts again at k = 0; rows left over would double the keys and the
            // count.
            Execute("DELETE FROM batch");
        }
        Execute("DROP TABLE batch");
    }

    void CallListFunctions() {
        static const std::vector<std::u16string> delimiters = {u",",  u";",          u"--", u"::",
                                                               u"ab", u"\U0001F600", u"-"};
        // Several pieces are parts of delimiters, such as '-', ':' and 'ab', so that an item can
        // run into the delimiter beside it. 'a-' and 'b' joined by '--' give 'a---b', which splits
        // into 'a' and '-b'.
        static const std::vector<std::u16string> pieces = {u"a",          u"b", u"",  u"-", u"é",
                                                           u"\U0001F600", u" ", u":", u"ab"};
        for (int count = 0; count < kListCallsPerSeed; ++count) {
            Text delimiter = mDraw.Pick(delimiters);
            if (mDraw.OneIn(8)) {
                delimiter = mDraw.OneIn(2) ? Text() : Text(u"");
            }
            std::u16string list;
            for (std::size_t at = 0, items = 1 + mDraw.Below(5); at < items; ++at) {
                if (at) {
                    // With a NULL or an empty delimiter the items are joined by commas. For NULL
                    // these commas split the list; for the empty one they are ordinary characters
                    // of its single piece.
                    list += delimiter && !delimiter->empty() ? *delimiter : u",";
                }
                for (std::size_t unit = 0, length = mDraw.Below(3); unit < length; ++unit) {
                    list += mDraw.Pick(pieces);
                }
            }
            const Text listText = mDraw.OneIn(20) ? Text() : Text(list);
            // The pieces as the list splits, however its items were written.
            const std::vector<std::u16string> split =
                delimiter && delimiter->empty() ? std::vector<std::u16string>{list} : Split(list, delimiter);
            // Drawn from the real count of pieces, so an index meant to be inside is inside even
            // where items and delimiters ran together.
            const auto index = Index(split.size());
            Arguments arguments(mDraw);
            std::u16string call = u"LIST_NTHITEM(" + arguments.Pass(listText);
            call += u", " + arguments.PassNumber(index);
            // As for JSON_EXTRACT_PATH, the third argument may be missing just when it is the
            // comma.
            const bool givesDelimiter = !delimiter || *delimiter != u"," || mDraw.OneIn(2);
            call += givesDelimiter ? u", " + arguments.Pass(delimiter) + u")" : u")";
            // Open in the guide: an index that is negative or beyond the list gives NULL.
            const Expected expected = listText && InRange(index, split.size())
                                          ? Expected::Exactly(split[*index - 1])
                                          : Expected::Null();
            Run("list", arguments, call, expected);
        }
    }

    /// The fields of each record as one list: every field, or those named or those not named, with and
    /// without their names, between delimiters of every kind.
    void ListFieldsOfRecords() {
        Execute("CREATE TABLE person (ID INTEGER, Name TEXT, Amount DOUBLE, Tags LLONG ARRAY[2])");
        for (int k = 0; k < 6; ++k) {
            const std::u16string name = mDraw.OneIn(6) ? u"NULL" : Quoted(mDraw.Text(4));
            const std::u16string amount = mDraw.OneIn(6) ? u"NULL" : Utf16Of(mDraw.Pick(EdgeReals()));
            const std::u16string tags =
                mDraw.OneIn(4) ? u"NULL" : u"ARRAY[" + IntegerLiteral(mDraw.Pick(EdgeIntegers())) + u"]";
            Execute(String(u"INSERT INTO person VALUES (" + Utf16Of(std::to_string(k)) + u", " + name +
                           u", " + amount + u", " + tags + u")"));
        }
        // In the order of the table's columns, because values is read by SELECT * and indexed by
        // the same number.
        const std::vector<std::u16string> names = {u"ID", u"Name", u"Amount", u"Tags"};
        // The expected lists are built from the texts that a plain query gives, so this step
        // checks how they are put together and not how a real number or an array is spelled.
        const auto values = AskAll(u"SELECT * FROM person ORDER BY ID");
        static const std::vector<std::u16string> delimiters = {u",", u";", u"", u" | ", u"\U0001F600", u"="};
        for (int round = 0; round < 4; ++round) {
            const Text fieldDelimiter = mDraw.OneIn(5) ? Text() : Text(mDraw.Pick(delimiters));
            // The numbers 2 and -1 are there to show that anything but 0 asks for the names.
            const std::optional<std::int64_t> flag =
                mDraw.OneIn(5)
                    ? std::nullopt
                    : std::optional<std::int64_t>(mDraw.Pick(std::vector<std::int64_t>{0, 1, 2, -1}));
            const Text valueDelimiter = mDraw.OneIn(5) ? Text() : Text(mDraw.Pick(delimiters));
            const bool exclude = mDraw.OneIn(2);
            // The excluding function gets four to six arguments, so at least one name; the other
            // gets none to six. Arguments go by position, which means that names can follow just
            // after the first three are written.
            const std::size_t arguments = exclude ? 4 + mDraw.Below(3) : mDraw.Below(7);
            std::vector<std::u16string> named;
            std::u16string call = exclude ? u"GET_FIELDS_AS_STRING_EXCLUDE(" : u"GET_FIELDS_AS_STRING(";
            const auto passText = [](const Text& inText) {
                return inText ? Quoted(*inText) : std::u16string(u"NULL");
            };
            for (std::size_t at = 0; at < arguments; ++at) {
                std::u16string argument;
                if (at == 0) {
                    argument = passText(fieldDelimiter);
                } else if (at == 1) {
                    argument = flag ? IntegerLiteral(*flag) : u"NULL";
                } else if (at == 2) {
                    argument = passText(valueDelimiter);
                } else {
                    // Names match without regard to case; some name no field.
                    std::u16string name = mDraw.OneIn(5) ? u"missing" : mDraw.Pick(names);
                    if (mDraw.OneIn(2)) {
                        // Half the names are put in capitals to test the match without regard to
                        // case; units outside ASCII are left alone.
                        for (auto& unit : name) {
                            unit = unit < 0x80 ? static_cast<char16_t>(std::toupper(unit)) : unit;
                        }
                    }
                    named.push_back(name);
                    argument = Quoted(name);
                }
                call += (at ? u", " : u"") + argument;
            }
            call += u")";
            const auto isNamed = [&](const std::u16string& inField) {
                return std::any_of(named.begin(), named.end(), [&](const std::u16string& inName) {
                    if (inName.size() != inField.size()) {
                        return false;
                    }
                    for (std::size_t at = 0; at < inName.size(); ++at) {
                        if (std::tolower(inName[at]) != std::tolower(inField[at])) {
                            return false;
                        }
                    }
                    return true;
                });
            };
            // With fewer than two arguments the flag is not given and names are shown; a flag that
            // is given but NULL hides them, as 0 does.
            const bool showNames = arguments < 2 || (flag && *flag != 0);
            const auto rows = AskAll(u"SELECT ID, " + call + u" FROM person ORDER BY ID");
            ASSERT_EQ(rows.size(), values.size());
            for (std::size_t k = 0; k < rows.size(); ++k) {
                std::u16string list;
                bool any = false;
                for (std::size_t field = 0; field < names.size(); ++field) {
                    // Without names the plain function takes each field. Otherwise the inequality
                    // serves both functions: a field is taken if it is named and not excluding, or
                    // excluding and not named.
                    const bool taken = named.empty() && !exclude ? true : exclude != isNamed(names[field]);
                    if (!taken) {
                        continue;
                    }
                    // A delimiter not given, or NULL, is the default.
                    list += any ? (arguments >= 1 ? fieldDelimiter.value_or(u",") : u",") : u"";
                    // For the flag 1 and no value delimiter a record starts like 'ID=0,Name='. The
                    // equals sign is the default when the third argument is missing or NULL.
                    list += showNames ? names[field] + (arguments >= 3 ? valueDelimiter.value_or(u"=") : u"=")
                                      : u"";
                    // A NULL field adds an empty text but still counts as an item, so its name and
                    // the delimiter around it stay.
                    list += values[k][field].value_or(u"");
                    any = true;
                }
                // NULL is expected when no field was taken, as when just 'missing' is named; an
                // empty list of that kind is not the empty text.
                const Expected expected = any ? Expected::Exactly(list) : Expected::Null();
                EXPECT_TRUE(expected.Holds(rows[k][1]))
                    << "fields: " << Utf8Of(call) << " of record " << k << " reads "
                    << (rows[k][1] ? "'" + Utf8Of(*rows[k][1]) + "'" : "NULL") << ", expected "
                    << expected.Show();
            }
        }
        Execute("DROP TABLE person");
    }

    /// The documents in a table, read in the select list, WHERE, ORDER BY and GROUP BY.
    void QueryTableOfDocuments() {
        Execute("CREATE TABLE docs (k INTEGER, doc TEXT, j JSON, p TEXT)");
        std::vector<std::pair<Text, std::optional<JsonNode>>> rows;
        std::vector<Text> paths;
        for (int k = 0; k < 30; ++k) {
            std::optional<JsonNode> document;
            const Text text = DocumentText(document);
            const auto steps = mDraw.Path(document ? *document : JsonNode());
            const Text path = Join(steps, u",");
            rows.emplace_back(text, document);
            paths.push_back(path);
            // The column doc takes any text, spoiled ones too, while the JSON column j gets the
            // text just when it is known to be valid, and NULL otherwise.
            Execute(
                "INSERT INTO docs VALUES (?, ?, ?, ?)",
                MakeRef<zsql::BindValues>(std::vector<smart_ptr<I_Value>>{
                    CreateValueLLong(k), text ? CreateValueString(*text) : CreateValue(EValueType::kString),
                    document ? CreateValueString(*text) : CreateValue(EValueType::kString),
                    CreateValueString(*path)}));
        }
        // Those of a kind, by their length: the select list, WHERE and ORDER BY.
        const std::u16string kind =
            mDraw.Pick(std::vector<std::u16string>{u"array", u"object", u"number", u"string"});
        // Pairs of length and key: sorted, they come in the same order as ORDER BY n, k gives,
        // with the key settling equal lengths.
        std::vector<std::pair<std::int64_t, int>> expectedOrder;
        for (int k = 0; k < 30; ++k) {
            const auto type = ModelTypeof(rows[k].first);
            if (type.form == Expected::Form::kText && type.text == kind) {
                // The kind is known here, so the text parsed and ModelLength gives digits that
                // std::stoll can read.
                expectedOrder.emplace_back(std::stoll(Utf8Of(ModelLength(rows[k].first).text)), k);
            }
        }
        std::sort(expectedOrder.begin(), expectedOrder.end());
        const auto answer = AskAll(
            u"SELECT k, JSON_EXTRACT_PATH(doc, p), JSON_LENGTH(j), JSON_LENGTH(doc) AS n FROM docs "
            u"WHERE JSON_TYPEOF(doc) = '" +
            kind + u"' ORDER BY n, k");
        std::vector<int> order;
        // The loop below runs while this is true, so neither list is indexed when their sizes
        // differ, and the first wrong row ends it.
        bool same = answer.size() == expectedOrder.size();
        for (std::size_t at = 0; same && at < answer.size(); ++at) {
            const int k = expectedOrder[at].second;
            same = answer[at][0] == Text(Utf16Of(std::to_string(k))) &&
                   ModelExtract(rows[k].first, paths[k], Text()).Holds(answer[at][1]) &&
                   ModelLength(rows[k].second ? rows[k].first : Text()).Holds(answer[at][2]);
        }
        EXPECT_TRUE(same) << "table: the documents of kind " << Utf8Of(kind) << " come out as "
                          << answer.size() << " rows, expected " << expectedOrder.size();
        // Grouped by their kinds.
        std::map<std::u16string, int> kinds;
        for (const auto& [text, document] : rows) {
            if (document) {
                // Counts just the documents known to be valid, the same rows whose j is not NULL.
                // A spoiled text that happens to parse is in neither count.
                ++kinds[JsonKindName(document->kind)];
            }
        }
        const auto groups = AskAll(
            u"SELECT JSON_TYPEOF(j) AS kind, COUNT(*) FROM docs WHERE j IS NOT NULL GROUP BY kind ORDER BY "
            u"1");
        std::map<std::u16string, int> counted;
        for (const auto& group : groups) {
            counted[group[0].value_or(u"NULL")] = std::stoi(Utf8Of(group[1].value_or(u"0")));
        }
        EXPECT_EQ(counted, kinds) << "group: the kinds of the JSON column";
        Execute("DROP TABLE docs");
    }

    /// ARRAY columns, read by index, whole, through the functions and in WHERE, ORDER BY and GROUP BY. A
    /// stored array holds the column's count of items: those given, then NULLs, and no more (open in the
    /// guide: a longer array is cut, as a text is).
    /// An ARRAY literal of one to inMost items that inDraw makes and inLiteral writes, or NULL one time in
    /// six; outItems takes the items, padded with NULLs to the inSize that the column stores.
    template <class Item, class Draw, class Literal>
    std::u16string Array(std::optional<std::vector<std::optional<Item>>>& outItems, std::uint32_t inMost,
                         std::size_t inSize, Draw&& inDraw, Literal&& inLiteral) {
        if (mDraw.OneIn(6)) {
            return u"NULL";
        }
        // An engaged but empty list tells a stored array from the NULL above, for which outItems
        // stays unset.
        outItems.emplace();
        std::u16string literal = u"ARRAY[";
        for (std::size_t at = 0, count = 1 + mDraw.Below(inMost); at < count; ++at) {
            const auto item = inDraw();
            literal += (at ? u", " : u"") + inLiteral(item);
            outItems->push_back(item);
        }
        // Pads and cuts in one step: with a size of 3, two drawn items get a NULL behind them, and
        // a fourth is dropped from the expectation although the literal holds it.
        outItems->resize(inSize);
        return literal + u"]";
    }

    void QueryArrayColumns() {
        Execute("CREATE TABLE arr (k INTEGER, l LLONG ARRAY[3], u ULLONG ARRAY[2], t TEXT ARRAY[2])");
        // What each row must read back after padding and cutting. The unsigned numbers are kept as
        // texts, since 18446744073709551615 does not fit in a signed 64-bit integer.
        struct Stored {
            std::optional<std::vector<std::optional<std::int64_t>>> l;
            std::optional<std::vector<std::optional<std::u16string>>> u;
            std::optional<std::vector<std::optional<std::u16string>>> t;
        };
        static const std::vector<std::u16string> unsignedNumbers = {u"0", u"1", u"9223372036854775808",
                                                                    u"18446744073709551615"};
        std::vector<Stored> stored(20);
        for (std::size_t k = 0; k < stored.size(); ++k) {
            Stored& row = stored[k];
            // Up to four items go into a column of three, which is what exercises the cut; the
            // other two columns get at most as many as they hold.
            const std::u16string l = Array(
                row.l, 4, 3,
                [&] { return mDraw.OneIn(5) ? std::optional<std::int64_t>() : mDraw.Pick(EdgeIntegers()); },
                [](const std::optional<std::int64_t>& inItem) {
                    return inItem ? IntegerLiteral(*inItem) : std::u16string(u"NULL");
                });
            const std::u16string u = Array(
                row.u, 2, 2, [&] { return std::u16string(mDraw.Pick(unsignedNumbers)); },
                [](const std::u16string& inItem) { return inItem; });
            const std::u16string t = Array(
                row.t, 2, 2, [&] { return mDraw.OneIn(5) ? Text() : Text(mDraw.Text(3)); },
                [](const Text& inItem) { return inItem ? Quoted(*inItem) : std::u16string(u"NULL"); });
            Execute(String(u"INSERT INTO arr VALUES (" + Utf16Of(std::to_string(k)) + u", " + l + u", " + u +
                           u", " + t + u")"));
        }
        const auto ints = [](const std::vector<std::optional<std::int64_t>>& inItems) {
            JsonNode node;
            node.kind = Kind::kArray;
            for (const auto& item : inItems) {
                node.items.push_back(item ? JsonNumber(std::to_string(*item)) : JsonNode());
            }
            return node;
        };
        // From 0 to 4, so the query reads before the first item, inside, and past the end; 3 is
        // inside l but already outside u and t.
        const std::int64_t i = static_cast<std::int64_t>(mDraw.Below(5));
        const auto rows =
            AskAll(u"SELECT k, l[" + Utf16Of(std::to_string(i)) + u"], u[" + Utf16Of(std::to_string(i)) +
                   u"], t[" + Utf16Of(std::to_string(i)) +
                   u"], ARRAY_LENGTH(l), ARRAY_TO_JSON(l), ARRAY_TO_JSON(u), ARRAY_TO_STRING(t, '|', '-') "
                   u"FROM arr ORDER BY k");
        ASSERT_EQ(rows.size(), stored.size());
        for (std::size_t k = 0; k < stored.size(); ++k) {
            const Stored& row = stored[k];
            const bool inside = i >= 1;
            // One entry for each column of the query, in its order. The last two are placeholders
            // that are filled in below when the row has these arrays.
            std::vector<Expected> expected = {
                Expected::Count(static_cast<std::int64_t>(k)),
                row.l && inside && i <= 3 && (*row.l)[i - 1] ? Expected::Count(*(*row.l)[i - 1])
                                                             : Expected::Null(),
                row.u && inside && i <= 2 && (*row.u)[i - 1] ? Expected::Exactly(*(*row.u)[i - 1])
                                                             : Expected::Null(),
                row.t && inside && i <= 2 && (*row.t)[i - 1] ? Expected::Exactly(*(*row.t)[i - 1])
                                                             : Expected::Null(),
                row.l ? Expected::Count(3) : Expected::Null(),
                row.l ? Expected::Json(ints(*row.l)) : Expected::Null(),
                Expected::Null(),
                Expected::Null(),
            };
            if (row.u) {
                JsonNode node;
                node.kind = Kind::kArray;
                for (const auto& item : *row.u) {
                    node.items.push_back(item ? JsonNumber(Utf8Of(*item)) : JsonNode());
                }
                expected[6] = Expected::Json(node);
            }
            if (row.t) {
                std::u16string joined;
                for (std::size_t at = 0; at < row.t->size(); ++at) {
                    // NULL items, the padded ones among them, are written as the query's third
                    // argument '-', so an array of just 'a' gives 'a|-'.
                    joined += (at ? u"|" : u"") + (*row.t)[at].value_or(u"-");
                }
                expected[7] = Expected::Exactly(joined);
            }
            for (std::size_t column = 0; column < expected.size(); ++column) {
                EXPECT_TRUE(expected[column].Holds(rows[k][column]))
                    << "array column: column " << column << " of record " << k << " reads "
                    << (rows[k][column] ? "'" + Utf8Of(*rows[k][column]) + "'" : "NULL") << ", expected "
                    << expected[column].Show() << " (index " << i << ")";
            }
        }
        // Those that hold a number, in WHERE through a bind value, ordered by their first item.
        const std::int64_t wanted = mDraw.Pick(EdgeIntegers());
        std::vector<std::pair<std::int64_t, std::size_t>> order;
        for (std::size_t k = 0; k < stored.size(); ++k) {
            const auto& l = stored[k].l;
            // The first item must be there because the query sorts by it; rows that hold the
            // number but start with NULL are left out by its WHERE as well.
            if (l && (*l)[0] && std::find(l->begin(), l->end(), std::optional(wanted)) != l->end()) {
                order.emplace_back(*(*l)[0], k);
            }
        }
        std::sort(order.begin(), order.end());
        std::vector<std::size_t> keys;
        {
            const auto cursor = mSql->SqlSelect(
                "SELECT k, l[1] AS f FROM arr WHERE ARRAY_CONTAINS(l, ARRAY[?]) AND l[1] IS NOT NULL ORDER "
                "BY f, k",
                {}, MakeRef<zsql::BindValues>(std::vector<smart_ptr<I_Value>>{CreateValueLLong(wanted)}));
            while (cursor->NextRecord()) {
                // The key is read as a number from field 1; the keys are compared as a list, so
                // their order counts too.
                keys.push_back(static_cast<std::size_t>(cursor->get_Field(1)->GetValue()->get_LLong()));
            }
        }
        std::vector<std::size_t> expectedKeys;
        for (const auto& [first, k] : order) {
            expectedKeys.push_back(k);
        }
        EXPECT_EQ(keys, expectedKeys) << "array column: the records that hold " << wanted;
        // The same records as an array made by a query: an item for each row, and empty for none.
        std::vector<std::size_t> holding;
        // Built anew without the demand on the first item, as the query below sorts by k and has
        // no such condition. If no row holds the number, the expected array is [].
        for (std::size_t k = 0; k < stored.size(); ++k) {
            const auto& l = stored[k].l;
            if (l && std::find(l->begin(), l->end(), std::optional(wanted)) != l->end()) {
                holding.push_back(k);
            }
        }
        JsonNode made;
        made.kind = Kind::kArray;
        for (const std::size_t k : holding) {
            made.items.push_back(JsonNumber(std::to_string(k)));
        }
        Check("array of a query",
              u"ARRAY_TO_JSON(ARRAY(SELECT k FROM arr WHERE ARRAY_CONTAINS(l, ARRAY[" +
                  IntegerLiteral(wanted) + u"]) ORDER BY k))",
              Expected::Json(made));
        // Grouped by how many they hold.
        std::map<std::u16string, int> lengths;
        for (const auto& row : stored) {
            // A stored array has the length of its column, 3, however many items were given, so
            // there are just two groups: '3' and NULL.
            ++lengths[row.l ? u"3" : u"NULL"];
        }
        std::map<std::u16string, int> counted;
        for (const auto& group : AskAll(u"SELECT ARRAY_LENGTH(l) AS n, COUNT(*) FROM arr GROUP BY n")) {
            counted[group[0].value_or(u"NULL")] = std::stoi(Utf8Of(group[1].value_or(u"0")));
        }
        EXPECT_EQ(counted, lengths) << "array column: grouped by length";
        Execute("DROP TABLE arr");
    }

    /// Every row of a query, each value as the cursor reads it.
    std::vector<std::vector<smart_ptr<I_Value>>> AskValues(const std::u16string& inQuery) {
        const auto cursor = mSql->SqlSelect(String(inQuery));
        std::vector<std::vector<smart_ptr<I_Value>>> rows;
        while (cursor && cursor->NextRecord()) {
            auto& row = rows.emplace_back();
            for (std::uint16_t index = 0; index < cursor->get_FieldCount(); ++index) {
                // Cloned so that the row keeps its own value when the cursor moves on to the next
                // record.
                row.push_back(ReadFieldContent(*cursor->get_Field(index + 1))->Clone());
            }
        }
        return rows;
    }

    using Form = ColumnForm;

    // The lambda supplies the text wherever DrawLiteral needs a document. It falls back to '[]'
    // when the drawn text is not known to be valid, so that a JSON column is not handed a broken
    // one.
    std::u16string Literal(const TypedColumn& inColumn) {
        return DrawLiteral(mDraw, inColumn, [&] {
            // The blank document, empty or of blanks, holds no value.
            if (mDraw.OneIn(8)) {
                return std::u16string(mDraw.OneIn(2) ? u"''" : u"' \t\r\n '");
            }
            std::optional<JsonNode> document;
            const Text text = DocumentText(document);
            return document ? Quoted(*text) : std::u16string(u"'[]'");
        });
    }

    /// Whether a column's value is written in JSON as the guide says of FOR JSON; inJson is the ARRAY_TO_JSON
    /// of an array.
    static bool SameCell(Form inForm, const I_Value& inValue, const I_Value* inJson,
                         const JsonNode& inWritten) {
        // Comes before the forms are told apart: a NULL of whatever type must be written as JSON
        // null.
        if (inValue.get_IsNull()) {
            return inWritten.kind == Kind::kNull;
        }
        const std::u16string read(inValue.get_String().view());
        switch (inForm) {
            case Form::kBoolean:
                // The expected kind is worked out from the value, so true written for false fails,
                // and so does a Boolean written as a number or a string.
                return inWritten.kind == (inValue.get_Boolean() ? Kind::kTrue : Kind::kFalse);
            case Form::kNumber:
                // Numbers that are not finite are null.
                return std::isfinite(inValue.get_Double())
                           ? inWritten.kind == Kind::kNumber &&
                                 Expected::Number(Utf8Of(read)).Holds(Utf16Of(inWritten.number))
                           : inWritten.kind == Kind::kNull;
            case Form::kString: return inWritten.kind == Kind::kString && inWritten.text == read;
            case Form::kBytes:
                return inWritten.kind == Kind::kString && inWritten.text == Base64(inValue.get_Data());
            case Form::kDocument: {
                // A blank document has no value to nest in the JSON, so null takes its place.
                // Without this test the parse below would give nothing and fail a right answer.
                if (read.find_first_not_of(u" \t\r\n") == std::u16string::npos) {
                    return inWritten.kind == Kind::kNull;
                }
                const auto meant = ParseJson(read);
                return meant && SameJson(*meant, inWritten);
            }
            case Form::kArray: {
                // The array is not taken apart here; its JSON as the query itself gives it is the
                // measure, which the caller reads in an extra column.
                const auto meant =
                    inJson && !inJson->get_IsNull() ? ParseJson(inJson->get_String().view()) : std::nullopt;
                return meant && SameJson(*meant, inWritten);
            }
            case Form::kVariant: {
                // As what it holds, and null for an array.
                const auto* variant = QueryAs<I_ValueVariant>(const_cast<I_Value*>(&inValue));
                const I_Value* held = variant ? variant->get_VariantValue() : nullptr;
                if (!held || held->get_Category() == EValueCategory::kArray) {
                    return inWritten.kind == Kind::kNull;
                }
                // Each other category is read as a string. None of the four forms is an array or a
                // variant, so the call below goes one level deep and needs no array JSON.
                const Form form = held->get_Type() == EValueType::kBoolean          ? Form::kBoolean
                                  : IsNumeric(held->get_Category())                 ? Form::kNumber
                                  : held->get_Category() == EValueCategory::kBinary ? Form::kBytes
                                                                                    : Form::kString;
                return SameCell(form, *held, nullptr, inWritten);
            }
        }
        return false;
    }

    /// The rows as FOR JSON gives them: each value must mean what the cursor reads.
    void ReadRowsAsJson() {
        const std::vector<TypedColumn>& columns = ColumnsOfEveryType();
        std::u16string definition = u"CREATE TABLE everything (";
        // Extra columns for the query below: one ARRAY_TO_JSON for each array column, in their
        // order, to stand behind the columns of the table itself.
        std::u16string arrays;
        for (std::size_t at = 0; at < columns.size(); ++at) {
            const std::u16string name = u"c" + Utf16Of(std::to_string(at));
            // Columns are named by their place in the list, c0, c1 and so on; later lines find
            // them again by that number.
            definition += (at ? u", " : u"") + name + u" " + Utf16Of(columns[at].definition);
            if (columns[at].form == Form::kArray) {
                arrays += u", ARRAY_TO_JSON(" + name + u")";
            }
        }
        Execute(String(definition + u")"));
        for (int count = 0; count < 8; ++count) {
            std::u16string insert = u"INSERT INTO everything VALUES (";
            for (std::size_t at = 0; at < columns.size(); ++at) {
                insert += (at ? u", " : u"") + Literal(columns[at]);
            }
            Execute(String(insert + u")"));
        }
        // Numbers that are not finite are null.
        if (mDraw.OneIn(2)) {
            // Names c6 and c0 by their place: c6 has to be a column that takes a double and c0 a
            // Boolean one. Whoever puts a new type before them in ColumnsOfEveryType has to adapt
            // this line.
            Execute("UPDATE everything SET c6 = ? WHERE c0 = TRUE",
                    MakeRef<zsql::BindValues>(std::vector<smart_ptr<I_Value>>{
                        CreateValueDouble(mDraw.OneIn(2) ? HUGE_VAL : -HUGE_VAL)}));
        }
        // The values are read by an ordinary query and serve as the measure for each JSON form
        // that follows.
        const auto rows = AskValues(u"SELECT *" + arrays + u" FROM everything");
        const auto text = Ask(u"SELECT * FROM everything FOR JSON");
        // The rows nest the documents three deeper.
        const auto parsed = text.size() == 1 && text[0] ? ParseJson(*text[0], 515) : std::nullopt;
        // Everything after this reads parsed, so a failure must end the function here and not just
        // be noted.
        ASSERT_TRUE(parsed) << "rows: FOR JSON gives no JSON: "
                            << (text.size() == 1 && text[0] ? Utf8Of(*text[0]) : "NULL");
        const JsonNode* records = parsed->Member(u"records");
        ASSERT_TRUE(records && records->items.size() == rows.size()) << "rows: FOR JSON has other records";
        // The same rows, each an object of its fields, as the raw form of the table's text writes them.
        Dumper_JSON_Table_To_String dumper({}, QueryAs<I_TableEx>(mDatabase->get_Table("everything")));
        dumper.BuildRawJSON();
        const auto raw = ParseJson(dumper.GetBuffer().view(), 515);
        ASSERT_TRUE(raw) << "rows: the raw form gives no JSON: "
                         << dumper.GetBuffer().toUtf8().substr(0, 2000);
        // The raw form has one member more than there are records. It stands first, which is why
        // record at is read from member at + 1 below.
        ASSERT_EQ(raw->members.size(), rows.size() + 1) << "rows: the raw form has other records";
        // The data alone, the fields alone, and the auto form over one table, which is the separated one.
        Dumper_JSON_Table_To_String data({}, QueryAs<I_TableEx>(mDatabase->get_Table("everything")));
        data.BuildDataOnlyJSON();
        const auto dataOnly = ParseJson(data.GetBuffer().view(), 515);
        // Compared with the records of FOR JSON as a whole; those are held against the cursor's
        // values further down, so this form needs no check of its own cell by cell.
        ASSERT_TRUE(dataOnly && dataOnly->Member(u"records") &&
                    SameJson(*dataOnly->Member(u"records"), *records))
            << "rows: the data form" << (dataOnly ? " differs" : " is no JSON") << ": "
            << data.GetBuffer().toUtf8().substr(0, 3000);
        Dumper_JSON_Table_To_String automatic({}, QueryAs<I_TableEx>(mDatabase->get_Table("everything")));
        automatic.BuildAutoJSON();
        const auto autoForm = ParseJson(automatic.GetBuffer().view(), 515);
        ASSERT_TRUE(autoForm && autoForm->Member(u"records") &&
                    SameJson(*autoForm->Member(u"records"), *records))
            << "rows: the auto form: " << automatic.GetBuffer().toUtf8().substr(0, 2000);
        // Both ways are run, since the count must be there when asked for and must be missing when
        // not.
        for (const bool withCount : {false, true}) {
            Dumper_JSON_Table_To_String schema({}, QueryAs<I_TableEx>(mDatabase->get_Table("everything")));
            schema.BuildSchemaOnlyJSON(withCount);
            const auto schemaOnly = ParseJson(schema.GetBuffer().view());
            ASSERT_TRUE(schemaOnly && schemaOnly->Member(u"fields") &&
                        SameJson(*schemaOnly->Member(u"fields"), *parsed->Member(u"fields")))
                << "rows: the schema form: " << schema.GetBuffer().toUtf8();
            const JsonNode* count = schemaOnly->Member(u"recordCount");
            // The count is expected as a string of digits and not as a JSON number: 8 records give
            // "8".
            EXPECT_TRUE(withCount ? count && count->kind == Kind::kString &&
                                        count->text == Utf16Of(std::to_string(rows.size()))
                                  : !count)
                << "rows: the schema form's count: " << schema.GetBuffer().toUtf8();
        }
        for (std::size_t at = 0; at < rows.size(); ++at) {
            // FOR JSON writes a record as a list of values without names, the raw form as an
            // object with names; both are walked by the same column number.
            const auto& record = records->items[at].items;
            const auto& fields = raw->members[at + 1].second.members;
            ASSERT_EQ(record.size(), columns.size());
            ASSERT_EQ(fields.size(), columns.size());
            // Starts at the first extra column and moves on by one for each array column met,
            // which pairs each with its ARRAY_TO_JSON. This works because arrays was built in the
            // same order.
            std::size_t arrayColumn = columns.size();
            for (std::size_t column = 0; column < columns.size(); ++column) {
                const I_Value& value = *rows[at][column];
                const I_Value* json =
                    columns[column].form == Form::kArray ? rows[at][arrayColumn++].get() : nullptr;
                // Both writings of the cell are held against the same value; the message tells
                // which one is wrong by the address.
                for (const JsonNode* written : {&record[column], &fields[column].second}) {
                    EXPECT_TRUE(SameCell(columns[column].form, value, json, *written))
                        << "rows: the " << columns[column].definition << " of record " << at << " reads '"
                        << (value.get_IsNull() ? "NULL" : value.get_String().toUtf8()) << "', "
                        << (written == &record[column] ? "FOR JSON" : "the raw form") << " gives "
                        << Utf8Of(CompactJson(*written));
                }
                EXPECT_EQ(fields[column].first, u"c" + Utf16Of(std::to_string(column)));
            }
        }
        // A JSON column's document goes into a built array as the value it means, the blank one as null.
        const auto document = std::find_if(columns.begin(), columns.end(), [](const TypedColumn& inColumn) {
            // The column's name is made from the position found, so the list of types must hold at
            // least one document column.
            return inColumn.form == Form::kDocument;
        });
        const std::u16string name = u"c" + Utf16Of(std::to_string(document - columns.begin()));
        const auto built = AskAll(u"SELECT " + name + u", JSON_BUILD_ARRAY(" + name + u") FROM everything");
        for (const auto& row : built) {
            JsonNode expected;
            expected.kind = Kind::kArray;
            // NULL counts as blank too, so the built array is expected to be [null] for both.
            const bool blank = !row[0] || row[0]->find_first_not_of(u" \t\r\n") == std::u16string::npos;
            expected.items.push_back(blank ? JsonNode() : ParseJson(*row[0]).value_or(JsonNode()));
            // The array nests the document one deeper.
            const auto answer = row[1] ? ParseJson(*row[1], 513) : std::nullopt;
            EXPECT_TRUE(answer && SameJson(*answer, expected))
                << "rows: JSON_BUILD_ARRAY of the document '"
                << Utf8Of(row[0].value_or(u"NULL")).substr(0, 200) << "' gives "
                << Utf8Of(row[1].value_or(u"NULL")).substr(0, 300);
        }
        Execute("DROP TABLE everything");
    }

    /// The rows of an SQLite file as SqlSelectAsJSON gives them, against what its cursor reads.
    void ReadSqliteRowsAsJson() {
        const auto database = zsql::CreateSqliteDatabase(mFolder.LocationOf("rows.sqlite"), 10, 50);
        // Takes the file as it finds it, so the step also works when the file is already there;
        // the DROP below clears what an earlier run left in it.
        database->get_Exists() ? database->Open() : database->Create();
        // The columns i, d, t and b have no declared type, so SQLite stores each value in the
        // class in which it was bound and does not convert it.
        database->SqlExecute("DROP TABLE IF EXISTS r; CREATE TABLE r (k INTEGER, i, d, t, b)");
        const auto insert = database->CreateStatement("INSERT INTO r VALUES (?, ?, ?, ?, ?)");
        insert->Prepare();
        for (int k = 0; k < 8; ++k) {
            // The statement is used again for each row; clearing takes away the values of the row
            // before, such as a NULL, before new ones are bound.
            insert->ClearBindings();
            insert->BindInt(0, k);
            insert->BindInt64(1, mDraw.Pick(EdgeIntegers()));
            // One time in six an infinite value, which JSON has no number for; the comparison
            // below expects null for it.
            insert->BindDouble(2, mDraw.OneIn(6) ? (mDraw.OneIn(2) ? HUGE_VAL : -HUGE_VAL)
                                                 : std::strtod(mDraw.Pick(EdgeReals()).c_str(), nullptr));
            // Now and then with a zero unit inside.
            insert->BindText(
                3, String(mDraw.Text(6) + (mDraw.OneIn(5) ? std::u16string(1, u'\0') + mDraw.Text(2) : u"")));
            const std::string bytes = Utf8Of(mDraw.Text(3));
            insert->BindBlob(4, bytes.data(), static_cast<std::int32_t>(bytes.size()));
            if (mDraw.OneIn(5)) {
                // Must come after the other bindings, as it overwrites one of the columns i, d, t
                // and b. The key at 0 is left alone, since the rows are ordered by it.
                insert->BindNull(static_cast<std::uint32_t>(1 + mDraw.Below(4)));
            }
            insert->SqlExecute();
        }
        // Columns go by names that need escapes in JSON.
        std::u16string query = u"SELECT";
        for (const char16_t* column : {u"i", u"d", u"t", u"b"}) {
            std::u16string alias;
            for (const char16_t unit : mDraw.Name() + column) {
                alias += unit == u'"' ? u"\"\"" : std::u16string(1, unit);
            }
            // The name ends in the letter of its column, so the four names differ whatever was
            // drawn before it.
            query += std::u16string(column == std::u16string_view(u"i") ? u" " : u", ") + column + u" AS \"" +
                     alias + u"\"";
        }
        query += u" FROM r ORDER BY k";
        const auto statement = database->CreateStatement(String(query));
        statement->Prepare();
        const String text = statement->SqlSelectAsJSON();
        const auto parsed = ParseJson(text.view());
        ASSERT_TRUE(parsed) << "sqlite rows: no JSON: " << text.toUtf8();
        const JsonNode* records = parsed->Member(u"records");
        // A second statement over the same query gives the values to compare with. Both sort by k,
        // so record at is the same row in each.
        const auto reader = database->CreateStatement(String(query));
        reader->Prepare();
        const auto cursor = reader->SqlSelect(1);
        const JsonNode* fields = parsed->Member(u"fields");
        ASSERT_TRUE(fields && fields->items.size() == 4) << "sqlite rows: other fields";
        for (std::uint32_t column = 0; column < 4; ++column) {
            // The parsed name must equal the cursor's name unit for unit, which shows that quotes
            // and other characters that need escapes survive the way through JSON.
            EXPECT_EQ(fields->items[column].text, cursor->get_ColumnName(column).view())
                << "sqlite rows: the name of column " << column;
        }
        for (std::size_t at = 0; cursor->NextRecord(); ++at) {
            ASSERT_TRUE(records && at < records->items.size()) << "sqlite rows: a record is missing";
            for (std::uint32_t column = 0; column < 4; ++column) {
                const auto value = cursor->get_Value(column);
                // A record is a list of values in the order of the query; at() throws when the
                // list is shorter than four, so a missing value does not go unseen.
                const JsonNode& written = records->items[at].items.at(column);
                bool same = false;
                if (value->get_IsNull()) {
                    same = written.kind == Kind::kNull;
                } else if (column < 2) {
                    // A text given as JSON must parse: what JSON cannot hold is null, as in FOR JSON.
                    same =
                        std::isfinite(value->get_Double())
                            ? written.kind == Kind::kNumber && Expected::Number(value->get_String().toUtf8())
                                                                   .Holds(Utf16Of(written.number))
                            : written.kind == Kind::kNull;
                } else if (column == 2) {
                    // Compared as views with their length, so a zero unit inside the text does not
                    // cut the comparison short.
                    same = written.kind == Kind::kString && written.text == value->get_String().view();
                } else {
                    same = written.kind == Kind::kString && written.text == Base64(value->get_Data());
                }
                EXPECT_TRUE(same) << "sqlite rows: column " << column << " of record " << at << " reads '"
                                  << value->get_String().toUtf8() << "', SqlSelectAsJSON gives "
                                  << Utf8Of(CompactJson(written));
            }
        }
        database->Close();
    }

    static std::u16string Base64(I_Value::Bytes inBytes) {
        static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::u16string text;
        for (std::size_t at = 0; at < inBytes.size(); at += 3) {
            // Three bytes make a word of 24 bits, the first byte on top; bytes past the end count
            // as zero so that the word is complete for the digits below.
            const std::uint32_t word = inBytes[at] << 16 |
                                       (at + 1 < inBytes.size() ? inBytes[at + 1] << 8 : 0) |
                                       (at + 2 < inBytes.size() ? inBytes[at + 2] : 0);
            for (std::size_t digit = 0; digit < 4; ++digit) {
                // With n bytes left, n + 1 digits carry data and the rest are equals signs. A
                // single zero byte gives two digits and two signs, AA==; the bytes FF FE 01 give
                // four digits, //4B.
                text += digit <= inBytes.size() - at
                            ? static_cast<char16_t>(digits[word >> (18 - 6 * digit) & 0x3F])
                            : u'=';
            }
        }
        return text;
    }

    // The one source of chance for the whole test: Arguments keeps a reference to it, so such an
    // object must not outlive the fixture.
    JsonGenerator mDraw;
};

std::vector<std::uint32_t> SeedsToRun() {
    // Each seed returned here becomes a test of its own through the INSTANTIATE line, so a failing
    // seed can be told by its parameter.
    return Seeds("QUILLFERN_JSON_SEEDS", 1, 4);
}

TEST_P(GeneratedJsonTest, AnswerAsTheGuideSays) {
    // The table must exist before the first step, since Arguments writes its row there for a call
    // that passes columns; the array and list steps use it too.
    Execute("CREATE TABLE src (t1 TEXT, t2 TEXT, t3 TEXT, t4 TEXT, t5 TEXT, t6 TEXT)");
    // The steps share one generator, so their order is part of what a seed means: moving one gives
    // the others different values. Each of the later ones that needs a table makes its own.
    CallJsonFunctions();
    CallBuilders();
    CallArrayFunctions();
    CallListFunctions();
    CallOverRecords();
    ListFieldsOfRecords();
    QueryTableOfDocuments();
    QueryArrayColumns();
    ReadRowsAsJson();
    ReadSqliteRowsAsJson();
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedJsonTest, testing::ValuesIn(SeedsToRun()));

}  // namespace
}  // namespace ork::test
