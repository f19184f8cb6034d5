#pragma once

#include <cstring>
#include <functional>
#include <span>
#include <utility>

#include "ORK/prot/Structure/Tables/Derived/Columns/ORK_DerivedField.h"
#include "ZShared/Containers/LargeVector.h"
#include "ZShared/Values/I_Value.h"
#include "ZShared/Values/Value_Numeric.h"
#include "ZShared/Values/Value_string.h"

namespace ork {

/// A column that keeps its values in memory, packed by type. The n-th value appended has RecID n.
class ValueField final : public DerivedField {
public:
    /// The column is nullable and computed, whatever inType says, unless inIsAsDeclared: it then reports
    /// the flags of inType, and its value is nullable only as inType's value is. Room is made for
    /// inExpectedCount values.
    ValueField(String inName, ColumnType inType, bool inIsAsDeclared = false,
               std::size_t inExpectedCount = 0);
    ValueField(LastingName inName, ColumnType inType, bool inIsAsDeclared, std::size_t inExpectedCount);
    /// Leaves the memory of a small column to the next ones made on this thread.
    ~ValueField() override;
    /// Gives back the memory that the calling thread keeps for its next columns, for a caller that counts
    /// the blocks that a piece of work leaves allocated.
    static void GiveBackSpares();

    std::uint32_t get_Count() const { return static_cast<std::uint32_t>(mNulls.size() - 1); }

    /// Makes room for inCount more values, so that appending them one by one copies nothing.
    void Reserve(std::size_t inCount);
    /// Has the memory of the room made for more values backed now, leaving the column as it is: a thread
    /// other than the one that fills the column may bear that cost of fresh memory, while no other thread
    /// uses the column.
    void FaultInRoom();
    /// Converts the value to the column's type.
    void Append(const I_Value& inValue);
    /// Appends the column's own value, which is of its type already: for a maker that writes its rows
    /// through the column's value.
    void AppendCurrent();
    /// Appends inCount texts, the n-th of which inTextAt gives for n from 0, as putting each into the
    /// column's value and appending it would: a STRING, VARCHAR or TEXT takes each directly, cut to the
    /// column's length. inTextAt may be asked for a text more than once, and gives the same text each time.
    /// A template, so that the maker's way to its texts is inlined into the loop that copies them.
    template <class TextAt>
    void AppendTexts(std::size_t inCount, const TextAt& inTextAt);
    /// Appends inCount numbers given in the same way, none of them NULL, each of which the column's type
    /// holds.
    void AppendIntegers(std::size_t inCount, const std::function<std::int64_t(std::size_t)>& inNumberAt);
    /// The same for numbers that are ready in a list: a column of integers copies them whole.
    void AppendIntegers(std::span<const std::int64_t> inNumbers);
    /// The same for counts, which a column of integers takes in one loop.
    void AppendIntegers(std::span<const std::uint32_t> inNumbers);
    /// Appends real numbers, none of them NULL, each as putting it into the column's value and appending it
    /// would, without the conversions that appending another value asks for.
    void AppendReals(std::span<const double> inNumbers);
    /// The same for a text, which goes into the column directly where the column's type keeps it whole, so
    /// that a long text is not first copied into a value.
    void AppendText(std::u16string_view inText);
    void AppendNull();
    /// Drops all values, and gives their memory back.
    void Clear();
    /// Drops all values, keeping the room of a small column, and takes inValue, a new value of the column's
    /// type made as the column's first one was, or keeps its own where inValue is null, which the caller has
    /// set back as such a new one would start: for a column that its table gave back (get_IsAsMade), to
    /// serve another table as a new column would. Room is made for inExpectedCount values.
    void Restart(smart_ptr<I_Value> inValue, std::size_t inExpectedCount);
    /// Copies the values that any field has at the records, a batch at a time where the types allow.
    void AppendFrom(I_FieldEx& inSource, std::span<const RecID> inRecIDs);
    /// Copies every value of another column, in its order, as AppendFrom would with its RecIDs from 1 on:
    /// where both pack numbers alike, their slots are copied whole.
    void AppendAll(ValueField& inSource);
    /// Appends as many values as there are records: the value at inRecIDs[i] becomes the inPlaces[i]-th of
    /// them, counting from 0. Each place comes once. Records read fastest in ascending order.
    void AppendPlaced(I_FieldEx& inSource, std::span<const RecID> inRecIDs,
                      std::span<const std::uint32_t> inPlaces);

    std::uint32_t ReadValue(RecID inRecID, I_Value& ioValue) override;
    /// Reads the value at inRecID into the column's own value, as reading the record does. Inlined, since it
    /// runs for each value of each row that a host fetches.
    void ReadCurrent(RecID inRecID);
    /// Whether inValue is of the class and type of the column's own value, as the value of a column that
    /// shows this one is made: ReadInto may then be given it.
    bool IsOfOwnClass(const I_Value& inValue) const;
    /// Reads the value at inRecID into ioValue, which IsOfOwnClass, as ReadValue would, without its virtual
    /// calls where the class allows. Inlined, for the columns of a result that show this one.
    void ReadInto(RecID inRecID, I_Value& ioValue) const;
    void ReadIntegers(std::span<const RecID> inRecIDs, std::span<std::int64_t> outValues,
                      std::span<std::uint8_t> outNulls) override;
    void ReadDoubles(std::span<const RecID> inRecIDs, std::span<double> outValues,
                     std::span<std::uint8_t> outNulls) override;
    void ReadTexts(std::span<const RecID> inRecIDs, TextBatch& outTexts,
                   std::span<std::uint8_t> outNulls) override;

private:
    enum class EPacking { kInteger, kReal, kText, kBytes };
    /// The column's own value where it is of a class that ReadCurrent writes without a virtual call.
    enum class EOwnValue : std::uint8_t { kOther, kBoolean, kInteger, kLLong, kReal, kText };

    static EPacking PackingOf(const I_Value& inValue);
    EOwnValue OwnValueOf(const I_Value& inValue) const;
    /// Puts the slot's kept value, not NULL, into ioValue, of the class of the column's own value, without a
    /// virtual call, where its class and the number allow; false where they do not.
    bool PutIntoOwnClass(std::size_t inSlot, I_Value& ioValue) const;
    void MakeStart(bool inIsAsDeclared, std::size_t inExpectedCount);
    bool CanCopyInBatches(const I_FieldEx& inSource) const;
    void AppendBatch(I_FieldEx& inSource, std::span<const RecID> inRecIDs, TextBatch& ioTexts);
    template <class Number>
    void AppendPlacedNumbers(I_FieldEx& inSource, std::span<const RecID> inRecIDs,
                             std::span<const std::uint32_t> inPlaces, LargeVector<Number>& ioNumbers);
    void AppendBytes(std::span<const std::byte> inBytes);
    /// Makes room for inCount bytes after the last slot's.
    void MakeByteRoom(std::size_t inCount);
    /// The same where the bytes in use end at inEnd, as they do while slots are being filled.
    void MakeByteRoomAfter(std::size_t inEnd, std::size_t inCount);
    std::size_t SlotOf(RecID inRecID) const { return inRecID < mNulls.size() ? inRecID : 0; }
    std::span<const std::uint8_t> BytesAt(std::size_t inSlot) const;
    // Puts the slot's kept value, or NULL, into a value of the field's own type.
    void PutSlotInto(std::size_t inSlot, I_Value& ioValue) const;

    const EPacking mPacking;
    /// Of mType.value, which changes only when the column is made and restarted.
    EOwnValue mOwnValue = EOwnValue::kOther;
    // Slot 0 holds a NULL, which is what RecID 0 reads. A column of a large result has a slot for each of
    // many rows.
    LargeVector<std::uint8_t> mNulls;
    LargeVector<std::int64_t> mIntegers;
    LargeVector<double> mReals;
    /// The bytes of the slots one after the other, and room for more: they fill it up to the last end.
    LargeBuffer<std::uint8_t> mBytes;
    std::size_t mByteRoom = 0;
    /// Where the bytes of each slot end.
    LargeVector<std::size_t> mEnds;
};

template <class TextAt>
void ValueField::AppendTexts(std::size_t inCount, const TextAt& inTextAt) {
    using enum EValueType;
    Reserve(inCount);
    I_Value& value = *mType.value;
    const EValueType type = get_Type();
    const bool isDirect =
        mPacking == EPacking::kText && (type == kVarChar || type == kString || type == kText);
    if (!isDirect) {
        for (std::size_t index = 0; index < inCount; ++index) {
            value.put_String(inTextAt(index));
            AppendCurrent();
        }
        return;
    }
    const std::uint32_t maxChars = value.get_MaxChars();
    // None of the new slots is NULL; each text is asked for once, and copied in, and room made for one grows
    // at least twice as large.
    std::size_t end = mEnds.empty() ? 0 : mEnds.back();
    mNulls.resize(mNulls.size() + inCount);
    const std::size_t first = mEnds.size();
    mEnds.resize(first + inCount);
    for (std::size_t index = 0; index < inCount; ++index) {
        std::u16string_view kept = inTextAt(index);
        if (maxChars != 0 && kept.size() > maxChars) {
            kept = CutText(kept, maxChars);
        }
        const std::size_t size = kept.size() * sizeof(char16_t);
        if (end + size > mByteRoom) {
            MakeByteRoomAfter(end, size);
        }
        if (size != 0) {
            std::memcpy(mBytes.get() + end, kept.data(), size);
        }
        end += size;
        mEnds[first + index] = end;
    }
}

inline void ValueField::PutSlotInto(std::size_t inSlot, I_Value& ioValue) const {
    if (mNulls[inSlot] != 0) {
        ioValue.put_IsNull(true);
    } else if (mPacking == EPacking::kInteger) {
        ioValue.put_LLong(mIntegers[inSlot]);
    } else if (mPacking == EPacking::kReal) {
        ioValue.put_Double(mReals[inSlot]);
    } else {
        ioValue.put_Data(BytesAt(inSlot));
    }
}

inline bool ValueField::PutIntoOwnClass(std::size_t inSlot, I_Value& ioValue) const {
    switch (mOwnValue) {
        case EOwnValue::kBoolean: static_cast<Value_byte&>(ioValue).Set(mIntegers[inSlot] != 0); return true;
        case EOwnValue::kInteger: {
            // A number beyond the type's limits takes the setter's road, which refuses it.
            const std::int64_t number = mIntegers[inSlot];
            if (!std::in_range<std::int32_t>(number)) {
                return false;
            }
            static_cast<Value_long&>(ioValue).Set(static_cast<std::int32_t>(number));
            return true;
        }
        case EOwnValue::kLLong: static_cast<Value_llong&>(ioValue).Set(mIntegers[inSlot]); return true;
        case EOwnValue::kReal:
            static_cast<Value_double&>(ioValue).Set(CanonicalReal(mReals[inSlot]));
            return true;
        case EOwnValue::kText: {
            // Kept units are whole, at an even address, and never the value's own; other bytes take the
            // general road.
            const std::span<const std::uint8_t> bytes = BytesAt(inSlot);
            if (((bytes.size() | reinterpret_cast<std::uintptr_t>(bytes.data())) & 1) != 0) {
                return false;
            }
            static_cast<Value_string&>(ioValue).PutUnits(
                {reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / sizeof(char16_t)});
            return true;
        }
        case EOwnValue::kOther: break;
    }
    return false;
}

inline void ValueField::ReadInto(RecID inRecID, I_Value& ioValue) const {
    const std::size_t slot = SlotOf(inRecID);
    if (mOwnValue == EOwnValue::kOther || mNulls[slot] != 0 || !PutIntoOwnClass(slot, ioValue)) {
        PutSlotInto(slot, ioValue);
    }
}

inline void ValueField::ReadCurrent(RecID inRecID) {
    ReadInto(inRecID, *mType.value);
    put_IsValueChanged(false);
}

inline std::span<const std::uint8_t> ValueField::BytesAt(std::size_t inSlot) const {
    const std::size_t start = inSlot == 0 ? 0 : mEnds[inSlot - 1];
    return {mBytes.get() + start, mEnds[inSlot] - start};
}

}  // namespace ork
