/*
 * Edits one var-char page in place. Entry i is both the start of value i and the end of the one
 * before it, so a change of length moves the bytes that follow and adds the same distance to all
 * later entries. Bytes and entries must change together, and sizes are read before the count or
 * the last entry changes, because the used and free sizes are derived from those two. For runs of
 * writes, a room is opened after one value, moved along and finally closed. Removing or shrinking
 * values zeroes the bytes given up, outside an open room.
 */
#include "ORK/prot/Structure_Storage/VarCharFile/ORK_VarCharPage.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "ZShared/Containers/CopyBytes.h"
#include "ZShared/Errors/Exception.h"

namespace ork {

void VarCharPage::ThrowCorrupted() {
    throw xInternalError(ERR_INTERNAL_VARCHAR_CORRUPTED);
}

void VarCharPage::put_ItemCount(std::uint32_t inCount) {
    StoreNumber<std::uint16_t>(mBytes + kCountOffset, static_cast<std::uint16_t>(inCount));
}

void VarCharPage::put_Entry(std::uint32_t inIndex, std::uint32_t inOffset) {
    StoreNumber<std::uint16_t>(mBytes + EntryOffset(inIndex), static_cast<std::uint16_t>(inOffset));
}

// Refuses an entry beyond the last end, so that callers can subtract it from the used size without
// wrapping below 0.
std::uint32_t VarCharPage::get_CheckedEntry(std::uint32_t inIndex) const {
    if (get_Entry(inIndex) > get_UsedBytes()) {
        ThrowCorrupted();
    }
    return get_Entry(inIndex);
}

// Does not check for space: HasRoomFor must hold, which counts the new entry's two bytes as well.
// With 2 values in 9 bytes, appending 4 bytes writes entry 3 = 13 and then count 3.
void VarCharPage::AppendValue(Value inValue) {
    const std::uint32_t start = get_UsedBytes();
    const std::uint32_t count = get_ItemCount() + 1;
    CopyBytes(inValue, mBytes + start);
    put_Entry(count, start + static_cast<std::uint32_t>(inValue.size()));
    put_ItemCount(count);
}

std::uint32_t VarCharPage::AppendEmptyValues(std::uint32_t inCount) {
    // An empty value still costs one entry, so the loop ends when fewer than two bytes are free.
    for (; inCount > 0 && HasRoomFor(0); --inCount) {
        AppendValue({});
    }
    return inCount;
}

bool VarCharPage::CanReplaceValue(std::uint32_t inIndex, std::uint32_t inLength) const {
    const std::size_t present = get_Value(inIndex).size();
    // Growth must stay below the free bytes, not equal them: with 5 free, a value of 3 bytes can
    // become 7 long but not 8.
    return inLength <= present || inLength - present < get_FreeBytes();
}

void VarCharPage::ReplaceValue(std::uint32_t inIndex, Value inValue) {
    const std::uint32_t start = get_CheckedEntry(inIndex);
    const std::uint32_t oldEnd = get_CheckedEntry(inIndex + 1);
    const std::uint32_t newEnd = start + static_cast<std::uint32_t>(inValue.size());

    if (newEnd != oldEnd) {
        const std::uint32_t oldUsed = get_UsedBytes();
        // The tail moves before the new value is copied in, since a longer value would otherwise
        // overwrite the start of the next one.
        std::memmove(mBytes + newEnd, mBytes + oldEnd, oldUsed - oldEnd);
        ShiftEntriesAfter(inIndex, static_cast<std::int32_t>(newEnd - oldEnd));
        if (newEnd < oldEnd) {
            // The used size is already the new one here. Shrinking a value from 10 to 4 bytes on a
            // page with 50 used clears bytes 44 to 49.
            std::memset(mBytes + get_UsedBytes(), 0, oldEnd - newEnd);
        }
    }
    CopyBytes(inValue, mBytes + start);
}

// With ends 3, 7, 12 and values 0 and 2 emptied, the first round moves value 1 down by 3 and makes
// the ends 0, 4, 12; the second brings removed to 8 and the last end to 4. Bytes 4 to 11 are then
// cleared.
void VarCharPage::EmptyValues(std::span<const RecID> inRecIDs, RecID inFirstRecID) {
    const std::uint32_t used = get_UsedBytes();
    // Each run of values between two emptied ones moves down once, by all that the emptied ones before it
    // held; the entries from an emptied value's end to the next one's start move with the run.
    std::uint32_t removed = 0;
    for (std::size_t at = 0; at < inRecIDs.size(); ++at) {
        const std::uint32_t index = inRecIDs[at] - inFirstRecID;
        const std::uint32_t next =
            at + 1 < inRecIDs.size() ? inRecIDs[at + 1] - inFirstRecID : get_ItemCount();
        // The previous round already lowered this entry as the last of its run, while the end is
        // still the old one; adding removed makes the two comparable.
        const std::uint32_t start = get_Entry(index) + removed;
        const std::uint32_t end = get_Entry(index + 1);
        removed += end - start;
        const std::uint32_t runEnd = get_Entry(next);
        std::memmove(mBytes + end - removed, mBytes + end, runEnd - end);
        AddToEntries(index + 1, next + 1, -static_cast<std::int32_t>(removed));
    }
    std::memset(mBytes + used - removed, 0, removed);
}

bool VarCharPage::IsFreeSpaceClear() const {
    const std::uint8_t* const end = mBytes + get_TableOffset();
    const std::uint8_t* const start = mBytes + get_UsedBytes();
    return std::all_of(start, end, [](std::uint8_t inByte) { return inByte == 0; });
}

void VarCharPage::ShiftEntriesAfter(std::uint32_t inIndex, std::int32_t inDistance) {
    AddToEntries(inIndex + 1, get_ItemCount() + 1, inDistance);
}

void VarCharPage::AddToEntries(std::uint32_t inFirst, std::uint32_t inEnd, std::int32_t inDistance) {
    // Four at a time: an entry stays within the page and never falls below 0, so nothing carries into
    // its neighbour or borrows from it.
    constexpr std::uint32_t kEntriesPerWord = sizeof(std::uint64_t) / kEntrySize;
    // Puts the distance into all four 16-bit lanes. A negative one is sign-extended first, so that
    // the wrapping 64-bit sum subtracts it from each entry.
    const std::uint64_t distances = static_cast<std::uint64_t>(inDistance) * 0x0001'0001'0001'0001;
    std::uint32_t index = inEnd;
    for (; index >= inFirst + kEntriesPerWord; index -= kEntriesPerWord) {
        // Entry index - 1 has the lowest address of the four. For entries 1 to 6, one word covers
        // 6 down to 3, and the loop below does 2 and 1.
        std::uint8_t* word = mBytes + EntryOffset(index - 1);
        StoreNumber<std::uint64_t>(word, LoadNumber<std::uint64_t>(word, false) + distances);
    }
    for (; index > inFirst; --index) {
        put_Entry(index - 1, get_Entry(index - 1) + inDistance);
    }
}

bool VarCharPage::CanOpenRoomAfter(std::uint32_t inIndex) const {
    return inIndex + 1 < get_ItemCount() && get_FreeBytes() > 0 && AreEntriesInOrder();
}

// Afterwards the last end touches the table, so the page shows no free bytes and value inIndex
// seems to reach across the room. Its true length can no longer be read from the entries, which is
// why the other room operations need the room's size.
void VarCharPage::OpenRoomAfter(std::uint32_t inIndex) {
    const std::uint32_t room = get_FreeBytes();
    const std::uint32_t start = get_Entry(inIndex + 1);
    std::memmove(mBytes + start + room, mBytes + start, get_UsedBytes() - start);
    ShiftEntriesAfter(inIndex, static_cast<std::int32_t>(room));
}

// With a room of 60 after value 1 and value 2 at 100 to 110, moving it past value 2 puts that
// value at 40 to 50. Entry 3 stays 110 and now marks the room's end.
void VarCharPage::MoveRoom(std::uint32_t inFrom, std::uint32_t inTo, std::uint32_t inRoom) {
    const std::uint32_t start = get_Entry(inFrom + 1);
    std::memmove(mBytes + start - inRoom, mBytes + start, get_Entry(inTo + 1) - start);
    for (std::uint32_t index = inFrom + 1; index <= inTo; ++index) {
        put_Entry(index, get_Entry(index) - inRoom);
    }
}

// Nothing else moves, as the next value's start is fixed. A value at 40 with the next at 110
// leaves a room of 55 after taking 15 bytes. Old bytes may remain in the room until CloseRoom.
std::uint32_t VarCharPage::ReplaceValueBeforeRoom(std::uint32_t inIndex, Value inValue) {
    const std::uint32_t start = get_Entry(inIndex);
    CopyBytes(inValue, mBytes + start);
    return get_Entry(inIndex + 1) - start - static_cast<std::uint32_t>(inValue.size());
}

void VarCharPage::CloseRoom(std::uint32_t inIndex, std::uint32_t inRoom) {
    const std::uint32_t start = get_Entry(inIndex + 1);
    const std::uint32_t end = get_UsedBytes();
    std::memmove(mBytes + start - inRoom, mBytes + start, end - start);
    ShiftEntriesAfter(inIndex, -static_cast<std::int32_t>(inRoom));
    // The moved tail covers the lower part of the old span, and this clears the rest, so no
    // leftover of a replaced value survives.
    std::memset(mBytes + end - inRoom, 0, inRoom);
}

void VarCharPage::KeepFirstValues(std::uint32_t inCount) {
    const std::uint32_t end = get_CheckedEntry(inCount);
    std::memset(mBytes + end, 0, get_UsedBytes() - end);
    // Clears the entries of the dropped values too. The count is stored last, because both the
    // used size and the table's start are read through it.
    std::memset(mBytes + get_TableOffset(), 0, EntryOffset(inCount) - get_TableOffset());
    put_ItemCount(inCount);
}

// Aims at half of the used bytes plus inLength, counting inLength on the left once value inIndex
// lies there. Four values of 10 bytes, the last growing to 20, give a half of 30 and a split at 3.
// Starting at 1 and stopping at the last value leaves neither side empty.
std::uint32_t VarCharPage::ChooseSplit(std::uint32_t inIndex, std::uint32_t inLength) const {
    const std::uint32_t half = (get_UsedBytes() + inLength) / 2;
    std::uint32_t split = 1;
    while (split + 1 < get_ItemCount() && get_Entry(split + 1) + (split >= inIndex ? inLength : 0) <= half) {
        ++split;
    }
    return split;
}

std::uint32_t VarCharPage::ChooseShare(const VarCharPage& inNext, std::uint32_t inIndex,
                                       std::uint32_t inLength) const {
    // Unsigned, so inLength must not be below the present length.
    const std::uint32_t growth = inLength - static_cast<std::uint32_t>(get_Value(inIndex).size());
    const std::uint32_t count = get_ItemCount();
    // A replacement needs one byte more than the growth, as CanReplaceValue asks.
    const auto fits = [&](std::uint32_t inFirst) {
        // Each moved value takes its entry along: 5 values of 30 bytes in total need 40 bytes in
        // inNext and free 40 here. With 6 bytes already free, value inIndex could then grow by up
        // to 45.
        const std::uint32_t moving = get_UsedBytes() - get_Entry(inFirst) + (count - inFirst) * kEntrySize;
        if (moving > inNext.get_FreeBytes()) {
            return false;
        }
        return inFirst > inIndex ? get_FreeBytes() + moving > growth
                                 : inNext.get_FreeBytes() - moving > growth;
    };
    // All that follows the value goes at once, so that the values after it, when they grow in turn, find
    // room at once.
    if (inIndex + 1 < count && fits(inIndex + 1)) {
        return inIndex + 1;
    }
    // Value 0 is not moved itself, as that would empty this page; so 0 is free to mean that no
    // share fits.
    return inIndex > 0 && fits(inIndex) ? inIndex : 0;
}

void VarCharPage::MoveValuesToFrontOf(VarCharPage& ioNext, std::uint32_t inIndex) {
    const std::uint32_t start = get_Entry(inIndex);
    const std::uint32_t moved = get_UsedBytes() - start;
    const std::uint32_t movedCount = get_ItemCount() - inIndex;
    const std::uint32_t nextCount = ioNext.get_ItemCount();

    // Both the bytes and the entries of ioNext make way before anything is copied in, and its
    // count changes only afterwards, since the used size is read through it.
    std::memmove(ioNext.mBytes + moved, ioNext.mBytes, ioNext.get_UsedBytes());
    std::memcpy(ioNext.mBytes, mBytes + start, moved);
    // The table grows downwards, so entries 1 to n of a page lie below the bytes of entry 0, highest
    // first.
    const auto entriesOf = [](std::uint32_t inCount) { return inCount * kEntrySize; };
    std::memmove(ioNext.mBytes + EntryOffset(nextCount + movedCount), ioNext.mBytes + EntryOffset(nextCount),
                 entriesOf(nextCount));
    std::memcpy(ioNext.mBytes + EntryOffset(movedCount), mBytes + EntryOffset(get_ItemCount()),
                entriesOf(movedCount));
    ioNext.put_ItemCount(nextCount + movedCount);
    // The copied ends still count from this page's start, and the old ones from before the shift.
    // With start 20, ends 30 and 45 become 10 and 25, and an old end of 8 becomes 33.
    ioNext.AddToEntries(1, movedCount + 1, -static_cast<std::int32_t>(start));
    ioNext.AddToEntries(movedCount + 1, nextCount + movedCount + 1, static_cast<std::int32_t>(moved));
    // Comes last because it zeroes the bytes and entries that were just copied.
    KeepFirstValues(inIndex);
}

// The item count must already be known to fit the page. Only the order is tested; it takes
// IsSound, which bounds the last end, to keep every entry inside the page.
bool VarCharPage::AreEntriesInOrder() const {
    // The table grows downwards, so in the order of its bytes no end may lie above the one before it. A
    // page's first write asks this, and a page holds hundreds of ends: eight pairs are looked at a time, the
    // saturated difference of each nonzero only where the two are out of order.
    const std::uint32_t count = get_ItemCount();
    const std::uint8_t* table = mBytes + EntryOffset(count);
    __m128i misordered = _mm_setzero_si128();
    std::uint32_t at = 0;
    // Eight pairs span nine entries, and the ninth is at most entry 0, so the load stays within
    // the table. An earlier end of 5 against a later 9 saturates to 0, while 9 against 5 leaves 4.
    for (; at + 8 <= count; at += 8) {
        const __m128i later = _mm_loadu_si128(reinterpret_cast<const __m128i*>(table + at * kEntrySize));
        const __m128i earlier =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(table + (at + 1) * kEntrySize));
        misordered = _mm_or_si128(misordered, _mm_subs_epu16(earlier, later));
    }
    bool isInOrder = _mm_movemask_epi8(_mm_cmpeq_epi8(misordered, _mm_setzero_si128())) == 0xFFFF;
    for (; at < count; ++at) {
        isInOrder &= LoadNumber<std::uint16_t>(table + (at + 1) * kEntrySize, false) <=
                     LoadNumber<std::uint16_t>(table + at * kEntrySize, false);
    }
    return isInOrder;
}

void VarCharPage::SwapBytes(bool inIsNative) {
    const auto count =
        std::min<std::uint32_t>(LoadNumber<std::uint16_t>(mBytes + kCountOffset, !inIsNative), kMaxItemCount);
    // Runs from the last entry to the end of the page, so entry 0 and the count are reversed too,
    // while the values' bytes stay as they are.
    for (std::uint32_t offset = EntryOffset(count); offset < kPageSize; offset += kEntrySize) {
        std::swap(mBytes[offset], mBytes[offset + 1]);
    }
}

}  // namespace ork
