/*
 * Copies properties and turns numbers into texts and back; the conversions go through put_Long and
 * put_String, so a derived class's own rule still applies.
 */
#include "ZShared/Properties/Property.h"

namespace ork {

smart_ptr<I_Property> PropertyLong::Clone() const {
    return MakeRef<PropertyLong>(get_Name(), mValue);
}

String PropertyLong::get_String() const {
    return ToString(mValue);
}

// On a PropertyBoolean this reaches its put_Long, so a text that parses to 5 is stored as 1.
void PropertyLong::put_String(const String& inValue) {
    put_Long(inValue.parseInt());
}

smart_ptr<I_Property> PropertyBoolean::Clone() const {
    return MakeRef<PropertyBoolean>(get_Name(), get_Boolean());
}

smart_ptr<I_Property> PropertyString::Clone() const {
    return MakeRef<PropertyString>(get_Name(), mValue);
}

std::int32_t PropertyString::get_Long() const {
    return mValue.parseInt();
}

void PropertyString::put_Long(std::int32_t inValue) {
    put_String(ToString(inValue));
}

smart_ptr<I_Property> PropertyIUnknown::Clone() const {
    return MakeRef<PropertyIUnknown>(get_Name(), mValue);
}

}  // namespace ork
