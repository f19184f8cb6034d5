/*
 * Keeps the identifiers of an enumerated type in a default list and in one list for each further
 * locale, where the same position stands for the same value. Positions start at 1, and 0 means not
 * found. A change is checked first, then made in memory, and FinishChange then writes all lists to
 * the schema as one text and renews the stamp. MakeText and ParseText are the two halves of that
 * text format and must be altered together.
 */
#include "ORK/prot/Structure/Types/ORK_Type_Enum.h"

#include <algorithm>
#include <unordered_set>

#include "ORK/publ/Schema/ORK_I_Schema.h"
#include "ORK/publ/Schema/ORK_NameRules.h"
#include "ORK/publ/Type/ORK_TypeRules.h"
#include "ZShared/Errors/Exception.h"

namespace ork {
namespace {

// The name under which the default list is stored. AddLocaleIdents refuses it for a locale, since
// ParseText would read such a section into the default list.
constexpr char16_t kDefaultLanguage[] = u"en";
constexpr char16_t kLanguageMark = u':';
constexpr char16_t kIdentEnd = u',';

/// Takes the text before the next inDelimiter, and the delimiter, off ioText; nothing when there is none.
std::optional<std::u16string_view> TakeUpTo(std::u16string_view& ioText, char16_t inDelimiter) {
    const std::size_t end = ioText.find(inDelimiter);
    if (end == std::u16string_view::npos) {
        return std::nullopt;
    }
    const std::u16string_view piece = ioText.substr(0, end);
    ioText.remove_prefix(end + 1);
    return piece;
}

}  // namespace

// IdentList

const String& Type_Enum::IdentList::At(std::uint16_t inPosition) const {
    // Position 0 and positions past the end give the empty string, so the result of a failed Find
    // can be passed on without a test.
    return inPosition >= 1 && inPosition <= mIdents.size() ? mIdents[inPosition - 1] : String::sEmpty;
}

std::uint16_t Type_Enum::IdentList::Find(std::u16string_view inIdent) const {
    const auto entry = mPositions.find(inIdent);
    return entry == mPositions.end() ? 0 : entry->second;
}

void Type_Enum::IdentList::Append(const String& inIdent) {
    mIdents.push_back(inIdent);
    // The size after the push is the position counted from 1: the third identifier is filed under
    // 3.
    mPositions.emplace(inIdent, static_cast<std::uint16_t>(mIdents.size()));
}

void Type_Enum::IdentList::Replace(std::uint16_t inPosition, const String& inIdent) {
    // The old text is the key, so its entry has to go before the text is overwritten. The caller
    // must pass a position that is in the list.
    mPositions.erase(mIdents[inPosition - 1]);
    mIdents[inPosition - 1] = inIdent;
    mPositions.emplace(inIdent, inPosition);
}

// Reading

const Type_Enum::IdentList& Type_Enum::ListOrDefault(const String& inLocale) const {
    // Reading falls back to the default list for an unknown locale. The default language takes
    // this way too, as it has no entry among the locale lists.
    const auto entry = mLocaleLists.find(inLocale);
    return entry == mLocaleLists.end() ? mDefaultList : entry->second;
}

// Unlike ListOrDefault this throws for an unknown locale, so that a change meant for one locale
// cannot end up in the default list.
Type_Enum::IdentList& Type_Enum::OwnList(const String& inLocale) {
    const auto entry = mLocaleLists.find(inLocale);
    if (entry == mLocaleLists.end()) {
        throw xTypeError(ERR_TYPE_LOCALE_NAME_NOT_FOUND, inLocale, mName);
    }
    return entry->second;
}

std::vector<String> Type_Enum::get_Locales() const {
    std::vector<String> locales;
    for (const auto& [locale, list] : mLocaleLists) {
        locales.push_back(locale);
    }
    return locales;
}

std::uint16_t Type_Enum::get_IdentsCount() const {
    // The cast loses nothing, because AddIdents and ParseText both hold the list to
    // mMaxIdentCount, itself 16 bits wide.
    return static_cast<std::uint16_t>(mDefaultList.get_Idents().size());
}

const I_Type_Enumerated::Idents& Type_Enum::get_LocaleIdents(const String& inLocale) const {
    return ListOrDefault(inLocale).get_Idents();
}

const String& Type_Enum::get_IdentString(std::uint16_t inPosition) const {
    return mDefaultList.At(inPosition);
}

const String& Type_Enum::get_LocaleIdentString(const String& inLocale, std::uint16_t inPosition) const {
    return ListOrDefault(inLocale).At(inPosition);
}

std::uint16_t Type_Enum::get_IdentIndex(std::u16string_view inIdent) const {
    return mDefaultList.Find(inIdent);
}

std::uint16_t Type_Enum::get_LocaleIdentIndex(const String& inLocale, std::u16string_view inIdent) const {
    return ListOrDefault(inLocale).Find(inIdent);
}

// Checks

void Type_Enum::CheckIdentText(const String& inIdent) const {
    if (!IsValidEnumValueText(inIdent)) {
        throw xValueError(ERR_ENUM_VALUE_INVALID, inIdent, mName);
    }
}

void Type_Enum::CheckIdentTexts(const Idents& inIdents, bool inMustBeNew) const {
    // Entry by entry, so that the first bad entry is the one reported.
    std::unordered_set<std::u16string_view> seen;
    for (const String& ident : inIdents) {
        if (!seen.insert(ident.view()).second) {
            throw xDBError(ERR_DATABASE_AMBIGUOUS_IDENTIFIER, ident);
        }
        CheckIdentText(ident);
        // Identifiers for a new locale skip this test: they may repeat words of the default list
        // or of other locales, but not one another.
        if (inMustBeNew) {
            CheckIsNewToType(ident);
        }
    }
}

// AddIdents appends a new identifier to the locale lists as well, so it has to be free in all of
// them, not just in the default list.
void Type_Enum::CheckIsNewToType(const String& inIdent) const {
    const auto hasIdent = [&](const auto& inEntry) { return inEntry.second.Find(inIdent) != 0; };
    if (mDefaultList.Find(inIdent) != 0 || std::ranges::any_of(mLocaleLists, hasIdent)) {
        throw xDBError(ERR_DATABASE_AMBIGUOUS_IDENTIFIER, inIdent);
    }
}

// Changing

void Type_Enum::put_DefaultValue(const String& inValue) {
    Type_Imp_Storable::put_DefaultValue(GetEnumValueAsString(inValue, this));
}

// The capacity can change only while nothing uses the type, only to one of the two supported
// sizes, and not to less than the identifiers already present.
void Type_Enum::put_MaxIdentCount(std::uint16_t inCount) {
    const bool isStoring = CheckWriteThrough();
    CheckTypeIsNotUsed(*this);
    if (inCount != kEnum8Capacity && inCount != kEnum16Capacity) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Not enum8 or enum16");
    }
    if (inCount < get_IdentsCount()) {
        throw xTypeError(ERR_TYPE_INSUFFICIENT_SPACE, mName, ToString(mMaxIdentCount), ToString(inCount));
    }
    if (isStoring) {
        get_Schema()->PutIntValue(*this, ESchemaItem::kTypeEnumMaxIdentCount, inCount);
    }
    mMaxIdentCount = inCount;
    RenewStamp();
}

void Type_Enum::AddIdent(const String& inIdent) {
    CheckWriteThrough();
    // Tested here as well as in AddIdents, so that a bad text is reported ahead of a full type.
    CheckIdentText(inIdent);
    AddIdents({inIdent});
}

void Type_Enum::AddIdents(const Idents& inIdents) {
    const bool isStoring = CheckWriteThrough();
    if (inIdents.empty()) {
        return;
    }
    // The sum is made in std::size_t, so it cannot wrap at 16 bits: 65000 and 1000 give 66000,
    // which is then refused.
    const std::size_t newCount = get_IdentsCount() + inIdents.size();
    if (newCount > mMaxIdentCount) {
        throw xTypeError(ERR_TYPE_INSUFFICIENT_SPACE, mName, ToString(mMaxIdentCount), ToString(newCount));
    }
    CheckIdentTexts(inIdents, true);

    // All checks are done by now, so a refused identifier leaves no list half extended. Every
    // locale gets the default text at the same position, which keeps the lists equally long until
    // ChangeLocaleIdent supplies a translation.
    for (const String& ident : inIdents) {
        Append(mDefaultList, ident);
        for (auto& [locale, list] : mLocaleLists) {
            Append(list, ident);
        }
    }
    FinishChange(isStoring);
}

void Type_Enum::AddLocaleIdents(const String& inLocale, const Idents& inIdents) {
    const bool isStoring = CheckWriteThrough();
    // A locale must name every value, because its identifiers are matched to the default ones by
    // position alone.
    if (inIdents.size() != get_IdentsCount()) {
        throw xTypeError(ERR_TYPE_LOCALE_WRONG_PARAMS_COUNT, mName, inLocale, ToString(get_IdentsCount()));
    }
    if (inLocale == kDefaultLanguage || mLocaleLists.contains(inLocale)) {
        throw xTypeError(ERR_TYPE_LOCALE_NAME_NOT_UNIQUE, inLocale, mName);
    }
    // Either delimiter inside a locale name would split the stored text in the wrong place when it
    // is read back.
    if (inLocale.find(kLanguageMark) != String::kNotFound || inLocale.find(kIdentEnd) != String::kNotFound) {
        throw xValueError(ERR_ENUM_VALUE_INVALID, inLocale, mName);
    }
    CheckIdentTexts(inIdents, false);

    IdentList& list = mLocaleLists[inLocale];
    for (const String& ident : inIdents) {
        Append(list, ident);
    }
    FinishChange(isStoring);
}

void Type_Enum::DropLocale(const String& inLocale) {
    const bool isStoring = CheckWriteThrough();
    if (mLocaleLists.erase(inLocale) == 0) {
        throw xTypeError(ERR_TYPE_LOCALE_NAME_NOT_FOUND, inLocale, mName);
    }
    FinishChange(isStoring);
}

void Type_Enum::ChangeIdent(const String& inOld, const String& inNew) {
    Change(mDefaultList, inOld, inNew);
}

void Type_Enum::ChangeLocaleIdent(const String& inLocale, const String& inOld, const String& inNew) {
    Change(OwnList(inLocale), inOld, inNew);
}

void Type_Enum::Append(IdentList& ioList, const String& inIdent) {
    ioList.Append(inIdent);
    // Covers the default and locale lists together. DropLocale and Change do not lower it, so take
    // it as an upper bound, not as the exact longest length.
    mLongestIdent = std::max(mLongestIdent, inIdent.length());
}

// Renames in place, so the value keeps its position. The new text has to be free in this list
// only, and giving the old text again is refused as ambiguous.
void Type_Enum::Change(IdentList& ioList, const String& inOld, const String& inNew) {
    const std::uint16_t position = ioList.Find(inOld);
    if (position == 0) {
        throw xDBError(ERR_DB_IDENTIFIER_NOT_FOUND, inOld);
    }
    CheckIdentText(inNew);
    if (ioList.Find(inNew) != 0) {
        throw xDBError(ERR_DATABASE_AMBIGUOUS_IDENTIFIER, inNew);
    }
    const bool isStoring = CheckWriteThrough();

    // The default value is held as identifier text, so it has to follow when its identifier in the
    // default list is renamed. Renaming a translation leaves it alone.
    if (&ioList == &mDefaultList && mDefaultValue == inOld) {
        Type_Imp_Storable::put_DefaultValue(inNew);
    }
    ioList.Replace(position, inNew);
    mLongestIdent = std::max(mLongestIdent, inNew.length());
    FinishChange(isStoring);
}

// The lists are stored as a whole, even for one changed identifier. The stamp is renewed whether
// or not anything is stored.
void Type_Enum::FinishChange(bool inIsStoring) {
    if (inIsStoring) {
        get_Schema()->PutStringValue(*this, ESchemaItem::kTypeEnumIdents, MakeText());
    }
    RenewStamp();
}

// The schema

String Type_Enum::MakeText() const {
    // A default list of red and green with a locale de of rot and blau gives
    // ":en:red,green,:de:rot,blau,". The last identifier needs its comma too, since ParseText
    // drops text that no comma ends.
    String text;
    const auto appendSection = [&](std::u16string_view inLanguage, const IdentList& inList) {
        text.append(kLanguageMark).append(inLanguage).append(kLanguageMark);
        for (const String& ident : inList.get_Idents()) {
            text.append(ident).append(kIdentEnd);
        }
    };
    appendSection(kDefaultLanguage, mDefaultList);
    for (const auto& [locale, list] : mLocaleLists) {
        appendSection(locale, list);
    }
    return text;
}

void Type_Enum::ParseText(std::u16string_view inText) {
    // Each round skips to the mark that opens a section, then reads the language up to the next
    // mark. For ":en:red,green,:de:rot,blau," the second round first skips "red,green,", which the
    // first round read through a view of its own.
    while (TakeUpTo(inText, kLanguageMark)) {
        const auto language = TakeUpTo(inText, kLanguageMark);
        if (!language) {
            return;
        }
        IdentList& list = *language == kDefaultLanguage ? mDefaultList : mLocaleLists[*language];
        // Starts the list afresh, so loading again, or a second section for the same language,
        // replaces identifiers instead of adding to them.
        list = {};
        std::u16string_view idents = inText.substr(0, inText.find(kLanguageMark));
        while (const auto ident = TakeUpTo(idents, kIdentEnd)) {
            // Identifiers beyond the capacity are left out without an error, so mMaxIdentCount
            // must be set before parsing.
            if (list.get_Idents().size() < mMaxIdentCount) {
                Append(list, *ident);
            }
        }
    }
}

void Type_Enum::StoreOwnValues() {
    Type_Imp_Storable::StoreOwnValues();
    get_Schema()->PutStringValue(*this, ESchemaItem::kTypeEnumIdents, MakeText());
    get_Schema()->PutIntValue(*this, ESchemaItem::kTypeEnumMaxIdentCount, mMaxIdentCount);
}

void Type_Enum::LoadOwnValues() {
    Type_Imp_Storable::LoadOwnValues();
    const I_Schema& schema = *get_Schema();
    // The capacity is loaded ahead of the text because ParseText cuts the lists to it. Whatever
    // number is stored, the result is one of the two supported sizes.
    const bool isWide = schema.GetIntValue(*this, ESchemaItem::kTypeEnumMaxIdentCount) > kEnum8Capacity;
    mMaxIdentCount = isWide ? kEnum16Capacity : kEnum8Capacity;
    ParseText(schema.GetStringValue(*this, ESchemaItem::kTypeEnumIdents));
}

}  // namespace ork
