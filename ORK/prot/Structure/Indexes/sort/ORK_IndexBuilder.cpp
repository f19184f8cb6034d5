#include "ORK/prot/Structure/Indexes/sort/ORK_ValueSorter.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Index/ORK_IndexFactory.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Platform/Machine.h"
#include "ZShared/RowSets/RowSetIterator.h"

namespace ork {
namespace {

void FillIndex(RecordValueReader& ioValues, Index_Imp& ioIndex, const I_RowSet& inRecords) {
    if (!gIndex_Opt3_Allowed || (ioIndex.get_IsByWords() && !gIndex_Opt4_Allowed)) {
        for (const RecID recID : inRecords) {
            ioIndex.AddRecord(ioValues.Read(recID), recID);
        }
        return;
    }
    ValueSorter sorter(ioIndex, getTotalSystemMemory() / 2);
    sorter.Init(inRecords.get_Count());
    for (const RecID recID : inRecords) {
        sorter.AddValue(ioValues.Read(recID), recID);
    }
    sorter.Sort();
}

void BuildIndexOfFields(std::span<I_FieldEx* const> inFields, I_Index& ioIndex, const I_RowSet* inRecords) {
    const I_TableEx* table = inFields.empty() ? nullptr : inFields.front()->get_TablePtr();
    if (!table) {
        return;
    }
    ioIndex.Create();
    if (table->get_RecordCount() == 0) {
        return;
    }
    const BitSet ascending(inRecords ? *inRecords : *table->SelectAllRecords(), 0);
    RecordValueReader values(inFields, ioIndex.get_SourceValue());
    FillIndex(values, static_cast<Index_Imp&>(ioIndex), ascending);
    ioIndex.Flush();
}

}  // namespace

void BuildIndex(I_FieldEx& inField, I_Index& ioIndex, const I_RowSet* inRecords) {
    I_FieldEx* const fields[] = {&inField};
    BuildIndexOfFields(fields, ioIndex, inRecords);
}

void BuildCompoundIndex(I_Index& ioIndex) {
    std::vector<I_FieldEx*> fields;
    for (std::uint16_t position = 1; position <= ioIndex.get_FieldCount(); ++position) {
        fields.push_back(ioIndex.get_Field(position));
    }
    BuildIndexOfFields(fields, ioIndex, nullptr);
}

}  // namespace ork
