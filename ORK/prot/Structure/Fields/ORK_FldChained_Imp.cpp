/*
 * Gives fields whose values are chains of segments their segment size, their compression setting
 * and a check of their chains. The segment size and the compression flag live in the storage and
 * are copied to and from the schema. The check walks the records, compares their first segments
 * with the segment file, and then lets the file examine itself.
 */
#include "ORK/prot/Structure/Fields/ORK_FldChained_Imp.h"

#include <unordered_map>

#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Properties/StandardProperties.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Streams/I_OStream.h"

namespace ork {

smart_ptr<I_PropertyContainer> FldChained_Imp::get_Properties() const {
    smart_ptr<I_PropertyContainer> properties = Field_Imp::get_Properties();
    properties->Add(MakeRef<Prop_SegmentSize>(get_Chains().get_SegmentSize()));
    return properties;
}

void FldChained_Imp::ApplyProperties(const I_PropertyContainer* inProperties) {
    Field_Imp::ApplyProperties(inProperties);
    const std::int32_t size =
        GetLongProperty(inProperties, Prop_SegmentSize::kName, kDefaultFieldSegmentSize);
    // A negative size becomes 0 before it is passed on as an unsigned number.
    get_Chains().put_SegmentSize(std::max(size, 0));
}

void FldChained_Imp::SwitchCompression(bool inCompress,
                                       const std::function<bool(StoredBytes)>& inStaysPlain) {
    const SchemaChange change(*this);
    if (inCompress == HasFlags(kFieldCompressed)) {
        return;
    }
    CheckEncryptionKeyOfOwner();
    // The schema is written through a callback, so the storage decides at which point of the
    // conversion the new setting is recorded.
    get_Chains().SwitchCompression(inCompress, inStaysPlain,
                                   [&] { change.PutNumber(ESchemaItem::kFieldCompressed, inCompress); });
}

void FldChained_Imp::StoreOwnValues() {
    Field_Imp::StoreOwnValues();
    StoreNumber(ESchemaItem::kFieldSegment, get_Chains().get_SegmentSize());
    StoreNumber(ESchemaItem::kFieldCompressed, HasFlags(kFieldCompressed));
}

void FldChained_Imp::LoadOwnValues() {
    Field_Imp::LoadOwnValues();
    SegmentStorage& chains = get_Chains();
    chains.put_SegmentSize(GetStoredNumber(ESchemaItem::kFieldSegment, kDefaultFieldSegmentSize));
    // Cleared first, so that a flag set earlier does not outlive a stored 0.
    chains.ClearFlags(kFieldCompressed);
    if (GetStoredNumber(ESchemaItem::kFieldCompressed) != 0) {
        chains.SetFlags(kFieldCompressed);
    }
}

bool FldChained_Imp::DiagnoseChains(I_OStream* ioReport, EVerboseLevel inLevel) {
    // The header is read with no records too: the repair and the next value written need it.
    SegmentFile& file = get_Chains().get_SegmentFile();
    const std::uint32_t lastSegment = file.get_SegmentCount();
    const smart_ptr<I_RowSet> records = get_BaseTable().SelectAllRecords();
    if (records->get_IsEmpty()) {
        return true;
    }
    I_OStream* details = inLevel == EVerboseLevel::kVeryHigh ? ioReport : nullptr;
    BitSet firstSegments(lastSegment);
    std::unordered_map<std::uint32_t, std::vector<RecID>> owners;
    bool isAnyShared = false;

    for (const RecID recID : *records) {
        const std::uint32_t first = get_Chains().GetFirstSegment(recID);
        if (first > lastSegment) {
            if (details) {
                *details << "First Segment " << first << " of record with RecID = " << recID
                         << " is bigger of the last segment " << lastSegment << '\n';
            }
            return false;
        }
        // Must be asked before Append(), or a chain would count as shared with itself.
        const bool isShared = firstSegments.Include(first);
        isAnyShared |= isShared;
        firstSegments.Append(first);
        if (details && isShared) {
            *details << "\t.RecID: " << recID << ". Segment: " << first;
            // The owners are those met earlier, as this record is added below. If records 3 and 8
            // both start at segment 5, the line for 8 names 3.
            ReportSharedChain(*details, owners[first]);
        }
        if (details && first != 0) {
            owners[first].push_back(recID);
        }
    }
    // The file is diagnosed first, so its own report appears even when a shared chain has already
    // decided the result.
    return file.Diagnose(ioReport, inLevel, firstSegments) && !isAnyShared;
}

}  // namespace ork
