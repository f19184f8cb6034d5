/*
 * Draws random JSON documents for tests and judges JSON texts by a parser of its own. Document and
 * Deep build trees of JsonNode, Write spells a tree with random blanks and escapes, and Spoil
 * breaks a text until ParseJson refuses it. ParseJson turns a text back into a tree, SameJson
 * compares two trees, and CompactJson gives a tree one fixed spelling. Numbers stay text from end
 * to end, so that no digit is lost before SameNumber weighs them. The draws build on one another,
 * so an added or moved draw changes all that is generated after it.
 */
#include "tests/Support/JsonGenerator.h"

#include <cmath>
#include <cstdlib>

namespace ork::test {
namespace {

using Kind = JsonNode::Kind;

// Takes an optional minus and then digits only; an empty text and a lone minus are refused, as no
// digit follows. Leading zeros pass, while 1e2 and 1.0 do not, though their values are whole.
bool IsIntegerText(std::string_view inText) {
    std::size_t at = !inText.empty() && inText[0] == '-' ? 1 : 0;
    if (at == inText.size()) {
        return false;
    }
    for (; at < inText.size(); ++at) {
        if (inText[at] < '0' || inText[at] > '9') {
            return false;
        }
    }
    return true;
}

/// The integer that a text of at most 38 digits says, exactly.
std::optional<__int128> WideInteger(std::string_view inText) {
    // The text must have passed IsIntegerText: the first character is read unchecked, and the loop
    // below takes each one for a digit.
    const bool negative = inText[0] == '-';
    std::string_view digits = inText.substr(negative ? 1 : 0);
    // One digit is always left, so 000 becomes 0 and not an empty text.
    while (digits.size() > 1 && digits[0] == '0') {
        digits.remove_prefix(1);
    }
    // The largest number of 38 digits is just below 10 to the 38th, and __int128 reaches about 1.7
    // times that, so the sum below cannot overflow.
    if (digits.size() > 38) {
        return std::nullopt;
    }
    __int128 number = 0;
    for (const char digit : digits) {
        number = number * 10 + (digit - '0');
    }
    return negative ? -number : number;
}

/// An integer written as such and a number written otherwise are equal when the double is that integer
/// exactly: a 64-bit integer that went through a double and came back rounded is not the same number.
bool SameNumber(const std::string& inLeft, const std::string& inRight) {
    const bool leftInteger = IsIntegerText(inLeft);
    const bool rightInteger = IsIntegerText(inRight);
    const auto left = leftInteger ? WideInteger(inLeft) : std::nullopt;
    const auto right = rightInteger ? WideInteger(inRight) : std::nullopt;
    // Two integers are compared exactly, without a double: 9007199254740992 and 9007199254740993
    // differ here, though as doubles they would be equal. A minus zero equals zero.
    if (left && right) {
        return *left == *right;
    }
    const double leftReal = std::strtod(inLeft.c_str(), nullptr);
    const double rightReal = std::strtod(inRight.c_str(), nullptr);
    if (leftReal != rightReal) {
        return false;
    }
    const auto& exact = left ? left : right;
    // Neither side has an exact integer, as with 1e2 and 100.0, or with two integers of more than
    // 38 digits, so equal doubles settle it.
    if (!exact) {
        return true;
    }
    // The double of the side that has no exact integer. For 9007199254740993 against
    // 9007199254740992.0 both doubles are equal, but this one converts to the integer ending in
    // 992, so the numbers differ.
    const double real = left ? rightReal : leftReal;
    // The bound comes first because converting a double outside the range of __int128 is
    // undefined. It turns away no true match, as an exact integer here is below 10 to the 38th.
    return std::fabs(real) < 1.6e38 && static_cast<__int128>(real) == *exact &&
           static_cast<double>(static_cast<__int128>(real)) == real;
}

// A recursive descent over UTF-16 units, in which all the methods move one position, mAt. A method
// that returns false may leave the position and the node halfway, so a failure has to end the
// whole parse. As mAt is never set back, a Parser serves one call of Document.
class Parser {
public:
    Parser(std::u16string_view inText, int inMaxDepth) : mText(inText), mMaxDepth(inMaxDepth) {}

    std::optional<JsonNode> Document() {
        JsonNode node;
        SkipBlanks();
        if (!Value(node, 0)) {
            return std::nullopt;
        }
        SkipBlanks();
        // Anything left after the value refuses the text: 1 2 reads as the number 1 and then stops
        // before the 2.
        if (mAt != mText.size()) {
            return std::nullopt;
        }
        return node;
    }

private:
    // Only the four blanks of JSON count; a byte order mark or a no-break space is left for Value
    // to refuse.
    void SkipBlanks() {
        while (mAt < mText.size() &&
               (mText[mAt] == u' ' || mText[mAt] == u'\t' || mText[mAt] == u'\n' || mText[mAt] == u'\r')) {
            ++mAt;
        }
    }

    bool Literal(std::u16string_view inWord) {
        // Near the end substr gives a shorter piece, which simply does not match, so no check of
        // the length is needed.
        if (mText.substr(mAt, inWord.size()) != inWord) {
            return false;
        }
        mAt += inWord.size();
        return true;
    }

    // The first unit alone decides what is read, and whatever starts none of the other values goes
    // to Number, which refuses it unless it is a number. The depth counts the containers around
    // the value: with a limit of 1, [1] is taken, but the inner array of [[1]] stands at depth 1
    // and is refused. Scalars are not held to the limit.
    bool Value(JsonNode& outNode, int inDepth) {
        if (mAt >= mText.size()) {
            return false;
        }
        switch (mText[mAt]) {
            case u'n': outNode.kind = Kind::kNull; return Literal(u"null");
            case u't': outNode.kind = Kind::kTrue; return Literal(u"true");
            case u'f': outNode.kind = Kind::kFalse; return Literal(u"false");
            case u'"': outNode.kind = Kind::kString; return String(outNode.text);
            case u'[': outNode.kind = Kind::kArray; return inDepth < mMaxDepth && Array(outNode, inDepth);
            case u'{': outNode.kind = Kind::kObject; return inDepth < mMaxDepth && Object(outNode, inDepth);
            default: outNode.kind = Kind::kNumber; return Number(outNode.number);
        }
    }

    // False where no digit stands, which is how Number refuses 1. and 1e.
    bool Digits() {
        const std::size_t start = mAt;
        while (mAt < mText.size() && mText[mAt] >= u'0' && mText[mAt] <= u'9') {
            ++mAt;
        }
        return mAt > start;
    }

    // Reads the longest number that JSON's grammar allows and keeps its spelling. It appends to
    // outText and converts the whole of that at the end, so outText must come in empty.
    bool Number(std::string& outText) {
        const std::size_t start = mAt;
        if (mAt < mText.size() && mText[mAt] == u'-') {
            ++mAt;
        }
        // A leading zero is the whole integer part. Of 01 only the 0 is read, and the 1 left over
        // makes the caller refuse the text.
        if (mAt < mText.size() && mText[mAt] == u'0') {
            ++mAt;
        } else if (!Digits()) {
            return false;
        }
        if (mAt < mText.size() && mText[mAt] == u'.') {
            ++mAt;
            if (!Digits()) {
                return false;
            }
        }
        if (mAt < mText.size() && (mText[mAt] == u'e' || mText[mAt] == u'E')) {
            ++mAt;
            if (mAt < mText.size() && (mText[mAt] == u'+' || mText[mAt] == u'-')) {
                ++mAt;
            }
            if (!Digits()) {
                return false;
            }
        }
        // Only ASCII units have been passed over, so the cast loses nothing. The check that
        // follows refuses 1e400, which converts to infinity, but takes 1e-400, which converts to
        // zero.
        for (std::size_t at = start; at < mAt; ++at) {
            outText += static_cast<char>(mText[at]);
        }
        // The dialect takes no number beyond the range of a double, which the standard allows it to limit.
        return std::isfinite(std::strtod(outText.c_str(), nullptr));
    }

    // Reads exactly four hex digits of either case, the most significant first: 00e9 gives 0, 0,
    // 14 and then 14 * 16 + 9 = 233.
    bool Hex(char16_t& outUnit) {
        if (mAt + 4 > mText.size()) {
            return false;
        }
        outUnit = 0;
        for (int count = 0; count < 4; ++count) {
            const char16_t digit = mText[mAt++];
            const int value = digit >= u'0' && digit <= u'9'   ? digit - u'0'
                              : digit >= u'a' && digit <= u'f' ? digit - u'a' + 10
                              : digit >= u'A' && digit <= u'F' ? digit - u'A' + 10
                                                               : -1;
            if (value < 0) {
                return false;
            }
            outUnit = static_cast<char16_t>(outUnit * 16 + value);
        }
        return true;
    }

    // Starts on the opening quote, which the caller has already seen, and appends the unescaped
    // text to outText. Surrogates are checked only where they are escaped; one that stands in the
    // text as itself is copied, paired or not.
    bool String(std::u16string& outText) {
        ++mAt;
        while (mAt < mText.size()) {
            const char16_t unit = mText[mAt++];
            if (unit == u'"') {
                return true;
            }
            // JSON allows control characters in a string only as escapes.
            if (unit < 0x20) {
                return false;
            }
            if (unit != u'\\') {
                outText += unit;
                continue;
            }
            if (mAt >= mText.size()) {
                return false;
            }
            const char16_t escape = mText[mAt++];
            switch (escape) {
                case u'"':
                case u'\\':
                case u'/': outText += escape; break;
                case u'b': outText += u'\b'; break;
                case u'f': outText += u'\f'; break;
                case u'n': outText += u'\n'; break;
                case u'r': outText += u'\r'; break;
                case u't': outText += u'\t'; break;
                case u'u': {
                    // The dialect takes the escapes of surrogates in pairs only, as the standard leaves it
                    // free to.
                    char16_t code = 0;
                    // A low surrogate cannot come first, so an escape that begins with one is
                    // refused at once.
                    if (!Hex(code) || (code >= 0xDC00 && code < 0xE000)) {
                        return false;
                    }
                    if (code >= 0xD800 && code < 0xDC00) {
                        char16_t low = 0;
                        // After a high surrogate the very next thing must be another escape of
                        // four digits; a low surrogate standing as itself does not complete the
                        // pair.
                        if (mText.substr(mAt, 2) != u"\\u") {
                            return false;
                        }
                        mAt += 2;
                        if (!Hex(low) || low < 0xDC00 || low >= 0xE000) {
                            return false;
                        }
                        outText += code;
                        // The high half is already appended, so the low one takes its place and
                        // goes through the same append as a single unit.
                        code = low;
                    }
                    outText += code;
                    break;
                }
                default: return false;
            }
        }
        // The text ended before the closing quote.
        return false;
    }

    bool Array(JsonNode& outNode, int inDepth) {
        ++mAt;
        SkipBlanks();
        if (mAt < mText.size() && mText[mAt] == u']') {
            ++mAt;
            return true;
        }
        for (;;) {
            SkipBlanks();
            // The item is added before it is read, and the recursion fills only that item's own
            // lists, so the reference stays valid. After a comma a value must follow: for [1,]
            // Value meets the bracket and fails.
            if (!Value(outNode.items.emplace_back(), inDepth + 1)) {
                return false;
            }
            SkipBlanks();
            if (mAt >= mText.size()) {
                return false;
            }
            if (mText[mAt] == u']') {
                ++mAt;
                return true;
            }
            if (mText[mAt++] != u',') {
                return false;
            }
        }
    }

    // Members are kept in the order of the text, and a repeated name is kept each time it occurs.
    // Whoever looks one up by name gets the first, by JsonNode::Member.
    bool Object(JsonNode& outNode, int inDepth) {
        ++mAt;
        SkipBlanks();
        if (mAt < mText.size() && mText[mAt] == u'}') {
            ++mAt;
            return true;
        }
        for (;;) {
            SkipBlanks();
            auto& member = outNode.members.emplace_back();
            // A name must be a string, and it is asked for after each comma too, so a comma before
            // the closing brace is refused.
            if (mAt >= mText.size() || mText[mAt] != u'"' || !String(member.first)) {
                return false;
            }
            SkipBlanks();
            if (mAt >= mText.size() || mText[mAt++] != u':') {
                return false;
            }
            SkipBlanks();
            if (!Value(member.second, inDepth + 1)) {
                return false;
            }
            SkipBlanks();
            if (mAt >= mText.size()) {
                return false;
            }
            if (mText[mAt] == u'}') {
                ++mAt;
                return true;
            }
            if (mText[mAt++] != u',') {
                return false;
            }
        }
    }

    // Only a view: the text belongs to the caller and must outlive the parser.
    std::u16string_view mText;
    int mMaxDepth;
    std::size_t mAt = 0;
};

void AppendHex(char16_t inUnit, std::u16string& ioText, bool inUpper) {
    const char* digits = inUpper ? "0123456789ABCDEF" : "0123456789abcdef";
    ioText += u"\\u";
    // Takes four bits at a time from the top, so there are always four digits: 0x1F gives 001f.
    for (int shift = 12; shift >= 0; shift -= 4) {
        ioText += static_cast<char16_t>(digits[(inUnit >> shift) & 0xF]);
    }
}

void CompactTo(const JsonNode& inNode, std::u16string& ioText);

// Spells a string in just one way, with no choice of escapes. A newline becomes 000a in hex and
// not the short form, a slash stays bare, and every surrogate is escaped, even in a whole pair:
// U+1F600 becomes d83d and de00.
void CompactString(std::u16string_view inText, std::u16string& ioText) {
    ioText += u'"';
    for (const char16_t unit : inText) {
        if (unit == u'"' || unit == u'\\') {
            ioText += u'\\';
            ioText += unit;
        } else if (unit < 0x20 || (unit >= 0xD800 && unit < 0xE000)) {
            AppendHex(unit, ioText, false);
        } else {
            ioText += unit;
        }
    }
    ioText += u'"';
}

void CompactTo(const JsonNode& inNode, std::u16string& ioText) {
    switch (inNode.kind) {
        case Kind::kNull: ioText += u"null"; break;
        case Kind::kFalse: ioText += u"false"; break;
        case Kind::kTrue: ioText += u"true"; break;
        // The number goes out as it was written. Trees that SameJson finds equal, such as 1e2 and
        // 100, can therefore differ in their compact texts.
        case Kind::kNumber: ioText += Utf16Of(inNode.number); break;
        case Kind::kString: CompactString(inNode.text, ioText); break;
        case Kind::kArray:
            ioText += u'[';
            for (std::size_t at = 0; at < inNode.items.size(); ++at) {
                // The comma goes before each item but the first, so an empty array comes out as
                // two brackets.
                ioText += at ? u"," : u"";
                CompactTo(inNode.items[at], ioText);
            }
            ioText += u']';
            break;
        case Kind::kObject:
            ioText += u'{';
            for (std::size_t at = 0; at < inNode.members.size(); ++at) {
                ioText += at ? u"," : u"";
                CompactString(inNode.members[at].first, ioText);
                ioText += u':';
                CompactTo(inNode.members[at].second, ioText);
            }
            ioText += u'}';
            break;
    }
}

}  // namespace

// Searches in order, so of members that share a name the first is found; null where there is none.
// The pointer leads into members, so adding a member may leave it dangling.
const JsonNode* JsonNode::Member(std::u16string_view inName) const {
    for (const auto& [name, value] : members) {
        if (name == inName) {
            return &value;
        }
    }
    return nullptr;
}

JsonNode* JsonNode::Member(std::u16string_view inName) {
    // Runs the const search and casts the result back, which is allowed because this object is not
    // const here.
    return const_cast<JsonNode*>(static_cast<const JsonNode&>(*this).Member(inName));
}

bool SameJson(const JsonNode& inLeft, const JsonNode& inRight) {
    // True and false are kinds of their own, so a difference between them already shows here.
    if (inLeft.kind != inRight.kind) {
        return false;
    }
    switch (inLeft.kind) {
        case Kind::kNumber: return SameNumber(inLeft.number, inRight.number);
        case Kind::kString: return inLeft.text == inRight.text;
        case Kind::kArray:
            if (inLeft.items.size() != inRight.items.size()) {
                return false;
            }
            for (std::size_t at = 0; at < inLeft.items.size(); ++at) {
                if (!SameJson(inLeft.items[at], inRight.items[at])) {
                    return false;
                }
            }
            return true;
        case Kind::kObject:
            if (inLeft.members.size() != inRight.members.size()) {
                return false;
            }
            // Members are compared place by place, so their order and their repeats count: the
            // same members in another order are not the same JSON.
            for (std::size_t at = 0; at < inLeft.members.size(); ++at) {
                if (inLeft.members[at].first != inRight.members[at].first ||
                    !SameJson(inLeft.members[at].second, inRight.members[at].second)) {
                    return false;
                }
            }
            return true;
        // Null, true and false hold nothing beyond their kind.
        default: return true;
    }
}

// Gives no value for a malformed text, for one nested deeper than inMaxDepth and for one with a
// number beyond a double.
std::optional<JsonNode> ParseJson(std::u16string_view inText, int inMaxDepth) {
    return Parser(inText, inMaxDepth).Document();
}

std::u16string CompactJson(const JsonNode& inNode) {
    std::u16string text;
    CompactTo(inNode, text);
    return text;
}

const char16_t* JsonKindName(JsonNode::Kind inKind) {
    switch (inKind) {
        case Kind::kNull: return u"null";
        // Both truth values share one name, so the name alone does not tell them apart.
        case Kind::kFalse:
        case Kind::kTrue: return u"boolean";
        case Kind::kNumber: return u"number";
        case Kind::kString: return u"string";
        case Kind::kArray: return u"array";
        case Kind::kObject: return u"object";
    }
    return u"";
}

// Values at and around the limits of the integer types, and at 2 to the 53rd, above which a double
// no longer holds every integer: 9007199254740993 is the first it misses. They are where a
// conversion to a narrower type or through a double shows.
const std::vector<std::int64_t>& EdgeIntegers() {
    static const std::vector<std::int64_t> integers = {0,
                                                       1,
                                                       -1,
                                                       2,
                                                       7,
                                                       -7,
                                                       127,
                                                       -128,
                                                       255,
                                                       32767,
                                                       65535,
                                                       2147483647,
                                                       -2147483648,
                                                       4294967295,
                                                       4294967296,
                                                       4294967297,
                                                       9007199254740992,
                                                       9007199254740993,
                                                       -9007199254740993,
                                                       INT64_MAX - 1,
                                                       INT64_MAX,
                                                       INT64_MIN + 1,
                                                       INT64_MIN};
    return integers;
}

// Kept as texts, since a test needs the spelling as well as the value. All of them are finite as
// doubles, so ParseJson takes each one. 1e15 is whole but not written as an integer, which sends
// SameNumber through its comparison of doubles.
const std::vector<std::string>& EdgeReals() {
    static const std::vector<std::string> reals = {"0.5",
                                                   "-0.5",
                                                   "1.5",
                                                   "0.1",
                                                   "0.30000000000000004",
                                                   "-2.5",
                                                   "1234.5678",
                                                   "1e15",
                                                   "1e20",
                                                   "1e308",
                                                   "-1e308",
                                                   "1.7976931348623157e308",
                                                   "2.2250738585072014e-308",
                                                   "4.9e-324",
                                                   "1e-310",
                                                   "9.5e18",
                                                   "123456789.987654321",
                                                   "-3.75"};
    return reals;
}

// Of six draws two give an edge integer, two an edge real, one an unusual spelling and one a
// number beyond the usual types.
std::string JsonGenerator::NumberText() {
    switch (Below(6)) {
        case 0:
        case 1: return std::to_string(Pick(EdgeIntegers()));
        case 2:
        case 3: return Pick(EdgeReals());
        case 4: {
            // Other spellings of small numbers: 100e-2 is the same number as 1 to SameNumber,
            // though only one of them is written as an integer.
            static const std::vector<std::string> forms = {
                "-0", "0.0", "1E2", "1e+2", "2.5E-3", "10e-1", "1e0", "-0e-0", "100e-2", "0e5", "7E+0"};
            return Pick(forms);
        }
        default: {
            // Beyond what a 64-bit integer or a double holds.
            static const std::vector<std::string> beyond = {"9223372036854775808",
                                                            "-9223372036854775809",
                                                            "18446744073709551615",
                                                            "18446744073709551616",
                                                            "123456789012345678901234567890",
                                                            "1e400",
                                                            "-1e400",
                                                            "1e-400"};
            // ParseJson refuses a document that holds 1e400 or -1e400, so a generated tree does
            // not always survive being written and parsed.
            return Pick(beyond);
        }
    }
}

// The length counts pieces and not units: a piece may be two units, as a surrogate pair is, or
// four, as NULL is, so Text(4) can reach 16 units. Surrogates come in whole pairs only; Scalar
// adds the halves.
std::u16string JsonGenerator::Text(int inMaxLength) {
    static const std::vector<std::u16string> pieces = {
        u"a",      u"b",      u"Z",          u"0",          u" ",          u"\"",         u"\\",
        u"/",      u"\n",     u"\t",         u"\r",         u"\b",         u"\f",         u"\x01",
        u"\x1F",   u"\x7F",   u"é",          u"ß",          u"Ω",          u"日本",       u"\u2028",
        u"\uFEFF", u"\uFFFF", u"\U0001F600", u"\U0001D11E", u"\U00020000", u"\U000E0001", u"\U0010FFFF",
        u",",      u"::",     u"'",          u"NULL"};
    std::u16string text;
    // One more than the most, so that the longest length can be drawn as well as the empty text.
    const int length = static_cast<int>(Below(inMaxLength + 1));
    for (int count = 0; count < length; ++count) {
        text += Pick(pieces);
    }
    return text;
}

// Most names come from a short list, so that an object often repeats one and Path can hit a member
// by chance. Among them are the empty name, one that looks like an array position and some with
// separators inside.
std::u16string JsonGenerator::Name() {
    static const std::vector<std::u16string> names = {u"a",  u"b",          u"c",     u"key", u"A",    u"é",
                                                      u"日", u"\U0001F600", u"a,b",   u"a/b", u"a::b", u" a",
                                                      u"",   u"1",          u"\"q\"", u"\\"};
    return OneIn(6) ? Text(4) : Pick(names);
}

JsonNode JsonGenerator::Scalar() {
    JsonNode node;
    switch (Below(6)) {
        case 0: node.kind = Kind::kNull; break;
        case 1: node.kind = OneIn(2) ? Kind::kTrue : Kind::kFalse; break;
        case 2:
        case 3:
            node.kind = Kind::kNumber;
            node.number = NumberText();
            break;
        default:
            node.kind = Kind::kString;
            node.text = Text(6);
            // Now and then half a surrogate pair, which only an escape can write.
            if (OneIn(25)) {
                // Wherever the half lands, even inside a whole pair, the count of surrogates is
                // odd and one stays alone. WriteString escapes it, and ParseJson then refuses the
                // text.
                node.text.insert(Below(node.text.size() + 1), 1,
                                 OneIn(2) ? char16_t(0xD83D) : char16_t(0xDE00));
            }
            break;
    }
    return node;
}

// Nests at most inDepth containers, as each level passes on one less and at 0 only a scalar is
// made. One draw in four ends in a scalar earlier, at the root too.
JsonNode JsonGenerator::Document(int inDepth) {
    if (inDepth <= 0 || OneIn(4)) {
        return Scalar();
    }
    JsonNode node;
    node.kind = OneIn(2) ? Kind::kArray : Kind::kObject;
    // Empty containers come from the one draw in five and also from a 0 out of Below(6), so they
    // are common.
    const std::size_t count = OneIn(5) ? 0 : Below(6);
    for (std::size_t at = 0; at < count; ++at) {
        if (node.kind == Kind::kArray) {
            node.items.push_back(Document(inDepth - 1));
        } else {
            node.members.emplace_back(Name(), Document(inDepth - 1));
        }
    }
    return node;
}

// Wraps a scalar from the inside out, in a loop and without recursion. The result has exactly
// inDepth containers of one child each, so ParseJson needs a limit of at least inDepth to take it;
// a depth of 0 gives the bare scalar.
JsonNode JsonGenerator::Deep(int inDepth) {
    JsonNode root = Scalar();
    for (int level = 0; level < inDepth; ++level) {
        JsonNode outer;
        outer.kind = OneIn(2) ? Kind::kArray : Kind::kObject;
        if (outer.kind == Kind::kArray) {
            outer.items.push_back(std::move(root));
        } else {
            outer.members.emplace_back(u"d", std::move(root));
        }
        // The tree is moved on at each level, since copying it would cost more the deeper it gets.
        root = std::move(outer);
    }
    return root;
}

// Adds a blank one time in four. All of the choices are ones that the parser skips, so they never
// change what a document means.
void JsonGenerator::Blank(std::u16string& ioText) {
    static const std::vector<std::u16string> blanks = {u" ", u"\t", u"\n", u"\r\n", u"  "};
    if (OneIn(4)) {
        ioText += Pick(blanks);
    }
}

// Spells a string with escapes chosen at random, so that the same tree gives different texts. All
// the spellings stand for the same units.
void JsonGenerator::WriteString(std::u16string_view inText, std::u16string& ioText) {
    ioText += u'"';
    for (std::size_t at = 0; at < inText.size(); ++at) {
        const char16_t unit = inText[at];
        const bool isPair = unit >= 0xD800 && unit < 0xDC00 && at + 1 < inText.size() &&
                            inText[at + 1] >= 0xDC00 && inText[at + 1] < 0xE000;
        if (isPair) {
            // A pair stands as itself or as two escapes, never half and half.
            if (OneIn(3)) {
                AppendHex(unit, ioText, OneIn(2));
                // Moves on to the low half, so that the loop does not meet it again as a surrogate
                // on its own.
                AppendHex(inText[++at], ioText, OneIn(2));
            } else {
                ioText += unit;
                ioText += inText[++at];
            }
            continue;
        }
        // What cannot stand as itself: the quote, the backslash, control characters and, as whole
        // pairs are done by now, any surrogate left alone.
        const bool mustEscape =
            unit == u'"' || unit == u'\\' || unit < 0x20 || (unit >= 0xD800 && unit < 0xE000);
        // One time in eight a unit that needs no escape gets one all the same, as a reader has to
        // take those too.
        if (!mustEscape && !OneIn(8)) {
            ioText += unit;
            continue;
        }
        // In this switch continue goes on to the next unit, its escape written, while break falls
        // through to the hex form below it.
        switch (unit) {
            case u'"':
            case u'\\':
                if (!OneIn(3)) {
                    ioText += u'\\';
                    ioText += unit;
                    continue;
                }
                break;
            // A slash needs no escape, so it comes here only by the draw of one in eight.
            case u'/': ioText += u"\\/"; continue;
            case u'\n': ioText += u"\\n"; continue;
            case u'\t': ioText += u"\\t"; continue;
            case u'\b': ioText += u"\\b"; continue;
            // Units without a short form here, the carriage return and the form feed among them,
            // go out in hex.
            default: break;
        }
        AppendHex(unit, ioText, OneIn(2));
    }
    ioText += u'"';
}

void JsonGenerator::WriteTo(const JsonNode& inNode, std::u16string& ioText, int inDepth) {
    // Deep documents are written tight, so that their texts stay short.
    const bool tight = inDepth > 20;
    switch (inNode.kind) {
        case Kind::kString: WriteString(inNode.text, ioText); break;
        case Kind::kArray:
            ioText += u'[';
            for (std::size_t at = 0; at < inNode.items.size(); ++at) {
                if (at) {
                    ioText += u',';
                }
                if (!tight) {
                    Blank(ioText);
                }
                WriteTo(inNode.items[at], ioText, inDepth + 1);
                if (!tight) {
                    Blank(ioText);
                }
            }
            // The loop never ran for an empty array, so this is its one chance of a blank between
            // the brackets.
            if (inNode.items.empty() && !tight) {
                Blank(ioText);
            }
            ioText += u']';
            break;
        case Kind::kObject:
            ioText += u'{';
            for (std::size_t at = 0; at < inNode.members.size(); ++at) {
                if (at) {
                    ioText += u',';
                }
                if (!tight) {
                    Blank(ioText);
                }
                WriteString(inNode.members[at].first, ioText);
                if (!tight) {
                    Blank(ioText);
                }
                ioText += u':';
                if (!tight) {
                    Blank(ioText);
                }
                WriteTo(inNode.members[at].second, ioText, inDepth + 1);
            }
            ioText += u'}';
            break;
        // Null, the truth values and numbers have a single spelling, the one that CompactTo gives;
        // a number keeps the text it was drawn with.
        default: CompactTo(inNode, ioText); break;
    }
}

std::u16string JsonGenerator::Write(const JsonNode& inNode) {
    std::u16string text;
    Blank(text);
    WriteTo(inNode, text, 0);
    Blank(text);
    return text;
}

// Returns a text that ParseJson has refused, and not an empty one. Each attempt starts again from
// inText, so the damage does not add up.
std::u16string JsonGenerator::Spoil(const std::u16string& inText) {
    static const std::vector<std::u16string> junk = {
        u",",  u"]",  u"}",   u"[",        u"{",       u":",         u"'a'",      u"01",  u"1.",
        u".5", u"+1", u"NaN", u"Infinity", u"\"\\x\"", u"\"\\u12\"", u"\"\x01\"", u"tru", u"nul",
        u"\"", u"\\", u"1 2", u"--1",      u"0x10",    u"\"a\":1",   u"/**/",     u"1e",  u"-"};
    for (int attempt = 0; attempt < 6; ++attempt) {
        std::u16string text = inText;
        switch (Below(5)) {
            // Below stays under the size, so at least the last unit goes.
            case 0: text = text.substr(0, Below(text.size())); break;
            case 1: text.insert(Below(text.size() + 1), Pick(junk)); break;
            case 2:
                if (!text.empty()) {
                    text.erase(Below(text.size()), 1);
                }
                break;
            case 3: text = Pick(junk); break;
            default: text += Pick(junk); break;
        }
        // Damage may leave valid JSON behind: 12 without its last digit is 1, and a cut can take
        // just a blank at the end. Such a text is dropped and another way is drawn.
        if (!ParseJson(text) && !text.empty()) {
            return text;
        }
    }
    // After six failed attempts an opening bracket goes in front. Nothing closes it when inText is
    // one whole document, so the result cannot parse.
    return u"[" + inText;
}

// Draws up to four steps while walking the document along with them, so that many paths lead to
// something and others miss at a chosen point. An empty path stands for the document itself.
std::vector<std::u16string> JsonGenerator::Path(const JsonNode& inDocument) {
    std::vector<std::u16string> steps;
    const JsonNode* node = &inDocument;
    const int length = static_cast<int>(Below(5));
    for (int count = 0; count < length; ++count) {
        // Once here, the node no longer changes, so all the steps that remain are drawn here too.
        if (!node || !node->IsContainer()) {
            // Steps past a scalar, or past what is missing.
            steps.push_back(OneIn(2) ? u"a" : u"1");
            continue;
        }
        const std::size_t items = node->Count();
        if (node->kind == Kind::kArray) {
            if (items > 0 && !OneIn(5)) {
                const std::size_t at = Below(items);
                // Steps count the items from one, so the item at index 0 is step 1.
                steps.push_back(Utf16Of(std::to_string(at + 1)));
                node = &node->items[at];
            } else {
                static const std::vector<std::string> beyond = {
                    "0", "-1", "4294967297", "18446744073709551617", "99999999999999999999", "a", ""};
                // A miss is either the position just past the end, 4 for an array of three, or a
                // step that no array has.
                std::string step = OneIn(2) ? std::to_string(items + 1) : Pick(beyond);
                // 4294967297 is 2 to the 32nd plus 1, so cut to 32 bits it would read as 1, the
                // first item. For an empty array the step becomes 4294967296, which cut the same
                // way reads as 0.
                if (step == "4294967297" && items == 0) {
                    step = "4294967296";
                }
                steps.push_back(Utf16Of(step));
                // Null marks that the path has left the document.
                node = nullptr;
            }
        } else if (items > 0 && !OneIn(5)) {
            const auto& member = node->members[Below(items)];
            steps.push_back(member.first);
            // Looked up by name and not taken from the member drawn: where the name repeats, the
            // walk has to go on in the first of them, the one that Member finds.
            node = node->Member(member.first);
        } else {
            std::u16string name = Name();
            steps.push_back(name);
            // The drawn name may belong to a member after all, and then the walk goes on there;
            // otherwise it is null from here.
            node = node->Member(name);
        }
    }
    return steps;
}

}  // namespace ork::test
