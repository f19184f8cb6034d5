/*
 * Decides whether a pointer field may refer to a key field, and throws an xLinkError at the first
 * rule that is broken. The declarations of the two fields are compared first, and the stored
 * pointers are read only after those cheap tests have passed. Plain integer fields are checked
 * against a set of all keys held in memory, other fields by one search of the key for each
 * candidate record. Both ways report the same orphan: the first record met that holds the least
 * value without a key.
 */
#include "ORK/prot/Structure/Links/LinkOnValues/ORK_LinkFieldChecks.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "ORK/prot/Structure/Links/LinkOnValues/ORK_LinkFields.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ORK/publ/Table/ORK_I_TableStorage.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/RowSets/RowSetIterator.h"

namespace ork {
namespace {

// The sizes are compared in one direction: a key that allocates 4 bytes fits a pointer of 8, while
// a key of 8 bytes with a pointer of 4 throws. A pointer wider than its key passes, because it can
// still hold each key value.
void CheckTypes(const I_FieldEx& inKey, const I_FieldEx& inPointer) {
    const I_Value& key = *inKey.get_Value();
    const I_Value& pointer = *inPointer.get_Value();
    if (key.get_Category() != pointer.get_Category() || inPointer.get_Type() == EValueType::kObjectPtr) {
        throw xLinkError(ERR_LINK_BAD_PTR_TYPE, inPointer.get_Name(), inKey.get_Name());
    }
    if (key.get_Allocated() > pointer.get_Allocated()) {
        throw xLinkError(ERR_LINK_BAD_PTR_SIZE, inPointer.get_Name(), inKey.get_Name());
    }
}

// The order of the tests decides which error is reported when several rules are broken. A pointer
// must be nullable as soon as one of the two rules can write NULL into it.
void CheckAttributes(const I_FieldEx& inKey, const I_FieldEx& inPointer, LinkRules inRules) {
    const bool setsNull =
        inRules.onDeletion == EOnDeletion::kSetNull || inRules.onUpdate == EOnUpdate::kSetNull;
    if (setsNull && !inPointer.get_Nullable()) {
        throw xLinkError(ERR_LINK_PTR_NOT_NULLABLE, inPointer.get_Name());
    }
    // A record number needs neither the unique flag nor an index: LinkFields finds its holder by
    // asking the table whether that record exists.
    if (!IsRecordNumber(inKey) && !inKey.get_Unique()) {
        throw xLinkError(ERR_LINK_KEY_NOT_UNIQUE, inKey.get_Name());
    }
    if (!IsRecordNumber(inKey) && !inKey.get_Indexed()) {
        throw xLinkError(ERR_LINK_KEY_NOT_INDEXED, inKey.get_Name());
    }
    if (!inPointer.get_Indexed()) {
        throw xLinkError(ERR_LINK_PTR_NOT_INDEXED, inPointer.get_Name());
    }
}

/// Whether every value of the field reads exactly as a signed 64-bit number and compares as one.
bool IsPlainInteger(const I_FieldEx& inField) {
    // A type that is not listed here takes the general way, with one I_Value compared to another.
    switch (inField.get_Type()) {
        case EValueType::kByte:
        case EValueType::kShort:
        case EValueType::kUShort:
        case EValueType::kLong:
        case EValueType::kULong:
        case EValueType::kLLong: return true;
        default: return false;
    }
}

/// Calls inAction with each batch of the records and the fields' numbers for them; NULLs are left out.
template <class Action>
void ForEachIntegerBatch(I_FieldEx& inField, const I_RowSet& inRecords, Action inAction) {
    constexpr std::size_t kBatchSize = 8192;
    std::vector<RecID> batch;
    std::vector<std::int64_t> numbers(kBatchSize);
    std::vector<std::uint8_t> nulls(kBatchSize);
    const auto flush = [&] {
        // The buffers keep their full size, so the spans are cut to the batch: 20000 records are
        // read as 8192, 8192 and 3616.
        inField.ReadIntegers(batch, std::span(numbers).first(batch.size()),
                             std::span(nulls).first(batch.size()));
        for (std::size_t at = 0; at < batch.size(); ++at) {
            if (nulls[at] == 0) {
                inAction(batch[at], numbers[at]);
            }
        }
        batch.clear();
    };
    batch.reserve(kBatchSize);
    for (const RecID recID : inRecords) {
        batch.push_back(recID);
        if (batch.size() == kBatchSize) {
            flush();
        }
    }
    // Reads the rest that did not fill a batch. The batch is empty here when the count is a
    // multiple of kBatchSize, or when there are no records.
    flush();
}

/// The integer keys, read once: a bit for each number of their range where they lie close together, as
/// numbered keys do, else the sorted numbers.
class IntegerKeys {
public:
    explicit IntegerKeys(I_FieldEx& inKey) {
        if (const smart_ptr<I_RowSet> records = inKey.get_TablePtr()->SelectAllRecords()) {
            mSorted.reserve(records->get_Count());
            ForEachIntegerBatch(inKey, *records,
                                [&](RecID, std::int64_t inNumber) { mSorted.push_back(inNumber); });
        }
        // Both forms need the order: the binary search directly, and the bits to take their range
        // from the first and last number.
        std::ranges::sort(mSorted);
        constexpr std::uint64_t kBitsForEachKey = 64;
        // A sorted number takes 64 bits, so below this limit the bits need no more room than the
        // numbers. Keys 1 to 1000 span 999, less than 64000, and get 1000 bits; keys 10, 12 and
        // 500 span 490, not less than 192, and stay a sorted list. The subtraction is unsigned
        // because the distance between two signed 64-bit numbers can overflow a signed one.
        if (!mSorted.empty() &&
            static_cast<std::uint64_t>(mSorted.back()) - static_cast<std::uint64_t>(mSorted.front()) <
                kBitsForEachKey * mSorted.size()) {
            mLowest = mSorted.front();
            mBits.resize(static_cast<std::uint64_t>(mSorted.back() - mLowest) + 1);
            for (const std::int64_t number : mSorted) {
                mBits[static_cast<std::uint64_t>(number - mLowest)] = true;
            }
        }
    }

    bool Contains(std::int64_t inNumber) const {
        // No bits means keys that lie far apart or no keys at all; in the latter case the search
        // of the empty list finds nothing.
        if (mBits.empty()) {
            return std::ranges::binary_search(mSorted, inNumber);
        }
        // A number below mLowest wraps to a place past the last bit, so one comparison covers both
        // ends. With mLowest 10, number 12 gives place 2, and number 7 gives 2^64 - 3, which is
        // out of range.
        const std::uint64_t place =
            static_cast<std::uint64_t>(inNumber) - static_cast<std::uint64_t>(mLowest);
        return place < mBits.size() && mBits[place];
    }

private:
    std::vector<std::int64_t> mSorted;
    std::int64_t mLowest = 0;
    std::vector<bool> mBits;
};

/// The orphan of CheckPointerValuesHaveKeys for integer fields: the keys are read once, and each pointer
/// looked up among them, instead of one search of the key's index for each record.
RecID FindIntegerOrphan(I_FieldEx& inKey, I_FieldEx& inPointer, const I_RowSet& inPointers) {
    const IntegerKeys keys(inKey);
    RecID orphan = 0;
    std::int64_t least = std::numeric_limits<std::int64_t>::max();
    ForEachIntegerBatch(inPointer, inPointers, [&](RecID inRecID, std::int64_t inNumber) {
        // The comparison comes first, so a number that cannot become the least is not looked up.
        // It is strict, so the first record of equal values stays: if records 3, 5 and 9 hold 70,
        // 40 and 40, none of them a key, the answer is 5. The test for orphan 0 lets in a pointer
        // that equals the starting value of least.
        if ((orphan == 0 || inNumber < least) && !keys.Contains(inNumber)) {
            orphan = inRecID;
            least = inNumber;
        }
    });
    return orphan;
}

/// Names the first record of the least value that is no key.
void CheckPointerValuesHaveKeys(I_FieldEx& inKey, I_FieldEx& inPointer) {
    // A key that is a record number or is flagged kFieldIndexByWords goes through HasHolder, which
    // treats both specially.
    const bool isIntegerPair = IsPlainInteger(inKey) && IsPlainInteger(inPointer) && !IsRecordNumber(inKey) &&
                               !inKey.HasFlags(kFieldIndexByWords);
    LinkFields keys(std::array{&inKey});
    LinkFields pointers(std::array{&inPointer});
    // A NULL pointer refers to nothing and needs no key.
    const smart_ptr<I_RowSet> records = pointers.FindNotNulls();
    if (!records) {
        return;
    }
    RecID orphan = 0;
    if (isIntegerPair) {
        orphan = FindIntegerOrphan(inKey, inPointer, *records);
    } else {
        smart_ptr<I_Value> leastValue;
        for (const RecID recID : *records) {
            const LinkValues& pointer = pointers.ReadStored(recID);
            if ((!leastValue || pointer.front()->Compare(*leastValue) < 0) && !keys.HasHolder(pointer)) {
                orphan = recID;
                // Cloned, because the next ReadStored overwrites the buffer that the reference
                // names.
                leastValue = pointer.front()->Clone();
            }
        }
    }
    if (orphan != 0) {
        throw xLinkError(ERR_LINK_NO_KEY_VALUE_FOUND_RECORDS_COULD_NOT_BE_LINKED, inPointer.get_Name(),
                         ToString(orphan), inKey.get_Name());
    }
}

}  // namespace

void CheckLinkOnValuesFields(I_FieldEx& inKey, I_FieldEx& inPointer, LinkRules inRules) {
    CheckTypes(inKey, inPointer);
    CheckAttributes(inKey, inPointer, inRules);
    const I_TableEx& table = *inPointer.get_TablePtr();
    // With no stored pointers there is nothing to look up. An empty key table is no such shortcut,
    // since each pointer that is not NULL is then an orphan.
    if (table.get_Storage()->get_IsOpen() && table.get_RecordCount() != 0) {
        CheckPointerValuesHaveKeys(inKey, inPointer);
    }
}

}  // namespace ork
