/*
 * Keeps a column's values in parallel vectors indexed by slot: a NULL flag for each slot, and
 * beside it an integer, a real, or the end of its bytes in one shared buffer. The packing is
 * settled from the type when the column is made and decides which of these is filled. Appending
 * stores a value straight where the type allows, and otherwise goes through a scratch value or the
 * column's own value, whose setters convert. Making, clearing and restarting each end by appending
 * a NULL, because the count and the lookup of records rely on slot 0. Blocks of small columns pass
 * through per-thread lists from a destroyed column to the next one made.
 */
#include "ORK/prot/Structure/Tables/Derived/Columns/ORK_ValueField.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <typeinfo>

#include "ORK/publ/Field/ORK_TextBatch.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Values/I_Value.h"

namespace ork {
namespace {

/// Lengthens the vector and answers its new items.
template <class Item, class Allocator>
std::span<Item> Extend(std::vector<Item, Allocator>& ioItems, std::size_t inCount) {
    // The span answered points into the vector's block, so it holds only until the vector grows
    // again.
    ioItems.resize(ioItems.size() + inCount);
    return std::span(ioItems).last(inCount);
}

/// Grows at most once for the next items, and never by less than half, so that repeated calls stay linear.
template <class Item, class Allocator>
void MakeRoom(std::vector<Item, Allocator>& ioItems, std::size_t inCount) {
    if (ioItems.size() + inCount > ioItems.capacity()) {
        // With 100 items in a full vector and one more to come, this reserves 150; with 80 more to
        // come it reserves 180.
        ioItems.reserve(ioItems.size() + std::max(inCount, ioItems.size() / 2));
    }
}

/// What a value of a short list takes, often: room for so many bytes is made for each expected value.
constexpr std::size_t kExpectedBytes = 24;

/// The memory of small columns that went, kept for the next columns made on the same thread: a result
/// makes and drops dozens of columns at a time, more than the allocator keeps at hand for one size, and
/// each would otherwise take its blocks anew. Larger blocks go back to the allocator.
class SpareBlocks {
public:
    static constexpr std::size_t kMaxBytes = 4096;
    // Counted for each item type apart, so one list holds at most 64 blocks of 4096 bytes, which
    // is 256 KiB.
    static constexpr std::size_t kMaxKept = 64;

    // Columns may still be destroyed on this thread after its spares, and their destructors then
    // have to find null instead of dead lists. The flag can still be read at that point because a
    // bool has no destructor.
    ~SpareBlocks() { tIsGone = true; }

    /// Null once the thread's spares are gone, as they are when it ends. Each call costs a look-up of the
    /// thread's own data, so a column asks once.
    static SpareBlocks* OfThisThread() { return tIsGone ? nullptr : &tSpares; }

    /// Whether the vector's block is small enough to keep.
    template <class Item>
    static bool IsSmall(const LargeVector<Item>& inItems) {
        // Goes by capacity, not by size: 512 integers of 8 bytes still count as small, even if the
        // vector holds only one.
        return inItems.capacity() * sizeof(Item) <= kMaxBytes;
    }

    /// An empty vector with room for inCount items.
    template <class Item>
    static LargeVector<Item> TakeVector(SpareBlocks* ioSpares, std::size_t inCount) {
        LargeVector<Item> items;
        // Only the spare given last is looked at. If it is too small it stays where it is and a
        // new block is reserved, so taking a vector never costs a search.
        if (std::vector<LargeVector<Item>>* spares = ioSpares ? &ioSpares->Of<Item>() : nullptr;
            spares && !spares->empty() && spares->back().capacity() >= inCount) {
            items = std::move(spares->back());
            spares->pop_back();
        } else {
            items.reserve(inCount);
        }
        return items;
    }

    void Clear() {
        mFlags = {};
        mIntegers = {};
        mReals = {};
        mEnds = {};
    }

    template <class Item>
    static void GiveVector(SpareBlocks* ioSpares, LargeVector<Item>& ioItems) {
        // A vector that the column's packing never used has no block, and keeping it would fill
        // the list with entries of no use.
        if (!ioSpares || ioItems.capacity() == 0 || !IsSmall(ioItems)) {
            return;
        }
        std::vector<LargeVector<Item>>& spares = ioSpares->Of<Item>();
        if (spares.size() < kMaxKept) {
            // Emptied before it is kept, since TakeVector hands out a spare as it stands and its
            // taker counts on starting at size 0. Where the list is full, the vector stays with
            // the column and is freed with it.
            ioItems.clear();
            spares.push_back(std::move(ioItems));
        }
    }

private:
    template <class Item>
    std::vector<LargeVector<Item>>& Of() {
        if constexpr (std::is_same_v<Item, std::uint8_t>) {
            return mFlags;
        } else if constexpr (std::is_same_v<Item, std::int64_t>) {
            return mIntegers;
        } else if constexpr (std::is_same_v<Item, double>) {
            return mReals;
        } else {
            return mEnds;
        }
    }

    std::vector<LargeVector<std::uint8_t>> mFlags;
    std::vector<LargeVector<std::int64_t>> mIntegers;
    std::vector<LargeVector<double>> mReals;
    std::vector<LargeVector<std::size_t>> mEnds;

    static thread_local bool tIsGone;
    static thread_local SpareBlocks tSpares;
};

thread_local bool SpareBlocks::tIsGone = false;
thread_local SpareBlocks SpareBlocks::tSpares;

}  // namespace

// The order of initialization matters: the base class sets mType, PackingOf reads its value, and
// OwnValueOf reads mPacking, which is therefore declared before mOwnValue.
ValueField::ValueField(String inName, ColumnType inType, bool inIsAsDeclared, std::size_t inExpectedCount)
    : DerivedField(std::move(inName), std::move(inType)),
      mPacking(PackingOf(*mType.value)),
      mOwnValue(OwnValueOf(*mType.value)) {
    MakeStart(inIsAsDeclared, inExpectedCount);
}

ValueField::ValueField(LastingName inName, ColumnType inType, bool inIsAsDeclared,
                       std::size_t inExpectedCount)
    : DerivedField(inName, std::move(inType)),
      mPacking(PackingOf(*mType.value)),
      mOwnValue(OwnValueOf(*mType.value)) {
    MakeStart(inIsAsDeclared, inExpectedCount);
}

ValueField::EOwnValue ValueField::OwnValueOf(const I_Value& inValue) const {
    // A BOOLEAN takes every number but 0 as 1, and an LLONG every number as it is, as their setters do.
    const std::type_info& type = typeid(inValue);
    // typeid compares the exact class, so a value of a class derived from Value_string gets kOther
    // and is written through its virtual setters.
    if (mPacking == EPacking::kText && type == typeid(Value_string)) {
        return EOwnValue::kText;
    }
    // The class alone does not settle the case here, so the value's type is asked too: only a
    // Value_byte that is a BOOLEAN may have its numbers turned into 0 or 1.
    if (mPacking == EPacking::kInteger && type == typeid(Value_byte) &&
        inValue.get_Type() == EValueType::kBoolean) {
        return EOwnValue::kBoolean;
    }
    if (mPacking == EPacking::kInteger && type == typeid(Value_llong) &&
        inValue.get_Type() == EValueType::kLLong) {
        return EOwnValue::kLLong;
    }
    // An INTEGER takes the numbers within its limits as they are, and a DOUBLE each real in its one form
    // of zero and of NaN.
    if (mPacking == EPacking::kInteger && type == typeid(Value_long) &&
        inValue.get_Type() == EValueType::kLong) {
        return EOwnValue::kInteger;
    }
    if (mPacking == EPacking::kReal && type == typeid(Value_double)) {
        return EOwnValue::kReal;
    }
    return EOwnValue::kOther;
}

bool ValueField::IsOfOwnClass(const I_Value& inValue) const {
    const I_Value& own = *mType.value;
    // Both tests are needed, as PutIntoOwnClass casts the value to the class that mOwnValue names
    // without checking it again.
    return typeid(inValue) == typeid(own) && inValue.get_Type() == own.get_Type();
}

void ValueField::Restart(smart_ptr<I_Value> inValue, std::size_t inExpectedCount) {
    if (inValue) {
        // Has to come before the value is moved away below. mPacking is const and stays, so the
        // new value must be of a type that packs in the same way.
        mOwnValue = OwnValueOf(*inValue);
    }
    RenewValue(std::move(inValue));
    // The blocks of a small column are kept, as they would be kept for the next columns made.
    const auto empty = [](auto& ioItems) {
        if (SpareBlocks::IsSmall(ioItems)) {
            ioItems.clear();
        } else {
            // Assigning a new vector frees the large block, which clear() would keep.
            ioItems = std::remove_reference_t<decltype(ioItems)>();
        }
    };
    empty(mNulls);
    empty(mIntegers);
    empty(mReals);
    empty(mEnds);
    // The ends were emptied above, so no slot refers to these bytes any more. A small buffer is
    // written again from byte 0.
    if (mByteRoom > SpareBlocks::kMaxBytes) {
        mBytes = nullptr;
        mByteRoom = 0;
    }
    const std::size_t expected = std::max<std::size_t>(inExpectedCount, 1);
    // One more than expected, for the NULL in slot 0.
    Reserve(expected + 1);
    if (mPacking == EPacking::kText || mPacking == EPacking::kBytes) {
        MakeByteRoom(expected * kExpectedBytes);
    }
    AppendNull();
}

void ValueField::MakeStart(bool inIsAsDeclared, std::size_t inExpectedCount) {
    if (!inIsAsDeclared) {
        // Of the flags that inType brings, only kFieldFromRecID outlives this; the others are
        // replaced.
        mType.flags = kFieldNullable | kFieldMethod | (mType.flags & kFieldFromRecID);
        mType.value->put_IsNullable(true);
    }
    // Room for slot 0 and at least one value, which a column of a one-row result then fills without
    // growing.
    const std::size_t expected = std::max<std::size_t>(inExpectedCount, 1);
    SpareBlocks* spares = SpareBlocks::OfThisThread();
    // Asks for expected + 1 items, but a spare block may bring more room than that.
    mNulls = SpareBlocks::TakeVector<std::uint8_t>(spares, expected + 1);
    switch (mPacking) {
        case EPacking::kInteger:
            mIntegers = SpareBlocks::TakeVector<std::int64_t>(spares, expected + 1);
            break;
        case EPacking::kReal: mReals = SpareBlocks::TakeVector<double>(spares, expected + 1); break;
        // Texts and bytes are kept alike, as ends in mEnds and contents in mBytes. With one value
        // expected this makes room for 2 ends and 24 bytes, as slot 0 takes no bytes.
        default:
            mEnds = SpareBlocks::TakeVector<std::size_t>(spares, expected + 1);
            MakeByteRoom(expected * kExpectedBytes);
    }
    AppendNull();
}

// The vectors that this packing left unused are passed too and are turned away for having no
// block. mBytes is not a vector and is freed by its own deleter.
ValueField::~ValueField() {
    SpareBlocks* spares = SpareBlocks::OfThisThread();
    SpareBlocks::GiveVector(spares, mNulls);
    SpareBlocks::GiveVector(spares, mIntegers);
    SpareBlocks::GiveVector(spares, mReals);
    SpareBlocks::GiveVector(spares, mEnds);
}

void ValueField::GiveBackSpares() {
    // Null when the thread's spares are already destroyed, and then there is nothing to clear.
    // Columns destroyed on this thread afterwards fill the lists again.
    if (SpareBlocks* spares = SpareBlocks::OfThisThread()) {
        spares->Clear();
    }
}

ValueField::EPacking ValueField::PackingOf(const I_Value& inValue) {
    const EValueCategory category = inValue.get_Category();
    // Dates and times are kept as the integer that their value gives, so they share the integer
    // vector, though not every shortcut that holds for numbers.
    if (IsInteger(category) || IsTemporal(category)) {
        return EPacking::kInteger;
    }
    if (category == EValueCategory::kFloat) {
        return EPacking::kReal;
    }
    return category == EValueCategory::kString ? EPacking::kText : EPacking::kBytes;
}

// Filling

void ValueField::AppendNull() {
    // A NULL takes an entry in the packed vector as well. Without it the flags and the values
    // would no longer share one index, and every later slot would read its neighbour's value.
    mNulls.push_back(1);
    switch (mPacking) {
        case EPacking::kInteger: mIntegers.push_back(0); break;
        case EPacking::kReal: mReals.push_back(0); break;
        // Appending no bytes repeats the last end, which makes the slot's range empty.
        default: AppendBytes({});
    }
}

void ValueField::Clear() {
    mNulls = decltype(mNulls)();
    mIntegers = decltype(mIntegers)();
    mReals = decltype(mReals)();
    mBytes = nullptr;
    // mByteRoom has to fall to 0 together with the buffer, or the next append would take the room
    // for granted and write through null.
    mByteRoom = 0;
    mEnds = decltype(mEnds)();
    // get_Count is the number of flags less one, so without slot 0 an empty column would report
    // 4294967295 values.
    AppendNull();
}

void ValueField::Append(const I_Value& inValue) {
    // A number of the column's own type, or a text of its type and length, needs no conversion.
    const EValueCategory category = inValue.get_Category();
    // Both conditions count for texts: one of at most 10 characters going into a column of 20 has
    // another length and goes through the scratch value, though it would fit. Reals, dates and
    // bytes go that way even when their type is the column's own.
    const bool isPlain = inValue.get_Type() == get_Type() &&
                         (IsInteger(category) || (category == EValueCategory::kString &&
                                                  inValue.get_MaxChars() == mType.value->get_MaxChars()));
    const I_Value* value = &inValue;
    if (!isPlain) {
        I_Value& scratch = get_Scratch();
        // Assign converts into the column's type. The scratch value is used so that the column's
        // own value keeps what was last read or written there.
        scratch.Assign(inValue);
        value = &scratch;
    }
    mNulls.push_back(value->get_IsNull());
    switch (mPacking) {
        case EPacking::kInteger: mIntegers.push_back(value->get_LLong()); break;
        case EPacking::kReal: mReals.push_back(value->get_Double()); break;
        default: AppendBytes(std::as_bytes(value->get_Data()));
    }
}

void ValueField::AppendCurrent() {
    const I_Value& value = *mType.value;
    PushLarge<std::uint8_t>(mNulls, value.get_IsNull());
    switch (mPacking) {
        case EPacking::kInteger: PushLarge<std::int64_t>(mIntegers, value.get_LLong()); break;
        case EPacking::kReal: PushLarge(mReals, value.get_Double()); break;
        default: AppendBytes(std::as_bytes(value.get_Data()));
    }
}

void ValueField::AppendIntegers(std::size_t inCount,
                                const std::function<std::int64_t(std::size_t)>& inNumberAt) {
    // Room is made once for the whole list, which keeps the pushes below from growing the vectors.
    Reserve(inCount);
    for (std::size_t index = 0; index < inCount; ++index) {
        if (mPacking != EPacking::kInteger) {
            // Other packings let the column's own value convert the number, which overwrites what
            // that value held.
            mType.value->put_LLong(inNumberAt(index));
            AppendCurrent();
            continue;
        }
        PushLarge<std::uint8_t>(mNulls, 0);
        PushLarge(mIntegers, inNumberAt(index));
    }
}

void ValueField::AppendIntegers(std::span<const std::int64_t> inNumbers) {
    if (mPacking != EPacking::kInteger) {
        return AppendIntegers(inNumbers.size(), [&](std::size_t inIndex) { return inNumbers[inIndex]; });
    }
    Reserve(inNumbers.size());
    // Room was made, so neither grows: the new slots are not NULL, and take the numbers as they stand.
    mNulls.resize(mNulls.size() + inNumbers.size());
    const std::size_t start = mIntegers.size();
    mIntegers.resize(start + inNumbers.size());
    // An empty span may have a null pointer, which memcpy must not be given even for 0 bytes.
    if (!inNumbers.empty()) {
        std::memcpy(mIntegers.data() + start, inNumbers.data(), inNumbers.size_bytes());
    }
}

void ValueField::AppendIntegers(std::span<const std::uint32_t> inNumbers) {
    if (mPacking != EPacking::kInteger) {
        return AppendIntegers(inNumbers.size(), [&](std::size_t inIndex) { return inNumbers[inIndex]; });
    }
    Reserve(inNumbers.size());
    mNulls.resize(mNulls.size() + inNumbers.size());
    // Copied item by item, as each number widens from 4 bytes to 8; 4294967295 stays positive.
    std::ranges::copy(inNumbers, Extend(mIntegers, inNumbers.size()).begin());
}

void ValueField::AppendReals(std::span<const double> inNumbers) {
    Reserve(inNumbers.size());
    // Real types other than DOUBLE go through put_Double below, so that their own setter decides
    // what is kept.
    if (mPacking == EPacking::kReal && get_Type() == EValueType::kDouble) {
        // What putting each into a DOUBLE value and appending it would keep.
        mNulls.resize(mNulls.size() + inNumbers.size());
        std::ranges::transform(inNumbers, Extend(mReals, inNumbers.size()).begin(), CanonicalReal<double>);
        return;
    }
    I_Value& value = *mType.value;
    for (const double number : inNumbers) {
        value.put_Double(number);
        AppendCurrent();
    }
}

void ValueField::AppendText(std::u16string_view inText) {
    const std::uint32_t maxChars = mType.value->get_MaxChars();
    // With a limit of 10, a text of 10 units is stored directly and one of 11 goes through the
    // scratch value. A limit of 0 means that there is none.
    if (mPacking != EPacking::kText ||
        (get_Type() != EValueType::kString && get_Type() != EValueType::kText) ||
        (maxChars != 0 && inText.size() > maxChars)) {
        I_Value& value = get_Scratch();
        value.put_String(inText);
        Append(value);
        return;
    }
    mNulls.push_back(0);
    AppendBytes(std::as_bytes(std::span(inText)));
}

void ValueField::AppendBytes(std::span<const std::byte> inBytes) {
    // Ends are running totals. After slot 0, the texts "ab" and "c" take 4 and 2 bytes and give
    // the ends 0, 4, 6, so slot 2 covers bytes 4 to 6.
    const std::size_t end = mEnds.empty() ? 0 : mEnds.back();
    if (!inBytes.empty()) {
        MakeByteRoom(inBytes.size());
        // The buffer's address is read only after room was made, as growing replaces the buffer.
        // For the same reason inBytes must not lie in this column's own buffer: the old block is
        // freed before this copy.
        std::memcpy(mBytes.get() + end, inBytes.data(), inBytes.size());
    }
    PushLarge(mEnds, end + inBytes.size());
}

void ValueField::MakeByteRoom(std::size_t inCount) {
    MakeByteRoomAfter(mEnds.empty() ? 0 : mEnds.back(), inCount);
}

// The end is passed in because AppendTexts lengthens mEnds before it fills it, so the last entry
// there does not yet tell how many bytes are in use.
void ValueField::MakeByteRoomAfter(std::size_t inEnd, std::size_t inCount) {
    const std::size_t end = inEnd;
    if (end + inCount <= mByteRoom) {
        return;
    }
    // Grows at least twice as large, so that appending stays linear.
    const std::size_t room = std::max(end + inCount, 2 * mByteRoom);
    LargeBuffer<std::uint8_t> grown(LargeAllocator<std::uint8_t>().allocate(room),
                                    LargeBufferDeleter<std::uint8_t>(room));
    // Before the first bytes are stored there may be no old buffer to copy from.
    if (end != 0) {
        std::memcpy(grown.get(), mBytes.get(), end);
    }
    mBytes = std::move(grown);
    mByteRoom = room;
}

// Covers the entries of the slots only. How many bytes the texts will take is not known here, so
// their buffer grows as they arrive.
void ValueField::Reserve(std::size_t inCount) {
    MakeRoom(mNulls, inCount);
    switch (mPacking) {
        case EPacking::kInteger: MakeRoom(mIntegers, inCount); break;
        case EPacking::kReal: MakeRoom(mReals, inCount); break;
        default: MakeRoom(mEnds, inCount);
    }
}

void ValueField::FaultInRoom() {
    const auto faultIn = [](auto& ioItems) {
        using Item = std::remove_reference_t<decltype(ioItems)>::value_type;
        // Only the tail beyond the items in use is passed on. For a vector that this packing
        // leaves unused, it is 0 bytes long.
        FaultInMemory(ioItems.data() + ioItems.size(), (ioItems.capacity() - ioItems.size()) * sizeof(Item));
    };
    faultIn(mNulls);
    faultIn(mIntegers);
    faultIn(mReals);
    faultIn(mEnds);
    const std::size_t end = mEnds.empty() ? 0 : mEnds.back();
    if (mBytes && mByteRoom > end) {
        FaultInMemory(mBytes.get() + end, mByteRoom - end);
    }
}

void ValueField::AppendFrom(I_FieldEx& inSource, std::span<const RecID> inRecIDs) {
    Reserve(inRecIDs.size());
    if (CanCopyInBatches(inSource)) {
        // Shared by all batches, so that its memory can serve again for each of them.
        TextBatch texts;
        ForEachBatchOf(inRecIDs,
                       [&](std::span<const RecID> inBatch) { AppendBatch(inSource, inBatch, texts); });
        return;
    }
    const smart_ptr<I_Value> value = ColumnType::Of(inSource).value;
    // The source's value may be declared as not nullable, yet it has to be able to take a NULL
    // that is read at a record.
    value->put_IsNullable(true);
    for (const RecID recID : inRecIDs) {
        // RecID 0 stands for no record and gives NULL without asking the source.
        if (recID == 0) {
            AppendNull();
        } else {
            inSource.ReadValue(recID, *value);
            Append(*value);
        }
    }
}

void ValueField::AppendAll(ValueField& inSource) {
    const std::size_t count = inSource.get_Count();
    const auto copyWhole = [&](const auto& inItems, auto& ioItems) {
        // Starts at 1 to leave out the source's slot 0, as this column has its own. The source
        // must be another column: insert may not be given a range of the vector that it lengthens.
        ioItems.insert(ioItems.end(), inItems.begin() + 1, inItems.begin() + 1 + count);
        mNulls.insert(mNulls.end(), inSource.mNulls.begin() + 1, inSource.mNulls.begin() + 1 + count);
    };
    // Reading a batch of a column that packs numbers as this one does copies its slots as they are.
    if (mPacking == inSource.mPacking && CanCopyInBatches(inSource)) {
        if (mPacking == EPacking::kInteger) {
            Reserve(count);
            return copyWhole(inSource.mIntegers, mIntegers);
        }
        if (mPacking == EPacking::kReal) {
            Reserve(count);
            return copyWhole(inSource.mReals, mReals);
        }
    }
    LargeVector<RecID> recIDs = MakeUnsetLargeVector<RecID>(count);
    // The n-th value has RecID n, so the list runs from 1 to count.
    std::iota(recIDs.begin(), recIDs.end(), RecID{1});
    AppendFrom(inSource, recIDs);
}

void ValueField::AppendPlaced(I_FieldEx& inSource, std::span<const RecID> inRecIDs,
                              std::span<const std::uint32_t> inPlaces) {
    // Texts lie one after the other in the buffer and can only be added in their final order, so
    // the records are sorted by place first. The records 7, 9 with the places 1, 0 are read as 9,
    // 7.
    if (!CanCopyInBatches(inSource) || mPacking == EPacking::kText) {
        std::vector<RecID> inPlaceOrder(inRecIDs.size());
        for (std::size_t i = 0; i < inRecIDs.size(); ++i) {
            inPlaceOrder[inPlaces[i]] = inRecIDs[i];
        }
        AppendFrom(inSource, inPlaceOrder);
    } else if (mPacking == EPacking::kInteger) {
        AppendPlacedNumbers(inSource, inRecIDs, inPlaces, mIntegers);
    } else {
        // Only reals are left here, as CanCopyInBatches refuses a column of bytes.
        AppendPlacedNumbers(inSource, inRecIDs, inPlaces, mReals);
    }
}

template <class Number>
void ValueField::AppendPlacedNumbers(I_FieldEx& inSource, std::span<const RecID> inRecIDs,
                                     std::span<const std::uint32_t> inPlaces,
                                     LargeVector<Number>& ioNumbers) {
    // Both vectors reach their full length before the first read and do not grow in the loop, so
    // the two spans stay good throughout. A place missing from inPlaces would keep the flag of a
    // value that is not NULL.
    const std::span<std::uint8_t> nulls = Extend(mNulls, inRecIDs.size());
    const std::span<Number> numbers = Extend(ioNumbers, inRecIDs.size());
    std::array<Number, kRecordBatchSize> batchNumbers;
    std::array<std::uint8_t, kRecordBatchSize> batchNulls;
    // Where the current batch starts in inRecIDs. The places are indexed over the whole list,
    // while read and readNulls start anew at 0 with each batch.
    std::size_t first = 0;
    ForEachBatchOf(inRecIDs, [&](std::span<const RecID> inBatch) {
        const std::span read(batchNumbers.data(), inBatch.size());
        const std::span readNulls(batchNulls.data(), inBatch.size());
        if constexpr (std::is_same_v<Number, double>) {
            inSource.ReadDoubles(inBatch, read, readNulls);
        } else {
            inSource.ReadIntegers(inBatch, read, readNulls);
        }
        for (std::size_t i = 0; i < inBatch.size(); ++i) {
            numbers[inPlaces[first + i]] = read[i];
            nulls[inPlaces[first + i]] = readNulls[i];
        }
        first += inBatch.size();
    });
}

bool ValueField::CanCopyInBatches(const I_FieldEx& inSource) const {
    using enum EValueType;
    const EValueType own = mType.value->get_Type();
    const EValueType other = inSource.get_Type();
    const EValueCategory category = GetTypeCategory(other);
    switch (mPacking) {
        case EPacking::kInteger:
            // An LLONG takes the numbers of the other integer types unchanged, except ULLONG,
            // whose upper half does not fit a signed 64-bit number. Dates and times are copied
            // only between equal types, since they are not integers by category.
            return own == other || (own == kLLong && IsInteger(category) && other != kULLong);
        case EPacking::kReal: return own == other || (own == kDouble && IsNumeric(category));
        case EPacking::kText: return category == EValueCategory::kString && other != kJSONB;
        default: return false;
    }
}

void ValueField::AppendBatch(I_FieldEx& inSource, std::span<const RecID> inRecIDs, TextBatch& ioTexts) {
    const std::span<std::uint8_t> nulls = Extend(mNulls, inRecIDs.size());
    if (mPacking == EPacking::kInteger) {
        inSource.ReadIntegers(inRecIDs, Extend(mIntegers, inRecIDs.size()), nulls);
    } else if (mPacking == EPacking::kReal) {
        inSource.ReadDoubles(inRecIDs, Extend(mReals, inRecIDs.size()), nulls);
    } else {
        // mNulls has already grown by the whole batch, so the source must give one text for each
        // record, NULLs included, for mEnds to catch up with it.
        inSource.ReadTexts(inRecIDs, ioTexts, nulls);
        for (std::size_t at = 0; at < ioTexts.size(); ++at) {
            const std::u16string_view text = ioTexts[at];
            AppendBytes(std::as_bytes(std::span(text)));
        }
    }
}

// Reading

std::uint32_t ValueField::ReadValue(RecID inRecID, I_Value& ioValue) {
    const std::size_t slot = SlotOf(inRecID);
    // A packed number has its meaning only for the column's type, so a value of another type gets
    // it by way of the scratch value and Assign. NULL needs no conversion and is put directly.
    if (mNulls[slot] == 0 && &ioValue != mType.value.get() && ioValue.get_Type() != mType.value->get_Type()) {
        I_Value& own = get_Scratch();
        PutSlotInto(slot, own);
        ioValue.Assign(own);
    } else {
        PutSlotInto(slot, ioValue);
    }
    return ioValue.get_ByteLength();
}

void ValueField::ReadIntegers(std::span<const RecID> inRecIDs, std::span<std::int64_t> outValues,
                              std::span<std::uint8_t> outNulls) {
    if (mPacking != EPacking::kInteger) {
        return DerivedField::ReadIntegers(inRecIDs, outValues, outNulls);
    }
    for (std::size_t at = 0; at < inRecIDs.size(); ++at) {
        // Unknown records read as NULL: a column of 5 values has 6 slots, so RecID 6 falls back to
        // slot 0.
        const std::size_t slot = SlotOf(inRecIDs[at]);
        outValues[at] = mIntegers[slot];
        outNulls[at] = mNulls[slot];
    }
}

void ValueField::ReadDoubles(std::span<const RecID> inRecIDs, std::span<double> outValues,
                             std::span<std::uint8_t> outNulls) {
    const bool isReal = mPacking == EPacking::kReal;
    // Of the columns that are not real, only signed integers are read here; unsigned numbers,
    // dates and the rest take the general way of the base class.
    if (!isReal && mType.value->get_Category() != EValueCategory::kSigned) {
        return DerivedField::ReadDoubles(inRecIDs, outValues, outNulls);
    }
    for (std::size_t at = 0; at < inRecIDs.size(); ++at) {
        const std::size_t slot = SlotOf(inRecIDs[at]);
        // Integers beyond 2^53 are rounded: 9007199254740993 becomes 9007199254740992.
        outValues[at] = isReal ? mReals[slot] : static_cast<double>(mIntegers[slot]);
        outNulls[at] = mNulls[slot];
    }
}

void ValueField::ReadTexts(std::span<const RecID> inRecIDs, TextBatch& outTexts,
                           std::span<std::uint8_t> outNulls) {
    if (mPacking != EPacking::kText) {
        return DerivedField::ReadTexts(inRecIDs, outTexts, outNulls);
    }
    outTexts.Clear();
    for (std::size_t at = 0; at < inRecIDs.size(); ++at) {
        const std::size_t slot = SlotOf(inRecIDs[at]);
        // Every text has an even size, so each one is aligned.
        const std::span<const std::uint8_t> bytes = BytesAt(slot);
        // Lengths are kept in bytes and a text counts units, so 6 bytes make 3 units. A NULL slot
        // appends a text too, which keeps outTexts and outNulls on the same record at each index.
        outTexts.Append({reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / sizeof(char16_t)});
        outNulls[at] = mNulls[slot];
    }
}

}  // namespace ork
