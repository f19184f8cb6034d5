#pragma once

#include "ORK/publ/Kernel/ORK_VerboseLevel.h"
#include "ZShared/Files/I_Storage.h"
#include "ZShared/Objects/Types.h"
#include "ZShared/Objects/Unknown.h"
#include "ZShared/Strings/String.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

namespace ork {

class ArraySet;
class BitSet;
class I_FieldEx;
class I_IndexIterator;
class I_OStream;
class I_RowSet;
class I_Value;
class Predicate_Field;
class Range;
class Statistics;

/// Keeps the values of one field, or of several taken together, in ascending order, each with the RecIDs
/// of the records that hold it. Records whose value is NULL are counted but not stored, so no search
/// finds them. A search that finds nothing answers null.
///
/// The storage operations act on the index file. One thread at a time may use an index and its iterators;
/// callers that share one take Lock and Unlock around their work.
class I_Index : public Interface<I_Index, 952, I_Storage> {
public:
    static constexpr std::uint32_t kNoLimit = std::numeric_limits<std::uint32_t>::max();

    // What the index is

    virtual std::int32_t get_ID() const = 0;
    virtual const String& get_Name() const = 0;
    virtual void put_Name(const String& inName) = 0;

    virtual bool get_IsUnique() const = 0;
    /// A hash index only looks up single values; it refuses iterators and every other search.
    virtual bool get_IsHashed() const = 0;
    /// Whether a hash index hashes the collation's sort key of a text, and so finds all the texts that the
    /// collation takes for equal; one that hashes the text's units finds those of the same units alone.
    virtual bool get_HashesCollationKeys() = 0;
    /// Has a hash index that is created from now on hash the units of texts, as one written before did,
    /// in place of their sort keys: a rebuild that could not take what such an index holds under the new
    /// keys makes it again as it was. Other kinds have one way of making their keys, and ignore this.
    virtual void HashUnitsWhenCreated() = 0;
    virtual bool get_IsCompound() const = 0;
    virtual bool get_IsByWords() const = 0;
    virtual bool get_IsValid() const = 0;

    /// The pattern of the keys (a compound value for a compound index). Clone it before writing to it.
    virtual const I_Value& get_KeyValue() const = 0;
    /// The pattern of the indexed values. It differs from the key value only in a hash index.
    virtual const I_Value& get_SourceValue() const = 0;

    virtual std::uint16_t get_FieldCount() const = 0;
    /// The field at inPosition, counted from 1; null when there is none.
    virtual I_FieldEx* get_Field(std::uint16_t inPosition) const = 0;
    virtual bool get_DependsOn(const I_FieldEx& inField) const = 0;

    // What it holds

    /// Records added and not deleted, those with a NULL value included.
    virtual std::uint32_t get_RecordCount() = 0;
    /// Distinct keys.
    virtual std::uint32_t get_ValueCount() = 0;
    virtual std::uint32_t get_DataPageCount() = 0;
    virtual bool get_IsEmpty() = 0;
    /// True when every stored key is a whole value, so that an iterator gives the order and the groups of
    /// the values themselves. False for hashes, words, and once a long value was cut to fit; searches are
    /// exact all the same. It may read the whole index to answer.
    virtual bool get_KeysAreWholeValues() = 0;

    // Changing it

    /// A unique index refuses a second record for a value with ERR_INDEX_UNIQUE_VIOLATION.
    virtual void AddRecord(const I_Value& inValue, RecID inRecID) = 0;
    /// The same, except that a unique index which holds the value for another record answers false and
    /// changes nothing. It spares a caller that must refuse duplicates a search before the change.
    virtual bool AddRecordIfAbsent(const I_Value& inValue, RecID inRecID) = 0;
    /// A pair that is not held is reported as corruption, except that a unique index ignores one whose key
    /// belongs to another record.
    virtual void DeleteRecord(const I_Value& inValue, RecID inRecID) = 0;
    /// Files every record of the set under one value.
    virtual void AddRecords(const I_Value& inValue, const I_RowSet& inRecords) = 0;
    /// Files ascending records under one value, as AddRecord of each in turn would; a value above all that
    /// the index holds, or one that it does not hold yet, takes them at once.
    virtual void AddRecordRun(const I_Value& inValue, std::span<const RecID> inRecIDs) = 0;
    /// The value of the record, or of the run of records, at a place of a batch; valid until the next call.
    using BatchValue = std::function<const I_Value&(std::size_t inAt)>;
    /// DeleteRecord of each record in turn, for records whose values come in ascending key order and those
    /// of one value in ascending order. It leaves what the calls one by one would, but an index may take
    /// neighbouring records of one page at once. When it throws, outAt is the place of the record that
    /// failed. inOrdinals is empty or holds, for each place, the ordinal of its value (a number that is
    /// not NULL, as the value's own type orders it): an index whose keys are those numbers may make them
    /// from the ordinals and ask inValueOf only for the changes that it makes one by one.
    virtual void DeleteRecordsInKeyOrder(std::span<const RecID> inRecIDs, const BatchValue& inValueOf,
                                         std::span<const std::uint64_t> inOrdinals, std::size_t& outAt) = 0;
    /// AddRecordRun of each run in turn, the same way, for runs of one value each in ascending key order;
    /// inRunEnds holds the place after each run's last record, and inOrdinals, if not empty, each run's
    /// ordinal. When it throws, outAt is the run that failed.
    virtual void AddRunsInKeyOrder(std::span<const RecID> inRecIDs, std::span<const std::size_t> inRunEnds,
                                   const BatchValue& inValueOf, std::span<const std::uint64_t> inOrdinals,
                                   std::size_t& outAt) = 0;
    /// Files one record under every number of the set, for indexes whose keys are another table's RecIDs.
    virtual void AddRecordToValues(const I_RowSet& inValues, RecID inRecID) = 0;
    /// Makes inRecords, in their order, the whole list of a value; an empty list removes the value.
    /// Only EIndexKind::kNotUniqueWithOrder does anything.
    virtual void AddOrderedRecords(const I_Value& inValue, std::span<const RecID> inRecords) = 0;
    /// Counts records whose value is NULL.
    virtual void AddToRecordCount(std::uint32_t inCount) = 0;

    // Probes: one value, nothing allocated

    virtual bool ContainsValue(const I_Value& inValue, std::uint32_t* outCount = nullptr) = 0;
    /// Whether the record is filed under the value's key. Not for kNotUniqueWithOrder: it bisects the list.
    virtual bool ContainsRecord(const I_Value& inValue, RecID inRecID) = 0;
    /// The first record of the value; 0 when there is none.
    virtual RecID FindFirstRecID(const I_Value& inValue) = 0;
    /// Appends at most inLimit records of the value to ioRecIDs and answers how many.
    virtual std::uint32_t AppendRecIDs(const I_Value& inValue, std::vector<RecID>& ioRecIDs,
                                       std::uint32_t inLimit = kNoLimit) = 0;

    // Searches. inMaxRecID, the table's physical record count, is the size of the answer.

    virtual smart_ptr<BitSet> FindAsBitSet(const I_Value& inValue, RecID inMaxRecID) = 0;
    virtual smart_ptr<BitSet> FindAsBitSet(const Range& inRange, RecID inMaxRecID) = 0;
    /// The records that hold one of the values or lie in one of the ranges; either list may be empty.
    virtual smart_ptr<BitSet> FindAsBitSet(std::span<const smart_ptr<I_Value>> inValues,
                                           std::span<const smart_ptr<Range>> inRanges, RecID inMaxRecID) = 0;
    /// About what share of the index's entries lie in the ranges, told by the pages that their bounds lie on,
    /// without reading what lies between: a guide for choosing between the index and a scan, never exact.
    /// 0 where the index cannot tell.
    virtual double EstimateShareOfRanges(std::span<const smart_ptr<Range>> inRanges) = 0;

    /// The array searches answer in key order.
    virtual smart_ptr<ArraySet> FindAsArraySet(const I_Value& inValue, std::uint32_t inLimit = kNoLimit) = 0;
    virtual smart_ptr<ArraySet> FindAsArraySet(const Range& inRange, std::uint32_t inLimit = kNoLimit) = 0;
    virtual smart_ptr<ArraySet> FindFirstN(std::uint32_t inCount) = 0;

    /// Only string indexes answer these three, which compare as CreateStartsWithPredicate and its kin do.
    virtual smart_ptr<BitSet> FindStartsWith(const I_Value& inText, RecID inMaxRecID,
                                             bool inWholeIfShorter = false) = 0;
    virtual smart_ptr<BitSet> FindEndsWith(const I_Value& inText, RecID inMaxRecID) = 0;
    virtual smart_ptr<BitSet> FindContains(const I_Value& inText, RecID inMaxRecID) = 0;
    /// These two ask the predicate once for each distinct key, or for each record where a key may stand for
    /// texts that are spelled differently.
    virtual smart_ptr<BitSet> FindLike(Predicate_Field& inPredicate, RecID inMaxRecID) = 0;
    virtual smart_ptr<BitSet> FindRegEx(Predicate_Field& inPredicate, RecID inMaxRecID) = 0;

    /// The records, in key order, whose compound key begins with the parts of inKey up to its first NULL
    /// part. outKeys receives the key of each record found. Only compound indexes answer.
    virtual smart_ptr<ArraySet> FindRecords(const I_Value& inKey, Predicate_Field* inFilter = nullptr,
                                            std::vector<smart_ptr<I_Value>>* outKeys = nullptr) = 0;
    /// Removes what FindRecords finds, and answers it.
    virtual smart_ptr<ArraySet> ExtractRecords(const I_Value& inKey) = 0;

    virtual smart_ptr<I_IndexIterator> CreateIterator() = 0;

    // Words; empty and 0 unless the index is by words

    /// The distinct indexed words of a text in collation order, separated by blanks.
    virtual String PrepareWords(std::u16string_view inText) = 0;
    virtual std::uint32_t WordCount(std::u16string_view inText) = 0;

    // Upkeep

    /// The lock nests on one thread.
    virtual void Lock() = 0;
    virtual void Unlock() = 0;

    /// Discards the ranks that sorters keep beside the index under the field's ID.
    virtual void ThrowOutSortMap() = 0;
    /// Reads every page into the cache.
    virtual void LoadPages() = 0;
    /// True when no problem was found. ioReport may be null.
    virtual bool Diagnose(I_OStream* ioReport, EVerboseLevel inLevel) = 0;
    virtual void Dump(I_OStream& ioStream) = 0;
    virtual Statistics& get_Statistics() = 0;

    /// A flag and an object that the index keeps for its owner and never looks at.
    virtual bool get_UserFlag() const = 0;
    virtual void put_UserFlag(bool inFlag) = 0;
    virtual smart_ptr<I_Unknown> get_Attachment() const = 0;
    virtual void put_Attachment(smart_ptr<I_Unknown> inAttachment) = 0;
};

}  // namespace ork
