#include "ORK/prot/Structure/Tables/Derived/ORK_TableStorage_ArraySet.h"

#include <algorithm>
#include <climits>

#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/RowSets/BitSet.h"

namespace ork {

void TableStorage_ArraySet::SetRecords(smart_ptr<I_RowSet> inRecords) {
    mRecords = std::move(inRecords);
    mList = nullptr;
    mPosition = 0;
    ForgetNumbers();
}

void TableStorage_ArraySet::KeepNumbers(SortedNumbers inNumbers) {
    if (inNumbers.numbers.size() == get_RecCount()) {
        mNumbers = std::move(inNumbers);
        mNumbersFirst = 0;
        mKeptRecIDs = get_ArraySet().get_Items();
    }
}

void TableStorage_ArraySet::ForgetNumbers() {
    mNumbers = {};
    mKeptRecIDs = {};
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
    SortedNumbers numbers = std::move(mNumbers);
    const std::size_t numbersFirst = mNumbersFirst + first - 1;
    SetRecords(get_ArraySet().Subset(first, count));
    if (!numbers.numbers.empty()) {
        mNumbers = std::move(numbers);
        mNumbersFirst = numbersFirst;
        mKeptRecIDs = get_ArraySet().get_Items();
    }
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
}

RecID TableStorage_ArraySet::DeleteRecord(RecID inPosition) {
    get_ArraySet().RemoveAt(inPosition);
    ForgetNumbers();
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
