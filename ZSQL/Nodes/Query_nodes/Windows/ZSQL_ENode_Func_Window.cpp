/*
 * Window functions are computed for all rows of a query at once and read back by RecID afterwards.
 * Compute sizes an array of slots for the records and calls the derived class's Calculate, which
 * passes a value for each position to Store; GetLLong and GetDouble then look the slot up through
 * Fetch. BindWindow has to come before the first read. Slots hold bare 64-bit patterns, so writer
 * and reader must both choose between integer and double by mType.
 */
#include "ZSQL/Nodes/Query_nodes/Windows/ZSQL_ENode_Func_Window.h"

#include <algorithm>
#include <numeric>

#include "ZSQL/Nodes/Query_nodes/Aggregates/ZSQL_ValueBatch.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {
namespace {

using enum ERankingKind;

constexpr auto kWindow = EFuncCategory::kWindow;

/// In the order of ERankingKind.
constexpr FunctionDescriptor kRankings[] = {
    {"ROW_NUMBER()", kWindow, 0, 0},   {"RANK()", kWindow, 0, 0},      {"DENSE_RANK()", kWindow, 0, 0},
    {"PERCENT_RANK()", kWindow, 0, 0}, {"CUME_DIST()", kWindow, 0, 0},
};
constexpr FunctionDescriptor kSum{"SUM()", kWindow, 1, 1};

/// Where a row stands in its partition, in numbers of rows.
struct Standing {
    // In a partition with the keys 10, 20, 20, 30, the third row has before = 2, beforePeers = 1,
    // throughPeers = 3, total = 4 and peerGroupsBefore = 1.
    std::int64_t before = 0;
    std::int64_t beforePeers = 0;
    std::int64_t throughPeers = 0;
    std::int64_t total = 0;
    std::int64_t peerGroupsBefore = 0;
};

/// Calls inVisit(position, standing) for each row.
template <class Visit>
void ForEachStanding(const WindowRows& inRows, Visit inVisit) {
    // Runs on across partitions without a reset, which works because each partition end is a peer
    // end as well.
    auto peerEnd = inRows.peerEnds.begin();
    std::uint32_t start = 0;
    for (const std::uint32_t end : inRows.partitionEnds) {
        for (Standing row{.total = end - start}; row.before < row.total; ++row.peerGroupsBefore) {
            row.beforePeers = row.before;
            // Peer ends count from the first row of the whole order, hence the subtraction: with
            // start = 5, a peer end of 8 gives 3.
            row.throughPeers = *peerEnd++ - start;
            for (; row.before < row.throughPeers; ++row.before) {
                inVisit(start + static_cast<std::uint32_t>(row.before), row);
            }
        }
        start = end;
    }
}

// A whole of 0 comes from PERCENT_RANK in a partition of one row, where total - 1 is 0.
double Ratio(std::int64_t inPart, std::int64_t inWhole) {
    return inWhole == 0 ? 0 : static_cast<double>(inPart) / static_cast<double>(inWhole);
}

/// The values of an expression by position, with 0 for NULL. They are read in the order of the records.
template <class T>
std::vector<T> ReadInWindowOrder(ENode& ioExpression, const WindowRows& inRows) {
    std::vector<T> byPlace;
    byPlace.reserve(inRows.records.size());
    ValueBatch<T> batch;
    ForEachBatchOf(inRows.records, [&](std::span<const RecID> inRecIDs) {
        batch.Read(ioExpression, inRecIDs);
        for (std::size_t i = 0; i < inRecIDs.size(); ++i) {
            byPlace.push_back(batch[i]);
        }
    });
    std::vector<T> byPosition(byPlace.size());
    // Turns list order into window order: places {2, 0, 1} and values {10, 20, 30} give {30, 10,
    // 20}.
    std::ranges::transform(inRows.places, byPosition.begin(),
                           [&](std::uint32_t inPlace) { return byPlace[inPlace]; });
    return byPosition;
}

/// Sums any range of a partition's values. Integers wrap round at 64 bits.
template <class T>
class RangeSums {
public:
    void Load(std::span<const T> inValues) {
        mValues = inValues;
        // One element more than the values, so that both ends of a range are valid indices. The
        // values {3, 5, 2} give {0, 3, 8, 10}, and Between(1, 3) is 10 - 3 = 7.
        mBefore.assign(inValues.size() + 1, 0);
        // Integers are added as unsigned, where overflow wraps; in signed arithmetic it would be
        // undefined.
        std::inclusive_scan(inValues.begin(), inValues.end(), mBefore.begin() + 1, std::plus<Sum>(), Sum{});
        if constexpr (!kIsExact) {
            mFrom.assign(inValues.size() + 1, 0);
            // Sums from the back: {3, 5, 2} gives {10, 7, 2, 0}. The final 0 answers for a range
            // that starts at the end.
            std::partial_sum(inValues.rbegin(), inValues.rend(), mFrom.rbegin() + 1);
        }
    }

    // Takes the half-open range from inFirst to inEnd, with inFirst <= inEnd <= size; an empty one
    // gives 0. Doubles use a running total when the range touches either end of the partition and
    // are otherwise added one by one, at a cost that grows with the frame. For {1e17, 1}, the
    // total before position 2 rounds to 1e17, so a difference would give 0 for the last value,
    // while mFrom[1] gives 1.
    T Between(std::size_t inFirst, std::size_t inEnd) const {
        if (kIsExact || inFirst == 0) {
            return static_cast<T>(mBefore[inEnd] - mBefore[inFirst]);
        }
        // The difference of two totals of doubles would lose small values that follow large ones.
        return inEnd == mValues.size() ? mFrom[inFirst]
                                       : std::accumulate(&mValues[inFirst], &mValues[inEnd], T{});
    }

private:
    static constexpr bool kIsExact = std::is_integral_v<T>;
    using Sum = std::conditional_t<kIsExact, std::uint64_t, T>;

    std::span<const T> mValues;
    std::vector<Sum> mBefore;  ///< The total of the values before each position.
    std::vector<T> mFrom;      ///< That of the values from each position on.
};

}  // namespace

// ENode_Func_Window

void ENode_Func_Window::BindWindow(Environment& ioScope, const Node_Windows& inClause) {
    // A window written after OVER is prepared here. One that is named was prepared with the
    // clause, so the clause must be prepared before this call.
    if (mWindow) {
        mWindow->Prepare(ioScope);
    } else {
        mWindow = &inClause.FindWindow(mWindowName);
    }
    mIsBound = true;
}

void ENode_Func_Window::Compute(const WindowRows& inRows) {
    // minmax needs at least one element.
    if (inRows.records.empty()) {
        return;
    }
    const auto [least, greatest] = std::ranges::minmax(inRows.records);
    mFirstRecID = least;
    // The slots cover the whole span of RecIDs, gaps included: records 7, 9 and 12 take six slots,
    // of which 0, 2 and 5 get a value. Memory thus follows the span and not the number of rows.
    mValues.assign(greatest - least + 1, 0);
    mHasValue.assign(mValues.size(), false);
    Calculate(inRows);
}

void ENode_Func_Window::Reset() {
    ENode_Func::Reset();
    // Assigning a new vector gives the memory back, which clear() need not do. The window and
    // mIsBound stay, so Compute can run again.
    mValues = std::vector<std::uint64_t>();
    mHasValue = std::vector<bool>();
}

template <class T>
std::optional<T> ENode_Func_Window::Fetch(RecID inRecID) const {
    if (!mIsBound) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "WINDOW functions outside the select list of a table");
    }
    // For a record below mFirstRecID the difference turns into a huge number when compared with
    // size(), so one comparison refuses records on both sides of the span.
    const RecID slot = inRecID - mFirstRecID;
    return slot < mValues.size() && mHasValue[slot] ? std::optional(std::bit_cast<T>(mValues[slot]))
                                                    : std::nullopt;
}

std::int64_t ENode_Func_Window::GetLLong(RecID inRecID) {
    // The slots may be read just as the type they were stored in; a request for the other type
    // goes to the base class.
    return IsIntegral(mType) ? Answer(Fetch<std::int64_t>(inRecID)) : ENode::GetLLong(inRecID);
}

double ENode_Func_Window::GetDouble(RecID inRecID) {
    return IsIntegral(mType) ? ENode::GetDouble(inRecID) : Answer(Fetch<double>(inRecID));
}

// ENode_Func_Ranking

ENode_Func_Ranking::ENode_Func_Ranking(ERankingKind inKind)
    : Cloneable(kRankings[static_cast<std::size_t>(inKind)], {},
                inKind == kPercentRank || inKind == kCumeDist ? EExprType::kDouble : EExprType::kInt),
      mKind(inKind) {}

// For the third row of the keys 10, 20, 20, 30 the results are ROW_NUMBER 3, RANK 2, DENSE_RANK 2,
// PERCENT_RANK 1/3 and CUME_DIST 3/4. The first three are stored as integers and the ratios as
// doubles, matching the types that the constructor chooses.
void ENode_Func_Ranking::Calculate(const WindowRows& inRows) {
    ForEachStanding(inRows, [&](std::uint32_t inPosition, const Standing& inRow) {
        switch (mKind) {
            case kRowNumber: return Store(inRows, inPosition, inRow.before + 1);
            case kRank: return Store(inRows, inPosition, inRow.beforePeers + 1);
            case kDenseRank: return Store(inRows, inPosition, inRow.peerGroupsBefore + 1);
            case kPercentRank: return Store(inRows, inPosition, Ratio(inRow.beforePeers, inRow.total - 1));
            case kCumeDist: return Store(inRows, inPosition, Ratio(inRow.throughPeers, inRow.total));
        }
    });
}

// ENode_Func_Window_Sum

ENode_Func_Window_Sum::ENode_Func_Window_Sum(smart_ptr<ENode> inArgument)
    : Cloneable(kSum, {std::move(inArgument)}) {}

// The result type also decides the arithmetic: Calculate adds in 64-bit integers for an integral
// type and in doubles for the rest, so strings are summed as doubles.
EExprType ENode_Func_Window_Sum::DeduceType() const {
    const EExprType type = Arg(0).get_Type();
    if (IsTemporal(type)) {
        throw xSyntaxOrAccessSQLError(ERR_DATETIME_NOT_ALLOWED_IN_SUM_FUNC);
    }
    switch (type) {
        case EExprType::kArray:
            throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Array type for window function");
        case EExprType::kVariant:
            throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Variant type for window function");
        case EExprType::kString: return EExprType::kDouble;
        default: return IsReal(type) ? type : EExprType::kInt;
    }
}

void ENode_Func_Window_Sum::Calculate(const WindowRows& inRows) {
    IsIntegral(mType) ? SumFrames<std::int64_t>(inRows) : SumFrames<double>(inRows);
}

template <class T>
void ENode_Func_Window_Sum::SumFrames(const WindowRows& inRows) {
    const std::vector<T> values = ReadInWindowOrder<T>(Arg(0), inRows);
    RangeSums<T> sums;
    std::uint32_t start = 0;
    for (const std::uint32_t end : inRows.partitionEnds) {
        const std::uint32_t size = end - start;
        // Keeps a frame inside its partition. With 5 rows and a frame from -2 to 1, row 0 sums the
        // range 0 to 2 and row 4 the range 2 to 5. A frame wholly outside shrinks to an empty
        // range.
        const auto clip = [size](std::int64_t inRow) { return std::clamp<std::int64_t>(inRow, 0, size); };
        // Loaded anew for each partition, so no sum reaches across a boundary, while the buffers
        // are reused.
        sums.Load(std::span(values).subspan(start, size));
        for (std::uint32_t row = 0; row < size; ++row) {
            Store(inRows, start + row,
                  sums.Between(clip(row + inRows.frame.first), clip(row + inRows.frame.last + 1)));
        }
        start = end;
    }
}

}  // namespace ork::zsql
