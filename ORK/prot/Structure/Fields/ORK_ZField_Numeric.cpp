/*
 * Reads, writes and searches columns of fixed-size numbers, one slot a record, in the C++ type in
 * which the field's current value is stored. VisitStoredType picks that type once for a call, and
 * the templates behind it then run over the data file without asking again for each number.
 * Records come as a list of RecIDs or as a BitSet; many of the bulk methods return false to
 * decline, and the caller must then go another way. NULLs are marks in a file of their own, so a
 * number alone does not tell whether it counts. The smaller classes at the end add precision and
 * scale, defaults kept as numbers, enumerated types, and values made from the RecID itself.
 */
#include "ORK/prot/Structure/Fields/ORK_ZField_Numeric.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <type_traits>

#include "ORK/prot/Structure/Fields/Search/ORK_NumberScan.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_PinnedReads.h"
#include "ORK/prot/Structure_Storage/LogicalFile/ORK_FileOfBits.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_TextBatch.h"
#include "ORK/publ/Schema/ORK_I_Schema.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ORK/publ/Type/ORK_I_Type.h"
#include "ZShared/Containers/CopyBytes.h"
#include "ZShared/DateTime/DateTimeText.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Properties/StandardProperties.h"
#include "ZShared/RowSets/ArraySet.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Strings/NumberText.h"
#include "ZShared/Values/I_Type_Enumerated.h"
#include "ZShared/Values/ValueFactory.h"
#include "ZShared/Values/Value_Imp.h"

namespace ork {
namespace {

/// Calls inVisit with a zero of the C++ type in which the value is stored.
template <class Visit>
void VisitStoredType(const I_Value& inValue, Visit&& inVisit) {
    // The zero serves only to carry its type: callers take it as an unnamed T. inVisit has to
    // compile for each type named below, even those the field can never have, which is why some
    // callers guard their body with if constexpr.
    const EValueCategory category = inValue.get_Category();
    const std::uint32_t size = inValue.get_StorageSize();
    if (IsReal(category)) {
        return size == sizeof(float) ? inVisit(float{}) : inVisit(double{});
    }
    // A category not named here, such as that of a time, is taken as unsigned.
    const bool isSigned = category == EValueCategory::kSigned || category == EValueCategory::kDate ||
                          category == EValueCategory::kDateTime;
    switch (size) {
        case sizeof(std::uint8_t): return inVisit(std::uint8_t{});
        case sizeof(std::uint16_t): return isSigned ? inVisit(std::int16_t{}) : inVisit(std::uint16_t{});
        case sizeof(std::uint32_t): return isSigned ? inVisit(std::int32_t{}) : inVisit(std::uint32_t{});
        // Any size other than 1, 2 or 4 bytes is taken to be 8.
        default: return isSigned ? inVisit(std::int64_t{}) : inVisit(std::uint64_t{});
    }
}

/// Writes a slot of inSize bytes. For the usual sizes the copy is a single move rather than a call.
std::uint32_t WriteSlot(LogicalFile_Imp& ioFile, const std::uint8_t* inSlot, std::uint64_t inOffset,
                        std::uint32_t inSize) {
    switch (inSize) {
        case sizeof(std::uint32_t): return ioFile.Write(inSlot, inOffset, sizeof(std::uint32_t));
        case sizeof(std::uint64_t): return ioFile.Write(inSlot, inOffset, sizeof(std::uint64_t));
        default: return ioFile.Write(inSlot, inOffset, inSize);
    }
}

}  // namespace

// ZField_Numeric_imp

FieldFlags ZField_Numeric_imp::get_ForbiddenFlags() const {
    const EValueType type = get_Type();
    // The range test leans on the order of the EValueType enumerators: a type placed between
    // kMedium and kULLong would be counted in as well. For these types the hashed index is the
    // only flag forbidden; the base's list is not added to it.
    const bool canHoldRecID =
        (type >= EValueType::kMedium && type <= EValueType::kULLong) || type == EValueType::kMoney;
    return canHoldRecID ? kFieldIndexHashed : Field_Imp::get_ForbiddenFlags();
}

void ZField_Numeric_imp::ApplyProperties(const I_PropertyContainer* inProperties) {
    Field_Imp::ApplyProperties(inProperties);
    // The slot takes its size from mValue, so this comes after the base has applied the
    // properties. A column of doubles gets slots of 8 bytes.
    get_Storage().put_SlotSize(mValue->get_StorageSize());
}

std::uint32_t ZField_Numeric_imp::ReadStored(RecID inRecID, I_Value& outValue) {
    // The size of a number divides that of a page, so no slot lies across two.
    const FldStorage& storage = get_Storage();
    LogicalFile_Imp& file = storage.get_DataFile();
    outValue.ReadStored(file.ViewBytes(storage.get_SlotOffset(inRecID)).data(), file.get_NeedByteSwap());
    return storage.get_SlotSize();
}

// Shared by WriteStored and WriteNewRecord. The buffer has room for the widest number, 8 bytes;
// the value fills it in the byte order of the file, and only the slot's own size is then written,
// so a 2-byte number leaves the other 6 bytes unused.
inline std::uint32_t ZField_Numeric_imp::WriteNumber(RecID inRecID, const I_Value& inValue) {
    const FldStorage& storage = get_Storage();
    LogicalFile_Imp& file = storage.get_DataFile();
    std::uint8_t slot[sizeof(std::uint64_t)];
    inValue.WriteStored(slot, file.get_NeedByteSwap());
    return WriteSlot(file, slot, storage.get_SlotOffset(inRecID), storage.get_SlotSize());
}

std::uint32_t ZField_Numeric_imp::WriteStored(RecID inRecID, const I_Value& inValue) {
    return WriteNumber(inRecID, inValue);
}

// Copies doubles straight into their slots, without a value object for each. It declines for a
// method, for a field of another type and for slots that are not 8 bytes wide. A false comes
// before anything is written, so the caller can still write all the values in another way.
// inValues must be at least as long as inRecIDs.
bool ZField_Numeric_imp::WriteDoubles(std::span<const RecID> inRecIDs, std::span<const double> inValues) {
    FldStorage& storage = get_Storage();
    if (get_IsMethod() || mValue->get_Type() != EValueType::kDouble ||
        storage.get_SlotSize() != sizeof(double)) {
        return false;
    }
    CheckEncryptionKeyOfOwner();
    LogicalFile_Imp& file = storage.get_DataFile();
    // Each number goes into its slot as WriteNumber puts it there, and its NULL mark is cleared.
    if (std::ranges::find(inRecIDs, RecID{0}) == inRecIDs.end()) {
        // With no RecID 0 in the list each entry has a slot, so the file can take all the numbers
        // in one call and the marks can be cleared in another.
        file.WriteNumbers<double>(inValues.first(inRecIDs.size()), [&](std::size_t inPlace) {
            return storage.get_SlotOffset(inRecIDs[inPlace]);
        });
        storage.MarkNotNull(inRecIDs);
        Count(Field_Statistics::kWriteValue, inRecIDs.size());
        return true;
    }
    // RecID 0 has no slot, so its entry is passed over and its number dropped. For the RecIDs 5, 0
    // and 7 the first and third numbers are written, and the statistics count 2 writes.
    std::size_t written = 0;
    for (std::size_t i = 0; i < inRecIDs.size(); ++i) {
        if (inRecIDs[i] != 0) {
            file.WriteNumber<double>(storage.get_SlotOffset(inRecIDs[i]), inValues[i]);
            storage.MarkNull(inRecIDs[i], false);
            ++written;
        }
    }
    Count(Field_Statistics::kWriteValue, written);
    return true;
}

void ZField_Numeric_imp::WriteNewRecord(RecID inRecID) {
    // WriteNumber is handed over as the writer, so the number does not go through the virtual
    // WriteStored.
    WriteNewRecordBy(
        inRecID, [this](RecID inRecord, const I_Value& inValue) { return WriteNumber(inRecord, inValue); });
}

namespace {

/// T as the number that the kept bits stand for, as get_NumberPutter makes it.
template <class T>
T NumberOfBits(std::uint64_t inNumber) {
    // A real number always comes as the bits of a double, also for a column of floats, so it must
    // be turned back into a double before it is narrowed. An integer comes as 64 bits and is cut
    // to T. With T as double, 0x3FF0000000000000 gives 1.0; with T as std::int16_t, 64 set bits
    // give -1.
    if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(std::bit_cast<double>(inNumber));
    } else {
        return static_cast<T>(static_cast<std::int64_t>(inNumber));
    }
}

/// A putter into a value of class Value_Fixed<T, Face>, which sets its number as its ReadStored would.
template <class T, class Face>
ZField_Numeric_imp::NumberPutter FindFixedPutter(const I_Value& inTarget) {
    // The class is checked once here, so that the putter can do with a static_cast for each
    // number. The putter may therefore be used only on values of the same class as inTarget.
    if (!dynamic_cast<const Value_Fixed<T, Face>*>(&inTarget)) {
        return nullptr;
    }
    return [](std::uint64_t inNumber, I_Value& ioValue) {
        static_cast<Value_Fixed<T, Face>&>(ioValue).Set(NumberOfBits<T>(inNumber));
    };
}

}  // namespace

void ZField_Numeric_imp::PutNumber(std::uint64_t inNumber, I_Value& ioValue) const {
    // Looks the putter up anew at each call. Code that puts many numbers does better to fetch it
    // once from get_NumberPutter and keep it.
    get_NumberPutter()(inNumber, ioValue);
}

ZField_Numeric_imp::NumberPutter ZField_Numeric_imp::get_NumberPutter() const {
    NumberPutter putter = nullptr;
    VisitStoredType(*mValue, [&]<class T>(T) {
        putter = [](std::uint64_t inNumber, I_Value& ioValue) {
            const T number = NumberOfBits<T>(inNumber);
            // The number lies in memory in the machine's own byte order, whatever that of the
            // file, so ReadStored is told not to swap.
            ioValue.ReadStored(&number, false);
        };
    });
    return putter;
}

// Looks for a putter that sets the number directly in a value of the target's class. A real value
// may have either of two faces, so the second is tried when the first does not fit. For a target
// of another class the general putter is returned, which goes through the value's ReadStored; the
// result is thus never null.
ZField_Numeric_imp::NumberPutter ZField_Numeric_imp::get_NumberPutterInto(const I_Value& inTarget) const {
    NumberPutter putter = nullptr;
    VisitStoredType(*mValue, [&]<class T>(T) {
        putter = FindFixedPutter<T, I_Value>(inTarget);
        if constexpr (std::is_floating_point_v<T>) {
            putter = putter ? putter : FindFixedPutter<T, I_ValueApproximate>(inTarget);
        }
    });
    return putter ? putter : get_NumberPutter();
}

// The target must match the stored type of this column as well as being one of the three named
// classes. A 32-bit signed column with a target of 64 bits gives kOther, and so does any column of
// floats or of unsigned numbers.
ZField_Numeric_imp::EFixedClass ZField_Numeric_imp::get_FixedClassOf(const I_Value& inTarget) const {
    EFixedClass fixed = EFixedClass::kOther;
    VisitStoredType(*mValue, [&]<class T>(T) {
        if constexpr (std::is_same_v<T, double>) {
            fixed = dynamic_cast<const Value_Fixed<double, I_ValueApproximate>*>(&inTarget)
                        ? EFixedClass::kReal
                        : fixed;
        } else if constexpr (std::is_same_v<T, std::int32_t>) {
            fixed = dynamic_cast<const Value_Fixed<std::int32_t>*>(&inTarget) ? EFixedClass::kInteger : fixed;
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
            fixed = dynamic_cast<const Value_Fixed<std::int64_t>*>(&inTarget) ? EFixedClass::kLong : fixed;
        }
    });
    return fixed;
}

bool ZField_Numeric_imp::FilterColumn(Predicate_Field_ValuesAndRanges& inFilter, BitSet& ioRecords,
                                      std::uint32_t inLimit) {
    // The filter's values and ranges are turned into intervals of T before the scan, so each
    // number is compared in the type it is stored in, with no value object made for it.
    VisitStoredType(*mValue, [&]<class T>(T) {
        FilterByIntervals<T>(get_Storage().get_DataFile(), ioRecords, inLimit, ToIntervals<T>(inFilter));
    });
    return true;
}

// This field is the one searched, and the field in ioAlong is the one read in the same pass. The
// read field has to be a ZField_Numeric_imp too, since it is its own CanReadAlong that decides;
// for another class the cast gives null and the answer is false.
bool ZField_Numeric_imp::CanFilterColumnAlong(NumbersAlong& ioAlong, std::size_t inWordCount) {
    auto* read = dynamic_cast<ZField_Numeric_imp*>(&ioAlong.field);
    return read && read->CanReadAlong(ioAlong, *this, inWordCount);
}

bool ZField_Numeric_imp::FilterColumnAlong(Predicate_Field_ValuesAndRanges& inFilter, BitSet& ioRecords,
                                           NumbersAlong& ioAlong) {
    // A refusal leaves the set and isRead as they were, so the caller can still search and read
    // one after the other.
    if (!CanFilterColumnAlong(ioAlong, ioRecords.get_Words().size())) {
        return false;
    }
    // This cast cannot give null: CanFilterColumnAlong has just made the same one.
    auto* read = dynamic_cast<ZField_Numeric_imp*>(&ioAlong.field);
    VisitStoredType(*mValue, [&]<class T>(T) {
        UseIntervalTest<T>(ToIntervals<T>(inFilter), [&](const auto& inTest) {
            FilterPartsAlong<T>(ioRecords, inTest, *read, ioAlong);
        });
    });
    // Set only once the pass is done. It tells the caller that the numbers have been handed over,
    // besides the set being filtered.
    ioAlong.isRead = true;
    return true;
}

// Builds the filter over the searched column and gives it, with the pages pinned for it, to the
// field that is read, which then drives the pass. Integers are taken if their taker is set, and
// reals otherwise; only the reals carry a running sum.
template <class T, class Test>
void ZField_Numeric_imp::FilterPartsAlong(BitSet& ioRecords, const Test& inTest, ZField_Numeric_imp& ioRead,
                                          NumbersAlong& ioAlong) {
    UsePartFilter<T>(get_Storage().get_DataFile(), ioRecords.get_Words(), inTest,
                     [&](const PartFilter& inPartFilter, StPinnedWordPages& ioPages) {
                         if (ioAlong.integers) {
                             ioRead.ReadPartsAlong(ioRecords, inPartFilter, ioAlong.integers, *this, ioPages,
                                                   nullptr);
                         } else {
                             ioRead.ReadPartsAlong(ioRecords, inPartFilter, ioAlong.reals, *this, ioPages,
                                                   ioAlong.realSum);
                         }
                     });
}

bool ZField_Numeric_imp::CanReadAlong(const NumbersAlong& inAlong, ZField_Numeric_imp& inSearched,
                                      std::size_t inWordCount) {
    // Integers as ReadIntegers reads them.
    if (get_IsMethod() || get_TablePtr() != inSearched.get_TablePtr() ||
        (!inAlong.integers && !inAlong.reals) || (inAlong.integers && IsReal(mValue->get_Category()))) {
        return false;
    }
    LogicalFile_Imp& file = get_Storage().get_DataFile();
    LogicalFile_Imp& searched = inSearched.get_Storage().get_DataFile();
    // Both columns' pages stay pinned for the whole read.
    const std::uint64_t pinned =
        &file == &searched ? file.get_Length() : file.get_Length() + searched.get_Length();
    // When a field is searched and read in one, the two files are the same and its length counts
    // once: a file of 8 MB then asks for 8 MB of pinned pages, not 16.
    return CanReadNumberParts(file, inWordCount, pinned);
}

template <class Result>
void ZField_Numeric_imp::ReadPartsAlong(BitSet& ioRecords,
                                        const std::function<void(std::size_t, std::size_t)>& inFilter,
                                        const NumberParts<Result>& inTake,
                                        const ZField_Numeric_imp& inSearched, StPinnedWordPages& ioPages,
                                        RealSum* ioSum) {
    // The field's NULLs are left out of what is read, not of what the search keeps. The search has left out
    // those of its own column.
    smart_ptr<BitSet> notNull;
    FileOfBits* marks = get_Storage().get_NullFile();
    if (this != &inSearched && marks && marks->MayHoldSetBit()) {
        // The copy is made before the search has filtered anything, so it may still hold records
        // that the search will drop. It is no result, but a second mask over the records kept. The
        // result stays in ioRecords, where a record that matches the search remains even if the
        // field read along is NULL.
        notNull = MakeRef<BitSet>(ioRecords);
        if (const smart_ptr<I_RowSet> nulls = FindMarkedNulls(notNull.get())) {
            notNull->DifferenceInPlace(*nulls);
        }
    }
    const std::span<const BitSet::Word> kept =
        notNull ? notNull->get_Words() : std::span<const BitSet::Word>();
    // The search's filter is passed on with the pages it has pinned, so that one walk over the
    // words serves both columns. An empty span of kept words means that no record has to be left
    // out as NULL.
    VisitStoredType(*mValue, [&]<class T>(T) {
        ReadNumberParts<T, Result>(get_Storage().get_DataFile(), ioRecords.get_Words(), inTake, &inFilter,
                                   kept, &ioPages, ioSum);
    });
    // The filter has cleared bits in the words directly, so the count must be refreshed before it
    // is used for the statistics below.
    ioRecords.RefreshCount_1();
    Count(Field_Statistics::kReadValue, ioRecords.get_Count());
}

bool ZField_Numeric_imp::FilterIntegers(BitSet& ioRecords, const IntegerWordTest& inTest) {
    return FilterIntegersBy(ioRecords, inTest, nullptr);
}

bool ZField_Numeric_imp::FilterIntegersAlong(BitSet& ioRecords, const IntegerWordTest& inTest,
                                             NumbersAlong& ioAlong) {
    return FilterIntegersBy(ioRecords, inTest, &ioAlong);
}

// Serves both FilterIntegers and FilterIntegersAlong; ioAlong is null when nothing is read along.
// Each refusal comes before ioRecords is touched, so after a false the caller still has the set it
// passed in.
bool ZField_Numeric_imp::FilterIntegersBy(BitSet& ioRecords, const IntegerWordTest& inTest,
                                          NumbersAlong* ioAlong) {
    // As ReadIntegers reads them.
    if (get_IsMethod() || IsReal(mValue->get_Category())) {
        return false;
    }
    auto* read = ioAlong ? dynamic_cast<ZField_Numeric_imp*>(&ioAlong->field) : nullptr;
    if (ioAlong && (!read || !read->CanReadAlong(*ioAlong, *this, ioRecords.get_Words().size()))) {
        return false;
    }
    // Taken before NULLs and misses leave the set: the statistics count the records asked about,
    // not those found.
    const std::uint32_t count = ioRecords.get_Count();
    // The test sees only the number in the slot. NULL records must leave the set first, or
    // whatever number lies in their slots could pass for a match.
    if (const smart_ptr<I_RowSet> nulls = FindMarkedNulls(&ioRecords)) {
        ioRecords.DifferenceInPlace(*nulls);
    }
    VisitStoredType(*mValue, [&]<class T>(T) {
        // The test takes integers only, so nothing may be compiled here for float and double. A
        // column of reals has already been refused above.
        if constexpr (std::is_integral_v<T>) {
            if (read) {
                FilterPartsAlong<T>(ioRecords, inTest, *read, *ioAlong);
            } else {
                FilterNumbers<T>(get_Storage().get_DataFile(), ioRecords, kNoRecordLimit, inTest);
            }
        }
    });
    Count(Field_Statistics::kReadValue, count);
    if (ioAlong) {
        ioAlong->isRead = true;
    }
    return true;
}

template <class Result>
void ZField_Numeric_imp::ReadColumn(std::span<const RecID> inRecIDs, std::span<Result> outValues,
                                    std::span<std::uint8_t> outNulls) {
    // Numbers and marks are read apart, so the number given for a NULL record means nothing.
    // Callers have to look at outNulls before they use outValues.
    ReadStoredNumbers(inRecIDs, outValues);
    get_Storage().ReadNulls(inRecIDs, outNulls);
}

template <class Result>
bool ZField_Numeric_imp::ReadColumnParts(const BitSet& inRecords, const NumberParts<Result>& inTake,
                                         RealSum* ioSum) {
    LogicalFile_Imp& file = get_Storage().get_DataFile();
    // Must be asked before anything is taken: after a false no part has been handed to inTake, and
    // the caller can read the column by RecIDs instead.
    if (!CanReadNumberParts(file, inRecords.get_Words().size())) {
        return false;
    }
    // The NULLs are left out of a copy of the set; a column without one, as most are, is known to have none
    // once its marks have been surveyed.
    const BitSet* records = &inRecords;
    smart_ptr<BitSet> notNull;
    if (FileOfBits* marks = get_Storage().get_NullFile(); marks && marks->MayHoldSetBit()) {
        // The caller's set is constant and must keep its NULL records, so they are taken out of a
        // copy. Without marks the set itself is read and no copy is made.
        notNull = MakeRef<BitSet>(inRecords);
        if (const smart_ptr<I_RowSet> nulls = FindMarkedNulls(notNull.get())) {
            notNull->DifferenceInPlace(*nulls);
        }
        records = notNull.get();
    }
    VisitStoredType(*mValue, [&]<class T>(T) {
        // The NULLs have already left the set, so this read needs neither a filter nor a second
        // mask, unlike the one in ReadPartsAlong.
        ReadNumberParts<T, Result>(file, records->get_Words(), inTake, nullptr, {}, nullptr, ioSum);
    });
    // Counts the records asked for, those found NULL among them.
    Count(Field_Statistics::kReadValue, inRecords.get_Count());
    return true;
}

bool ZField_Numeric_imp::ReadIntegerParts(const BitSet& inRecords, const NumberParts<std::int64_t>& inTake) {
    // As ReadIntegers reads them.
    return !get_IsMethod() && !IsReal(mValue->get_Category()) && ReadColumnParts(inRecords, inTake, nullptr);
}

bool ZField_Numeric_imp::ReadDoubleParts(const BitSet& inRecords, const NumberParts<double>& inTake,
                                         RealSum* ioSum) {
    // Unlike ReadIntegerParts, this takes a column of any stored type.
    return !get_IsMethod() && ReadColumnParts(inRecords, inTake, ioSum);
}

template <class Rank>
bool ZField_Numeric_imp::SumPartsByGroup(const BitSet& inRecords, std::span<const Rank> inGroups,
                                         std::span<RealSum> ioSums) {
    LogicalFile_Imp& file = get_Storage().get_DataFile();
    // A NULL would leave its record's group without a number.
    if (get_IsMethod() || !get_Storage().get_HasFiles() || MayHoldNull() ||
        !CanReadNumberParts(file, inRecords.get_Words().size())) {
        return false;
    }
    bool isRead = false;
    VisitStoredType(*mValue, [&]<class T>(T) {
        // This step may decline as well. Its answer is passed on, and the reads are counted only
        // if they were made.
        isRead = SumGroupedNumberParts<T>(file, inRecords.get_Words(), inGroups, ioSums);
    });
    if (isRead) {
        Count(Field_Statistics::kReadValue, inRecords.get_Count());
    }
    return isRead;
}

bool ZField_Numeric_imp::SumDoublePartsByGroup(const BitSet& inRecords,
                                               std::span<const std::uint32_t> inGroups,
                                               std::span<RealSum> ioSums) {
    // Ranks of four bytes and of one byte, as in the next overload, go through the same template,
    // which differs only in the type of inGroups.
    return SumPartsByGroup(inRecords, inGroups, ioSums);
}

bool ZField_Numeric_imp::SumDoublePartsByGroup(const BitSet& inRecords,
                                               std::span<const std::uint8_t> inGroups,
                                               std::span<RealSum> ioSums) {
    return SumPartsByGroup(inRecords, inGroups, ioSums);
}

template <class Result>
bool ZField_Numeric_imp::ReadColumnInOrder(std::span<const RecID> inRecIDs,
                                           const MarkedParts<Result>& inTake) {
    // Without marks to read, each record's NULL is whether it is RecID 0.
    if (get_IsMethod() || !get_Storage().get_HasFiles() || MayHoldNull()) {
        return false;
    }
    bool isRead = false;
    VisitStoredType(*mValue, [&]<class T>(T) {
        // The reading may still be refused here, for instance where sharing it out does not pay,
        // so the caller must look at the answer before it relies on inTake having been called.
        isRead = ReadNumbersSharedInOrder<T, Result>(get_Storage().get_DataFile(), inRecIDs, inTake);
    });
    if (isRead) {
        Count(Field_Statistics::kReadValue, inRecIDs.size());
    }
    return isRead;
}

bool ZField_Numeric_imp::ReadIntegersInOrder(std::span<const RecID> inRecIDs,
                                             const MarkedParts<std::int64_t>& inTake) {
    // As ReadIntegers reads them.
    return !IsReal(mValue->get_Category()) && ReadColumnInOrder(inRecIDs, inTake);
}

bool ZField_Numeric_imp::ReadDoublesInOrder(std::span<const RecID> inRecIDs,
                                            const MarkedParts<double>& inTake) {
    return ReadColumnInOrder(inRecIDs, inTake);
}

bool ZField_Numeric_imp::ReadsManyAtRandomShared(std::size_t inCount) {
    // The order of the tests matters: the storage is asked whether it has files before its data
    // file is used. A count too small to make more than one range gives false at once.
    return !get_IsMethod() && CountRangesToShareOut(inCount) > 1 && get_Storage().get_HasFiles() &&
           get_Storage().get_DataFile().get_FitsCacheTwice();
}

void ZField_Numeric_imp::ReadAheadOfManyReads() {
    if (!get_IsMethod() && get_Storage().get_HasFiles()) {
        get_Storage().get_DataFile().ReadWholeAhead();
    }
}

bool ZField_Numeric_imp::MayHoldNull() {
    FileOfBits* marks = get_Storage().get_NullFile();
    // A true means only that a mark may be set, while a false is certain. A storage without a file
    // of marks gives false.
    return marks && marks->MayHoldSetBit();
}

void ZField_Numeric_imp::ReadStoredNumbers(std::span<const RecID> inRecIDs,
                                           std::span<std::int64_t> outValues) {
    // Each number is converted from its stored type to that of outValues. NULL marks are not
    // looked at; ReadColumn adds them.
    VisitStoredType(*mValue,
                    [&]<class T>(T) { ReadNumbers<T>(get_Storage().get_DataFile(), inRecIDs, outValues); });
    Count(Field_Statistics::kReadValue, inRecIDs.size());
}

void ZField_Numeric_imp::ReadStoredNumbers(std::span<const RecID> inRecIDs, std::span<double> outValues) {
    VisitStoredType(*mValue,
                    [&]<class T>(T) { ReadNumbers<T>(get_Storage().get_DataFile(), inRecIDs, outValues); });
    Count(Field_Statistics::kReadValue, inRecIDs.size());
}

bool ZField_Numeric_imp::ReadNullsShared(std::span<const RecID> inRecIDs, std::span<std::uint8_t> outNulls) {
    FldStorage& storage = get_Storage();
    FileOfBits* marks = storage.get_NullFile();
    const std::size_t ranges = CountRangesToShareOut(inRecIDs.size());
    // Without marks, with a single range, or with marks that do not fit the cache as asked, the
    // storage reads them itself. The answer means the same on both ways: whether any of the
    // records is NULL.
    if (!marks || ranges == 1 || !marks->get_FitsCacheTwice()) {
        storage.ReadNulls(inRecIDs, outNulls);
        return HoldsNonZeroByte(outNulls.first(inRecIDs.size()));
    }
    // A mark is a bit a record, so that millions of records at random meet every page of them.
    const std::uint64_t length = marks->get_Length();
    PagePins pins;
    PinnedPages bytes;
    // All pages are pinned before the ranges start, so that the ranges read plain memory and do
    // not go through the file. The division rounds up, so a last page that is only partly filled
    // is pinned too. The pins must last until all ranges are done.
    PinPages(*marks, std::vector<bool>((length + kPageSize - 1) / kPageSize, true), pins, bytes);
    const std::uint64_t header = marks->get_HeaderLength();
    // Each range has a byte of its own, so no two write to the same place. A std::vector<bool>
    // would pack several ranges into one byte and they would disturb each other. For the same
    // reason a range gathers its result in a local and stores it once at its end.
    std::vector<std::uint8_t> holdsNull(ranges);
    ShareOutRanges(inRecIDs.size(), ranges, [&](std::size_t inRange, std::size_t inFirst, std::size_t inEnd) {
        std::uint8_t any = 0;
        for (std::size_t at = inFirst; at < inEnd; ++at) {
            const RecID recID = inRecIDs[at];
            // RecID 0, whose offset wraps round past the end of any file, is NULL; a mark past the end is
            // clear, as a read of the file gives it.
            const std::uint64_t offset = header + (std::uint64_t{recID} - 1) / 8;
            // RecIDs start at 1 and a byte holds eight marks: record 10 has its mark in byte (10 -
            // 1) / 8 = 1 after the header, at bit (10 - 1) % 8 = 1. In the expression % binds
            // before >>, and >> before &. The offset is checked first, so no page past the end is
            // looked up.
            const std::uint8_t mark =
                offset < length ? bytes[offset / kPageSize][offset % kPageSize] >> (recID - 1) % 8 & 1
                                : std::uint8_t{recID == 0};
            outNulls[at] = mark;
            any |= mark;
        }
        holdsNull[inRange] = any;
    });
    UnpinPages(pins);
    return HoldsNonZeroByte(holdsNull);
}

void ZField_Numeric_imp::ReadIntegers(std::span<const RecID> inRecIDs, std::span<std::int64_t> outValues,
                                      std::span<std::uint8_t> outNulls) {
    // A column of reals is left to the base, as a method is; the fast way reads whole numbers
    // only.
    if (get_IsMethod() || IsReal(mValue->get_Category())) {
        Field_Imp::ReadIntegers(inRecIDs, outValues, outNulls);
    } else {
        ReadColumn(inRecIDs, outValues, outNulls);
    }
}

void ZField_Numeric_imp::ReadDoubles(std::span<const RecID> inRecIDs, std::span<double> outValues,
                                     std::span<std::uint8_t> outNulls) {
    // Any stored number can be given as a double, so only a method goes to the base. A 64-bit
    // integer beyond 2^53 may not come out exact.
    if (get_IsMethod()) {
        Field_Imp::ReadDoubles(inRecIDs, outValues, outNulls);
    } else {
        ReadColumn(inRecIDs, outValues, outNulls);
    }
}

namespace {

/// How the text of a number of the category is made, as its value's AppendString makes it.
enum class ENumberText { kNone, kSigned, kUnsigned, kFloat, kDouble, kDate, kTime, kDateTime };

// The answer kNone sends the whole field to the base's ReadTexts, so a category added without a
// case here still gets its text, only more slowly.
ENumberText GetNumberText(const I_Value& inValue) {
    switch (inValue.get_Category()) {
        case EValueCategory::kSigned: return ENumberText::kSigned;
        // A BOOLEAN's text is its own.
        case EValueCategory::kUnsigned:
            return inValue.get_Type() == EValueType::kBoolean ? ENumberText::kNone : ENumberText::kUnsigned;
        case EValueCategory::kFloat:
            // Both real types share one category, and the size of the stored number tells them
            // apart.
            return inValue.get_StorageSize() == sizeof(float) ? ENumberText::kFloat : ENumberText::kDouble;
        case EValueCategory::kDate: return ENumberText::kDate;
        case EValueCategory::kTime: return ENumberText::kTime;
        case EValueCategory::kDateTime: return ENumberText::kDateTime;
        default: return ENumberText::kNone;
    }
}

}  // namespace

void ZField_Numeric_imp::ReadTexts(std::span<const RecID> inRecIDs, TextBatch& outTexts,
                                   std::span<std::uint8_t> outNulls) {
    const ENumberText form = GetNumberText(*mValue);
    if (get_IsMethod() || form == ENumberText::kNone) {
        Field_Imp::ReadTexts(inRecIDs, outTexts, outNulls);
        return;
    }
    outTexts.Clear();
    // Only dates and times have a format.
    const DTFormat* format = mValue->get_DTFormat();
    const bool isReal = form == ENumberText::kFloat || form == ENumberText::kDouble;
    // One array is filled, by whether the column is real, and reused for each batch. Both rely on
    // ForEachBatchOf giving no more than kRecordBatchSize records at a time.
    std::array<std::int64_t, kRecordBatchSize> integers;
    std::array<double, kRecordBatchSize> reals;
    // Each text is written where the batch keeps it, in room enough for any number, date or time.
    constexpr std::size_t kRoom =
        std::max<std::size_t>({kMaxIntegerTextLength, kMaxDoubleTextLength, kDateTimeTextRoom});
    ForEachBatchOf(inRecIDs, [&](std::span<const RecID> inBatch) {
        // A batch is a piece of inRecIDs itself, so the distance between the two starts is its
        // place in the whole list. A batch that begins at element 512 puts its marks into outNulls
        // from 512 on.
        const std::size_t start = static_cast<std::size_t>(inBatch.data() - inRecIDs.data());
        const std::span<std::uint8_t> nulls = outNulls.subspan(start, inBatch.size());
        if (isReal) {
            ReadColumn(inBatch, std::span(reals.data(), inBatch.size()), nulls);
        } else {
            ReadColumn(inBatch, std::span(integers.data(), inBatch.size()), nulls);
        }
        for (std::size_t i = 0; i < inBatch.size(); ++i) {
            if (nulls[i] != 0) {
                // A NULL still commits a text, an empty one, so that the texts stay in step with
                // the records: the text at place i belongs to inRecIDs[i]. The caller tells it
                // from a true empty text by outNulls.
                outTexts.Commit(0);
                continue;
            }
            const std::int64_t number = integers[i];
            char16_t* const room = outTexts.Reserve(kRoom);
            char16_t* end = room;
            switch (form) {
                case ENumberText::kSigned: end = WriteSigned(number, room); break;
                case ENumberText::kUnsigned:
                    end = WritePadded(static_cast<std::uint64_t>(number), 1, room);
                    break;
                // The number came through a double, which holds each float exactly, so the cast
                // gives back the float that was stored.
                case ENumberText::kFloat: end = WriteFloat(static_cast<float>(reals[i]), room); break;
                case ENumberText::kDouble: end = WriteDouble(reals[i], room); break;
                case ENumberText::kDate:
                    end = WriteDate(static_cast<DateEncoded>(number), *format, room);
                    break;
                case ENumberText::kTime:
                    end = WriteTime(static_cast<TimeEncoded>(number), *format, room);
                    break;
                // Only kDateTime can get here, since kNone has left the method at its start.
                default: end = WriteDateTime(number, *format, room); break;
            }
            // Each Reserve is matched by one Commit of the length really used. For -12 the end
            // lies 3 characters past the room's start, so 3 are kept and the rest of the room
            // stays free for the next text.
            outTexts.Commit(static_cast<std::size_t>(end - room));
        }
    });
}

// FldApproximate_Imp

struct FldApproximate_Imp::Setting {
    // Precision and scale go through the same code, and all that differs between them is held
    // here, the accessors as pointers to members. The name serves both for the property and for
    // the report of a mismatch with the schema.
    const char* name;
    ESchemaItem item;
    std::uint16_t floatDefault;
    std::uint16_t doubleDefault;
    std::uint16_t (I_ValueApproximate::*get)() const;
    void (I_ValueApproximate::*put)(std::uint16_t);
};

const FldApproximate_Imp::Setting FldApproximate_Imp::kPrecision = {"Precision",
                                                                    ESchemaItem::kFieldPrecision,
                                                                    gFloatDefaultPrecision,
                                                                    gDoubleDefaultPrecision,
                                                                    &I_ValueApproximate::get_Precision,
                                                                    &I_ValueApproximate::put_Precision};

const FldApproximate_Imp::Setting FldApproximate_Imp::kScale = {"Scale",
                                                                ESchemaItem::kFieldScale,
                                                                gFloatDefaultScale,
                                                                gDoubleDefaultScale,
                                                                &I_ValueApproximate::get_Scale,
                                                                &I_ValueApproximate::put_Scale};

std::uint16_t FldApproximate_Imp::Get(const Setting& inSetting) const {
    // The current value must be an I_ValueApproximate, because it is the value, not the field,
    // that keeps the setting.
    return (QueryAs<I_ValueApproximate>(mValue)->*inSetting.get)();
}

std::uint16_t FldApproximate_Imp::GetDefault(const Setting& inSetting) const {
    // Any type other than kFloat takes the defaults of a double.
    return get_Type() == EValueType::kFloat ? inSetting.floatDefault : inSetting.doubleDefault;
}

void FldApproximate_Imp::Put(const Setting& inSetting, std::uint16_t inValue) {
    const SchemaChange change(*this);
    if (inValue == Get(inSetting)) {
        return;
    }
    AdjustValues([&](I_Value& ioValue) { (QueryAs<I_ValueApproximate>(&ioValue)->*inSetting.put)(inValue); });
    // The default is never stored: going back to it deletes the item. A missing item thus stands
    // for the default, which is how MakeProperties and CheckAgainstSchema read it. Storing the
    // default here would break that rule.
    if (inValue == GetDefault(inSetting)) {
        change.Delete(inSetting.item);
    } else {
        change.PutNumber(inSetting.item, inValue);
    }
}

std::uint16_t FldApproximate_Imp::get_Precision() const {
    return Get(kPrecision);
}

void FldApproximate_Imp::put_Precision(std::uint16_t inPrecision) {
    Put(kPrecision, inPrecision);
}

std::uint16_t FldApproximate_Imp::get_Scale() const {
    return Get(kScale);
}

void FldApproximate_Imp::put_Scale(std::uint16_t inScale) {
    Put(kScale, inScale);
}

smart_ptr<I_Value> FldApproximate_Imp::MakeValue(const I_PropertyContainer* inProperties) {
    smart_ptr<I_Value> value = Field_Imp::MakeValue(inProperties);
    for (const Setting& setting : {kPrecision, kScale}) {
        // A property that was not given yields the default for the field's type, so a value never
        // leaves here with a setting unset.
        const std::int32_t wanted = GetLongProperty(inProperties, setting.name, GetDefault(setting));
        (QueryAs<I_ValueApproximate>(value)->*setting.put)(static_cast<std::uint16_t>(wanted));
    }
    return value;
}

smart_ptr<I_PropertyContainer> FldApproximate_Imp::get_Properties() const {
    smart_ptr<I_PropertyContainer> properties = Field_Imp::get_Properties();
    for (const Setting& setting : {kPrecision, kScale}) {
        properties->Add(MakeRef<PropertyLong>(setting.name, Get(setting)));
    }
    return properties;
}

void FldApproximate_Imp::StoreOwnValues() {
    Field_Imp::StoreOwnValues();
    for (const Setting& setting : {kPrecision, kScale}) {
        // Follows the same rule as Put: only a setting that differs from its default gets an item
        // in the schema.
        if (Get(setting) != GetDefault(setting)) {
            StoreNumber(setting.item, Get(setting));
        }
    }
}

void FldApproximate_Imp::MakeProperties(FieldFlags& ioFlags, I_PropertyContainer& ioProperties) {
    Field_Imp::MakeProperties(ioFlags, ioProperties);
    for (const Setting& setting : {kPrecision, kScale}) {
        // The way back from StoreOwnValues: both properties are added each time, with the default
        // filled in where the schema has no item, so MakeValue finds them when the field is made
        // again.
        ioProperties.Add(
            MakeRef<PropertyLong>(setting.name, GetStoredNumber(setting.item, GetDefault(setting))));
    }
}

void FldApproximate_Imp::CheckAgainstSchema() {
    Field_Imp::CheckAgainstSchema();
    for (const Setting& setting : {kPrecision, kScale}) {
        // The default stands in for a missing item here too. Without it, a field with default
        // settings would fail the check although nothing is wrong with it.
        CheckAttribute(GetStoredNumber(setting.item, GetDefault(setting)) == Get(setting), setting.name);
    }
}

// FldEncoded_Imp

String FldEncoded_Imp::DefaultToText(const I_Value& inDefault) const {
    // The default is kept as its encoded number rather than as a formatted text, so
    // DefaultFromText can read it back whatever format is in force.
    return ToString(inDefault.get_LLong());
}

void FldEncoded_Imp::DefaultFromText(const String& inText, I_Value& outDefault) const {
    // The value is made not NULL first, and the number is put only if it is not 0. A text of "0"
    // therefore ends as a value that is not NULL, without a call of put_LLong.
    outDefault.put_IsNull(false);
    if (const std::int64_t number = inText.parseLLong()) {
        outDefault.put_LLong(number);
    }
}

// ZEnum_imp

smart_ptr<I_Value> ZEnum_imp::MakeValue(const I_PropertyContainer* inProperties) {
    // The enumerated type has to come with the properties, as no value can be made without it. A
    // missing one ends in an exception, not in a null value.
    const auto type = GetObjectProperty<I_Type_Enumerated>(inProperties, Prop_EnumType::kName);
    if (!type) {
        throw xTypeError(ERR_TYPE_NOT_FOUND, "");
    }
    smart_ptr<I_Value> value = CreateValue_Enum(*type);
    // The value made from the type must have the very type this field was declared with, or the
    // two would disagree on what a slot holds.
    if (value->get_Type() != get_Type()) {
        throw xFieldError(ERR_FIELD_WRONG_TYPE, get_Name(), get_TypeString());
    }
    // Reached only after both checks, so a type that was refused is not added to the field.
    if (auto* goods = QueryAs<I_Goods>(type)) {
        AddGoods(*goods);
    }
    return value;
}

smart_ptr<I_PropertyContainer> ZEnum_imp::get_Properties() const {
    smart_ptr<I_PropertyContainer> properties = Field_Imp::get_Properties();
    properties->Add(MakeRef<Prop_EnumType>(smart_ptr<I_Unknown>(mValue->get_EnumType())));
    return properties;
}

void ZEnum_imp::StoreOwnValues() {
    // Only the ID of the type goes into the schema. MakeProperties turns it back into the type
    // object.
    StoreNumber(ESchemaItem::kFieldTypeID, QueryAs<I_Type>(mValue->get_EnumType())->get_ID());
    Field_Imp::StoreOwnValues();
}

void ZEnum_imp::MakeProperties(FieldFlags& ioFlags, I_PropertyContainer& ioProperties) {
    Field_Imp::MakeProperties(ioFlags, ioProperties);
    const I_DatabaseEx& database = *QueryAs<I_TableEx>(get_SchemaOwner())->get_DatabasePtr();
    const auto typeID = static_cast<std::int32_t>(GetStoredNumber(ESchemaItem::kFieldTypeID));
    // The object is looked up in the database of the owning table and put under the name by which
    // MakeValue asks for it. If the lookup finds nothing, MakeValue is the one to throw.
    ioProperties.Add(MakeRef<Prop_EnumType>(smart_ptr<I_Unknown>(database.get_TypeByID(typeID))));
}

// ZRecordNumber

FieldFlags ZRecordNumber::get_ForbiddenFlags() const {
    // The value follows from the RecID, so an index on it would only repeat the order of the
    // records.
    return kFieldNullable | kFieldIndexed | kFieldIdentity | kFieldTemporary | kFieldIndexHashed;
}

void ZRecordNumber::ReadNewRecord(RecID inRecID) {
    // An OID has the table's ID in its upper 32 bits and the RecID in its lower ones: record 5 of
    // table 3 gives 3 * 2^32 + 5 = 12884901893. For the other types the number is the RecID alone.
    std::uint64_t number = inRecID;
    if (get_Type() == EValueType::kOID) {
        number |= std::uint64_t{static_cast<std::uint32_t>(get_TablePtr()->get_ID())} << 32;
    }
    ReadRecordAs(inRecID, static_cast<std::int64_t>(number));
}

void ZRecordNumber::ReadIntegers(std::span<const RecID> inRecIDs, std::span<std::int64_t> outValues,
                                 std::span<std::uint8_t> outNulls) {
    if (get_Type() != EValueType::kRecID) {
        Field_Imp::ReadIntegers(inRecIDs, outValues, outNulls);
        return;
    }
    // The RecID is itself the value, so no number is read from a file; only the NULL marks are
    // asked for. For an OID the table's ID would be lacking, which is why other types go to the
    // base above.
    std::ranges::copy(inRecIDs, outValues.begin());
    get_Storage().ReadNulls(inRecIDs, outNulls);
}

smart_ptr<I_RowSet> ZRecordNumber::ScanFor(Predicate_Field_ValuesAndRanges& inFilter, I_RowSet* inSelection,
                                           std::uint32_t inLimit) {
    if (get_Type() != EValueType::kRecID) {
        return Field_Imp::ScanFor(inFilter, inSelection, inLimit);
    }
    const I_TableEx& table = get_BaseTable();
    std::vector<Interval<RecID>> spans = ToIntervals<RecID>(inFilter);
    std::uint64_t candidateCount = 0;
    for (auto& [low, high] : spans) {
        // Cuts each interval to the records that can exist. With 100 physical records, 0 to 500
        // becomes 1 to 100 and adds 100 candidates, while 200 to 300 becomes 200 to 100, adds none
        // and is erased below.
        low = std::max<RecID>(low, 1);
        high = std::min(high, table.get_PhysicalRecordCount());
        candidateCount += low <= high ? high - low + 1 : 0;
    }
    // An empty interval must not reach SetItemsInRange, which would get a low end above its high
    // one.
    std::erase_if(spans, [](const Interval<RecID>& inSpan) { return inSpan.low > inSpan.high; });

    constexpr std::uint64_t kFewRecords = 1000;
    // Filling a bit set cannot stop early, so a search with a limit goes the other way, however
    // many candidates it has.
    if (candidateCount >= kFewRecords && inLimit == kNoRecordLimit) {
        const auto found = MakeRef<BitSet>(table.get_PhysicalRecordCount());
        for (const auto& [low, high] : spans) {
            found->SetItemsInRange(low, high);
        }
        // The intervals also cover numbers whose records are gone, so the set is first cut to the
        // records that exist and then to the selection.
        return Restrict(Restrict(found, table.SelectAllRecords().get()), inSelection);
    }

    const auto found = MakeRef<ArraySet>();
    for (const auto& [low, high] : spans) {
        // The counter is wider than a RecID, so that it can pass the highest one and end the loop.
        // The limit is tested before each record and spans all intervals, so once it is reached
        // the remaining intervals add nothing.
        for (std::uint64_t recID = low; recID <= high && found->get_Count() < inLimit; ++recID) {
            if (table.get_RecordExists(recID) && (!inSelection || inSelection->Include(recID))) {
                found->Append(recID);
            }
        }
    }
    // The selection was already applied record by record in the loop, so none is passed here.
    return Restrict(found, nullptr);
}

}  // namespace ork
