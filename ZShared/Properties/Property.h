#pragma once

#include <cstdint>

#include "ZShared/Objects/Unknown.h"
#include "ZShared/Strings/String.h"

namespace ork {

enum class EPropertyType : std::uint32_t { kBoolean = 0, kLong = 1, kString = 2, kUnknown = 3 };

/// A named option. Booleans, numbers and texts read and write as each other; an object property
/// reads as false, 0 and the empty text, and the others hold no object.
class I_Property : public Interface<I_Property, 1601> {
public:
    /// An object property shares its object with the copy. Null for a property that cannot be copied.
    virtual smart_ptr<I_Property> Clone() const = 0;

    virtual EPropertyType get_Type() const = 0;
    virtual const String& get_Name() const = 0;

    virtual bool get_Boolean() const = 0;
    virtual void put_Boolean(bool inValue) = 0;
    virtual std::int32_t get_Long() const = 0;
    virtual void put_Long(std::int32_t inValue) = 0;
    virtual String get_String() const = 0;
    virtual void put_String(const String& inValue) = 0;
    virtual smart_ptr<I_Unknown> get_I_Unknown() const = 0;
    virtual void put_I_Unknown(smart_ptr<I_Unknown> inValue) = 0;
};

/// The name of a property and the conversions among its forms; by itself it holds nothing.
class Property_Imp : public I_Property {
public:
    const String& get_Name() const override { return mName; }

    bool get_Boolean() const override { return get_Long() != 0; }
    void put_Boolean(bool inValue) override { put_Long(inValue ? 1 : 0); }
    std::int32_t get_Long() const override { return 0; }
    void put_Long(std::int32_t) override {}
    String get_String() const override { return {}; }
    void put_String(const String&) override {}
    smart_ptr<I_Unknown> get_I_Unknown() const override { return nullptr; }
    void put_I_Unknown(smart_ptr<I_Unknown>) override {}

protected:
    explicit Property_Imp(const String& inName) : mName(inName) {}

private:
    String mName;
};

class PropertyLong : public Property_Imp {
public:
    PropertyLong(const String& inName, std::int32_t inValue) : Property_Imp(inName), mValue(inValue) {}

    smart_ptr<I_Property> Clone() const override;
    EPropertyType get_Type() const override { return EPropertyType::kLong; }
    std::int32_t get_Long() const override { return mValue; }
    void put_Long(std::int32_t inValue) override { mValue = inValue; }
    String get_String() const override;
    void put_String(const String& inValue) override;

private:
    std::int32_t mValue;
};

class PropertyBoolean : public PropertyLong {
public:
    PropertyBoolean(const String& inName, bool inValue) : PropertyLong(inName, inValue ? 1 : 0) {}

    smart_ptr<I_Property> Clone() const override;
    EPropertyType get_Type() const override { return EPropertyType::kBoolean; }
    void put_Long(std::int32_t inValue) override { PropertyLong::put_Long(inValue != 0 ? 1 : 0); }
};

class PropertyString : public Property_Imp {
public:
    PropertyString(const String& inName, const String& inValue) : Property_Imp(inName), mValue(inValue) {}

    smart_ptr<I_Property> Clone() const override;
    EPropertyType get_Type() const override { return EPropertyType::kString; }
    std::int32_t get_Long() const override;
    void put_Long(std::int32_t inValue) override;
    String get_String() const override { return mValue; }
    void put_String(const String& inValue) override { mValue = inValue; }

private:
    String mValue;
};

/// Holds a counted reference to any object, or null.
class PropertyIUnknown : public Property_Imp {
public:
    PropertyIUnknown(const String& inName, smart_ptr<I_Unknown> inValue)
        : Property_Imp(inName), mValue(std::move(inValue)) {}

    smart_ptr<I_Property> Clone() const override;
    EPropertyType get_Type() const override { return EPropertyType::kUnknown; }
    smart_ptr<I_Unknown> get_I_Unknown() const override { return mValue; }
    void put_I_Unknown(smart_ptr<I_Unknown> inValue) override { mValue = std::move(inValue); }

private:
    smart_ptr<I_Unknown> mValue;
};

}  // namespace ork
