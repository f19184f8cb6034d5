#pragma once

#include "ZSQL/Nodes/Query_nodes/Grouping/ZSQL_Ranking.h"
#include "ZShared/RowSets/RowSetIterator.h"

namespace ork::zsql {

/// Rows, and the group that each belongs to. Only a sole group can be empty.
struct GroupedRows {
    const SourceRows& rows;
    const Ranking& groups;

    /// Calls inVisit(recIDs, groups) for up to kRecordBatchSize rows at a time, in their order. Ranks of a
    /// byte are widened a batch at a time.
    template <class Visit>
    void ForEachBatch(Visit&& inVisit) const {
        static constexpr std::array<std::uint32_t, kRecordBatchSize> kSoleGroup{};
        std::array<std::uint32_t, kRecordBatchSize> widened;
        std::size_t place = 0;
        ork::ForEachBatch(*rows.get_Records(), [&](std::span<const RecID> inRecIDs) {
            const std::uint32_t* first = groups.ranks.empty() ? kSoleGroup.data() : &groups.ranks[place];
            if (!groups.byteRanks.empty()) {
                std::copy_n(&groups.byteRanks[place], inRecIDs.size(), widened.begin());
                first = widened.data();
            }
            inVisit(inRecIDs, std::span(first, inRecIDs.size()));
            place += inRecIDs.size();
        });
    }

    /// The same with the groups as the ranking holds them, a span of bytes or of four-byte ranks, for a
    /// visitor that takes either; a sole group's as four-byte ones.
    template <class Visit>
    void ForEachBatchOfRanks(Visit&& inVisit) const {
        if (groups.byteRanks.empty()) {
            ForEachBatch(inVisit);
            return;
        }
        std::size_t place = 0;
        ork::ForEachBatch(*rows.get_Records(), [&](std::span<const RecID> inRecIDs) {
            inVisit(inRecIDs, std::span<const std::uint8_t>(&groups.byteRanks[place], inRecIDs.size()));
            place += inRecIDs.size();
        });
    }

    /// Calls inVisit(group, recID) for each row, in their order.
    template <class Visit>
    void ForEachRow(Visit&& inVisit) const {
        ForEachBatch([&](std::span<const RecID> inRecIDs, std::span<const std::uint32_t> inGroups) {
            for (std::size_t i = 0; i < inRecIDs.size(); ++i) {
                inVisit(inGroups[i], inRecIDs[i]);
            }
        });
    }
};

}  // namespace ork::zsql
