/*
 * Keeps BOOLEAN values as single bits in a FileOfBits, reads and writes them by RecID, and answers
 * a search by combining whole words of that file with the candidate set, so no record is tested by
 * itself.
 */
#include "ORK/prot/Structure/Fields/ORK_ZBoolean.h"

#include "ORK/prot/Structure/Fields/Search/ORK_ValuePredicates.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/RowSets/BitSet.h"

namespace ork {

smart_ptr<FldStorage> ZBoolean::MakeStorage(FieldFlags inFlags) {
    return MakeRef<FldStorage_Bool>(*this, inFlags);
}

std::uint32_t ZBoolean::ReadStored(RecID inRecID, I_Value& outValue) {
    outValue.put_Boolean(get_Bits().get_Bit(inRecID));
    return 1;
}

std::uint32_t ZBoolean::WriteStored(RecID inRecID, const I_Value& inValue) {
    get_Bits().SetBit(inRecID, inValue.get_Boolean());
    return 1;
}

bool ZBoolean::FilterColumn(Predicate_Field_ValuesAndRanges& inFilter, BitSet& ioRecords, std::uint32_t) {
    // The filter is asked once for each truth value, and its answer becomes a word of all ones or
    // all zeros. A search for true alone makes keepTrue all ones and keepFalse 0, so the loop
    // comes down to word &= bits.
    const auto maskFor = [&, value = MakeNullableValue()](bool inFlag) {
        value->put_Boolean(inFlag);
        return inFilter.TestValue(*value) ? ~BitSet::Word{0} : 0;
    };
    const BitSet::Word keepTrue = maskFor(true);
    const BitSet::Word keepFalse = maskFor(false);

    FileOfBits& file = get_Bits();
    std::uint64_t offset = 0;
    for (BitSet::Word& word : ioRecords.get_Words()) {
        const auto bits = LoadNumber<BitSet::Word>(file.ViewBytes(offset).data());
        word &= (bits & keepTrue) | (~bits & keepFalse);
        offset += sizeof word;
    }
    // The words were changed directly, so the set has to count its bits anew.
    ioRecords.RefreshCount_1();
    return true;
}

void ZBoolean::ConvertOldFiles() {
    ConvertOldDataFile([this](LogicalFile_Imp& inOld, FldStorage& ioNew) {
        FileOfBits& bits = static_cast<FldStorage_Bool&>(ioNew).get_Bits();
        for (RecID recID = get_BaseTable().get_PhysicalRecordCount(); recID != 0; --recID) {
            bits.SetBit(recID, inOld.Read_uchar(recID - 1) != 0);
        }
    });
}

}  // namespace ork
