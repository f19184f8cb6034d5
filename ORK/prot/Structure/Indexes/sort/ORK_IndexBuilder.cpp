#include <array>
#include <optional>

#include "ORK/prot/Structure/Indexes/ORK_RecordValueReader.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_BuiltOrder.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_ValueSorter.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Index/ORK_IndexFactory.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Platform/Machine.h"
#include "ZShared/RowSets/RowSetIterator.h"

namespace ork {
namespace {

/// Hands inVisit each run of inRecords' RecIDs.
template <class Visit>
void ForEachRunOf(const BitSet& inRecords, Visit&& inVisit) {
    std::array<RecID, kRecordBatchSize> run{};
    for (RecID last = 0;;) {
        const std::size_t count = inRecords.ReadItems(last, run);
        if (count == 0) {
            return;
        }
        const std::span<const RecID> recIDs(run.data(), count);
        last = recIDs.back();
        inVisit(recIDs);
    }
}

/// Hands inAddRun each run of inRecords' RecIDs after inReadRun has read the run's numbers; a run that cannot
/// be read so goes to the sorter a record at a time, which meets its damage as the values' own reads do.
template <class ReadRun, class AddRun>
void ForEachReadRun(RecordValueReader& ioValues, ValueSorter& ioSorter, const BitSet& inRecords,
                    ReadRun&& inReadRun, AddRun&& inAddRun) {
    ForEachRunOf(inRecords, [&](std::span<const RecID> inRecIDs) {
        try {
            inReadRun(inRecIDs);
        } catch (const xOSFileError&) {
            throw;
        } catch (const xException&) {
            for (const RecID recID : inRecIDs) {
                ioSorter.AddValue(ioValues.Read(recID), recID);
            }
            return;
        }
        inAddRun(inRecIDs);
    });
}

/// Gives the sorter the fields' numbers a run of records at a time, each field read in one call.
void AddNumbersOfRuns(std::span<I_FieldEx* const> inFields, RecordValueReader& ioValues,
                      ValueSorter& ioSorter, const BitSet& inRecords) {
    std::vector<I_FieldEx*> sources;
    for (I_FieldEx* field : inFields) {
        sources.push_back(&ColumnSource(field->get_TablePtr(), *field).get_Field());
    }
    std::vector<std::array<std::int64_t, kRecordBatchSize>> numbers(sources.size());
    std::vector<std::array<std::uint8_t, kRecordBatchSize>> nulls(sources.size());
    std::vector<std::span<const std::int64_t>> numberSpans(sources.size());
    std::vector<std::span<const std::uint8_t>> nullSpans(sources.size());
    ForEachReadRun(
        ioValues, ioSorter, inRecords,
        [&](std::span<const RecID> inRecIDs) {
            const std::size_t count = inRecIDs.size();
            for (std::size_t part = 0; part < sources.size(); ++part) {
                sources[part]->ReadIntegers(inRecIDs, std::span(numbers[part]).first(count),
                                            std::span(nulls[part]).first(count));
                numberSpans[part] = std::span(numbers[part]).first(count);
                nullSpans[part] = std::span(nulls[part]).first(count);
            }
        },
        [&](std::span<const RecID> inRecIDs) { ioSorter.AddNumbers(inRecIDs, numberSpans, nullSpans); });
}

/// The same for one real field, from its ReadDoubles. Where the sorter deals the pairs, through outDeal, the
/// column is read twice, and a run that cannot be read so the first time sends every record the usual way.
void AddRealsOfRuns(I_FieldEx& inField, RecordValueReader& ioValues, ValueSorter& ioSorter,
                    const BitSet& inRecords, std::optional<DealtRadixSort>& outDeal) {
    I_FieldEx& source = ColumnSource(inField.get_TablePtr(), inField).get_Field();
    std::array<double, kRecordBatchSize> numbers{};
    std::array<std::uint8_t, kRecordBatchSize> nulls{};
    const auto read = [&](std::span<const RecID> inRecIDs) {
        source.ReadDoubles(inRecIDs, std::span(numbers).first(inRecIDs.size()),
                           std::span(nulls).first(inRecIDs.size()));
    };
    const auto numbersOf = [&](std::span<const RecID> inRecIDs) {
        return std::span<const double>(numbers).first(inRecIDs.size());
    };
    const auto nullsOf = [&](std::span<const RecID> inRecIDs) {
        return std::span<const std::uint8_t>(nulls).first(inRecIDs.size());
    };
    if (ioSorter.CanDealRealsOf(inRecords.get_Count())) {
        ioSorter.DealRealsThrough(outDeal.emplace());
        bool isCounted = true;
        try {
            ForEachRunOf(inRecords, [&](std::span<const RecID> inRecIDs) {
                read(inRecIDs);
                ioSorter.CountReals(numbersOf(inRecIDs), nullsOf(inRecIDs));
            });
        } catch (const xOSFileError&) {
            throw;
        } catch (const xException&) {
            isCounted = false;
        }
        if (isCounted) {
            ForEachRunOf(inRecords, [&](std::span<const RecID> inRecIDs) {
                read(inRecIDs);
                ioSorter.DealReals(inRecIDs, numbersOf(inRecIDs), nullsOf(inRecIDs));
            });
            return;
        }
        ioSorter.StopDealingReals();
    }
    ForEachReadRun(ioValues, ioSorter, inRecords, read, [&](std::span<const RecID> inRecIDs) {
        ioSorter.AddReals(inRecIDs, numbersOf(inRecIDs), nullsOf(inRecIDs));
    });
}

/// A filling from every record of the table reads the fields' files from end to end, a run of records at a
/// time on the calling thread: each file not yet in memory is read on the kernel's threads instead, ahead of
/// the runs, which then find their pages read or wait for them.
void ReadAheadForAll(std::span<I_FieldEx* const> inFields, const BitSet& inRecords) {
    const I_TableEx* table = inFields.front()->get_TablePtr();
    if (inRecords.get_Count() != table->get_RecordCount()) {
        return;
    }
    for (I_FieldEx* field : inFields) {
        ColumnSource(field->get_TablePtr(), *field).get_Field().ReadAheadOfManyReads();
    }
}

void FillIndex(std::span<I_FieldEx* const> inFields, RecordValueReader& ioValues, Index_Imp& ioIndex,
               const BitSet& inRecords) {
    if (!gIndex_Opt3_Allowed || (ioIndex.get_IsByWords() && !gIndex_Opt4_Allowed)) {
        for (const RecID recID : inRecords) {
            ioIndex.AddRecord(ioValues.Read(recID), recID);
        }
        return;
    }
    // Outlives the sorter, whose Sort finishes it.
    std::optional<DealtRadixSort> deal;
    ValueSorter sorter(ioIndex, getTotalSystemMemory() / 2);
    if (BuiltOrder* order = inFields.size() == 1 ? StKeepBuiltOrder::Find(*inFields.front()) : nullptr) {
        sorter.KeepOrderIn(*order);
    }
    sorter.Init(inRecords.get_Count());
    const bool takesNumbers = sorter.TakesNumbersOf(inFields);
    const bool takesReals = !takesNumbers && sorter.TakesRealsOf(inFields);
    if (takesNumbers || takesReals) {
        ReadAheadForAll(inFields, inRecords);
    }
    if (takesNumbers) {
        AddNumbersOfRuns(inFields, ioValues, sorter, inRecords);
    } else if (takesReals) {
        AddRealsOfRuns(*inFields.front(), ioValues, sorter, inRecords, deal);
    } else {
        for (const RecID recID : inRecords) {
            sorter.AddValue(ioValues.Read(recID), recID);
        }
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
    FillIndex(inFields, values, static_cast<Index_Imp&>(ioIndex), ascending);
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
