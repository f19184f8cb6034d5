#pragma once

#include <cstdint>

#include "ZShared/Objects/Unknown.h"
#include "ZShared/Strings/String.h"

namespace ork {

class I_Database;

/// What a type describes. The numbers are stored in the schema.
enum class ETypeCategory : std::uint32_t {
    kUndefined = 0,
    kInteger = 1,
    kUInteger = 2,
    kReal = 3,
    kString = 4,
    kDate = 5,
    kTime = 6,
    kDateTime = 7,
    kBinary = 8,
    kArray = 9,
    kComposite = 10,
    kEnumerated = 11,
    kMoney = 12,
    kVariant = 13,
};

/// A type that a database knows: one of the nine built-in ones, whose setters all throw
/// ERR_TYPE_HAS_INTERNAL_CATEGORY, or an enumeration kept in the schema, which also answers
/// I_Type_Enumerated, I_Goods and I_SchemaStorable.
class I_Type : public Interface<I_Type, 2004> {
public:
    virtual std::uint32_t get_ID() const = 0;
    virtual ETypeCategory get_Category() const = 0;
    virtual smart_ptr<I_Database> get_Database() const = 0;
    /// The length of the longest text that a value can take; -1 when there is no bound.
    virtual std::int32_t get_MaxChars() const = 0;
    /// A larger stamp is a later change.
    virtual std::uint32_t get_ModifyStamp() const = 0;

    virtual const String& get_Name() const = 0;
    virtual void put_Name(const String& inName) = 0;
    virtual const String& get_DefaultValue() const = 0;
    virtual void put_DefaultValue(const String& inValue) = 0;

    // While a field uses the type, these three setters throw ERR_TYPE_IN_USE.

    virtual bool get_IsInstantiable() const = 0;
    virtual void put_IsInstantiable(bool inInstantiable) = 0;
    virtual bool get_IsFinal() const = 0;
    virtual void put_IsFinal(bool inFinal) = 0;
    virtual smart_ptr<I_Type> get_BaseType() const = 0;
    /// The base is not told: call its AddDerivedType too.
    virtual void put_BaseType(I_Type* inBase) = 0;

    /// A type holds its base; the base only lists its derived types, which leave the list when destroyed.
    virtual void AddDerivedType(I_Type& inType) = 0;
    virtual void RemoveDerivedType(I_Type& inType) = 0;
    virtual std::uint16_t get_DerivedTypeCount() const = 0;
    /// Counted from 1; null outside the list.
    virtual smart_ptr<I_Type> get_DerivedType(std::uint16_t inPosition) const = 0;
};

}  // namespace ork
