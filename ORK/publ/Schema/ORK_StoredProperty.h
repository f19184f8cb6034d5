#pragma once

#include "ZShared/Properties/Property.h"

namespace ork {

/// A text property that is kept in the schema. Add it to an object's get_StoredProperties(); it is written
/// when that object, or the property itself (it answers I_SchemaStorable), is next stored.
smart_ptr<I_Property> MakeStoredProperty(const String& inName);

}  // namespace ork
