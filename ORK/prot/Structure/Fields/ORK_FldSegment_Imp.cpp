/*
 * Moves the data of chained fields between the current value in memory, the segment file and
 * outside files. Changes stay in the current value until WriteRecord() gives the record its chain.
 * Bytes written in raw mode wait in mRawData beside an empty current value, and are then stored as
 * they came. mSourceRecID remembers the record last read or written, and the raw reading methods
 * find their chain through it.
 */
#include "ORK/prot/Structure/Fields/ORK_FldSegment_Imp.h"

#include "ORK/prot/Structure/Fields/Search/ORK_FormulaTasks.h"
#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Codecs/ZipCompressor.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Files/Location.h"
#include "ZShared/Files/WholeFile.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Streams/I_OStream.h"

namespace ork {

smart_ptr<FldStorage> FldSegment_Imp::MakeStorage(FieldFlags inFlags) {
    // get_Chains() casts the storage to SegmentStorage without a check, so whatever is made here
    // has to derive from it.
    return MakeRef<BLOBStorage>(*this, inFlags);
}

void FldSegment_Imp::put_SegmentSize(std::uint32_t inSize) {
    const SchemaChange change(*this);
    if (get_Storage().get_HasFiles()) {
        LogWarning("ZBlob::put_SegmentSize", "Do not have affect because SegmentFile already exists");
        return;
    }
    get_Chains().put_SegmentSize(inSize);
    change.PutNumber(ESchemaItem::kFieldSegment, get_SegmentSize());
}

// Records

std::uint32_t FldSegment_Imp::ReadRecord(RecID inRecID) {
    mSourceRecID = inRecID;
    // Raw data that was not yet written belongs to the value being replaced, and is dropped with
    // it.
    mRawData.reset();
    return Field_Imp::ReadRecord(inRecID);
}

std::uint32_t FldSegment_Imp::WriteRecord(RecID inRecID) {
    std::uint32_t size = 0;
    // Raw data hides behind an empty value, which a later change may have replaced.
    if (const auto raw = std::exchange(mRawData, std::nullopt); raw && !get_IsNull() && get_DataSize() == 0) {
        get_Chains().ReplaceChain(inRecID, get_Chains().WriteRawChain(raw->stored, raw->originalLength));
        // Reads the record back, so that the current value no longer is the empty placeholder.
        size = Field_Imp::ReadRecord(inRecID);
    } else {
        size = Field_Imp::WriteRecord(inRecID);
    }
    mSourceRecID = inRecID;
    return size;
}

std::uint32_t FldSegment_Imp::StoreData(RecID inRecID, StoredBytes inData) {
    // The new chain is complete before ReplaceChain() is called, since arguments are evaluated
    // first. The size answered below is that of the data passed in, even if the chain is
    // compressed.
    get_Chains().ReplaceChain(inRecID, get_Chains().WriteChain(inData, get_Compressed()));
    return static_cast<std::uint32_t>(inData.size());
}

std::uint32_t FldSegment_Imp::GetRecordDataSize(RecID inRecID) {
    return get_IsMethod() ? 0 : get_Chains().GetDataSize(get_Chains().GetFirstSegment(inRecID));
}

std::uint32_t FldSegment_Imp::ReadRecordData(RecID inRecID, std::span<std::uint8_t> outData) {
    return get_IsMethod() ? 0 : get_Chains().ReadChain(get_Chains().GetFirstSegment(inRecID), outData);
}

smart_ptr<I_RowSet> FldSegment_Imp::FindNullsEx(I_RowSet* inSelection, ESearch inSearch,
                                                Node_Explain* ioExplain) {
    if (get_IsMethod()) {
        return Field_Imp::FindNullsEx(inSelection, inSearch, ioExplain);
    }
    StExplainItem step(ioExplain, u"Field", get_Name(), u"FindNulls");
    const smart_ptr<const I_RowSet> records = InStorageOrder(*this, inSelection);
    const smart_ptr<I_RowSet> nulls = records->Clone(false);
    for (const RecID recID : *records) {
        // A first segment of 0 marks NULL, so the search does not have to read any value.
        if (get_Chains().GetFirstSegment(recID) == 0) {
            nulls->Append(recID);
        }
    }
    Count(Field_Statistics::kFindNulls);
    step.put_Rows(nulls->get_Count());
    // The walk has already taken inSelection into account, hence no selection here.
    return Restrict(nulls, nullptr);
}

// The current value

void FldSegment_Imp::put_DataSize(std::uint32_t inSize) {
    if (get_IsNull()) {
        return;
    }
    const StoredBytes current = ViewCurrentData();
    // The new buffer starts as zeros: growing 5 bytes to 8 adds three zero bytes, and shrinking
    // them to 3 keeps the first three. The copy is needed because the view of the current data
    // ends with the field's next use.
    Data data(inSize);
    std::copy_n(current.begin(), std::min(current.size(), data.size()), data.begin());
    SetCurrentData(std::move(data));
}

void FldSegment_Imp::FromFile(I_Location& inLocation) {
    CheckEncryptionKeyOfOwner();
    SetCurrentData(ReadWholeFile(inLocation));
}

void FldSegment_Imp::ToFile(I_Location& inLocation) {
    WriteWholeFile(inLocation, ViewCurrentData());
}

// The bytes as they are stored

std::uint32_t FldSegment_Imp::get_FirstSegment() const {
    // This is the chain in the file, so it does not reflect changes to the current value that are
    // not yet written.
    return get_IsMethod() || get_IsNull() ? 0 : get_Chains().GetFirstSegment(mSourceRecID);
}

std::uint32_t FldSegment_Imp::ReadRecordSegment(RecID inRecID) {
    // Replaces the current value and drops waiting raw data, as any ReadRecord() does.
    ReadRecord(inRecID);
    return get_FirstSegment();
}

std::uint32_t FldSegment_Imp::get_RawDataSize() const {
    const std::uint32_t first = get_FirstSegment();
    return first == 0 ? 0 : get_Chains().get_SegmentFile().get_RecordLength(first);
}

std::uint32_t FldSegment_Imp::ReadRawData(std::span<std::uint8_t> outData) {
    // A buffer that is too small gets the beginning of the stored bytes, and the answer tells how
    // many were copied.
    const auto size = static_cast<std::uint32_t>(std::min<std::size_t>(get_RawDataSize(), outData.size()));
    if (size != 0) {
        get_Chains().get_SegmentFile().ReadRecord(outData.data(), size, get_FirstSegment());
    }
    return size;
}

void FldSegment_Imp::WriteRawData(std::span<const std::uint8_t> inData, std::uint32_t inOriginalLength) {
    CheckEncryptionKeyOfOwner();
    Data stored(inData.begin(), inData.end());
    if (mIsRawDataMode) {
        // The empty value is the sign by which WriteRecord() knows that mRawData is to be stored.
        SetCurrentData({});
        mRawData = {std::move(stored), inOriginalLength};
    } else if (get_Compressed() && !stored.empty()) {
        // inOriginalLength has to be the unpacked size, as it sets the room for the output, which
        // is then cut to what was really unpacked.
        Data data(inOriginalLength);
        data.resize(ZipCompressor().Uncompress(stored, data));
        SetCurrentData(std::move(data));
    } else {
        SetCurrentData(std::move(stored));
    }
}

// Maintenance

bool FldSegment_Imp::DiagnoseFiles(I_OStream* ioReport, EVerboseLevel inLevel, Node_Explain* ioExplain) {
    const StExplainItem step(ioExplain, u"Field.BLOB.SegmentFile", get_Name(), u"Diagnose");
    return DiagnoseChains(ioReport, inLevel);
}

void FldSegment_Imp::ReportSharedChain(I_OStream& ioReport, std::span<const RecID> inOwners) const {
    // The exchange gives the introduction once and commas afterwards: owners 3 and 8 print as ".
    // already used in record(s): 3,8."
    const char* separator = ". already used in record(s): ";
    for (const RecID owner : inOwners) {
        ioReport << std::exchange(separator, ",") << owner;
    }
    ioReport << ".\n";
}

void FldSegment_Imp::ReadWhatRepairFilesNeeds() {
    get_Chains().get_SegmentFile().get_SegmentCount();
}

void FldSegment_Imp::RepairFiles() {
    SegmentStorage& chains = get_Chains();
    const std::uint32_t lastSegment = chains.get_SegmentFile().get_SegmentCount();
    // Goes by physical record number down to 1, not by the records that are live.
    for (RecID recID = get_BaseTable().get_PhysicalRecordCount(); recID != 0; --recID) {
        // With 40 segments in the file, a first segment of 40 stays and one of 41 is set to 0,
        // which turns the record's value into NULL.
        if (chains.GetFirstSegment(recID) > lastSegment) {
            chains.PutFirstSegment(recID, 0);
        }
    }
    chains.get_SegmentFile().RepairDeletedChain();
    get_BaseTable().Flush();
}

}  // namespace ork
