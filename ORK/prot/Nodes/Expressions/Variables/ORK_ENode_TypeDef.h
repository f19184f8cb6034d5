#pragma once

#include "ORK/prot/Nodes/Expressions/ORK_ENode.h"

namespace ork {

class I_Type;
class I_Type_Enumerated;

/// A type as a statement writes it: a predefined one, the name of a user type, or the definition of one.
class ENode_TypeDef final : public Cloneable<ENode_TypeDef, Node> {
public:
    static constexpr std::uint16_t kEnum8Capacity = 255;
    static constexpr std::uint16_t kEnum16Capacity = 65535;

    /// Of an array, the type of its items. kUserType until Resolve has looked mTypeName up.
    EValueType mDataType = EValueType::kEmpty;

    // 0 where the statement gave none.
    std::uint32_t mLength = 0;
    std::uint16_t mPrecision = 0;
    std::uint16_t mScale = 0;
    std::uint32_t mArrayItemsCount = 0;
    std::uint16_t mEnumCapacity = 0;
    bool mTimeZone = false;

    /// The user type that is named or defined, or the name of an attribute.
    String mTypeName;
    Child<ENode> mDefault;
    Children<ENode_TypeDef> mAttributes;

    /// kArray for an array, else mDataType.
    EValueType get_ValueType() const { return mArrayItemsCount != 0 ? EValueType::kArray : mDataType; }

    /// Turns the name of an enumeration into ENUM8 or ENUM16 and get_UserType.
    void Resolve(const Environment& inEnvironment);
    I_Type* get_UserType() const { return mUserType.get(); }

    /// A NULL of the resolved type, without a limit on its length.
    smart_ptr<I_Value> MakeValue(const Environment& inEnvironment) const;

    /// Adds an enumeration's names in one language; an empty locale is the default one.
    void CollectEnumValues(const String& inLocale, std::vector<String> inNames);

    /// Throws when the names cannot make an enumeration.
    void CheckEnumDefinition() const;
    void ApplyToEnumType(I_Type_Enumerated& ioType) const;

private:
    struct LocaleNames {
        String locale;
        std::vector<String> names;
    };

    void CheckEnumNames(const std::vector<String>& inNames) const;

    smart_ptr<I_Type> mUserType;
    std::vector<String> mEnumValues;
    std::vector<LocaleNames> mLocaleValues;
};

}  // namespace ork
