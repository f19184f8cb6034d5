/*
 * Turns the settings stored under one schema item back into a live link of the database. The kind
 * is read first and decides which other settings are read and how the link comes about: an object
 * pointer is found among the fields of its table and named, a binary link is created from its
 * stored numbers, and a link on values is created either directly or through a foreign key
 * constraint. Tables and fields are stored as IDs and looked up in the database, so both tables
 * must be there before the call. A table ID, or a field ID in a list, that finds nothing throws
 * instead of giving a partial link.
 */
#include "ORK/prot/Structure/Database/Schema/ORK_StoredLinks.h"

#include <algorithm>

#include "ORK/publ/Constraint/ORK_ConstraintFactory.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Schema/ORK_I_Schema.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Containers/Array.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Properties/PropertyContainer.h"
#include "ZShared/Properties/StandardProperties.h"

namespace ork {
namespace {

using enum ESchemaItem;

/// Without one no foreign key can refer to the table, though a plain link to its RecIDs can.
bool HasKeyOnOneField(const I_TableEx& inTable) {
    return std::ranges::any_of(inTable.get_Fields(), [](const smart_ptr<I_FieldEx>& inField) {
        return FindFieldConstraint(*inField, EConstraintKind::kPrimaryKey) ||
               FindFieldConstraint(*inField, EConstraintKind::kUnique);
    });
}

// Lives for one rebuild only: it holds the database and the name by reference, so both must
// outlive it.
class StoredLink {
public:
    StoredLink(I_DatabaseEx& ioDatabase, RecID inItemID, const String& inName)
        : mDatabase(ioDatabase), mItemID(inItemID), mName(inName) {}

    smart_ptr<I_Link> Rebuild() const {
        const auto kind = static_cast<ELinkKind>(Number(kLinkType));
        I_TableEx& left = Table(kLinkLeftTable);
        // An object pointer leaves before the right table is looked up, since that lookup throws
        // when it finds no table.
        if (kind == ELinkKind::kObjectPtr) {
            return NameObjectPointer(left);
        }
        I_TableEx& right = Table(kLinkRightTable);
        switch (kind) {
            case ELinkKind::kBinary:
            case ELinkKind::kBinaryWithOrder: return RebuildBinary(kind, left, right);
            case ELinkKind::kOnValues: return RebuildOnValues(left, right);
            default: return nullptr;
        }
    }

private:
    std::int32_t Number(ESchemaItem inSetting) const {
        return mDatabase.get_Schema()->GetIntValue(mItemID, inSetting);
    }

    I_TableEx& Table(ESchemaItem inSetting) const {
        auto* table = QueryAs<I_TableEx>(mDatabase.get_TableByID(Number(inSetting)));
        if (!table) {
            throw xTableError(ERR_TABLE_NOT_FOUND);
        }
        return *table;
    }

    // Keeps the stored order of the IDs. For "3,17" the first pass takes "3" and moves start to 2;
    // the second finds no comma, takes "17" up to the length of 4 and moves start to 5, which ends
    // the loop. An empty list gives an empty array.
    smart_ptr<ArrayOfSmartPtrs<I_Field>> Fields(const I_TableEx& inTable, ESchemaItem inSetting) const {
        const String ids = mDatabase.get_Schema()->GetStringValue(mItemID, inSetting);
        const auto fields = MakeRef<ArrayOfSmartPtrs<I_Field>>();
        for (int start = 0; start < ids.length();) {
            const int comma = ids.find(u',', start);
            const int end = comma == String::kNotFound ? ids.length() : comma;
            const String id = ids.mid(start, end - start);
            I_FieldEx* field = inTable.GetFieldByID(static_cast<std::uint16_t>(id.parseInt()));
            if (!field) {
                throw xFieldError(ERR_FIELD_NOT_FOUND, id);
            }
            fields->AddItem(field);
            start = end + 1;
        }
        return fields;
    }

    /// The field is its own link, and was loaded with its table.
    smart_ptr<I_Link> NameObjectPointer(const I_TableEx& inOwner) const {
        // A field that is missing or is no link gives null here, not an exception as in Fields().
        auto* link =
            QueryAs<I_Link>(inOwner.GetFieldByID(static_cast<std::uint16_t>(Number(kLinkLeftField))));
        if (link) {
            link->put_Name(mName);
        }
        return link;
    }

    smart_ptr<I_Link> RebuildBinary(ELinkKind inKind, I_TableEx& inLeft, I_TableEx& inRight) const {
        const auto properties = MakeProperties({
            MakeRef<PropertyIUnknown>("LeftTable", &inLeft),
            MakeRef<PropertyIUnknown>("RightTable", &inRight),
            MakeRef<PropertyLong>("LeftType", Number(kLinkLeftType)),
            MakeRef<PropertyLong>("RightType", Number(kLinkRightType)),
            MakeRef<PropertyLong>("StorageType", Number(kLinkStorageType)),
            MakeRef<PropertyLong>("StorageKind", Number(kLinkStorageKind)),
            MakeRef<Prop_OnDeletion>(Number(kLinkDeletionControl)),
        });
        return CreateLink(inKind, *properties);
    }

    // The left side holds the keys and the right side the pointers that refer to them.
    smart_ptr<I_Link> RebuildOnValues(I_TableEx& inKeyTable, I_TableEx& inPointerTable) const {
        const auto keys = Fields(inKeyTable, kLinkLeftField);
        const auto pointers = Fields(inPointerTable, kLinkRightField);
        const auto properties = MakeProperties({MakeRef<Prop_OnDeletion>(Number(kLinkDeletionControl)),
                                                MakeRef<Prop_OnUpdate>(Number(kLinkUpdateControl))});
        // Keys "3" with pointers "17,18" take this branch, as does one field on each side when no
        // field of the key table is a primary key or unique by itself.
        if (keys->get_Count() != 1 || pointers->get_Count() != 1 || !HasKeyOnOneField(inKeyTable)) {
            properties->Add(MakeRef<PropertyIUnknown>("Keys", keys));
            properties->Add(MakeRef<PropertyIUnknown>("Ptrs", pointers));
            return CreateLink(ELinkKind::kOnValues, *properties);
        }
        // A link on one field is a foreign key, whose constraint makes the link.
        properties->Add(MakeRef<PropertyIUnknown>("Key", keys->get_ItemAt(1)));
        properties->Add(MakeRef<PropertyIUnknown>("Ptr", pointers->get_ItemAt(1)));
        // The constraint belongs to the table of the pointers and carries the link's name, by
        // which the link is then fetched.
        CreateConstraint(inPointerTable, mName, EConstraintKind::kForeignKey, EConstraintLevel::kColumn,
                         /*inTemporary=*/false, *properties);
        return mDatabase.get_Link(mName);
    }

    smart_ptr<I_Link> CreateLink(ELinkKind inKind, I_PropertyContainer& ioProperties) const {
        return mDatabase.CreateLinkEx(mName, inKind, ioProperties, /*inTemporary=*/false,
                                      /*inRegisterName=*/true);
    }

    I_DatabaseEx& mDatabase;
    RecID mItemID;
    const String& mName;
};

}  // namespace

smart_ptr<I_Link> CreateLinkFromSchemaItem(I_DatabaseEx& ioDatabase, RecID inItemID, const String& inName) {
    return StoredLink(ioDatabase, inItemID, inName).Rebuild();
}

}  // namespace ork
