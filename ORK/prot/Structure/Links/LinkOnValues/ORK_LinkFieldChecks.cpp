#include "ORK/prot/Structure/Links/LinkOnValues/ORK_LinkFieldChecks.h"

#include <array>

#include "ORK/prot/Structure/Links/LinkOnValues/ORK_LinkFields.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ORK/publ/Table/ORK_I_TableStorage.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/RowSets/RowSetIterator.h"

namespace ork {
namespace {

void CheckTypes(const I_FieldEx& inKey, const I_FieldEx& inPointer) {
    const I_Value& key = *inKey.get_Value();
    const I_Value& pointer = *inPointer.get_Value();
    if (key.get_Category() != pointer.get_Category() || inPointer.get_Type() == EValueType::kObjectPtr) {
        throw xLinkError(ERR_LINK_BAD_PTR_TYPE, inPointer.get_Name(), inKey.get_Name());
    }
    if (key.get_Allocated() > pointer.get_Allocated()) {
        throw xLinkError(ERR_LINK_BAD_PTR_SIZE, inPointer.get_Name(), inKey.get_Name());
    }
}

void CheckAttributes(const I_FieldEx& inKey, const I_FieldEx& inPointer, LinkRules inRules) {
    const bool setsNull =
        inRules.onDeletion == EOnDeletion::kSetNull || inRules.onUpdate == EOnUpdate::kSetNull;
    if (setsNull && !inPointer.get_Nullable()) {
        throw xLinkError(ERR_LINK_PTR_NOT_NULLABLE, inPointer.get_Name());
    }
    if (!IsRecordNumber(inKey) && !inKey.get_Unique()) {
        throw xLinkError(ERR_LINK_KEY_NOT_UNIQUE, inKey.get_Name());
    }
    if (!IsRecordNumber(inKey) && !inKey.get_Indexed()) {
        throw xLinkError(ERR_LINK_KEY_NOT_INDEXED, inKey.get_Name());
    }
    if (!inPointer.get_Indexed()) {
        throw xLinkError(ERR_LINK_PTR_NOT_INDEXED, inPointer.get_Name());
    }
}

/// Names the first record of the least value that is no key.
void CheckPointerValuesHaveKeys(I_FieldEx& inKey, I_FieldEx& inPointer) {
    LinkFields keys(std::array{&inKey});
    LinkFields pointers(std::array{&inPointer});
    const smart_ptr<I_RowSet> records = pointers.FindNotNulls();
    if (!records) {
        return;
    }
    RecID orphan = 0;
    smart_ptr<I_Value> leastValue;
    for (const RecID recID : *records) {
        const LinkValues& pointer = pointers.ReadStored(recID);
        if ((!leastValue || pointer.front()->Compare(*leastValue) < 0) && !keys.HasHolder(pointer)) {
            orphan = recID;
            leastValue = pointer.front()->Clone();
        }
    }
    if (orphan != 0) {
        throw xLinkError(ERR_LINK_NO_KEY_VALUE_FOUND_RECORDS_COULD_NOT_BE_LINKED, inPointer.get_Name(),
                         ToString(orphan), inKey.get_Name());
    }
}

}  // namespace

void CheckLinkOnValuesFields(I_FieldEx& inKey, I_FieldEx& inPointer, LinkRules inRules) {
    CheckTypes(inKey, inPointer);
    CheckAttributes(inKey, inPointer, inRules);
    const I_TableEx& table = *inPointer.get_TablePtr();
    if (table.get_Storage()->get_IsOpen() && table.get_RecordCount() != 0) {
        CheckPointerValuesHaveKeys(inKey, inPointer);
    }
}

}  // namespace ork
