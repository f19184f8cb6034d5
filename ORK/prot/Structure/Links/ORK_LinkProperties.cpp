/*
 * Builds property containers that describe a link, and puts the field and table names of an
 * existing link into text. The containers hold tables and fields as IUnknown pointers under fixed
 * property names, and a reader finds them by those names. The text functions put a space after
 * each name they collect, also after the last one, while a name taken whole has none.
 */
#include "ORK/publ/Link/ORK_LinkProperties.h"

#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Link/ORK_I_Link2.h"
#include "ORK/publ/Table/ORK_I_Table.h"
#include "ZShared/Properties/StandardProperties.h"

namespace ork {
namespace {

// The enum is kept as a plain 32-bit number, so a reader has to cast it back to the same enum
// type.
template <class Enum>
smart_ptr<I_Property> MakeEnumProperty(const String& inName, Enum inValue) {
    return MakeRef<PropertyLong>(inName, static_cast<std::int32_t>(inValue));
}

// inFieldAt picks the key or the pointer side, so both lists share one loop. Positions start at 1,
// and fields A and B give "A B ". A link without I_LinkOnValues gives an empty text, because the
// null pointer stops the loop before its first pass.
String ListFieldNames(I_Link& inLink, I_FieldEx* (I_LinkOnValues::*inFieldAt)(std::uint16_t) const) {
    String text;
    const I_LinkOnValues* link = QueryAs<I_LinkOnValues>(&inLink);
    for (std::uint16_t position = 1; link && position <= link->get_FieldCount(); ++position) {
        text += (link->*inFieldAt)(position)->get_Name() + " ";
    }
    return text;
}

}  // namespace

smart_ptr<I_PropertyContainer> Create_Binary_Link_Properties(I_Table& inLeft, I_Table& inRight,
                                                             ELinkType inLeftType, ELinkType inRightType,
                                                             EOnDeletion inOnDeletion,
                                                             EStorageType inStorageType,
                                                             ELinkStorageKind inStorageKind) {
    return MakeProperties({
        MakeRef<PropertyIUnknown>("LeftTable", &inLeft),
        MakeRef<PropertyIUnknown>("RightTable", &inRight),
        MakeEnumProperty("LeftType", inLeftType),
        MakeEnumProperty("RightType", inRightType),
        MakeRef<Prop_OnDeletion>(inOnDeletion),
        MakeEnumProperty("StorageType", inStorageType),
        MakeEnumProperty("StorageKind", inStorageKind),
    });
}

smart_ptr<I_PropertyContainer> Create_ForeignKey_Properties(I_Field& inKey, I_Field& inPointer,
                                                            EOnDeletion inOnDeletion, EOnUpdate inOnUpdate) {
    // The names are singular here and plural in the overload for lists, so a lookup of "Key" finds
    // nothing in a container made from lists.
    return MakeProperties({
        MakeRef<PropertyIUnknown>("Key", &inKey),
        MakeRef<PropertyIUnknown>("Ptr", &inPointer),
        MakeRef<Prop_OnDeletion>(inOnDeletion),
        MakeRef<Prop_OnUpdate>(inOnUpdate),
    });
}

smart_ptr<I_PropertyContainer> Create_ForeignKey_Properties(std::span<I_Field* const> inKeys,
                                                            std::span<I_Field* const> inPointers,
                                                            EOnDeletion inOnDeletion, EOnUpdate inOnUpdate) {
    const auto list = [](std::span<I_Field* const> inFields) {
        const auto fields = MakeRef<ArrayOfSmartPtrs<I_Field>>();
        for (I_Field* field : inFields) {
            // Items keep the order of the span, so a key and a pointer at the same position there
            // stay at the same position in the two arrays.
            fields->AddItem(field);
        }
        return fields;
    };
    return MakeProperties({
        MakeRef<PropertyIUnknown>("Keys", list(inKeys)),
        MakeRef<PropertyIUnknown>("Ptrs", list(inPointers)),
        MakeRef<Prop_OnDeletion>(inOnDeletion),
        MakeRef<Prop_OnUpdate>(inOnUpdate),
    });
}

String LinkKeyFieldsText(I_Link& inLink) {
    return inLink.get_Kind() == ELinkKind::kObjectPtr ? String("RecID")
                                                      : ListFieldNames(inLink, &I_LinkOnValues::get_KeyField);
}

String LinkPtrFieldsText(I_Link& inLink) {
    // A link that is itself a field is its own pointer, so its name is the whole answer.
    const I_Field* pointer = QueryAs<I_Field>(&inLink);
    return pointer ? pointer->get_Name() : ListFieldNames(inLink, &I_LinkOnValues::get_PtrField);
}

String LinkTableNamesText(const I_Link& inLink) {
    String text;
    for (std::uint16_t branch = 1; branch <= inLink.get_BranchCount(); ++branch) {
        // A branch may have no table. It is skipped, so the text can hold fewer names than the
        // link has branches.
        if (const I_Table* table = inLink.GetTable(branch)) {
            text += table->get_Name() + " ";
        }
    }
    return text;
}

}  // namespace ork
