/*
 * Makes links from tables, fields or a container of properties, and checks what it is given before
 * the link object exists. CreateLink picks a reader by kind, and the ways to a plain link on
 * values meet in CreateLinkOnValuesN. Failed checks throw, while properties that hold no usable
 * tables or field lists give null, so a caller has to expect both. A link that is being loaded
 * from the schema skips most checks, and a temporary one those for stored links. Joining the
 * tables comes last, for a registered identity.
 */
#include "ORK/publ/Link/ORK_LinkFactory.h"

#include <algorithm>
#include <array>

#include "ORK/prot/Structure/Links/BinaryLink/ORK_Binary_Link_WithOrder.h"
#include "ORK/prot/Structure/Links/LinkOnValues/ORK_LinkFieldChecks.h"
#include "ORK/prot/Structure/Links/LinkOnValues/ORK_Link_On_Values.h"
#include "ORK/prot/Structure/Links/ORK_LinkTableKinds.h"
#include "ORK/prot/Structure/Links/ORK_Link_ForJoin.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Schema/ORK_NameRules.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Containers/Array.h"
#include "ZShared/Properties/StandardProperties.h"

namespace ork {
namespace {

using FieldSpan = std::span<I_FieldEx* const>;

/// A link that is rebuilt from the schema passed its checks when it was made.
bool IsBeingLoaded(const LinkIdentity& inIdentity) {
    // Uses the database of the identity without a test, so the identity must have one that offers
    // I_SchemaStorable.
    return QueryAs<I_SchemaStorable>(inIdentity.database)->get_InSchemaUpdate();
}

void CheckName(const LinkIdentity& inIdentity) {
    // The form of the name is checked first, so a malformed one is refused before it is compared
    // with other links.
    if (!IsIdentifierName(inIdentity.name)) {
        throw xLinkError(ERR_LINK_BAD_NAME, inIdentity.name);
    }
    CheckLinkNameIsUnique(*inIdentity.database, inIdentity.name);
}

void CheckFieldLists(const LinkIdentity& inIdentity, FieldSpan inLeft, FieldSpan inRight) {
    // Later code takes the front of each list and pairs the fields by position, which relies on
    // both conditions.
    if (inLeft.empty() || inLeft.size() != inRight.size()) {
        throw xLinkError(ERR_LINK_ON_VALUES_N_INCONSISTENT_FIELDS_COUNT, inIdentity.name);
    }
    for (const FieldSpan fields : {inLeft, inRight}) {
        // Nulls have to be ruled out before the next test, which calls get_TablePtr on the fields.
        if (std::ranges::count(fields, nullptr) != 0) {
            throw xFieldError(ERR_FIELD_NOT_FOUND);
        }
        // Looks for two neighbours from different tables. Tables A, A, B are refused at the second
        // and third field; a list of one field has no neighbours and passes.
        if (std::ranges::adjacent_find(fields, std::not_equal_to(), &I_FieldEx::get_TablePtr) !=
            fields.end()) {
            throw xLinkError(ERR_LINK_FIELDS_FROM_DIFFERENT_TABLES, inIdentity.name);
        }
    }
}

void CheckStoredLinkOnValues(const LinkIdentity& inIdentity, FieldSpan inKeys, FieldSpan inPointers,
                             LinkRules inRules) {
    // One index serves both lists, because CheckFieldLists has already found them equally long.
    for (std::size_t i = 0; i < inKeys.size(); ++i) {
        CheckLinkOnValuesFields(*inKeys[i], *inPointers[i], inRules);
        if (inKeys[i]->get_IsHidden() || inPointers[i]->get_IsHidden()) {
            throw xLinkError(ERR_LINK_TABLES_KIND_NOT_CORRESPONDED, inIdentity.name);
        }
    }
    // The first fields speak for their lists: CheckFieldLists has made sure that each list stays
    // within one table.
    CheckTablesCanBeLinked(*inKeys.front()->get_TablePtr(), *inPointers.front()->get_TablePtr(),
                           inIdentity.name);
}

void RequireProperties(const I_PropertyContainer& inProperties, std::initializer_list<const char*> inNames,
                       const char* inDescription) {
    // Tests that the properties are present, not what they hold. A property may pass here and
    // still yield no table or field, so the readers test their results again.
    if (!std::ranges::all_of(inNames,
                             [&](const char* inName) { return bool(inProperties.get_Property(inName)); })) {
        throw xConstraintError(ERR_CONSTRAINT_EXPECTED_REQUIRED_PROPERTY, inDescription);
    }
}

/// A rule that is missing or unknown reads as RESTRICT.
template <class Rule>
Rule ReadRule(const I_PropertyContainer& inProperties, const String& inName) {
    const auto rule = static_cast<Rule>(GetLongProperty(&inProperties, inName));
    return IsValidLinkRule(rule) ? rule : Rule::kRestrict;
}

ELinkType ReadLinkType(const I_PropertyContainer& inProperties, const String& inName) {
    const auto type = static_cast<ELinkType>(GetLongProperty(&inProperties, inName));
    // Only kOne is taken as it is. A missing property or an unknown number reads as kMany, the
    // type that restricts nothing.
    return type == ELinkType::kOne ? type : ELinkType::kMany;
}

/// Empty when the property holds no list of fields.
std::vector<I_FieldEx*> ReadFields(const I_PropertyContainer& inProperties, const String& inName) {
    std::vector<I_FieldEx*> fields;
    if (const auto list = GetObjectProperty<ArrayOfSmartPtrs<I_Field>>(&inProperties, inName)) {
        for (const smart_ptr<I_Field>& field : *list) {
            // Entries are not filtered, so keys and pointers keep matching positions. A null among
            // them is refused later by CheckFieldLists.
            fields.push_back(QueryAs<I_FieldEx>(field));
        }
    }
    return fields;
}

smart_ptr<I_Link> CreateBinaryLinkFromProperties(const LinkIdentity& inIdentity,
                                                 const I_PropertyContainer& inProperties, bool inWithOrder) {
    RequireProperties(inProperties, {"LeftTable", "RightTable"}, "LeftTable and(or) RightTable");
    RequireProperties(inProperties, {"StorageType"}, "StorageType");
    const BinaryLinkDefinition definition = {
        .leftTable = GetObjectProperty<I_TableEx>(&inProperties, u"LeftTable").get(),
        .rightTable = GetObjectProperty<I_TableEx>(&inProperties, u"RightTable").get(),
        .leftType = ReadLinkType(inProperties, "LeftType"),
        .rightType = ReadLinkType(inProperties, "RightType"),
        .onDeletion = ReadRule<EOnDeletion>(inProperties, Prop_OnDeletion::kName),
        .storageType = static_cast<EStorageType>(GetLongProperty(&inProperties, u"StorageType")),
        .storageKind = static_cast<ELinkStorageKind>(GetLongProperty(&inProperties, u"StorageKind")),
    };
    // The properties exist but may hold no table. This ends with null instead of an exception, and
    // comes before the tables are used below.
    if (!definition.leftTable || !definition.rightTable) {
        return nullptr;
    }
    if (!IsBeingLoaded(inIdentity) && !inIdentity.temporary) {
        CheckTablesCanBeLinked(*definition.leftTable, *definition.rightTable, inIdentity.name);
        // Asked only of a new link that is not temporary: kPermanent storage does not go with a
        // system table on the left.
        if (definition.leftTable->get_IsSystem() && definition.storageKind == ELinkStorageKind::kPermanent) {
            throw xLinkError(ERR_LINK_INCONSISTENT_STORAGE_KIND, inIdentity.name, "PERMANENT");
        }
    }
    const smart_ptr<Binary_Link_Imp> link = inWithOrder
                                                ? MakeRef<Binary_Link_WithOrder>(inIdentity, definition)
                                                : MakeRef<Binary_Link_Imp>(inIdentity, definition);
    // An unregistered link is not entered in the lists of its tables here; the returned pointer is
    // then what the caller holds it by.
    if (inIdentity.registered) {
        link->JoinTables();
    }
    return link;
}

smart_ptr<I_Link> CreateObjectPtrLinkFromProperties(const String& inName,
                                                    const I_PropertyContainer& inProperties) {
    const auto table = GetObjectProperty<I_TableEx>(&inProperties, u"MainTable");
    if (!table) {
        return nullptr;
    }
    // The new container holds the same property objects, not clones of them, and is what the field
    // gets in place of the caller's container.
    const smart_ptr<I_PropertyContainer> properties = MakeProperties();
    for (const smart_ptr<I_Property>& property : inProperties) {
        properties->Add(property);
    }
    // This kind of link comes into being with a field: the table creates an indexed object pointer
    // field, and the link is then asked from it.
    return QueryAs<I_Link>(
        table->CreateFieldEx(inName, EValueType::kObjectPtr, kFieldIndexed, properties.get()));
}

smart_ptr<I_Link> CreateLinkOnValuesFromProperties(const LinkIdentity& inIdentity,
                                                   const I_PropertyContainer& inProperties) {
    const LinkRules rules = {ReadRule<EOnDeletion>(inProperties, Prop_OnDeletion::kName),
                             ReadRule<EOnUpdate>(inProperties, Prop_OnUpdate::kName)};
    // The single pair takes precedence when the lists are present too. It becomes two lists of one
    // entry, and a property that holds no field puts a null there, which CheckFieldLists refuses
    // by throwing.
    if (inProperties.get_Property("Key") && inProperties.get_Property("Ptr")) {
        const std::array keys = {GetObjectProperty<I_FieldEx>(&inProperties, u"Key").get()};
        const std::array pointers = {GetObjectProperty<I_FieldEx>(&inProperties, u"Ptr").get()};
        return CreateLinkOnValuesN(inIdentity, keys, pointers, rules);
    }
    RequireProperties(inProperties, {"Keys", "Ptrs"}, " Key and Ptr (Keys and Ptrs)");
    const std::vector<I_FieldEx*> keys = ReadFields(inProperties, "Keys");
    const std::vector<I_FieldEx*> pointers = ReadFields(inProperties, "Ptrs");
    // Lists that do not match give null here, before CheckFieldLists would throw for the same
    // reason: two keys with one pointer return null through the properties, but throw when passed
    // to CreateLinkOnValuesN directly.
    if (keys.empty() || keys.size() != pointers.size()) {
        return nullptr;
    }
    return CreateLinkOnValuesN(inIdentity, keys, pointers, rules);
}

}  // namespace

smart_ptr<I_Link> CreateLink(const LinkIdentity& inIdentity, ELinkKind inKind,
                             const I_PropertyContainer& inProperties) {
    switch (inKind) {
        // Of the identity only the name is passed on, since the field that is created brings the
        // link with it.
        case ELinkKind::kObjectPtr: return CreateObjectPtrLinkFromProperties(inIdentity.name, inProperties);
        case ELinkKind::kBinary:
        case ELinkKind::kBinaryWithOrder:
            return CreateBinaryLinkFromProperties(inIdentity, inProperties,
                                                  inKind == ELinkKind::kBinaryWithOrder);
        case ELinkKind::kOnValues: return CreateLinkOnValuesFromProperties(inIdentity, inProperties);
        default: return nullptr;
    }
}

smart_ptr<I_Link> CreateLinkOnValues(const LinkIdentity& inIdentity, I_FieldEx& inKey, I_FieldEx& inPointer,
                                     LinkRules inRules) {
    // The temporary arrays live until the call has returned, so the spans over them stay valid
    // throughout it.
    return CreateLinkOnValuesN(inIdentity, std::array{&inKey}, std::array{&inPointer}, inRules);
}

smart_ptr<I_Link> CreateLinkOnValuesN(const LinkIdentity& inIdentity, FieldSpan inKeys, FieldSpan inPointers,
                                      LinkRules inRules) {
    // Runs even while the schema is being loaded, because the constructor needs lists of equal
    // length that are not empty. The name is checked for temporary links too, but after the
    // fields, so faulty fields are reported first.
    CheckFieldLists(inIdentity, inKeys, inPointers);
    if (!IsBeingLoaded(inIdentity)) {
        if (!inIdentity.temporary) {
            CheckStoredLinkOnValues(inIdentity, inKeys, inPointers, inRules);
        }
        CheckName(inIdentity);
    }
    const auto link = MakeRef<Link_On_Values>(inIdentity, inKeys, inPointers, inRules);
    // Done after all the checks, so a refused link leaves no entry in its tables. The local
    // reference keeps the link alive while it joins.
    if (inIdentity.registered) {
        link->JoinTables();
    }
    return link;
}

smart_ptr<I_Link> CreateLinkOnValues2(const LinkIdentity& inIdentity, FieldSpan inLeft, FieldSpan inRight) {
    // Checked without an exemption for loading or temporary links. The link is not entered in the
    // lists of its tables here, even for a registered identity.
    CheckName(inIdentity);
    CheckFieldLists(inIdentity, inLeft, inRight);
    return MakeRef<Link_On_Values_2>(inIdentity, inLeft, inRight);
}

smart_ptr<I_Link> CreateLinkOnPredicate(const LinkIdentity& inIdentity, I_TableEx& inLeft, I_TableEx& inRight,
                                        I_ENode& inPredicate) {
    // The name is the only thing checked here. Tables and predicate go to the constructor as they
    // are, and the tables are not joined.
    CheckName(inIdentity);
    return MakeRef<Link_On_Predicate>(inIdentity, inLeft, inRight, inPredicate);
}

}  // namespace ork
