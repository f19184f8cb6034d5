/*
 * Looks up, changes and prints a tree of JSON values. Lookups and changes both go one step at a
 * time through FindIndex, which reads a step as a position in an array and as a name in an object.
 * The two changing methods first let Descend walk the part of the path that exists, then decide
 * from the steps left over whether they may act. Printing recurses between AppendTo and
 * AppendItemsTo, with the level passed down as the sole sign of whether to indent.
 */
#include "ZShared/Json/Json.h"

#include <algorithm>

#include "ZShared/Strings/Characters.h"
#include "ZShared/Strings/NumberText.h"

namespace ork {
namespace {

constexpr int kSpacesPerLevel = 4;

/// 0 for a step that is no position.
std::uint64_t ReadPosition(std::u16string_view inStep) {
    const std::u16string_view digits = Trimmed(inStep);
    // Digits must fill the whole step apart from blanks around it, so "-1" and "2x" give 0, while
    // " 2 " gives 2.
    return std::ranges::all_of(digits, IsAsciiDigit) ? ParseLeadingULLong(digits) : 0;
}

/// Escapes only what must be escaped, in its shortest form, so that a document reads as it was written.
void AppendQuoted(std::u16string_view inText, String& ioTarget) {
    constexpr std::u16string_view kCharacters = u"\"\\\b\f\n\r\t";
    // Matched to kCharacters by index: a line feed is found at 4, where the letter n stands. Both
    // strings must keep the same order and length.
    constexpr std::u16string_view kEscapes = u"\"\\bfnrt";
    ioTarget += u'"';
    for (const char16_t unit : inText) {
        if (const std::size_t index = kCharacters.find(unit); index != kCharacters.npos) {
            ioTarget.append(u'\\').append(kEscapes[index]);
        } else if (unit < u' ') {
            ioTarget += String(1, unit).addJsonEncoding();
        } else {
            ioTarget += unit;
        }
    }
    ioTarget += u'"';
}

void StartLine(String& ioText, std::optional<int> inLevel) {
    if (inLevel) {
        ioText.append(u'\n').append(String(*inLevel * kSpacesPerLevel, u' '));
    }
}

}  // namespace

Json Json::FromString(String inText) {
    Json value(EType::kString);
    value.mText = std::move(inText);
    return value;
}

Json Json::FromNumberText(String inText) {
    // The text is not checked, and AppendTo later prints it as it stands, so a bad one would spoil
    // the whole document.
    Json value(EType::kNumber);
    value.mText = std::move(inText);
    return value;
}

const Json* Json::FindChild(std::u16string_view inStep) const {
    const std::optional<std::size_t> index = FindIndex(inStep);
    return index ? &mItems[*index] : nullptr;
}

const Json* Json::Find(Path inPath) const {
    const Json* value = this;
    for (auto step = inPath.begin(); value && step != inPath.end(); ++step) {
        value = value->FindChild(*step);
    }
    return value;
}

Json& Json::AddItemToArray(Json inItem) {
    // The reference holds only until the next item is added to this value, as the vector may then
    // move its items.
    return mItems.emplace_back(std::move(inItem));
}

Json& Json::AddItemToObject(String inName, Json inValue) {
    // Names and items grow together, since FindIndex uses the index of a name for its item. A name
    // already present is not looked for, so callers that want unique names must check first.
    mNames.push_back(std::move(inName));
    return mItems.emplace_back(std::move(inValue));
}

bool Json::InsertValue(Json inValue, Path inPath) {
    if (inPath.empty() || inPath.size() > kMaxDepth) {
        return false;
    }
    const std::u16string_view lastStep = inPath.back();
    // All steps but the last must exist. Descend shortens this path as it goes, so whatever
    // remains means that the parent was not found.
    Path missing = inPath.first(inPath.size() - 1);
    Json& parent = Descend(missing);
    if (!missing.empty()) {
        return false;
    }
    if (parent.mType == EType::kObject && !parent.FindChild(lastStep)) {
        parent.AddItemToObject(lastStep, std::move(inValue));
        return true;
    }
    const std::uint64_t position = ReadPosition(lastStep);
    if (parent.mType != EType::kArray || position == 0) {
        return false;
    }
    // With three items, position 2 inserts at offset 1, before the second item, and position 9 is
    // held to offset 3, the end.
    parent.mItems.insert(parent.mItems.begin() + std::min(position - 1, parent.mItems.size()),
                         std::move(inValue));
    return true;
}

bool Json::SetValue(Json inValue, Path inPath, bool inCreateMissing) {
    if (inPath.size() > kMaxDepth) {
        return false;
    }
    Path missing = inPath;
    // An empty path leaves the target at this value itself, which is then replaced as a whole.
    Json* target = &Descend(missing);
    if (!missing.empty()) {
        // Descend stopped at this step, so a nonzero position in an array is sure to lie past its
        // end. A scalar can take no step, and the call fails before anything has changed.
        const bool isPastEnd = target->mType == EType::kArray && ReadPosition(missing.front()) != 0;
        if (!inCreateMissing || !(isPastEnd || target->mType == EType::kObject)) {
            return false;
        }
    }
    // Each missing step becomes an empty object, and the last of them is then overwritten by the
    // value. In {"a":[1]} the path a, 9, b leaves 9 and b: an object is appended as item 2 and
    // gets the member b.
    for (const std::u16string_view step : missing) {
        target = target->mType == EType::kArray ? &target->AddItemToArray(Json(EType::kObject))
                                                : &target->AddItemToObject(step, Json(EType::kObject));
    }
    *target = std::move(inValue);
    return true;
}

String Json::PrintUnformatted() const {
    String text;
    AppendTo(text, std::nullopt);
    return text;
}

String Json::Print() const {
    String text;
    AppendTo(text, 0);
    return text;
}

std::optional<std::size_t> Json::FindIndex(std::u16string_view inStep) const {
    // Position 0 wraps round to the largest index and so fails the range test below. A name that
    // is not found gives the count of names, which equals the count of items and fails too, as
    // does any step into a scalar, which has neither.
    const std::size_t index = mType == EType::kArray
                                  ? ReadPosition(inStep) - 1
                                  : std::find(mNames.begin(), mNames.end(), inStep) - mNames.begin();
    return index < mItems.size() ? std::optional(index) : std::nullopt;
}

Json& Json::Descend(Path& ioPath) {
    Json* value = this;
    for (; !ioPath.empty(); ioPath = ioPath.subspan(1)) {
        const std::optional<std::size_t> index = value->FindIndex(ioPath.front());
        if (!index) {
            break;
        }
        value = &value->mItems[*index];
    }
    return *value;
}

void Json::AppendTo(String& ioText, std::optional<int> inLevel) const {
    switch (mType) {
        case EType::kFalse: ioText += u"false"; break;
        case EType::kTrue: ioText += u"true"; break;
        case EType::kNull: ioText += u"null"; break;
        case EType::kNumber: ioText += mText; break;
        case EType::kString: AppendQuoted(mText, ioText); break;
        case EType::kArray:
        case EType::kObject: AppendItemsTo(ioText, inLevel); break;
    }
}

void Json::AppendItemsTo(String& ioText, std::optional<int> inLevel) const {
    const bool isObject = mType == EType::kObject;
    // inLevel is the level of the brackets, and items stand one deeper. Printed from level 0,
    // {"a":[]} puts its member after four spaces and the closing brace at the margin, while the
    // empty array stays "[]" on one line.
    const std::optional<int> itemLevel = inLevel ? std::optional(*inLevel + 1) : std::nullopt;
    ioText += isObject ? u'{' : u'[';
    for (std::size_t i = 0; i < mItems.size(); ++i) {
        if (i > 0) {
            ioText += u',';
        }
        StartLine(ioText, itemLevel);
        if (isObject) {
            AppendQuoted(mNames[i], ioText);
            ioText += inLevel ? u": " : u":";
        }
        mItems[i].AppendTo(ioText, itemLevel);
    }
    if (!mItems.empty()) {
        StartLine(ioText, inLevel);
    }
    ioText += isObject ? u'}' : u']';
}

}  // namespace ork
