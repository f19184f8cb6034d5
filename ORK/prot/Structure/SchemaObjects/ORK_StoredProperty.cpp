/*
 * Keeps a named property as text and stores it in the schema as an item of its own. The Boolean
 * and Long accessors convert to and from that text, so their setters end in put_String, the one
 * place where a changed value is written through. Storing and loading as a whole run through the
 * steps of I_SchemaStorable_Impl, which this class fills in for its own values.
 */
#include "ORK/publ/Schema/ORK_StoredProperty.h"

#include "ORK/prot/Structure/SchemaObjects/ORK_SchemaStorable_Impl.h"
#include "ZShared/Values/ValueType.h"

namespace ork {
namespace {

class StoredProperty final : public RefCounted<I_SchemaStorable_Impl, I_Property> {
public:
    explicit StoredProperty(const String& inName)
        : RefCounted(nullptr, ESchemaItem::kProperty), mName(inName) {}

    smart_ptr<I_Property> Clone() const override { return nullptr; }
    EPropertyType get_Type() const override { return EPropertyType::kString; }
    const String& get_Name() const override { return mName; }

    // Text that parses to a nonzero number counts as true; put_Boolean(true) stores "1", which
    // reads back as true.
    bool get_Boolean() const override { return get_Long() != 0; }
    void put_Boolean(bool inValue) override { put_Long(inValue ? 1 : 0); }
    std::int32_t get_Long() const override { return mValue.parseInt(); }
    void put_Long(std::int32_t inValue) override { put_String(ToString(inValue)); }
    String get_String() const override { return mValue; }
    smart_ptr<I_Unknown> get_I_Unknown() const override { return nullptr; }
    void put_I_Unknown(smart_ptr<I_Unknown>) override {}

    void put_String(const String& inValue) override {
        // Asked before mValue changes, because it throws on a read-only database and the old value
        // must then stay.
        if (CheckWriteThrough()) {
            get_Schema()->PutStringValue(*this, ESchemaItem::kPropertyValue, inValue);
        }
        mValue = inValue;
    }

private:
    void StoreOwnValues() override {
        I_Schema& schema = *get_Schema();
        schema.PutStringValue(*this, ESchemaItem::kPropertyName, mName);
        schema.PutIntValue(*this, ESchemaItem::kPropertyType, static_cast<int>(EValueType::kString));
        schema.PutStringValue(*this, ESchemaItem::kPropertyValue, mValue);
    }

    void LoadOwnValues() override {
        // The name is not read here: it is fixed at construction, so the maker of the object must
        // already know it.
        mValue = get_Schema()->GetStringValue(*this, ESchemaItem::kPropertyValue);
    }

    String mName;
    String mValue;
};

}  // namespace

smart_ptr<I_Property> MakeStoredProperty(const String& inName) {
    return MakeRef<StoredProperty>(inName);
}

}  // namespace ork
