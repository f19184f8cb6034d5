#include "ZSQL/Nodes/Query_nodes/Aggregates/ZSQL_NumericAggregates.h"

#include <cmath>

#include "ORK/prot/Structure/Indexes/sort/ORK_ParallelSort.h"
#include "ZSQL/Nodes/Query_nodes/Aggregates/ZSQL_ValueBatch.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Values/ValueConversion.h"
#include "ZShared/Values/ValueFactory.h"

namespace ork::zsql {
namespace {

/// Holds any sum of 64-bit integers that a table can give.
__extension__ using WideInteger = __int128;

template <class Number>
struct Total {
    Number sum = 0;
    std::uint32_t count = 0;

    void Add(Number inValue) {
        sum += inValue;
        ++count;
    }

    std::optional<double> get_Mean() const {
        return count == 0 ? std::nullopt : std::optional(static_cast<double>(sum) / count);
    }
};

/// A running mean and the sum of squared deviations from it, after Welford: nothing large is subtracted from
/// anything large, so nothing cancels.
struct Moments {
    std::uint32_t count = 0;
    double mean = 0;
    double squares = 0;

    /// Answers how far the value lies from the mean of those before it.
    double Add(double inValue) {
        const double deviation = inValue - mean;
        mean += deviation / ++count;
        squares += deviation * (inValue - mean);
        return deviation;
    }

    /// One value lies at its own mean, also an infinity or a NaN, whose squares are no number.
    std::optional<double> GetDeviation(bool inOfPopulation) const {
        const std::uint32_t lost = inOfPopulation ? 0 : 1;
        if (count == 0) {
            return std::nullopt;
        }
        return count == 1 ? 0 : std::sqrt(squares / (count - lost));
    }
};

struct PairMoments {
    Moments x;
    Moments y;
    double products = 0;

    void Add(double inX, double inY) {
        const double deviation = x.Add(inX);
        y.Add(inY);
        products += deviation * (inY - y.mean);
    }

    double get_Covariance() const { return products / x.count; }

    double get_Correlation() const {
        if (x.squares <= 0 || y.squares <= 0) {
            return 0;
        }
        const double both = x.squares * y.squares;
        const double scale =
            std::isnormal(both) ? std::sqrt(both) : std::sqrt(x.squares) * std::sqrt(y.squares);
        return std::clamp(products / scale, -1.0, 1.0);
    }
};

/// The numbers that a VARIANT holds, of whatever type: integers exactly, reals apart. What it holds that is
/// no number, a text among them, counts no more than a text column does.
struct HeldNumbers {
    WideInteger integers = 0;
    double reals = 0;
    std::uint32_t count = 0;

    void Add(const I_Value& inHeld) {
        switch (GetTypeCategory(inHeld.get_Type())) {
            case EValueCategory::kSigned: integers += inHeld.get_LLong(); break;
            case EValueCategory::kUnsigned: integers += inHeld.get_ULLong(); break;
            case EValueCategory::kFloat:
            case EValueCategory::kMoney: reals += inHeld.get_Double(); break;
            default: return;
        }
        ++count;
    }

    double get_Sum() const { return static_cast<double>(integers) + reals; }

    std::optional<double> get_Mean() const {
        return count == 0 ? std::nullopt : std::optional(get_Sum() / count);
    }
};

bool HoldsVariants(const ENode& inArgument) {
    return inArgument.get_Type() == EExprType::kVariant;
}

GroupStates<HeldNumbers> TotalHeldNumbers(const GroupedRows& inRows, ENode& ioArgument) {
    GroupStates<HeldNumbers> totals = MakeGroupStates(inRows.groups.count, HeldNumbers());
    inRows.ForEachRow([&](std::uint32_t inGroup, RecID inRecID) {
        const I_Value& value = ioArgument.GetValue(inRecID);
        if (!ioArgument.get_IsNull() && !value.get_IsNull()) {
            totals[inGroup].Add(Unwrap(value));
        }
    });
    return totals;
}

ColumnType NumberType(EValueType inType) {
    return {inType, CreateValue(inType)};
}

/// MONEY when an argument is, else DOUBLE.
ColumnType RealTypeFor(const ENode& inCall) {
    const bool hasMoney = std::ranges::any_of(
        inCall.get_Args(), [](const auto& inArg) { return inArg->get_Type() == EExprType::kMoney; });
    return NumberType(hasMoney ? EValueType::kMoney : EValueType::kDouble);
}

void RefuseTemporal(const ENode& inArgument) {
    if (IsTemporal(inArgument.get_Type())) {
        throw xSyntaxOrAccessSQLError(ERR_DATETIME_NOT_ALLOWED_IN_SUM_FUNC);
    }
}

/// An enumeration reads as an integer, but is no amount.
bool HoldsIntegers(const ENode& inArgument) {
    return inArgument.get_Type() == EExprType::kInt && IsInteger(GetTypeCategory(inArgument.get_ValueType()));
}

/// Folds the argument's values as wide integers. The states stay inStart unless the argument holds integers.
template <class State, class Add>
GroupStates<State> FoldIntegers(const GroupedRows& inRows, ENode& ioArgument, const State& inStart,
                                Add inAdd) {
    if (!HoldsIntegers(ioArgument)) {
        return MakeGroupStates(inRows.groups.count, inStart);
    }
    const auto add = [isUnsigned = ioArgument.get_IsUnsigned(), inAdd](State& ioState, std::int64_t inValue) {
        inAdd(ioState, isUnsigned ? WideInteger{static_cast<std::uint64_t>(inValue)} : WideInteger{inValue});
    };
    return FoldValues<std::int64_t>(inRows, ioArgument, inStart, add);
}

// A sum alone keeps half the state of a total, which matters once the groups outgrow the processor's caches.

GroupStates<Total<WideInteger>> TotalIntegers(const GroupedRows& inRows, ENode& ioArgument) {
    return FoldIntegers(inRows, ioArgument, Total<WideInteger>(),
                        [](auto& ioTotal, WideInteger inValue) { ioTotal.Add(inValue); });
}

GroupStates<WideInteger> SumIntegers(const GroupedRows& inRows, ENode& ioArgument) {
    return FoldIntegers(inRows, ioArgument, WideInteger{0},
                        [](WideInteger& ioSum, WideInteger inValue) { ioSum += inValue; });
}

/// The sums of the argument's reals that the groups' ranking added up as it ranked, leaving out the rows'
/// ranks that a fold would read (Ranking::totals); null where it did not.
const Ranking::Totals* FindRankedSums(const GroupedRows& inRows, ENode& ioArgument) {
    const ENode_Field* node = AsFieldNode(ioArgument);
    const Ranking::Totals* totals = inRows.groups.totals.get();
    return totals && node && node->get_Field() == totals->summedField ? totals : nullptr;
}

GroupStates<Total<double>> TotalReals(const GroupedRows& inRows, ENode& ioArgument) {
    if (const Ranking::Totals* ranked = FindRankedSums(inRows, ioArgument)) {
        const Ranking& groups = inRows.groups;
        const LargeVector<std::uint32_t>& counts =
            ranked->summedCounts.empty() ? groups.rowCounts : ranked->summedCounts;
        GroupStates<Total<double>> totals;
        ReserveLargeToFill(totals, groups.count);
        for (std::size_t group = 0; group < groups.count; ++group) {
            totals.push_back({.sum = ranked->sums[group], .count = counts[group]});
        }
        return totals;
    }
    return FoldValues<double>(inRows, ioArgument, Total<double>(), AddRealToTotal());
}

GroupStates<double> SumReals(const GroupedRows& inRows, ENode& ioArgument) {
    if (const Ranking::Totals* ranked = FindRankedSums(inRows, ioArgument)) {
        return ranked->sums;
    }
    return FoldValues<double>(inRows, ioArgument, 0.0, AddReal());
}

/// Whether the sum of the argument is a column's reals, whose sums of few groups are made from ranks of a
/// byte as from others (SumGroupedParts).
bool SumsColumnOfReals(ENode& ioArgument) {
    const ENode_Field* node = AsFieldNode(ioArgument);
    return node && node->ReadsColumn() && IsReal(ioArgument.get_Type());
}

template <class Operation>
GroupStates<std::int64_t> CombineBits(const GroupedRows& inRows, ENode& ioArgument, std::int64_t inStart) {
    return FoldValues<std::int64_t>(
        inRows, ioArgument, inStart,
        [](std::int64_t& ioBits, std::int64_t inValue) { ioBits = Operation()(ioBits, inValue); });
}

void AppendInteger(std::int64_t inNumber, I_Value& ioValue, ValueField& ioResults) {
    ioValue.put_LLong(inNumber);
    ioResults.Append(ioValue);
}

void AppendReal(std::optional<double> inNumber, I_Value& ioValue, ValueField& ioResults) {
    inNumber ? ioValue.put_Double(*inNumber) : ioValue.put_IsNull(true);
    ioResults.Append(ioValue);
}

/// AppendInteger for each group's count, in the groups' order: a grouping can have about as many groups as
/// rows, and a column of the value's own type takes them without a value for each.
void AppendCounts(std::span<const std::uint32_t> inCounts, I_Value& ioValue, ValueField& ioResults) {
    if (ioResults.get_Type() != ioValue.get_Type() || ioValue.get_Type() != EValueType::kLLong) {
        for (const std::uint32_t count : inCounts) {
            AppendInteger(count, ioValue, ioResults);
        }
        return;
    }
    ioResults.AppendIntegers(inCounts);
}

/// AppendReal for each group's number, none of them NULL, in the same way.
void AppendReals(std::span<const double> inNumbers, I_Value& ioValue, ValueField& ioResults) {
    if (ioResults.get_Type() != ioValue.get_Type() || ioValue.get_Category() != EValueCategory::kFloat) {
        for (const double number : inNumbers) {
            AppendReal(number, ioValue, ioResults);
        }
        return;
    }
    ioResults.AppendReals(inNumbers);
}

/// Counting a row is an addition, so the workers pay only from many rows.
constexpr std::size_t kRowsToCountShared = std::size_t{1} << 18;

template <class Rank>
GroupStates<std::uint32_t> CountRowsOfRanks(std::uint32_t inCount, std::span<const Rank> inGroups) {
    GroupStates<std::uint32_t> counts = MakeGroupStates(inCount, 0U);
    // Each range counts into counts of its own, which should take no more memory than a byte for each row,
    // and they are added up in the ranges' order. They lie a line of memory or more apart, since a line that
    // two processors write would pass from one to the other at each count.
    constexpr std::size_t kCountsPerLine = 64 / sizeof(std::uint32_t);
    const std::size_t stride = (counts.size() + kCountsPerLine - 1) / kCountsPerLine * kCountsPerLine;
    const std::size_t ranges = std::min(CountRangesToShareOut(inGroups.size(), kRowsToCountShared),
                                        inGroups.size() / (std::size_t{4} * stride));
    if (ranges > 1) {
        auto rangeCounts = MakeLargeVector<std::uint32_t>(ranges * stride);
        ShareOutRanges(inGroups.size(), ranges,
                       [&](std::size_t inRange, std::size_t inFirst, std::size_t inEnd) {
                           AddRowsOfRanks(inGroups.subspan(inFirst, inEnd - inFirst),
                                          std::span(&rangeCounts[inRange * stride], counts.size()));
                       });
        for (std::size_t range = 0; range < ranges; ++range) {
            for (std::size_t group = 0; group < counts.size(); ++group) {
                counts[group] += rangeCounts[range * stride + group];
            }
        }
        return counts;
    }
    if (AreFewGroupStates<std::uint32_t>(counts.size())) {
        AddRowsOfRanks(inGroups, counts);
        return counts;
    }
    for (std::size_t row = 0; row < inGroups.size(); ++row) {
        PrefetchGroupState(counts.data(), inGroups, row);
        ++counts[inGroups[row]];
    }
    return counts;
}

GroupStates<std::uint32_t> CountRows(const GroupedRows& inRows) {
    if (inRows.groups.count == 1) {
        return {inRows.rows.get_Count()};
    }
    return inRows.groups.VisitRanks(
        [&](auto inRanks) { return CountRowsOfRanks(inRows.groups.count, inRanks); });
}

}  // namespace

ColumnType ENode_Func_Count::DeduceResultType(I_DatabaseEx&) {
    return NumberType(EValueType::kLLong);
}

bool ENode_Func_Count::get_CountsEveryRow() const {
    if (get_ArgCount() == 0) {
        return true;
    }
    const ENode& argument = *get_Args().front();
    const I_FieldEx* field = argument.get_Kind() == EExprKind::kField ? argument.get_Field() : nullptr;
    return field && !field->get_Nullable() && !field->get_NullableForced();
}

void ENode_Func_Count::Accumulate(const GroupedRows& inRows, I_Value& ioValue, ValueField& ioResults) {
    const Ranking& groups = inRows.groups;
    if (get_CountsEveryRow() && groups.rowCounts.size() == groups.count) {
        // The rows were counted as they were grouped.
        AppendCounts(groups.rowCounts, ioValue, ioResults);
        return;
    }
    AppendCounts(get_CountsEveryRow() ? CountRows(inRows) : CountValues(inRows), ioValue, ioResults);
}

GroupStates<std::uint32_t> ENode_Func_Count::CountValues(const GroupedRows& inRows) {
    ENode& argument = Arg(0);
    const auto countOne = [](std::uint32_t& ioCount, auto) { ++ioCount; };
    if (IsIntegral(argument.get_Type())) {
        return FoldValues<std::int64_t>(inRows, argument, 0U, countOne);
    }
    if (IsReal(argument.get_Type())) {
        return FoldValues<double>(inRows, argument, 0U, countOne);
    }
    if (argument.get_Type() == EExprType::kString) {
        return FoldValues<std::u16string_view>(inRows, argument, 0U, countOne);
    }
    GroupStates<std::uint32_t> counts(inRows.groups.count);
    inRows.ForEachRow([&](std::uint32_t inGroup, RecID inRecID) {
        counts[inGroup] += argument.EvaluatesToNull(inRecID) ? 0 : 1;
    });
    return counts;
}

ColumnType ENode_Func_Sum::DeduceResultType(I_DatabaseEx&) {
    RefuseTemporal(Arg(0));
    if (IsReal(Arg(0).get_Type()) || HoldsVariants(Arg(0))) {
        return RealTypeFor(*this);
    }
    return NumberType(Arg(0).get_IsUnsigned() ? EValueType::kULLong : EValueType::kLLong);
}

bool ENode_Func_Sum::get_ReadsByteRanks() const {
    return SumsColumnOfReals(*get_Args().front());
}

void ENode_Func_Sum::Accumulate(const GroupedRows& inRows, I_Value& ioValue, ValueField& ioResults) {
    if (HoldsVariants(Arg(0))) {
        for (const HeldNumbers& held : TotalHeldNumbers(inRows, Arg(0))) {
            AppendReal(held.get_Sum(), ioValue, ioResults);
        }
        return;
    }
    if (IsReal(get_Type())) {
        AppendReals(SumReals(inRows, Arg(0)), ioValue, ioResults);
        return;
    }
    for (const WideInteger sum : SumIntegers(inRows, Arg(0))) {
        AppendInteger(static_cast<std::int64_t>(sum), ioValue, ioResults);
    }
}

ColumnType ENode_Func_Avg::DeduceResultType(I_DatabaseEx&) {
    RefuseTemporal(Arg(0));
    return RealTypeFor(*this);
}

bool ENode_Func_Avg::get_ReadsByteRanks() const {
    return SumsColumnOfReals(*get_Args().front());
}

bool ENode_Func_Avg::get_KeepsConstant() const {
    return Arg(0).get_Type() != EExprType::kString;
}

void ENode_Func_Avg::Accumulate(const GroupedRows& inRows, I_Value& ioValue, ValueField& ioResults) {
    // The totals come before the count of the rows, which a search may still have to find: they then read
    // the numbers along.
    const auto appendMeans = [&](const auto& inTotals) {
        if (inRows.rows.get_Count() == 0) {
            AppendReal(0.0, ioValue, ioResults);
            return;
        }
        for (const auto& total : inTotals) {
            AppendReal(total.get_Mean(), ioValue, ioResults);
        }
    };
    if (HoldsVariants(Arg(0))) {
        appendMeans(TotalHeldNumbers(inRows, Arg(0)));
    } else if (IsReal(Arg(0).get_Type())) {
        appendMeans(TotalReals(inRows, Arg(0)));
    } else {
        appendMeans(TotalIntegers(inRows, Arg(0)));
    }
}

ColumnType ENode_Func_Bitwise::DeduceResultType(I_DatabaseEx&) {
    return NumberType(EValueType::kULLong);
}

void ENode_Func_Bitwise::Accumulate(const GroupedRows& inRows, I_Value& ioValue, ValueField& ioResults) {
    GroupStates<std::int64_t> combined;
    switch (get_AggregateKind()) {
        case EAggregateKind::kBitAnd: combined = CombineBits<std::bit_and<>>(inRows, Arg(0), ~0); break;
        case EAggregateKind::kBitOr: combined = CombineBits<std::bit_or<>>(inRows, Arg(0), 0); break;
        default: combined = CombineBits<std::bit_xor<>>(inRows, Arg(0), 0); break;
    }
    for (const std::int64_t bits : combined) {
        AppendInteger(bits, ioValue, ioResults);
    }
}

ColumnType ENode_Func_StdDev::DeduceResultType(I_DatabaseEx&) {
    return RealTypeFor(*this);
}

void ENode_Func_StdDev::Accumulate(const GroupedRows& inRows, I_Value& ioValue, ValueField& ioResults) {
    const auto add = [](Moments& ioMoments, double inValue) { ioMoments.Add(inValue); };
    for (const Moments& moments : FoldValues<double>(inRows, Arg(0), Moments(), add)) {
        AppendReal(moments.GetDeviation(get_AggregateKind() == EAggregateKind::kStdDevPop), ioValue,
                   ioResults);
    }
}

ColumnType ENode_Func_Covar::DeduceResultType(I_DatabaseEx&) {
    return RealTypeFor(*this);
}

void ENode_Func_Covar::Accumulate(const GroupedRows& inRows, I_Value& ioValue, ValueField& ioResults) {
    GroupStates<PairMoments> states(inRows.groups.count);
    ValueBatch<double> xs;
    ValueBatch<double> ys;
    const auto addPairs = [&](std::span<const RecID> inRecIDs, std::span<const std::uint32_t> inGroups) {
        xs.Read(Arg(0), inRecIDs);
        ys.Read(Arg(1), inRecIDs);
        for (std::size_t i = 0; i < inRecIDs.size(); ++i) {
            if (!xs.IsNull(i) && !ys.IsNull(i)) {
                states[inGroups[i]].Add(xs[i], ys[i]);
            }
        }
    };
    if (AsFieldNode(Arg(0)) && AsFieldNode(Arg(1))) {
        inRows.ForEachBatch(addPairs);
    }
    const bool isCorrelation = get_AggregateKind() == EAggregateKind::kCorr;
    for (const PairMoments& pairs : states) {
        if (pairs.x.count == 0) {
            ioResults.AppendNull();
        } else {
            AppendReal(isCorrelation ? pairs.get_Correlation() : pairs.get_Covariance(), ioValue, ioResults);
        }
    }
}

}  // namespace ork::zsql
