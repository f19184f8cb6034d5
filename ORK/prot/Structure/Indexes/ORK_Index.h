#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "ORK/prot/Structure/Indexes/ORK_RecordValueReader.h"
#include "ORK/prot/Structure/Indexes/Pages/ORK_Index_Page.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_SortMap.h"
#include "ORK/publ/Index/ORK_I_Index.h"

namespace ork {

class RecordCollector;

/// What every index is made from.
struct IndexDefinition {
    /// The pattern of the indexed values.
    const I_Value& value;
    /// None for links and key-value stores. They outlive the index.
    std::span<I_FieldEx* const> fields;
    smart_ptr<I_File> file;
    std::int32_t id;
    const String& name;
    bool isUnique;
};

/// The base of all index kinds. A kind chooses a key format and a page layout; the base keeps the counts
/// and runs the searches.
///
/// Where a key does not hold its whole value (a hash, a long text), the records under it are only
/// candidates, and the index reads their fields to tell which of them count.
class Index_Imp : public RefCounted<IndexFile, I_Index> {
public:
    // Storage

    bool get_Exists() const final { return IndexFile::get_Exists(); }
    bool get_IsOpen() const final { return IndexFile::get_IsOpen(); }
    bool get_IsReadOnly() const final { return IndexFile::get_IsReadOnly(); }
    void put_IsReadOnly(bool inReadOnly) final;
    std::uint64_t get_Size() const final;
    void Create() final;
    void Open() final;
    void Close() final;
    void Flush() final;
    void ThrowOut() final;

    // What the index is and holds

    std::int32_t get_ID() const final { return mID; }
    const String& get_Name() const final { return mName; }
    void put_Name(const String& inName) final { mName = inName; }
    bool get_IsUnique() const final { return mIsUnique; }
    bool get_IsHashed() const override { return false; }
    bool get_HashesCollationKeys() override { return false; }
    void HashUnitsWhenCreated() override {}
    bool get_IsCompound() const final { return mSourceValue->get_Category() == EValueCategory::kCompound; }
    bool get_IsByWords() const override { return false; }
    bool get_IsValid() const final { return true; }
    const I_Value& get_KeyValue() const override { return *mSourceValue; }
    const I_Value& get_SourceValue() const final { return *mSourceValue; }
    std::uint16_t get_FieldCount() const final { return static_cast<std::uint16_t>(mFields.size()); }
    I_FieldEx* get_Field(std::uint16_t inPosition) const final;
    bool get_DependsOn(const I_FieldEx& inField) const final;

    std::uint32_t get_RecordCount() final;
    std::uint32_t get_ValueCount() final;
    std::uint32_t get_DataPageCount() final;
    bool get_IsEmpty() final { return get_RecordCount() == 0; }
    bool get_IsEmpty() const final { return const_cast<Index_Imp*>(this)->get_IsEmpty(); }
    bool get_KeysAreWholeValues() final;

    // Changes (ORK_Index_Changes.cpp)

    void AddRecord(const I_Value& inValue, RecID inRecID) final;
    bool AddRecordIfAbsent(const I_Value& inValue, RecID inRecID) final;
    void DeleteRecord(const I_Value& inValue, RecID inRecID) final;
    void AddRecords(const I_Value& inValue, const I_RowSet& inRecords) override;
    void AddRecordRun(const I_Value& inValue, std::span<const RecID> inRecIDs) final;
    void DeleteRecordsInKeyOrder(std::span<const RecID> inRecIDs, const BatchValue& inValueOf,
                                 std::span<const std::uint64_t> inOrdinals, std::size_t& outAt) override;
    void AddRunsInKeyOrder(std::span<const RecID> inRecIDs, std::span<const std::size_t> inRunEnds,
                           const BatchValue& inValueOf, std::span<const std::uint64_t> inOrdinals,
                           std::size_t& outAt) override;
    void AddRecordToValues(const I_RowSet& inValues, RecID inRecID) final;
    void AddOrderedRecords(const I_Value& /*inValue*/, std::span<const RecID> /*inRecords*/) override {}
    void AddToRecordCount(std::uint32_t inCount) final;

    /// The keys under which a value that is not NULL is filed, valid until the next call: one, unless the
    /// index is by words.
    virtual std::span<const KeyBytes> MakeKeys(const I_Value& inValue);
    /// Files ascending records under a key without counting them. It is fastest when keys come in order.
    void LoadKey(std::span<const std::byte> inKey, std::span<const RecID> inRecIDs, bool inIsAboveAllKeys);

    // Searches (ORK_Index_Searches.cpp)

    bool ContainsValue(const I_Value& inValue, std::uint32_t* outCount) final;
    bool ContainsRecord(const I_Value& inValue, RecID inRecID) final;
    RecID FindFirstRecID(const I_Value& inValue) final;
    std::uint32_t AppendRecIDs(const I_Value& inValue, std::vector<RecID>& ioRecIDs,
                               std::uint32_t inLimit) final;
    smart_ptr<BitSet> FindAsBitSet(const I_Value& inValue, RecID inMaxRecID) final;
    smart_ptr<BitSet> FindAsBitSet(const Range& inRange, RecID inMaxRecID) final;
    smart_ptr<BitSet> FindAsBitSet(std::span<const smart_ptr<I_Value>> inValues,
                                   std::span<const smart_ptr<Range>> inRanges, RecID inMaxRecID) final;
    double EstimateShareOfRanges(std::span<const smart_ptr<Range>> inRanges) final;
    smart_ptr<ArraySet> FindAsArraySet(const I_Value& inValue, std::uint32_t inLimit) final;
    smart_ptr<ArraySet> FindAsArraySet(const Range& inRange, std::uint32_t inLimit) final;
    smart_ptr<ArraySet> FindFirstN(std::uint32_t inCount) final;
    smart_ptr<BitSet> FindStartsWith(const I_Value& inText, RecID inMaxRecID, bool inWholeIfShorter) override;
    smart_ptr<BitSet> FindEndsWith(const I_Value& inText, RecID inMaxRecID) override;
    smart_ptr<BitSet> FindContains(const I_Value& inText, RecID inMaxRecID) override;
    smart_ptr<BitSet> FindLike(Predicate_Field& inPredicate, RecID inMaxRecID) final;
    smart_ptr<BitSet> FindRegEx(Predicate_Field& inPredicate, RecID inMaxRecID) final;
    smart_ptr<ArraySet> FindRecords(const I_Value& inKey, Predicate_Field* inFilter,
                                    std::vector<smart_ptr<I_Value>>* outKeys) override;
    smart_ptr<ArraySet> ExtractRecords(const I_Value& inKey) override;
    smart_ptr<I_IndexIterator> CreateIterator() final;

    String PrepareWords(std::u16string_view /*inText*/) override { return {}; }
    std::uint32_t WordCount(std::u16string_view /*inText*/) override { return 0; }

    // Upkeep

    void Lock() final { mLock.lock(); }
    void Unlock() final { mLock.unlock(); }
    void LoadPages() final;
    bool Diagnose(I_OStream* ioReport, EVerboseLevel inLevel) final;
    void Dump(I_OStream& ioStream) final;
    Statistics& get_Statistics() final { return mStatistics; }
    bool get_UserFlag() const final { return mUserFlag; }
    void put_UserFlag(bool inFlag) final { mUserFlag = inFlag; }
    smart_ptr<I_Unknown> get_Attachment() const final { return mAttachment; }
    void put_Attachment(smart_ptr<I_Unknown> inAttachment) final { mAttachment = std::move(inAttachment); }

    /// The ranks that sorters have drawn from the index; null when there are none. Any change drops them.
    SM_Imp* get_SortMap() const { return mSortMap.get(); }
    void put_SortMap(std::unique_ptr<SM_Imp> inSortMap);
    void ThrowOutSortMap() final;

    const KeyFormat& get_KeyFormat() const { return *mFormat; }
    /// The page object, after the file's header has been read.
    Index_Page_imp& get_Page() {
        if (!mIsPrepared) [[unlikely]] {
            Prepare();
        }
        return *mPage;
    }

protected:
    using ValueTest = std::function<bool(const I_Value& inValue)>;

    /// The kind's constructor goes on to set mPage.
    Index_Imp(const IndexDefinition& inDefinition, std::unique_ptr<KeyFormat> inFormat);

    /// Called before each operation that needs keys in the order of their values.
    virtual void RequireOrder(const char* /*inOperation*/) const {}
    void AddEachRecord(const I_Value& inValue, std::span<const RecID> inRecIDs);
    /// Whether the keys of a batch may be written from its ordinals, inFirst being the value of its first
    /// place: the index files each value under one key, its number, and that of inFirst is the key that
    /// its ordinal gives.
    bool TakesOrdinals(std::span<const std::uint64_t> inOrdinals, const I_Value& inFirst);
    /// The one key of a value that the index files under a single key, or null.
    const KeyBytes* SingleKeyOf(const I_Value& inValue);
    /// The key of a number of the key type, given by its ordinal, valid until the next key is made.
    const KeyBytes& KeyOfOrdinal(std::uint64_t inOrdinal) {
        mFormat->WriteOrdinal(inOrdinal, mKey);
        return mKey;
    }
    /// Files ascending records under a key that the index does not hold yet, as one list, and counts them;
    /// false, with nothing changed, where the index holds the key or its kind keeps no lists.
    virtual bool InsertRunOfNewKey(const KeySearch& /*inSearch*/, std::span<const RecID> /*inRecIDs*/) {
        return false;
    }

    /// Every change begins with this.
    void BeginChange() {
        get_Page();
        if (mMayHaveSortMap) {
            ThrowOutSortMap();
        }
    }
    /// The key of a value that is to be stored. Throws when the index could not find the value again.
    const KeyBytes& MakeStoredKey(const I_Value& inValue);
    /// False when the key is not there with that record.
    bool DeleteKey(std::span<const std::byte> inKey, RecID inRecID);

    /// Whether the records under the key must be read to know their values.
    bool NeedsConfirmation(const std::byte* inKey) const {
        return mFormat->get_CanCut() && CanConfirm() && mFormat->MayBeCut(inKey);
    }
    bool CanConfirm() const { return !mFields.empty() && !get_IsByWords(); }
    /// The indexed value of a record, valid until the next call.
    const I_Value& ReadRecordValue(RecID inRecID);

    EntryRange get_AllEntries() { return {get_Page().get_Begin(), get_Page().get_End()}; }
    /// Collects the records of the entries whose value passes the test. The key stands for the value where it
    /// can, unless inReadsAllRecords is set.
    void CollectMatching(const EntryRange& inRange, const ValueTest& inTest, RecordCollector& ioRecords,
                         bool inReadsAllRecords = false);
    smart_ptr<BitSet> FindMatching(const EntryRange& inRange, Predicate_Field& inPredicate, RecID inMaxRecID);

    const std::unique_ptr<KeyFormat> mFormat;
    std::unique_ptr<Index_Page_imp> mPage;
    /// The key that is being added, deleted or sought.
    KeyBytes mKey;
    /// The key of a batch's first ordinal, which TakesOrdinals holds against that of its first value.
    KeyBytes mKeyOfFirstOrdinal;

private:
    void Prepare();
    void ForgetContent() override;
    bool Diagnose_CatalogPages(I_OStream* ioReport, EVerboseLevel inLevel) override;
    bool Diagnose_Pages(I_OStream* ioReport, EVerboseLevel inLevel) override;
    bool DiagnoseKeyPoint(std::uint32_t inPage, I_OStream* ioReport, EVerboseLevel inLevel);

    /// False, with no key filed, when a unique index refuses one of them.
    bool InsertKeys(const I_Value& inValue, RecID inRecID);
    /// False when a unique index refuses the key. A null inValue stands for the one stored in the record.
    bool InsertKey(std::span<const std::byte> inKey, RecID inRecID, const I_Value* inValue);
    bool IsHeldByAnotherRecord(const EntryRange& inEntries, const I_Value* inValue, RecID inRecID);
    /// Whether another record holds a value equal to inValue under a key that is not inValue's own.
    bool IsHeldUnderOtherKeys(const I_Value& inValue, RecID inRecID);
    /// The same for the value of the record inRecID, which inKey is the key of.
    bool IsHeldUnderOtherKeys(std::span<const std::byte> inKey, RecID inRecID);
    /// The entries whose keys inComparison takes as equal (see KeyFormat::CompareWithEquals).
    EntryRange LocateEquals(const std::function<int(const std::byte*)>& inComparison);
    /// A key read back as a value, made at the first need.
    smart_ptr<I_Value> mKeyValue;

    void CollectAll(const EntryRange& inRange, RecordCollector& ioRecords);
    void CollectValue(const I_Value& inValue, RecordCollector& ioRecords);
    /// CollectValue where the keys alone do not tell the value: each record's value is compared. Apart, so
    /// that the search whose keys tell it stays short.
    [[gnu::noinline]] void CollectEqual(const EntryRange& inEntries, const I_Value& inValue,
                                        RecordCollector& ioRecords);
    void CollectRange(const Range& inRange, RecordCollector& ioRecords);
    void CollectRangeOfKeyType(const Range& inRange, RecordCollector& ioRecords);
    /// The entries of a range of the keys' type, where both its bounds can be located; else those that are
    /// known, the others nullopt.
    std::pair<std::optional<BookMark>, std::optional<BookMark>> LocateRange(const Range& inRange);
    /// Nothing when the keys cannot tell where the bound lies, because it is too long for them.
    std::optional<BookMark> LocateBound(const I_Value& inValue, EBound inBound);

    const std::int32_t mID;
    const bool mIsUnique;
    const smart_ptr<I_Value> mSourceValue;
    const std::vector<I_FieldEx*> mFields;
    /// Made when first needed.
    std::optional<RecordValueReader> mRecordReader;
    bool mIsPrepared = false;

    std::unique_ptr<SM_Imp> mSortMap;
    /// A map may also lie on disk from an earlier time that the database was open.
    bool mMayHaveSortMap = true;

    std::recursive_mutex mLock;
    bool mUserFlag = false;
    smart_ptr<I_Unknown> mAttachment;
};

}  // namespace ork
