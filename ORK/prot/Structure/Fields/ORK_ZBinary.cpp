#include "ORK/prot/Structure/Fields/ORK_ZBinary.h"

#include "ORK/prot/Kernel/Diagnosis/ORK_DiagnoseReporter.h"
#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Streams/I_OStream.h"
#include "ZShared/Values/ValueFactory.h"

namespace ork {

// ZFixedBinary

smart_ptr<I_Value> ZFixedBinary::MakeValue(const I_PropertyContainer*) {
    return CreateValue(EValueType::kFixedBinary, {.maxLength = get_MaxLength()});
}

StoredBytes ZFixedBinary::ValueOfSlot(StoredBytes inSlot, bool inSwap, RecID inRecID) const {
    const auto length = LoadNumber<std::uint16_t>(inSlot.data(), inSwap);
    if (length > inSlot.size() - sizeof length) {
        throw xInternalError(ERR_INTERNAL_FIELD_WRONG_LENGTH, get_Name(), ToString(inRecID),
                             ToString(length));
    }
    return inSlot.subspan(sizeof length, length);
}

std::uint32_t ZFixedBinary::ReadStored(RecID inRecID, I_Value& outValue) {
    FldStorage& storage = get_Storage();
    const bool swap = storage.get_DataFile().get_NeedByteSwap();
    outValue.put_Data(ValueOfSlot(storage.ViewEntry(inRecID), swap, inRecID));
    return storage.get_SlotSize();
}

std::uint32_t ZFixedBinary::WriteStored(RecID inRecID, const I_Value& inValue) {
    FldStorage& storage = get_Storage();
    mSlot.resize(inValue.get_StorageSize());
    inValue.WriteStored(mSlot.data(), storage.get_DataFile().get_NeedByteSwap());
    storage.WriteEntry(inRecID, mSlot);
    return storage.get_SlotSize();
}

bool ZFixedBinary::DiagnoseFiles(I_OStream* ioReport, EVerboseLevel inLevel, Node_Explain* ioExplain) {
    const StExplainItem step(ioExplain, u"Field.FixedBinary.File", get_Name(), u"Diagnose");
    DiagnoseReporter section(ioReport, inLevel, EDiagnoseSection::kStorage, "FixedBinaryFile");
    const smart_ptr<I_RowSet> records = get_BaseTable().SelectAllRecords();
    const std::uint64_t length = get_Storage().get_DataFile().get_Length();
    bool isSound = length % get_SlotSize() == 0;
    if (!isSound && section.get_IsOK()) {
        *ioReport << "The file length is " << length << ". Must be "
                  << std::uint64_t{get_SlotSize()} * records->get_Count() << '\n';
    }

    const smart_ptr<I_Value> value = MakeNullableValue();
    for (const RecID recID : *records) {
        try {
            ReadValue(recID, *value);
        } catch (const xException& error) {
            isSound = false;
            if (section.get_IsOK()) {
                *ioReport << error.get_ErrorString() << " Must be " << get_MaxLength() << ".\n";
            }
        }
    }
    return section.put_Result(isSound);
}

void ZFixedBinary::ConvertOldFiles() {
    if (!get_Storage().get_HasFiles()) {
        return;
    }
    LogicalFile_Imp& file = get_Storage().get_DataFile();
    const std::uint64_t length = std::uint64_t{get_SlotSize()} * get_BaseTable().get_PhysicalRecordCount();
    if (file.get_Length() == length + sizeof(std::uint16_t)) {
        file.put_Length(length);
    }
}

// ZVarBinary

std::uint32_t ZVarBinary::ReadStored(RecID inRecID, I_Value& outValue) {
    outValue.put_Data(get_Storage().ViewEntry(inRecID));
    return outValue.get_ByteLength();
}

std::uint32_t ZVarBinary::WriteStored(RecID inRecID, const I_Value& inValue) {
    get_Storage().WriteEntry(inRecID, inValue.get_Data());
    return inValue.get_ByteLength();
}

bool ZVarBinary::DiagnoseFiles(I_OStream* ioReport, EVerboseLevel inLevel, Node_Explain* ioExplain) {
    return FldBounded_Imp::DiagnoseFiles(ioReport, inLevel, ioExplain);
}

void ZVarBinary::ConvertOldFiles() {
    ConvertOldDataFile([this](LogicalFile_Imp& inOld, FldStorage& ioNew) {
        std::vector<std::uint8_t> slot(get_SlotSize());
        const std::uint32_t recordCount = get_BaseTable().get_PhysicalRecordCount();
        for (std::uint32_t position = 0; position < recordCount; ++position) {
            inOld.Read(slot.data(), std::uint64_t{position} * slot.size(), get_SlotSize());
            ioNew.WriteEntry(position + 1, ValueOfSlot(slot, inOld.get_NeedByteSwap(), position + 1));
        }
    });
}

}  // namespace ork
