/*
 * Passes the reads and descriptions of a column on to the source field it shows, holding no
 * records itself. Every read first turns this column's RecIDs into those of the source through
 * ToSourceRecID or ToSourceRecIDs, which a derived class can override when the records do not
 * correspond one to one. LocateCell repeats that step through nested mirrors until it reaches a
 * field that is not one.
 */
#include "ORK/prot/Structure/Tables/Derived/Columns/ORK_MirrorField.h"

#include "ORK/publ/Field/ORK_I_FldApproximate.h"
#include "ORK/publ/Field/ORK_I_FldArray.h"
#include "ORK/publ/Field/ORK_I_FldStorage.h"
#include "ORK/publ/Field/ORK_I_FldVariant.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Unicode/I_Localizable.h"
#include "ZShared/Values/I_Value.h"

namespace ork {

MirrorField::MirrorField(I_FieldEx& inSource)
    : DerivedField(inSource.get_Name(), ColumnType::Of(inSource)), mSource(&inSource) {}

void MirrorField::RenewValue() {
    RestartValue(*mSource);
}

void* MirrorField::QueryInterface(InterfaceId inId) {
    switch (inId) {
        // For these ids the caller gets an interface of the source object, not of this column.
        case I_Localizable::kInterfaceId:
        case I_FldApproximate::kInterfaceId:
        case I_FldArray::kInterfaceId:
        case I_FldVariant::kInterfaceId: return mSource->QueryInterface(inId);
        default: return DerivedField::QueryInterface(inId);
    }
}

String MirrorField::get_TypeString(const char* inLocale) const {
    // The source's wording fits only while both types agree; a column whose type differs from its
    // source describes its own.
    return get_Type() == mSource->get_Type() ? mSource->get_TypeString(inLocale)
                                             : DerivedField::get_TypeString(inLocale);
}

std::int32_t MirrorField::get_BaseTableID() const {
    const I_TableEx* table = get_BaseField()->get_TablePtr();
    return table ? table->get_ID() : 0;
}

std::uint32_t MirrorField::get_SegmentSize() const {
    return QueryAs<I_FldBlob>(mSource)->get_SegmentSize();
}

std::uint32_t MirrorField::ReadValue(RecID inRecID, I_Value& ioValue) {
    // A calculated field would take RecID 0 for its record buffer.
    const RecID source = ToSourceRecID(inRecID);
    // A record with no counterpart in the source reads as null, and the source is not asked.
    if (source == 0) {
        ioValue.put_IsNull(true);
        return 0;
    }
    return mSource->ReadValue(source, ioValue);
}

void MirrorField::ReadIntegers(std::span<const RecID> inRecIDs, std::span<std::int64_t> outValues,
                               std::span<std::uint8_t> outNulls) {
    // The translated list is valid only until the next ToSourceRecIDs call, so it is used at once
    // and not stored.
    mSource->ReadIntegers(ToSourceRecIDs(inRecIDs), outValues, outNulls);
}

void MirrorField::ReadDoubles(std::span<const RecID> inRecIDs, std::span<double> outValues,
                              std::span<std::uint8_t> outNulls) {
    mSource->ReadDoubles(ToSourceRecIDs(inRecIDs), outValues, outNulls);
}

void MirrorField::ReadTexts(std::span<const RecID> inRecIDs, TextBatch& outTexts,
                            std::span<std::uint8_t> outNulls) {
    mSource->ReadTexts(ToSourceRecIDs(inRecIDs), outTexts, outNulls);
}

void MirrorField::Prefetch(std::span<const RecID> inRecIDs) {
    // A source with storage prefetches there; a derived source gets the translated records and may
    // translate them again. For any other source nothing happens.
    if (I_FldStorage* storage = mSource->get_FldStorage()) {
        storage->Prefetch(ToSourceRecIDs(inRecIDs));
    } else if (auto* column = dynamic_cast<DerivedField*>(mSource.get())) {
        column->Prefetch(ToSourceRecIDs(inRecIDs));
    }
}

StoredCell LocateCell(I_FieldEx& inColumn, RecID inRecID) {
    StoredCell cell{&inColumn, inRecID};
    while (const auto* mirror = dynamic_cast<const MirrorField*>(cell.field)) {
        // Both parts are computed from the old cell before it is replaced, so the RecID is
        // translated by the mirror being left. If record 5 shows 9 in an inner mirror, and 9 there
        // shows 2, the cell ends at 2 in the innermost field.
        cell = {&mirror->get_Source(), mirror->ToSourceRecID(cell.recID)};
    }
    return cell;
}

}  // namespace ork
