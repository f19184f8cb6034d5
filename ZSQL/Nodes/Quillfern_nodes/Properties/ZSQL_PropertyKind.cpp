/*
 * Resolves a property name for the target of a statement: the kind's built-in properties come
 * first, then the collation and encryption groups, then the stored properties in the target's
 * container. Get, Set and List all keep this order. They read mStorable and mGroups, which are not
 * filled here, so the target must have been found before they are called. The rest chooses the
 * kind for a statement and turns values into text.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Properties/ZSQL_PropertyKind.h"

#include <optional>

#include "ZSQL/Nodes/Quillfern_nodes/Properties/ZSQL_PropertyKinds.h"
#include "ZSQL/Nodes/Quillfern_nodes/Properties/ZSQL_PropertyRegistry.h"

#include "ORK/prot/Nodes/Expressions/ORK_ENode.h"
#include "ORK/publ/Schema/ORK_I_Schema.h"
#include "ORK/publ/Schema/ORK_I_SchemaStorable.h"
#include "ORK/publ/Schema/ORK_StoredProperty.h"
#include "ZShared/DateTime/DateTime.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Properties/PropertyContainer.h"

namespace ork::zsql {

// The two lookups are tried from left to right and stop at the first that knows the name, so a
// built-in property hides a stored one of the same name.
PropertyValue PropertyKind::Get(const String& inName) {
    PropertyValue value;
    return GetBuiltIn(inName, value) || mGroups.Get(inName, value) ? value : GetOther(inName);
}

void PropertyKind::Set(const String& inName, ENode& ioValue) {
    if (!SetBuiltIn(inName, ioValue) && !mGroups.Set(inName, ioValue)) {
        SetOther(inName, ioValue);
    }
}

std::vector<PropertyRow> PropertyKind::List() {
    // Enough for the built-in rows of every kind and a few stored properties.
    constexpr std::size_t kUsualRowCount = 48;
    std::vector<PropertyRow> rows;
    // Only spares reallocations; a longer list still grows as needed.
    rows.reserve(kUsualRowCount);
    ListBuiltIn(rows);
    mGroups.List(rows);
    ListOther(rows);
    return rows;
}

PropertyValue PropertyKind::GetOther(const String& inName) {
    if (!mStorable) {
        return {};
    }
    return GetStringProperty(&mStorable->get_StoredProperties(), inName);
}

// NULL removes the property, any other value is kept as text, and a name not yet there is added.
void PropertyKind::SetOther(const String& inName, ENode& ioValue) {
    if (!mStorable) {
        return;
    }
    // Tested before the value is evaluated and before the container changes, so a refused
    // assignment leaves nothing half done. A target without a schema passes.
    if (const I_Schema* schema = mStorable->get_Schema(); schema && schema->get_IsReadOnly()) {
        throw xDBError(ERR_DB_READ_ONLY);
    }
    I_PropertyContainer& properties = mStorable->get_StoredProperties();
    smart_ptr<I_Property> property = properties.get_Property(inName);
    // The value is worked out once, for its text and whether it is NULL.
    const std::optional<std::u16string_view> value = ioValue.TryString(0);
    if (!value) {
        // Removing a name that is not there does nothing. Otherwise the schema's item goes first,
        // then the entry in the container; the local smart pointer keeps the property alive
        // through both.
        if (property) {
            if (auto* stored = QueryAs<I_SchemaStorable>(property); stored && stored->get_Schema()) {
                stored->get_Schema()->DeleteItem(*stored);
            }
            properties.Remove(*property);
        }
        return;
    }
    const String text(*value);
    if (!property) {
        property = MakeStoredProperty(inName);
        properties.Add(property);
    }
    auto* stored = QueryAs<I_SchemaStorable>(property);
    // A property already in the schema writes its new value through; only a new one stores all it has.
    const bool isInSchema = stored && stored->get_Schema();
    // With item ID 7, a new property is added, given its text, then its owner, and stored; with
    // item ID 0 it stops after the text. One already in the schema needs only the text.
    property->put_String(text);
    // An object that the schema does not keep, as a link between tables in memory, keeps its properties with
    // it: stored, they would outlive it in the schema, under no owner.
    if (stored && !isInSchema && mStorable->get_ItemID() != 0) {
        // The owner must be set before Store, so that the property is stored under it.
        stored->put_SchemaOwner(mStorable);
        stored->Store();
    }
}

void PropertyKind::ListOther(std::vector<PropertyRow>& ioRows) {
    if (!mStorable) {
        return;
    }
    const I_PropertyContainer& properties = mStorable->get_StoredProperties();
    static const String sCountName("PropertyCount");
    // This row is written even when the count is 0, and it comes ahead of the stored ones, which
    // carry no flags.
    ioRows.emplace_back(PropertyRowText::Lasting(sCountName),
                        PropertyRowText::Decimal(std::int64_t{properties.get_Count()}),
                        std::uint16_t{kPropertySystem | kPropertyReadOnly});
    for (const smart_ptr<I_Property>& property : properties) {
        ioRows.emplace_back(property->get_Name(), property->get_String(), std::uint16_t{0});
    }
}

// Always throws; PropertyGroups::Set counts on it not to return.
void RefuseAssignment() {
    throw xZSQL_Semantic(ERR_COMMAND_NOT_ALLOWED, "Assignment");
}

// The default case takes the eight kinds of schema objects, whose factory needs inKind to tell
// them apart. A new enumerator without a case of its own also ends there.
std::unique_ptr<PropertyKind> MakePropertyKind(EPropertyKind inKind, PropertyTargetNames inNames) {
    switch (inKind) {
        case EPropertyKind::kDatabase: return MakeDatabasePropertyKind(std::move(inNames));
        case EPropertyKind::kGlobal: return MakeGlobalPropertyKind(std::move(inNames));
        case EPropertyKind::kTable: return MakeTablePropertyKind(std::move(inNames));
        case EPropertyKind::kField: return MakeFieldPropertyKind(std::move(inNames));
        case EPropertyKind::kServer: return MakeServerPropertyKind(std::move(inNames));
        case EPropertyKind::kConnection: return MakeConnectionPropertyKind(std::move(inNames));
        default: return MakeSchemaObjectPropertyKind(inKind, std::move(inNames));
    }
}

// std::visit needs an overload for each type a value can hold, so a new alternative in
// PropertyValue must be provided for here. A value that holds nothing gives the empty text.
String PropertyText(const PropertyValue& inValue) {
    struct Text {
        String operator()(std::monostate) const { return {}; }
        String operator()(std::int64_t inNumber) const { return ToString(inNumber); }
        String operator()(std::uint64_t inNumber) const { return ToString(inNumber); }
        String operator()(const String& inText) const { return inText; }
        String operator()(PropertyMoment inMoment) const {
            const DateParts d = DecodeDate(DateOf(inMoment.encoded));
            const TimeParts t = DecodeTime(TimeOf(inMoment.encoded));
            String text;
            // No padding is asked for: month 3 and day 5 give "-3-5", and 9 hours, 7 minutes and 0
            // seconds give "9:7:0". Such texts do not sort in order of time.
            text.addLLong(d.year).append(u"-").addLLong(d.month).append(u"-").addLLong(d.day).append(u" ");
            text.addLLong(t.hours).append(u":").addLLong(t.minutes).append(u":").addLLong(t.seconds);
            return text;
        }
    };
    return std::visit(Text{}, inValue);
}

// Numbers go straight to SetDigits without a String being made, and a text is moved out of
// inValue, not copied. Only a moment or an empty value takes the way through PropertyText.
PropertyRowText::PropertyRowText(PropertyValue&& inValue) {
    if (const auto* number = std::get_if<std::int64_t>(&inValue)) {
        SetDigits(*number);
    } else if (const auto* large = std::get_if<std::uint64_t>(&inValue)) {
        SetDigits(*large);
    } else if (auto* text = std::get_if<String>(&inValue)) {
        mOwn = std::move(*text);
    } else {
        mOwn = PropertyText(inValue);
    }
}

}  // namespace ork::zsql
