#pragma once

#include <cstddef>
#include <string_view>
#include <type_traits>

#include "ZShared/Properties/PropertyContainer.h"

namespace ork {

/// A property's name as a template argument.
template <std::size_t kSize>
struct PropertyName {
    constexpr PropertyName(const char16_t (&inText)[kSize]) {
        for (std::size_t i = 0; i < kSize; ++i) {
            text[i] = inText[i];
        }
    }

    constexpr std::u16string_view view() const { return {text, kSize - 1}; }

    char16_t text[kSize]{};
};

/// A property whose class fixes its name. A number may be given as any integer or enumerator.
///
///     auto options = MakeProperties({MakeRef<Prop_MaxLen>(40)});
///     GetLongProperty(options.get(), Prop_MaxLen::kName);
template <class Base, PropertyName kPropertyName>
class NamedProperty final : public Base {
public:
    static constexpr const char16_t* kName = kPropertyName.text;

    template <class Value>
    explicit NamedProperty(const Value& inValue) : Base(kPropertyName.view(), ToStored(inValue)) {}

private:
    template <class Value>
    static decltype(auto) ToStored(const Value& inValue) {
        if constexpr (std::is_same_v<Base, PropertyLong>) {
            return static_cast<std::int32_t>(inValue);
        } else {
            return inValue;
        }
    }
};

// Fields
using Prop_MaxLen = NamedProperty<PropertyLong, u"maxLen">;
using Prop_SegmentSize = NamedProperty<PropertyLong, u"segmentSize">;
using Prop_Precision = NamedProperty<PropertyLong, u"Precision">;
using Prop_Scale = NamedProperty<PropertyLong, u"Scale">;
using Prop_ArrayItemType = NamedProperty<PropertyLong, u"arrayitemtype">;
using Prop_ArrayItemCount = NamedProperty<PropertyLong, u"arrayitemcount">;
using Prop_EnumType = NamedProperty<PropertyIUnknown, u"EnumType">;
using Prop_ByWords = NamedProperty<PropertyBoolean, u"bywords">;
/// The name that the field's index takes when it is made.
using Prop_IndexName = NamedProperty<PropertyString, u"INDEX_NAME">;

// Calculated fields: the SQL text of the method, or its expression tree
using Prop_MethodSql = NamedProperty<PropertyString, u"METHOD_TEXT">;
using Prop_MethodTree = NamedProperty<PropertyIUnknown, u"METHOD_TREE">;

// Links
using Prop_Target = NamedProperty<PropertyIUnknown, u"Target">;
using Prop_LinkName = NamedProperty<PropertyString, u"LinkName">;
using Prop_OnDeletion = NamedProperty<PropertyLong, u"OnDeletion">;
using Prop_OnUpdate = NamedProperty<PropertyLong, u"OnUpdate">;

// Constraints: a field or an array of fields; for a check, its expression
using Prop_PrimaryKey = NamedProperty<PropertyIUnknown, u"PrimaryKey">;
using Prop_Unique = NamedProperty<PropertyIUnknown, u"Unique">;
using Prop_Indexed = NamedProperty<PropertyIUnknown, u"Index">;
using Prop_IndexType = NamedProperty<PropertyLong, u"IndexType">;
using Prop_Check = NamedProperty<PropertyIUnknown, u"Check">;

// Index styles
using Prop_IgnoreLength = NamedProperty<PropertyLong, u"IgnoreLength">;
using Prop_IgnoreWords = NamedProperty<PropertyString, u"IgnoreWords">;

// Imports: the most records to add; 0 for no bound
using Prop_MaxRecordsToImport = NamedProperty<PropertyLong, u"MaxRecordsToImport">;

}  // namespace ork
