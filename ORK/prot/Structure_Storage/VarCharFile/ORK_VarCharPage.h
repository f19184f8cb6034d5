#pragma once

#include <cstdint>
#include <span>

#include "ORK/publ/Storage/ORK_StorageTypes.h"
#include "ZShared/Objects/ByteOrder.h"
#include "ZShared/Objects/Types.h"

namespace ork {

/// A view of one page of a var-char file. The values lie packed from the page's start; their
/// count is in the last two bytes, and below it a table of their ends grows downwards.
/// Values are counted from 0. The caller marks the page dirty before changing it.
class VarCharPage {
public:
    using Value = std::span<const std::uint8_t>;

    static constexpr std::uint32_t kEntrySize = sizeof(std::uint16_t);
    static constexpr std::uint32_t kCountOffset = kPageSize - kEntrySize;
    static constexpr std::uint32_t kFirstEntryOffset = kCountOffset - kEntrySize;
    static constexpr std::uint32_t kMaxItemCount = kFirstEntryOffset / kEntrySize;

    explicit VarCharPage(std::uint8_t* ioBytes) : mBytes(ioBytes) {}

    std::uint32_t get_ItemCount() const { return LoadNumber<std::uint16_t>(mBytes + kCountOffset, false); }

    /// Where value inIndex starts, which is also where the one before it ends.
    std::uint32_t get_Entry(std::uint32_t inIndex) const {
        return LoadNumber<std::uint16_t>(mBytes + EntryOffset(inIndex), false);
    }

    /// Where the table of ends begins; no value may reach beyond it.
    std::uint32_t get_TableOffset() const { return EntryOffset(get_ItemCount()); }

    /// True when the count and the last end fit the page. All that follows relies on it.
    bool IsSound() const {
        return get_ItemCount() <= kMaxItemCount && get_Entry(get_ItemCount()) <= get_TableOffset();
    }

    /// True when no value ends before it starts.
    bool AreEntriesInOrder() const;

    /// Fails with ERR_INTERNAL_VARCHAR_CORRUPTED when the value's ends make no sense.
    Value get_Value(std::uint32_t inIndex) const {
        const std::uint32_t start = get_Entry(inIndex);
        const std::uint32_t end = get_Entry(inIndex + 1);
        if (start > end || end > kFirstEntryOffset) [[unlikely]] {
            ThrowCorrupted();
        }
        return {mBytes + start, end - start};
    }

    /// Calls inVisit(k, value, isReadablePast) for values inFirst + k, k from 0 below inCount, in order, as
    /// get_Value gives each: isReadablePast where at least inPast more bytes of the page follow the value.
    /// One after another, each value starts where the one before it ends, so that each costs one entry.
    template <class Visit>
    void ForEachValue(std::uint32_t inFirst, std::uint32_t inCount, std::uint32_t inPast,
                      Visit&& inVisit) const {
        const std::uint32_t readableEnd = kPageSize - inPast;
        std::uint32_t start = get_Entry(inFirst);
        std::uint32_t k = 0;
        // While the values end before readableEnd, one comparison checks each: an end before its start wraps
        // round.
        if (start <= readableEnd) {
            for (; k < inCount; ++k) {
                const std::uint32_t end = get_Entry(inFirst + k + 1);
                if (end - start > readableEnd - start) [[unlikely]] {
                    break;
                }
                inVisit(k, Value(mBytes + start, end - start), true);
                start = end;
            }
        }
        for (; k < inCount; ++k) {
            const std::uint32_t end = get_Entry(inFirst + k + 1);
            if (start > end || end > kFirstEntryOffset) {
                ThrowCorrupted();
            }
            inVisit(k, Value(mBytes + start, end - start), end <= readableEnd);
            start = end;
        }
    }

    bool HasRoomFor(std::uint32_t inLength) const { return get_FreeBytes() >= inLength + kEntrySize; }
    void AppendValue(Value inValue);

    /// Answers how many of them did not fit.
    std::uint32_t AppendEmptyValues(std::uint32_t inCount);

    bool CanReplaceValue(std::uint32_t inIndex, std::uint32_t inLength) const;
    void ReplaceValue(std::uint32_t inIndex, Value inValue);
    /// Empties the values of inRecIDs, strictly ascending and all on this page, whose first value is that of
    /// inFirstRecID: in one pass, the page ends as ReplaceValue with an empty value for each in turn leaves
    /// it. The entries must be in order.
    void EmptyValues(std::span<const RecID> inRecIDs, RecID inFirstRecID);
    /// True when every byte between the values and the table of ends is zero.
    bool IsFreeSpaceClear() const;

    /// Drops all values but the first inCount.
    void KeepFirstValues(std::uint32_t inCount);

    /// The first value to move away so that value inIndex can grow to inLength. The page holds
    /// at least two values, and both halves will hold at least one.
    std::uint32_t ChooseSplit(std::uint32_t inIndex, std::uint32_t inLength) const;

    /// The first of the values to move to the front of inNext, a sound page, so that value inIndex can grow
    /// to inLength where it then lies: the values after it, else it and those; 0 when neither fits.
    std::uint32_t ChooseShare(const VarCharPage& inNext, std::uint32_t inIndex, std::uint32_t inLength) const;

    /// Moves the values from inIndex on to the front of ioNext, a sound page that has room for them, or
    /// an empty one. The entries of both must be in order.
    void MoveValuesToFrontOf(VarCharPage& ioNext, std::uint32_t inIndex);

    /// Room held open after one value, so that values written one after another in RecID order each move
    /// only what lies between them instead of all that follows. While it is open the values after inIndex
    /// lie inRoom bytes higher, their entries say where, and only these operations may be used on the page.
    ///
    /// True when the room can be opened after value inIndex: values follow, the page has free bytes, and the
    /// entries are in order.
    bool CanOpenRoomAfter(std::uint32_t inIndex) const;
    /// Moves the values after inIndex up against the table, so that all the free bytes are the room.
    void OpenRoomAfter(std::uint32_t inIndex);
    /// Moves the room on from after inFrom to after inTo, a later value.
    void MoveRoom(std::uint32_t inFrom, std::uint32_t inTo, std::uint32_t inRoom);
    /// True when value inIndex, which the room follows, can take inLength bytes, as CanReplaceValue asks.
    bool FitsBeforeRoom(std::uint32_t inIndex, std::uint32_t inRoom, std::uint32_t inLength) const {
        return inLength <= ValueBeforeRoom(inIndex, inRoom).size() ||
               inLength - ValueBeforeRoom(inIndex, inRoom).size() < inRoom;
    }
    /// Replaces value inIndex, which the room follows and which must fit; answers the room left.
    std::uint32_t ReplaceValueBeforeRoom(std::uint32_t inIndex, Value inValue);
    /// Puts the values after inIndex back in place and zeroes the room, which leaves the page as
    /// ReplaceValue would have.
    void CloseRoom(std::uint32_t inIndex, std::uint32_t inRoom);

    /// Reverses the bytes of the count and of the table, given the order that they are in now.
    void SwapBytes(bool inIsNative);

    [[noreturn]] static void ThrowCorrupted();

    static std::uint32_t EntryOffset(std::uint32_t inIndex) {
        return kFirstEntryOffset - inIndex * kEntrySize;
    }

private:
    std::uint32_t get_UsedBytes() const { return get_Entry(get_ItemCount()); }
    std::uint32_t get_FreeBytes() const { return get_TableOffset() - get_UsedBytes(); }
    std::uint32_t get_CheckedEntry(std::uint32_t inIndex) const;
    void put_ItemCount(std::uint32_t inCount);
    void put_Entry(std::uint32_t inIndex, std::uint32_t inOffset);
    void ShiftEntriesAfter(std::uint32_t inIndex, std::int32_t inDistance);
    /// Adds inDistance to entries inFirst up to but not including inEnd.
    void AddToEntries(std::uint32_t inFirst, std::uint32_t inEnd, std::int32_t inDistance);
    Value ValueBeforeRoom(std::uint32_t inIndex, std::uint32_t inRoom) const {
        return {mBytes + get_Entry(inIndex), get_Entry(inIndex + 1) - inRoom - get_Entry(inIndex)};
    }

    std::uint8_t* mBytes;
};

}  // namespace ork
