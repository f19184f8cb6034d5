#include "tests/Indexes/CollationGenerator.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "ZShared/Strings/String.h"

namespace ork::test {
namespace {

/// Pieces that a collation may take for one another, or that sort near each other, one group a line.
const std::vector<std::vector<std::string_view>> kGroups = {
    {"a", "A", "\u00e1", "a\u0301", "\u00c1", "A\u0301", "\u00e0", "\u00e2", "\u00e4", "a\u0308", "\u00c4"},
    // U+1EC7 is e with a dot below and a circumflex; the two marks in either order are the same text.
    {"e", "E", "\u00e9", "e\u0301", "\u00c9", "\u00ea", "\u1ec7", "e\u0323\u0302", "e\u0302\u0323"},
    {"o", "O", "\u00f6", "o\u0308", "\u00d6", "\u00f8", "\u00d8", "\u0153", "\u0152", "oe", "OE"},
    {"ae", "AE", "\u00e6", "\u00c6", "\u00e4", "a\u0308", "Ae"},
    {"ss", "SS", "\u00df", "\u1e9e", "s", "S", "Ss"},
    {"fi", "FI", "\ufb01", "ffi", "\ufb03", "f", "F"},
    {"ch", "Ch", "CH", "c", "C", "h", "H", "\u010d", "c\u030c", "\u010c"},
    // U+212B, the Angstrom sign, is canonically the A with a ring.
    {"aa", "AA", "Aa", "\u00e5", "a\u030a", "\u00c5", "A\u030a", "\u212b"},
    {"i", "I", "\u0131", "\u0130", "i\u0307", "I\u0307"},
    {"1", "2", "9", "10", "01", "001", "2.5", "\u0663", "\u00bd", "\u00b2", "\uff11", "0"},
    {" ", "  ", "-", "_", ".", ",", "'", "\u00a0", "\u2009", "\t", "\u00ad", "\u200b", "\x01", "%"},
    // Every plane: assigned letters with case, pictures, ideographs, unassigned code points, tags, private
    // use, and the units at the top of the first plane. U+2F800 is canonically U+4E3D.
    {"\U00010400", "\U00010428", "\U0001d400", "\U0001f600", "\U00020000", "\U0002f800", "\u4e3d",
     "\U00030000", "\U00040000", "\U00050000", "\U00060000", "\U00070000", "\U00080000", "\U00090000",
     "\U000a0000", "\U000b0000", "\U000c0000", "\U000d0000", "\U000e0041", "\U000f0000", "\U0010fffd",
     "\ufffd",     "\uffff",     "\ufffe",     "\ue000"},
    {"\u03a3", "\u03c3", "\u03c2", "\u0391", "\u03b1", "\u03ac", "\u03b1\u0301"},
    // U+304C is U+304B with the combining voiced mark; then katakana and its half-width form.
    {"\u304b", "\u30ab", "\uff76", "\u304c", "\u304b\u3099"},
    {"\ud55c", "\u1112\u1161\u11ab"},
    {"\u01c6", "d\u017e", "\u01c4", "\u01c5", "dz", "DZ"},
    {"b", "B", "z", "Z", "y", "Y", "\u00fc", "u\u0308", "w", "v", "W", "V"},
    {"\u0301", "\u0308\u0323", "\u0323\u0308"},
    // U+212A, the Kelvin sign, is canonically K.
    {"x", "X", "\u00d7", "k", "K", "\u212a"},
};

constexpr std::array<std::string_view, 14> kLocales = {"",      "en_US", "de_DE", "sv_SE", "da_DK",
                                                       "cs_CZ", "fr_FR", "tr_TR", "es_ES", "ja_JP",
                                                       "lt_LT", "is_IS", "fi_FI", "ko_KR"};

struct AttributeChoice {
    std::string_view name;
    std::vector<std::string_view> values;
};

const std::vector<AttributeChoice> kAttributeChoices = {
    {"Strength", {"Primary", "Secondary", "Tertiary", "Quaternary", "Identical"}},
    {"CaseFirst", {"Off", "LowerFirst", "UpperFirst"}},
    {"CaseLevel", {"On", "Off"}},
    {"AlternateHandling", {"Shifted", "NonIgnorable"}},
    {"NumericCollation", {"On", "Off"}},
    {"NormalizationMode", {"On", "Off"}},
    {"FrenchCollation", {"On", "Off"}},
};

}  // namespace

CollationGenerator::CollationGenerator(std::uint32_t inSeed) : mRandom(inSeed) {
    mLocale = kLocales[Below(kLocales.size())];
    for (const AttributeChoice& choice : kAttributeChoices) {
        // Strength most often, as it decides most.
        if (OneIn(choice.name == "Strength" ? 2 : 4)) {
            mAttributes.push_back(
                {std::string(choice.name), std::string(choice.values[Below(choice.values.size())])});
        }
    }
    // ICU 72's sort keys, which sorts and the filling of indexes use, order some long texts otherwise than
    // its comparison, which searches use, where case is a level of its own and upper case comes first: an
    // index filled in the one order and searched in the other loses its way. Not that pair, then.
    const auto has = [&](std::string_view inName, std::string_view inValue) {
        return std::ranges::any_of(mAttributes, [&](const Attribute& inAttribute) {
            return inAttribute.name == inName && inAttribute.value == inValue;
        });
    };
    if (has("CaseLevel", "On") && has("CaseFirst", "UpperFirst")) {
        std::erase_if(mAttributes,
                      [](const Attribute& inAttribute) { return inAttribute.name == "CaseLevel"; });
    }
    mWhere = static_cast<EWhere>(Below(3));
    for (int count = 0; count < 2; ++count) {
        std::u16string beginning;
        const std::uint32_t length = 50 + Below(200);
        while (beginning.size() < length) {
            beginning += OneIn(12) ? u'\u00e9' : static_cast<char16_t>(u'a' + Below(4));
        }
        mLongBeginnings.push_back(beginning);
    }
}

std::string CollationGenerator::Describe() const {
    std::string text = "locale '" + mLocale + "'";
    for (const auto& [name, value] : mAttributes) {
        text += ", " + name + " " + value;
    }
    constexpr const char* kWheres[] = {" on the new database", " on the database once filled",
                                       " on each table"};
    return text + kWheres[static_cast<int>(mWhere)];
}

std::string CollationGenerator::MakeSetting(const std::string& inObject) const {
    // The locale first: a new locale makes a new collator, which then takes the attributes.
    std::string names;
    std::string values;
    const auto add = [&](const std::string& inName, const std::string& inValue) {
        names += (names.empty() ? "" : ", ") + inName;
        values += (values.empty() ? "'" : ", '") + inValue + "'";
    };
    if (!mLocale.empty()) {
        add("LocaleName", mLocale);
    }
    for (const auto& [name, value] : mAttributes) {
        add(name, value);
    }
    return names.empty() ? std::string() : "SET PROPERTY " + names + " OF " + inObject + " TO " + values;
}

CollationGenerator::Shape CollationGenerator::DrawShape() {
    Shape shape;
    if (OneIn(5)) {
        shape.emplace_back(kGroups.size() + Below(mLongBeginnings.size()), Below(2));
    }
    for (std::uint32_t count = 1 + Below(4); count > 0; --count) {
        const std::size_t group = Below(kGroups.size());
        shape.emplace_back(group, Below(kGroups[group].size()));
    }
    return shape;
}

CollationGenerator::Shape CollationGenerator::Redraw(const Shape& inShape) {
    Shape shape = inShape;
    for (auto& [group, piece] : shape) {
        if (OneIn(2)) {
            piece = Below(group < kGroups.size() ? kGroups[group].size() : 2);
        }
    }
    return shape;
}

std::u16string CollationGenerator::Render(const Shape& inShape) const {
    std::u16string text;
    for (const auto& [group, piece] : inShape) {
        if (group < kGroups.size()) {
            text += String(kGroups[group][piece]).view();
            continue;
        }
        std::u16string beginning = mLongBeginnings[group - kGroups.size()];
        if (piece == 1) {
            // Upper case in its last units, past what a key keeps of it.
            for (std::size_t at = beginning.size() - 3; at < beginning.size(); ++at) {
                if (beginning[at] >= u'a' && beginning[at] <= u'z') {
                    beginning[at] = static_cast<char16_t>(beginning[at] - u'a' + u'A');
                }
            }
        }
        text += beginning;
    }
    return text;
}

std::u16string CollationGenerator::MakeText() {
    if (OneIn(15)) {
        return {};
    }
    Shape shape = !mShapes.empty() && OneIn(2) ? Redraw(mShapes[Below(mShapes.size())]) : DrawShape();
    mShapes.push_back(shape);
    return Render(shape);
}

std::optional<std::u16string> CollationGenerator::MakeValue(std::uint32_t inNullShare) {
    if (inNullShare != 0 && OneIn(inNullShare)) {
        return std::nullopt;
    }
    return MakeText();
}

std::u16string CollationGenerator::MakePattern(const std::u16string& inText) {
    const auto isSurrogate = [](char16_t inUnit) { return inUnit >= 0xD800 && inUnit <= 0xDFFF; };
    // Cut only between whole characters.
    const auto boundary = [&](std::size_t inAt) {
        while (inAt > 0 && inAt < inText.size() && isSurrogate(inText[inAt]) && inText[inAt] >= 0xDC00) {
            --inAt;
        }
        return inAt;
    };
    const std::size_t from = boundary(Below(static_cast<std::uint32_t>(inText.size()) + 1));
    const std::size_t to = boundary(from + Below(static_cast<std::uint32_t>(inText.size() - from) + 1));
    std::u16string part = inText.substr(from, to - from);
    for (char16_t& unit : part) {
        if (!isSurrogate(unit) && OneIn(8)) {
            unit = u'_';
        }
    }
    switch (Below(4)) {
        case 0: return part + u"%";
        case 1: return u"%" + part;
        case 2: return u"%" + part + u"%";
        default: return part;
    }
}

}  // namespace ork::test
