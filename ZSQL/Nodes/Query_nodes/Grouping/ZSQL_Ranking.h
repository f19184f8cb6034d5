#pragma once

#include <memory>
#include <vector>

#include "ZSQL/Nodes/Query_nodes/From/ZSQL_SourceRows.h"
#include "ZShared/Containers/LargeVector.h"

namespace ork {
class ENode;
class I_FieldEx;
}  // namespace ork

namespace ork::zsql {

/// Numbers the different keys of a list of rows from 0, in ascending order and without gaps. Grouping,
/// DISTINCT and ordering all come down to this, and only the different keys are ever sorted.
struct Ranking {
    /// The rank of each row, by its place in the list. Empty when all rows have rank 0, or when they are
    /// byteRanks.
    LargeVector<std::uint32_t> ranks = {};
    std::uint32_t count = 1;
    /// The integer key of each rank, where the ranking knows them as it ranks, as one of integers by their
    /// distance from the least does; empty otherwise. A NULL key, where one is, has rank 0 and stands as 0.
    LargeVector<std::int64_t> keys = {};
    bool isFirstKeyNull = false;
    /// The number of rows of each rank, where they were counted beside other work (by the pass that ranks
    /// many close keys where the groups are not counted aside, or by Aggregation's tasks); else empty.
    LargeVector<std::uint32_t> rowCounts = {};

    /// Places in `ranks`.
    using Places = LargeVector<std::uint32_t>;

    /// The places of the first rows of the ranks, in the order of the rows, where the ranking found them as
    /// it ranked (with rowCounts); else empty.
    Places firstPlaces = {};

    /// Where RankRows was let give them, the rank of each row as a byte instead, for rankings of few ranks
    /// whose rows are many: a fourth of the memory to fill and to read. `ranks` is then empty. Only the roads
    /// that take them read them (ENode_Func_Agr::get_TakesByteRanks tells which aggregates do, and the first
    /// places and operator[] do); Widened makes `ranks` of them for the others.
    LargeVector<std::uint8_t> byteRanks = {};

    /// What stands in for the rows' ranks where the ranking left them out (RankRows' inTotals), beside
    /// rowCounts: `ranks` is then empty whatever the count.
    struct Totals {
        /// The place of each rank's first row, by rank.
        Places firstPlaces;
        /// With a summed field, that field's reals of each rank that are not NULL added up in the rows'
        /// order, and how many they are where a NULL was met (else as many as the rows).
        const I_FieldEx* summedField = nullptr;
        LargeVector<double> sums = {};
        LargeVector<std::uint32_t> summedCounts = {};
    };
    /// Null where the ranks are given; shared by the ranking's copies, and never changed once made.
    std::shared_ptr<const Totals> totals = {};

    std::uint32_t operator[](std::size_t inPlace) const {
        return !byteRanks.empty() ? byteRanks[inPlace] : ranks.empty() ? 0 : ranks[inPlace];
    }

    /// The number of rows that the ranks are given for, or 0 where all rows have rank 0.
    std::size_t CountRankedRows() const { return byteRanks.empty() ? ranks.size() : byteRanks.size(); }

    /// Calls inVisit with the rows' ranks, of a byte or of four, as a span.
    template <class Visit>
    decltype(auto) VisitRanks(Visit&& inVisit) const {
        return byteRanks.empty() ? inVisit(std::span<const std::uint32_t>(ranks))
                                 : inVisit(std::span<const std::uint8_t>(byteRanks));
    }

    /// The same ranking with its ranks of four bytes.
    Ranking Widened() const;

    /// The place of the first row of each rank.
    Places FindFirstPlaces() const;

    /// The places of the first rows of the ranks, in the order of the rows.
    Places FindFirstPlacesInRowOrder() const;

    /// The same, taken from firstPlaces where the ranking found them.
    Places TakeFirstPlacesInRowOrder();

    /// The places in `ranks`, by ascending rank; ties keep their order.
    Places SortPlaces() const;

    /// Turns ascending into descending.
    void Reverse();
};

/// Whether a grouping of inRows rows finds its groups' first rows, and counts the rows of each group, on the
/// kernel's workers while the calling thread adds up its other aggregates (Aggregation). Where it does, a
/// ranking leaves the counting and the first rows to them, which costs the calling thread nothing.
bool AreGroupsCountedAside(std::size_t inRows);

/// Adds to ioCounts, which holds a count for each rank, the number of inRanks of each rank.
void AddRowsOfRanks(std::span<const std::uint32_t> inRanks, std::span<std::uint32_t> ioCounts);
void AddRowsOfRanks(std::span<const std::uint8_t> inRanks, std::span<std::uint32_t> ioCounts);

/// What a grouping reads instead of the rows' ranks, where every one of its aggregates only counts rows or
/// sums one field of reals (Aggregation tells): a ranking by slots then counts, sums and finds each group's
/// first row in the pass that reads the keys, and writes no rank for a row.
struct RankTotals {
    /// The field's node that the sums read; null where only rows are counted.
    ENode* summed = nullptr;
};

/// Ranks the rows by an expression's values. NULL is a value below all others, and texts that collate as
/// equal share a rank. With inKeepsKeys, the ranking keeps the keys where it knows them (Ranking::keys);
/// with inMayGiveBytes, it may give its ranks as Ranking::byteRanks; with inTotals, it may leave them out
/// (Ranking::totals).
Ranking RankRows(const SourceRows& inRows, ENode& ioKey, bool inKeepsKeys = false,
                 bool inMayGiveBytes = false, const RankTotals* inTotals = nullptr);

/// Ranks the same rows by inMajor and then by inMinor.
Ranking CombineRankings(const Ranking& inMajor, Ranking inMinor);

}  // namespace ork::zsql
