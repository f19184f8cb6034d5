#include "ORK/prot/Structure/Tables/Derived/ORK_TableStorage_ArraySet.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <functional>
#include <optional>

#include "ORK/prot/Structure/Fields/ORK_ZField_Numeric.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_ParallelSort.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Containers/CopyBytes.h"
#include "ZShared/RowSets/BitSet.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Values/I_Value.h"

namespace ork {
namespace {

/// Records read from the root at once as the list keeps their numbers: enough that the field's reader shares
/// the copying out of their pages with the kernel's workers, few enough that the room for them costs little
/// beside the numbers kept.
constexpr std::size_t kRecordsReadAtOnce = std::size_t{1} << 19;

/// The numbers and NULL marks of a run of records, as the list keeps them: a field of reals writes them to
/// ioReals, others to ioIntegers, which has room for the run. Without inReadsMarks, which a column known to
/// hold no NULL needs not, outNulls is left as it is.
template <class Number>
void ReadNumbers(ZField_Numeric_imp& inField, bool inIsReal, bool inReadsMarks, std::span<const RecID> inRun,
                 double* ioReals, std::int64_t* ioIntegers, Number* outNumbers,
                 std::span<std::uint8_t> outNulls) {
    if (inIsReal) {
        const std::span reals(ioReals, inRun.size());
        if (inReadsMarks) {
            inField.ReadDoubles(inRun, reals, outNulls);
        } else {
            inField.ReadStoredNumbers(inRun, reals);
        }
        std::ranges::transform(reals, outNumbers, [](double inReal) {
            return static_cast<Number>(std::bit_cast<std::uint64_t>(inReal));
        });
    } else {
        const std::span integers(ioIntegers, inRun.size());
        if (inReadsMarks) {
            inField.ReadIntegers(inRun, integers, outNulls);
        } else {
            inField.ReadStoredNumbers(inRun, integers);
        }
        std::ranges::transform(integers, outNumbers,
                               [](std::int64_t inInteger) { return static_cast<Number>(inInteger); });
    }
}

/// Copies the item of each place, counted from 1, to the next item of outByRow. The places lie anywhere, so
/// each asks for the one some places ahead, and many waits for memory overlap: items of millions of records
/// lie far beyond the processor's caches, where a wait for each is long enough for dozens more to start.
template <class Item>
void GatherByPlace(std::span<const std::uint32_t> inPlaces, const Item* inByPlace, Item* outByRow) {
    constexpr std::size_t kAhead = 128;
    for (std::size_t at = 0; at < inPlaces.size(); ++at) {
        if (at + kAhead < inPlaces.size()) {
            __builtin_prefetch(inByPlace + (inPlaces[at + kAhead] - 1));
        }
        outByRow[at] = inByPlace[inPlaces[at] - 1];
    }
}

/// Whether each of the numbers is inFirst counted on by its place, as in a column of keys numbered from a
/// start in the order in which the records were added. The numbers wrap as their type does, as the stored
/// ones would.
template <class Number>
bool CountsUpFrom(Number inFirst, const Number* inNumbers, std::size_t inCount) {
    for (std::size_t at = 0; at < inCount; ++at) {
        if (inNumbers[at] != static_cast<Number>(inFirst + at)) {
            return false;
        }
    }
    return true;
}

/// The least and the greatest of the list's items, a range of them on each of the kernel's workers where it
/// is long.
std::pair<RecID, RecID> BoundsOf(std::span<const RecID> inList) {
    const std::size_t ranges = CountRangesToShareOut(inList.size());
    std::vector<std::pair<RecID, RecID>> bounds(ranges);
    ShareOutRanges(inList.size(), ranges, [&](std::size_t inRange, std::size_t inFirst, std::size_t inEnd) {
        const auto [least, greatest] =
            std::minmax_element(inList.begin() + static_cast<std::ptrdiff_t>(inFirst),
                                inList.begin() + static_cast<std::ptrdiff_t>(inEnd));
        bounds[inRange] = {*least, *greatest};
    });
    return {std::ranges::min(bounds, {}, &std::pair<RecID, RecID>::first).first,
            std::ranges::max(bounds, {}, &std::pair<RecID, RecID>::second).second};
}

}  // namespace

void TableStorage_ArraySet::SetRecords(smart_ptr<I_RowSet> inRecords) {
    mRecords = std::move(inRecords);
    mList = nullptr;
    mPosition = 0;
    ForgetNumbers();
    ForgetRuns();
}

void TableStorage_ArraySet::KeepRunsOf(const I_FieldEx& inField, LargeVector<std::uint32_t> inStarts) {
    mRunsField = inStarts.empty() ? nullptr : &inField;
    mRunStarts = std::move(inStarts);
}

void TableStorage_ArraySet::KeepNumbers(std::span<ZField_Numeric_imp* const> inFields) {
    ForgetNumbers();
    const std::span<const RecID> list = get_ArraySet().get_Items();
    const std::uint32_t rootSize = mRoot.get_PhysicalRecordCount();
    // The root table may have lost records since the list was made, and its files with them.
    if (list.empty() || inFields.empty()) {
        return;
    }
    const auto [least, greatest] = BoundsOf(list);
    if (greatest > rootSize) {
        return;
    }
    // The set of the list's records, for a field read in their order, is made for the first that needs it.
    std::optional<BitSet> records;
    std::optional<BitSetIndexes> indexes;
    // One field after the other, so that only one field's numbers by record are held beside those kept.
    for (ZField_Numeric_imp* field : inFields) {
        if (field == mRunsField && KeepsByRuns(*field, least == 0)) {
            mKept.push_back(KeepNumbersOf(*field, nullptr, nullptr, least == 0, true));
            continue;
        }
        if (field->ReadsManyAtRandomShared(list.size())) {
            mKept.push_back(KeepNumbersOf(*field, nullptr, nullptr, least == 0));
            continue;
        }
        if (!records) {
            records.emplace(rootSize);
            // A list of as many records as the root has, from the first to the last, mostly holds each of
            // them, as a sorted table does, and its set is then every record, made without a bit at random
            // for each. A list that held one record twice would leave one out, which is read but never kept.
            if (least == 1 && greatest == rootSize && list.size() == rootSize) {
                records->SetAll();
            } else {
                AppendItemsShared(*records, list);
            }
            indexes.emplace(*records);
        }
        mKept.push_back(KeepNumbersOf(*field, &*records, &*indexes, least == 0));
    }
    mKeptRecIDs = list;
}

TableStorage_ArraySet::KeptField TableStorage_ArraySet::KeepNumbersOf(ZField_Numeric_imp& inField,
                                                                      const BitSet* inRecords,
                                                                      const BitSetIndexes* inIndexes,
                                                                      bool inHoldsRecordZero, bool inByRuns) {
    const I_Value& pattern = *inField.get_Value();
    const bool isReal = IsReal(pattern.get_Category());
    const auto keep = [&]<class Number>(Number) {
        if (inByRuns) {
            return KeepNumbersByRuns<Number>(inField, isReal);
        }
        return inRecords ? KeepNumbersAs<Number>(inField, isReal, *inRecords, *inIndexes)
                         : KeepNumbersAtRandom<Number>(inField, isReal, inHoldsRecordZero);
    };
    // A number of at most 32 bits is kept in 32: what becomes of it needs no more.
    return !isReal && pattern.get_StorageSize() <= sizeof(std::uint32_t)
               ? KeptField{.numbers = {}, .narrow = keep(std::uint32_t{})}
               : KeptField{.numbers = keep(std::uint64_t{}), .narrow = {}};
}

template <class Number>
TableStorage_ArraySet::KeptNumbers<Number> TableStorage_ArraySet::KeepNumbersAtRandom(
    ZField_Numeric_imp& inField, bool inIsReal, bool inHoldsRecordZero) {
    const std::span<const RecID> list = get_ArraySet().get_Items();
    KeptNumbers<Number> kept{MakeLargeBuffer<Number>(list.size()), {}};
    // A row is NULL where its record's mark is set or its RecID is 0, so that a column known to hold no NULL
    // has no marks to read for a list without RecID 0. Where there are, every place is written.
    if (inHoldsRecordZero || inField.MayHoldNull()) {
        kept.nulls = MakeUnsetLargeVector<std::uint8_t>(list.size());
    }
    bool holdsNull = false;
    // Each read is long enough for the field to share it out; its numbers are then made the kept ones by
    // ranges on the workers too, and its marks read by ranges there.
    const std::size_t reads = std::max<std::size_t>(1, list.size() / kItemsToShareOut);
    const std::size_t most = (list.size() + reads - 1) / reads;
    const LargeBuffer<double> reals = MakeLargeBuffer<double>(inIsReal ? most : 0);
    const LargeBuffer<std::int64_t> integers = MakeLargeBuffer<std::int64_t>(inIsReal ? 0 : most);
    for (std::size_t read = 0; read < reads; ++read) {
        const std::size_t first = FirstOfRange(read, reads, list.size());
        const std::span<const RecID> recIDs =
            list.subspan(first, FirstOfRange(read + 1, reads, list.size()) - first);
        if (inIsReal) {
            inField.ReadStoredNumbers(recIDs, std::span(reals.get(), recIDs.size()));
        } else {
            inField.ReadStoredNumbers(recIDs, std::span(integers.get(), recIDs.size()));
        }
        Number* const out = kept.numbers.get() + first;
        ShareOutRanges(recIDs.size(), [&](std::size_t inFirst, std::size_t inEnd) {
            for (std::size_t at = inFirst; at < inEnd; ++at) {
                out[at] = inIsReal ? static_cast<Number>(std::bit_cast<std::uint64_t>(reals[at]))
                                   : static_cast<Number>(integers[at]);
            }
        });
        if (!kept.nulls.empty()) {
            holdsNull |= inField.ReadNullsShared(recIDs, std::span(kept.nulls).subspan(first, recIDs.size()));
        }
    }
    // As on every road, a column with no NULL among the rows keeps no marks.
    if (!holdsNull) {
        kept.nulls = {};
    }
    return kept;
}

template <class Number>
TableStorage_ArraySet::KeptNumbers<Number> TableStorage_ArraySet::KeepNumbersAs(
    ZField_Numeric_imp& inField, bool inIsReal, const BitSet& inRecords, const BitSetIndexes& inIndexes) {
    // The set holds no RecID 0, so that a column known to hold no NULL has no marks to read.
    const bool readsMarks = inField.get_IsMethod() || inField.MayHoldNull();
    // Where every record's number is the first one counted on by its RecID, each place's number follows from
    // its RecID, and the numbers are not read at random at all. Such numbers are read a run at a time, and
    // kept by record only from the first run that does not count on.
    const std::size_t recordCount = inRecords.get_Count();
    const bool isFull = inRecords.get_IsFull();
    bool countsWithRecords = isFull && !inIsReal;
    // Every place is written, so the memory is not cleared first.
    LargeBuffer<Number> byRecord =
        countsWithRecords ? LargeBuffer<Number>() : MakeLargeBuffer<Number>(recordCount);
    Number firstNumber = 0;
    LargeVector<std::uint8_t> nullsByRecord;
    const std::size_t runSize = std::min(recordCount, kRecordsReadAtOnce);
    const LargeBuffer<Number> runNumbers = MakeLargeBuffer<Number>(countsWithRecords ? runSize : 0);
    const LargeBuffer<RecID> run = MakeLargeBuffer<RecID>(runSize);
    const LargeBuffer<double> reals = MakeLargeBuffer<double>(inIsReal ? runSize : 0);
    const LargeBuffer<std::int64_t> integers = MakeLargeBuffer<std::int64_t>(inIsReal ? 0 : runSize);
    const LargeBuffer<std::uint8_t> nulls = MakeLargeBuffer<std::uint8_t>(readsMarks ? runSize : 0);
    RecID after = 0;
    for (std::size_t first = 0; first < recordCount;) {
        const std::span recIDs =
            std::span(run.get(), inRecords.ReadItems(after, std::span(run.get(), runSize)));
        const std::span nullMarks = std::span(nulls.get(), readsMarks ? recIDs.size() : 0);
        Number* const numbers = countsWithRecords ? runNumbers.get() : byRecord.get() + first;
        ReadNumbers(inField, inIsReal, readsMarks, recIDs, reals.get(), integers.get(), numbers, nullMarks);
        if (readsMarks && nullsByRecord.empty() && HoldsNonZeroByte(nullMarks)) {
            nullsByRecord = MakeLargeVector<std::uint8_t>(recordCount);
        }
        firstNumber = first == 0 ? numbers[0] : firstNumber;
        if (countsWithRecords &&
            (!nullsByRecord.empty() ||
             !CountsUpFrom(static_cast<Number>(firstNumber + first), numbers, recIDs.size()))) {
            countsWithRecords = false;
            byRecord = MakeLargeBuffer<Number>(recordCount);
            for (std::size_t at = 0; at < first; ++at) {
                byRecord[at] = static_cast<Number>(firstNumber + at);
            }
            std::copy_n(numbers, recIDs.size(), byRecord.get() + first);
        }
        if (!nullsByRecord.empty()) {
            std::ranges::copy(nullMarks, nullsByRecord.begin() + static_cast<std::ptrdiff_t>(first));
        }
        after = recIDs.back();
        first += recIDs.size();
    }
    const std::span<const RecID> list = get_ArraySet().get_Items();
    KeptNumbers<Number> kept{MakeLargeBuffer<Number>(list.size()), {}};
    if (!nullsByRecord.empty()) {
        kept.nulls = MakeLargeVector<std::uint8_t>(list.size());
    }
    const std::size_t ranges = CountRangesToShareOut(list.size(), kRowsToKeepNumbersShared);
    ShareOutRanges(list.size(), ranges, [&](std::size_t, std::size_t inFirst, std::size_t inEnd) {
        if (countsWithRecords) {
            const Number first = firstNumber;
            for (std::size_t at = inFirst; at < inEnd; ++at) {
                kept.numbers[at] = static_cast<Number>(first + (list[at] - 1));
            }
            return;
        }
        // Where the list holds every record up to the last, each is found at its RecID, and numbers without
        // marks are gathered in one pass over the range, which asks ahead across the ends of batches too.
        if (isFull && kept.nulls.empty()) {
            GatherByPlace(list.subspan(inFirst, inEnd - inFirst), byRecord.get(), &kept.numbers[inFirst]);
            return;
        }
        std::array<std::uint32_t, kRecordBatchSize> indexOf;
        for (std::size_t from = inFirst; from < inEnd; from += kRecordBatchSize) {
            const std::size_t size = std::min(kRecordBatchSize, inEnd - from);
            // Where the list holds every record up to the last, each is found at its RecID.
            const std::span<const std::uint32_t> places =
                isFull ? list.subspan(from, size) : std::span(indexOf).first(size);
            if (!isFull) {
                inIndexes.FindIndexes(list.subspan(from, size), std::span(indexOf).first(size));
            }
            GatherByPlace(places, byRecord.get(), &kept.numbers[from]);
            if (!kept.nulls.empty()) {
                GatherByPlace(places, nullsByRecord.data(), &kept.nulls[from]);
            }
        }
    });
    return kept;
}

bool TableStorage_ArraySet::KeepsByRuns(ZField_Numeric_imp& inField, bool inHoldsRecordZero) const {
    // The keys of a sort by integers or reals stand for their numbers one for one, but for a real's two zeros
    // and its NaNs, which KeepNumbersByRuns reads record by record.
    const EValueCategory category = inField.get_Value()->get_Category();
    const std::span<const std::uint32_t> starts = mRunStarts;
    return !inHoldsRecordZero && !starts.empty() && (IsInteger(category) || IsReal(category)) &&
           !inField.get_IsMethod() && !inField.MayHoldNull() && starts.front() == 0 &&
           starts.back() < get_ArraySet().get_Items().size() &&
           std::ranges::adjacent_find(starts, std::greater_equal()) == starts.end();
}

template <class Number>
TableStorage_ArraySet::KeptNumbers<Number> TableStorage_ArraySet::KeepNumbersByRuns(
    ZField_Numeric_imp& inField, bool inIsReal) {
    const std::span<const RecID> list = get_ArraySet().get_Items();
    const std::span<const std::uint32_t> starts = mRunStarts;
    const auto endOf = [&](std::size_t inRun) {
        return inRun + 1 < starts.size() ? std::size_t{starts[inRun + 1]} : list.size();
    };
    const auto readInto = [&](std::span<const RecID> inRecIDs, Number* outNumbers) {
        std::array<double, kRecordBatchSize> reals;
        std::array<std::int64_t, kRecordBatchSize> integers;
        for (std::size_t from = 0; from < inRecIDs.size(); from += kRecordBatchSize) {
            const std::span<const RecID> batch =
                inRecIDs.subspan(from, std::min(kRecordBatchSize, inRecIDs.size() - from));
            ReadNumbers(inField, inIsReal, false, batch, reals.data(), integers.data(), outNumbers + from,
                        std::span<std::uint8_t>());
        }
    };
    LargeVector<RecID> firsts = MakeUnsetLargeVector<RecID>(starts.size());
    std::ranges::transform(starts, firsts.begin(), [&](std::uint32_t inStart) { return list[inStart]; });
    LargeVector<Number> numbers = MakeUnsetLargeVector<Number>(starts.size());
    readInto(firsts, numbers.data());
    KeptNumbers<Number> kept{MakeLargeBuffer<Number>(list.size()), {}};
    const std::size_t ranges =
        std::min(starts.size(), CountRangesToShareOut(list.size(), kRowsToKeepNumbersShared));
    ShareOutRanges(starts.size(), ranges, [&](std::size_t, std::size_t inFirst, std::size_t inEnd) {
        for (std::size_t run = inFirst; run < inEnd; ++run) {
            std::fill(kept.numbers.get() + starts[run], kept.numbers.get() + endOf(run), numbers[run]);
        }
    });
    if (inIsReal) {
        for (std::size_t run = 0; run < starts.size(); ++run) {
            const auto real = std::bit_cast<double>(static_cast<std::uint64_t>(numbers[run]));
            if (real == 0 || std::isnan(real)) {
                readInto(list.subspan(starts[run], endOf(run) - starts[run]),
                         kept.numbers.get() + starts[run]);
            }
        }
    }
    return kept;
}

TableStorage_ArraySet::KeptView TableStorage_ArraySet::ViewKept(std::size_t inField) const {
    const KeptField& field = mKept[inField];
    const LargeVector<std::uint8_t>& nulls = field.numbers.numbers ? field.numbers.nulls : field.narrow.nulls;
    return {.wide = field.numbers.numbers.get(),
            .narrow = field.narrow.numbers.get(),
            .nulls = nulls.empty() ? nullptr : nulls.data()};
}

void TableStorage_ArraySet::ForgetNumbers() {
    mKept.clear();
    mKeptRecIDs = {};
}

void TableStorage_ArraySet::ForgetRuns() {
    mRunsField = nullptr;
    mRunStarts = {};
}

ArraySet& TableStorage_ArraySet::get_ArraySet() const {
    if (mList) {
        return *mList;
    }
    if (mRecords && mRecords->AsArraySet()) {
        // A list is shown as it is, without taking another reference to it.
        mList = static_cast<ArraySet*>(mRecords.get());
    } else {
        smart_ptr<ArraySet> list = mRecords ? MakeRef<ArraySet>(*mRecords) : MakeRef<ArraySet>();
        mList = list.get();
        mRecords = std::move(list);
    }
    return *mList;
}

void TableStorage_ArraySet::SetRecordRange(RowRange inRange) {
    if (inRange.first == 0) {
        return SetRecords(nullptr);
    }
    const auto first = static_cast<std::uint32_t>(inRange.first);
    const auto count = static_cast<std::uint32_t>(inRange.last - inRange.first + 1);
    if (const BitSet* bits = get_RowSet().AsBitSet()) {
        std::vector<RecID> window(count);
        bits->ReadItems(bits->get_ItemAt(first) - 1, window);
        return SetRecords(MakeRef<ArraySet>(std::move(window)));
    }
    SetRecords(get_ArraySet().Subset(first, count));
}

bool TableStorage_ArraySet::get_IsReadOnly() const {
    const I_TableStorage* storage = mRoot.get_Storage();
    return !storage || storage->get_IsReadOnly();
}

smart_ptr<I_RowSet> TableStorage_ArraySet::SelectAllRecords() const {
    const std::uint32_t rootSize = mRoot.get_PhysicalRecordCount();
    if (get_Size() * CHAR_BIT > rootSize) {
        return MakeRef<BitSet>(get_RowSet(), rootSize);
    }
    smart_ptr<I_RowSet> few = get_RowSet().Clone();
    few->Sort();
    return few;
}

void TableStorage_ArraySet::AddRecord(RecID inRecID) {
    get_ArraySet().Append(inRecID);
    mPosition = get_RecCount();
    ForgetNumbers();
    ForgetRuns();
}

RecID TableStorage_ArraySet::DeleteRecord(RecID inPosition) {
    get_ArraySet().RemoveAt(inPosition);
    ForgetNumbers();
    ForgetRuns();
    mPosition = std::min(inPosition, get_RecCount());
    return RecIDAt(mPosition);
}

void TableStorage_ArraySet::ReadSourceRecIDs(std::span<const RecID> inRows, std::uint16_t inTablePosition,
                                             std::span<RecID> outRecIDs) const {
    if (const auto* join = dynamic_cast<const I_TableStorage_Join*>(mRoot.get_Storage())) {
        join->ReadSourceRecIDs(inRows, inTablePosition, outRecIDs);
    } else {
        std::ranges::copy(inRows, outRecIDs.begin());
    }
}

}  // namespace ork
