/*
 * Reads from a table's records the value that an index keeps for them. ColumnSource settles once,
 * when built, which field is read and whether RecIDs must be translated through a join.
 * RecordValueReader holds one such source per field and fills the same value object anew on each
 * Read.
 */
#include "ORK/prot/Structure/Indexes/ORK_RecordValueReader.h"

#include <algorithm>

#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ORK/publ/Table/ORK_I_TableStorage.h"
#include "ORK/publ/Table/ORK_I_TableStorage_Join.h"
#include "ZShared/Values/I_Value.h"

namespace ork {

ColumnSource::ColumnSource(const I_TableEx* inTable, I_FieldEx& inField, std::uint16_t inJoinIndex)
    : mField(inField.get_BaseField() ? *inField.get_BaseField() : inField) {
    // Without a table, or when the base field belongs to that very table, mJoin stays null and
    // RecIDs pass unchanged.
    if (!inTable || mField.get_TablePtr() == inTable) {
        return;
    }
    const auto ownIndex = static_cast<std::uint16_t>(inField.get_JoinColumnIndex());
    mTablePosition = ownIndex != 0 ? ownIndex : inJoinIndex;
    if (mTablePosition != 0) {
        // The cast gives null for a storage that is not a join.
        mJoin = dynamic_cast<const I_TableStorage_Join*>(inTable->get_Storage());
    }
}

void ColumnSource::ToSourceRecIDs(std::span<const RecID> inRecIDs, std::span<RecID> outRecIDs) const {
    if (mJoin) {
        mJoin->ReadSourceRecIDs(inRecIDs, mTablePosition, outRecIDs);
    } else {
        std::ranges::copy(inRecIDs, outRecIDs.begin());
    }
}

RecordValueReader::RecordValueReader(std::span<I_FieldEx* const> inFields, const I_Value& inPattern)
    : mValue(inPattern.Clone(false)) {
    // Read sets NULL where a join side is missing.
    mValue->put_IsNullable(true);
    const I_ValueCompound* compound = QueryAs<I_ValueCompound>(mValue);
    for (I_FieldEx* field : inFields) {
        // Sub-values are numbered from 1, so the first field fills sub-value 1.
        const auto position = static_cast<std::uint32_t>(mParts.size() + 1);
        I_Value& value = compound ? *compound->get_SubValue(position) : *mValue;
        mParts.push_back({ColumnSource(field->get_TablePtr(), *field), value});
    }
}

const I_Value& RecordValueReader::Read(RecID inRecID) {
    for (const Part& part : mParts) {
        RecID source = 0;
        part.source.ToSourceRecIDs({&inRecID, 1}, {&source, 1});
        if (source == 0) {
            part.value.put_IsNull(true);
        } else {
            part.source.get_Field().ReadValue(source, part.value);
        }
    }
    return *mValue;
}

}  // namespace ork
