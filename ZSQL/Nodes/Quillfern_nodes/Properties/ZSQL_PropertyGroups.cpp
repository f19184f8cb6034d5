#include "ZSQL/Nodes/Quillfern_nodes/Properties/ZSQL_PropertyGroups.h"

#include "ORK/prot/Nodes/Expressions/ORK_ENode.h"
#include "ORK/publ/Schema/ORK_I_Encryptable.h"
#include "ZSQL/Nodes/Quillfern_nodes/Properties/ZSQL_PropertyRegistry.h"
#include "ZShared/Unicode/I_Collator.h"
#include "ZShared/Unicode/I_Localizable.h"

namespace ork::zsql {
namespace {

enum class ECollationSetting { kAttribute, kIOEncoding, kLocaleName, kStorageEncoding };

struct CollationName {
    const char* name;
    ECollationSetting setting;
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

struct EncryptionName {
    const char* name;
    EncryptionQuestion question;
};

constexpr EncryptionName kEncryptionNames[] = {
    {"Encrypted", &I_Encryptable::get_IsEncrypted},
    {"RequiresEncryptionKey", &I_Encryptable::get_RequiresEncryptionKey},
    {"StructureEncrypted", &I_Encryptable::get_IsStructureEncrypted},
};

/// The names of a group are made once, not at each comparison.
template <class Entry, std::size_t kCount>
const Entry* FindName(const Entry (&inEntries)[kCount], const String& inName) {
    static const std::vector<String> sNames = [&] {
        std::vector<String> names;
        for (const Entry& entry : inEntries) {
            names.emplace_back(entry.name);
        }
        return names;
    }();
    for (std::size_t index = 0; index < kCount; ++index) {
        if (inName.caseCompare(sNames[index]) == 0) {
            return &inEntries[index];
        }
    }
    return nullptr;
}

String AttributeText(const I_Localizable& inObject, EColAttribute inAttribute) {
    const char* text = ColAttribValue2String(inObject.get_CollationAttribute(inAttribute));
    if (!text) {
        throw xDataSQLError(ERR_INVALID_PARAMETER_VALUE);
    }
    return text;
}

String CollationText(const I_Localizable& inObject, const CollationName& inName) {
    switch (inName.setting) {
        case ECollationSetting::kAttribute: return AttributeText(inObject, inName.attribute);
        case ECollationSetting::kIOEncoding: return inObject.get_IOEncoding();
        case ECollationSetting::kLocaleName: return inObject.get_LocaleName();
        case ECollationSetting::kStorageEncoding: return inObject.get_StorageEncoding();
    }
    return {};
}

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

}  // namespace

bool PropertyGroups::Holds(const String& inName) const {
    return (mLocalizable && FindName(kCollationNames, inName)) ||
           (mEncryptable && FindName(kEncryptionNames, inName));
}

bool PropertyGroups::Get(const String& inName, PropertyValue& outValue) const {
    if (const EncryptionName* name = mEncryptable ? FindName(kEncryptionNames, inName) : nullptr) {
        outValue = Flag((mEncryptable->*name->question)());
        return true;
    }
    if (const CollationName* name = mLocalizable ? FindName(kCollationNames, inName) : nullptr) {
        outValue = CollationText(*mLocalizable, *name);
        return true;
    }
    return false;
}

bool PropertyGroups::Set(const String& inName, ENode& ioValue) const {
    if (mEncryptable && FindName(kEncryptionNames, inName)) {
        RefuseAssignment();
    }
    const CollationName* name = mLocalizable ? FindName(kCollationNames, inName) : nullptr;
    if (!name) {
        return false;
    }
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
        for (const CollationName& name : kCollationNames) {
            const std::uint16_t inherited = IsOwn(*mLocalizable, name) ? 0 : kPropertyInherited;
            ioRows.push_back({name.name, CollationText(*mLocalizable, name),
                              static_cast<std::uint16_t>(FlagsOf(name) | inherited)});
        }
    }
    if (mEncryptable) {
        for (const EncryptionName& name : kEncryptionNames) {
            ioRows.push_back({name.name, (mEncryptable->*name.question)() ? "1" : "0", kReadOnlyProperty});
        }
    }
}

}  // namespace ork::zsql
