/*
 * Reads, changes and lists the collation and encryption properties of an object through two faces,
 * either of which may be null and neither of which is freed here. Two constant tables tie each
 * name to the way its value is reached. The name lists are built once from these tables and shared
 * by all objects, and a position in a list is also the position of the entry in its table. Holds
 * asks one joined list, Get and Set ask the list of each group whose face is present, and List
 * walks the tables themselves.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Properties/ZSQL_PropertyGroups.h"

#include "ORK/prot/Nodes/Expressions/ORK_ENode.h"
#include "ORK/publ/Schema/ORK_I_Encryptable.h"
#include "ZSQL/Nodes/Quillfern_nodes/Properties/ZSQL_PropertyNames.h"
#include "ZSQL/Nodes/Quillfern_nodes/Properties/ZSQL_PropertyRegistry.h"
#include "ZShared/Unicode/I_Collator.h"
#include "ZShared/Unicode/I_Localizable.h"

namespace ork::zsql {
namespace {

// Tells how a collation property is reached: kAttribute goes through the accessors that take an
// EColAttribute, while the other three have a getter and a setter of their own. A new setting
// needs a case in CollationText, IsOwn and PropertyGroups::Set.
enum class ECollationSetting { kAttribute, kIOEncoding, kLocaleName, kStorageEncoding };

struct CollationName {
    const char* name;
    ECollationSetting setting;
    // Read only when the setting is kAttribute; in the entries for IOEncoding, LocaleName and
    // StorageEncoding the default merely fills the field.
    EColAttribute attribute = EColAttribute::kFrenchCollation;
};

// In the order of their names.
constexpr CollationName kCollationNames[] = {
    {"AlternateHandling", ECollationSetting::kAttribute, EColAttribute::kAlternateHandling},
    {"CaseFirst", ECollationSetting::kAttribute, EColAttribute::kCaseFirst},
    {"CaseLevel", ECollationSetting::kAttribute, EColAttribute::kCaseLevel},
    {"FrenchCollation", ECollationSetting::kAttribute, EColAttribute::kFrenchCollation},
    {"HiraganaQuaternaryMode", ECollationSetting::kAttribute, EColAttribute::kHiraganaQuaternaryMode},
    {"IOEncoding", ECollationSetting::kIOEncoding},
    {"LocaleName", ECollationSetting::kLocaleName},
    {"NormalizationMode", ECollationSetting::kAttribute, EColAttribute::kNormalizationMode},
    {"NumericCollation", ECollationSetting::kAttribute, EColAttribute::kNumericCollation},
    {"StorageEncoding", ECollationSetting::kStorageEncoding},
    {"Strength", ECollationSetting::kAttribute, EColAttribute::kStrength},
};

using EncryptionQuestion = bool (I_Encryptable::*)() const;

// The question is a pointer to a const getter, called on the object at hand. There is no place for
// a setter, as Set refuses these names.
struct EncryptionName {
    const char* name;
    EncryptionQuestion question;
};

constexpr EncryptionName kEncryptionNames[] = {
    {"Encrypted", &I_Encryptable::get_IsEncrypted},
    {"RequiresEncryptionKey", &I_Encryptable::get_RequiresEncryptionKey},
    {"StructureEncrypted", &I_Encryptable::get_IsStructureEncrypted},
};

/// The names of a group, made once, in its order.
template <class Entry, std::size_t kCount>
const std::vector<String>& NamesOf(const Entry (&inEntries)[kCount]) {
    // The static belongs to the entry type and the length, not to the array that was passed. The
    // two tables differ in both, so each has its own list; a second table with the same type and
    // length would be given the names of the first.
    static const std::vector<String> sNames = [&] {
        std::vector<String> names;
        for (const Entry& entry : inEntries) {
            names.emplace_back(entry.name);
        }
        return names;
    }();
    return sNames;
}

// Gives the entry itself, or null on a miss. Letter case does not count: "localename" is found at
// position 6, which is the LocaleName entry of kCollationNames. The static here is also one for
// each entry type and length.
template <class Entry, std::size_t kCount>
const Entry* FindName(const Entry (&inEntries)[kCount], std::u16string_view inName) {
    static const PropertyNames sNames(NamesOf(inEntries));
    const std::size_t position = sNames.Find(inName);
    return position == PropertyNames::kNone ? nullptr : &inEntries[position];
}

// The result refers to a static text, which is why CollationText may pass it on as lasting. A new
// attribute value must be added to the list below, or reading an object that has it throws.
const String& AttributeText(const I_Localizable& inObject, EColAttribute inAttribute) {
    using enum EColAttributeValue;
    // The texts of the values, made once.
    static const auto sTexts = [] {
        std::vector<std::pair<EColAttributeValue, String>> texts;
        for (const EColAttributeValue value :
             {kDefault, kPrimary, kSecondary, kTertiary, kQuaternary, kIdentical, kOff, kOn, kShifted,
              kNonIgnorable, kLowerFirst, kUpperFirst}) {
            texts.emplace_back(value, ColAttribValue2String(value));
        }
        return texts;
    }();
    const EColAttributeValue value = inObject.get_CollationAttribute(inAttribute);
    for (const auto& [known, text] : sTexts) {
        if (known == value) {
            return text;
        }
    }
    throw xDataSQLError(ERR_INVALID_PARAMETER_VALUE);
}

PropertyRowText CollationText(const I_Localizable& inObject, const CollationName& inName) {
    switch (inName.setting) {
        case ECollationSetting::kAttribute:
            return PropertyRowText::Lasting(AttributeText(inObject, inName.attribute));
        case ECollationSetting::kIOEncoding: return inObject.get_IOEncoding();
        case ECollationSetting::kLocaleName: return inObject.get_LocaleName();
        case ECollationSetting::kStorageEncoding: return inObject.get_StorageEncoding();
    }
    // Each of the four settings returns above, so only a setting without a case would get here.
    return String();
}

// False means that the object has no setting of its own; List then marks the row as inherited,
// though it still shows the value in force.
bool IsOwn(const I_Localizable& inObject, const CollationName& inName) {
    switch (inName.setting) {
        case ECollationSetting::kAttribute: return inObject.get_HasOwnCollationAttribute(inName.attribute);
        case ECollationSetting::kIOEncoding: return inObject.get_HasOwnIOEncoding();
        case ECollationSetting::kLocaleName: return inObject.get_HasOwnLocale();
        case ECollationSetting::kStorageEncoding: return inObject.get_HasOwnStorageEncoding();
    }
    return true;
}

std::uint16_t FlagsOf(const CollationName& inName) {
    return inName.setting == ECollationSetting::kIOEncoding ? kTemporaryProperty : kSystemProperty;
}

/// The names of both groups in one list, the collation's first, so that a name of neither, as most that
/// a statement asks about are, is one miss.
std::size_t FindInEitherGroup(std::u16string_view inName) {
    // The joined list is a copy, with the collation names at positions 0 to 10 and the encryption
    // names at 11 to 13. Holds depends on this order.
    static const PropertyNames sNames = [] {
        std::vector<String> names = NamesOf(kCollationNames);
        const std::vector<String>& encryption = NamesOf(kEncryptionNames);
        names.insert(names.end(), encryption.begin(), encryption.end());
        return PropertyNames(std::move(names));
    }();
    return sNames.Find(inName);
}

}  // namespace

bool PropertyGroups::Holds(const String& inName) const {
    // Without a face no name can be held, so the lookup is spared.
    if (!mLocalizable && !mEncryptable) {
        return false;
    }
    const std::size_t position = FindInEitherGroup(inName);
    if (position == PropertyNames::kNone) {
        return false;
    }
    // The position tells the group, and the group counts only if its face is there: "Encrypted" is
    // at 11, not below the 11 collation names, so the answer depends on mEncryptable alone.
    return position < std::size(kCollationNames) ? mLocalizable != nullptr : mEncryptable != nullptr;
}

// No name is in both tables, so the order of the two lookups does not change the answer. On false,
// outValue is left as it was.
bool PropertyGroups::Get(const String& inName, PropertyValue& outValue) const {
    if (const EncryptionName* name = mEncryptable ? FindName(kEncryptionNames, inName) : nullptr) {
        outValue = Flag((mEncryptable->*name->question)());
        return true;
    }
    if (const CollationName* name = mLocalizable ? FindName(kCollationNames, inName) : nullptr) {
        // The row text is a temporary that ends with this statement, so the value is made a String
        // of its own.
        outValue = String(CollationText(*mLocalizable, *name).view());
        return true;
    }
    return false;
}

bool PropertyGroups::Set(const String& inName, ENode& ioValue) const {
    if (mEncryptable && FindName(kEncryptionNames, inName)) {
        // This throws and does not return, before the value has been evaluated.
        RefuseAssignment();
    }
    const CollationName* name = mLocalizable ? FindName(kCollationNames, inName) : nullptr;
    if (!name) {
        return false;
    }
    // Evaluated only once the name is known to be a collation property. On a miss the node is
    // untouched, and PropertyKind::Set can hand it on to SetOther, which evaluates it itself.
    const String text(ioValue.GetString(0));
    switch (name->setting) {
        case ECollationSetting::kAttribute: {
            // A text that names no value would make the object unreadable for good.
            const std::optional<EColAttributeValue> value = String2ColAttribValue(text.view());
            if (!value) {
                throw xDataSQLError(ERR_INVALID_PARAMETER_VALUE);
            }
            mLocalizable->put_CollationAttribute(name->attribute, *value);
            break;
        }
        case ECollationSetting::kIOEncoding: mLocalizable->put_IOEncoding(text); break;
        case ECollationSetting::kLocaleName: mLocalizable->put_LocaleName(text); break;
        case ECollationSetting::kStorageEncoding: mLocalizable->put_StorageEncoding(text); break;
    }
    return true;
}

void PropertyGroups::List(std::vector<PropertyRow>& ioRows) const {
    if (mLocalizable) {
        for (std::size_t position = 0; position < std::size(kCollationNames); ++position) {
            const CollationName& name = kCollationNames[position];
            // Joined to the flags below: an inherited LocaleName gets kSystemProperty and
            // kPropertyInherited, one that the object sets itself only the first.
            const std::uint16_t inherited = IsOwn(*mLocalizable, name) ? 0 : kPropertyInherited;
            ioRows.emplace_back(PropertyRowText::Lasting(NamesOf(kCollationNames)[position]),
                                CollationText(*mLocalizable, name),
                                static_cast<std::uint16_t>(FlagsOf(name) | inherited));
        }
    }
    if (mEncryptable) {
        // Static, because the rows take these texts as lasting ones.
        static const String sYes(u"1");
        static const String sNo(u"0");
        for (std::size_t position = 0; position < std::size(kEncryptionNames); ++position) {
            const EncryptionName& name = kEncryptionNames[position];
            ioRows.emplace_back(PropertyRowText::Lasting(NamesOf(kEncryptionNames)[position]),
                                PropertyRowText::Lasting((mEncryptable->*name.question)() ? sYes : sNo),
                                kReadOnlyProperty);
        }
    }
}

}  // namespace ork::zsql
