// Indexes without a field, as links and key-value stores use them.

#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <numeric>
#include <optional>

#include "ORK/prot/Structure/Indexes/Keys/ORK_KeyFormat_Hash.h"
#include "ORK/prot/Structure/Indexes/Keys/ORK_KeySearch.h"
#include "ORK/prot/Structure/Indexes/Pages/ORK_KeyPoints.h"
#include "ORK/prot/Structure/Indexes/Pages/ORK_PageSamples.h"
#include "ORK/prot/Structure_Storage/DbStorage/ORK_DbStorage.h"
#include "ORK/prot/Structure_Storage/LogicalFile/ORK_LogicalFile.h"
#include "ORK/publ/Index/ORK_I_IndexIterator.h"
#include "ORK/publ/Index/ORK_IndexFactory.h"
#include "ORK/publ/Kernel/ORK_I_TaskManager.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Streams/TextStreams.h"
#include "ZShared/Values/Range.h"
#include "ZShared/Values/ValueFactory.h"
#include "tests/Indexes/IndexModel.h"
#include "tests/Support/EveryKindOfReal.h"
#include "tests/Support/KernelTest.h"

namespace ork::test {
namespace {

using enum EValueType;

constexpr std::uint64_t kFirstDataPageOffset = 3 * 4096;

smart_ptr<I_Value> Number(std::int64_t inNumber, EValueType inType = kLong) {
    const smart_ptr<I_Value> value = CreateValue(inType);
    value->put_LLong(inNumber);
    return value;
}

std::vector<RecID> Sequence(RecID inFirst, std::size_t inCount) {
    std::vector<RecID> recIDs(inCount);
    std::iota(recIDs.begin(), recIDs.end(), inFirst);
    return recIDs;
}

class IndexFileTest : public KernelTest {
protected:
    using KernelTest::KernelTest;

    /// Several types make a compound key.
    void Create(EIndexKind inKind, std::vector<EValueType> inTypes, bool inIsOtherByteOrder = false) {
        std::vector<smart_ptr<I_Value>> parts;
        for (const EValueType type : inTypes) {
            parts.push_back(CreateValue(type));
        }
        mKind = inKind;
        mPattern = parts.size() == 1 ? parts.front() : CreateValueCompound(parts);
        mStorage->put_Location(mFolder.LocationOf("indexes.db"));
        mStorage->put_IsOtherByteOrder(inIsOtherByteOrder);
        mStorage->Create();
        MakeIndex().Create();
    }

    void Reopen() {
        mIndex->Close();
        mIndex.reset();
        mStorage->Close();
        mStorage->Open();
        MakeIndex().Open();
    }

    I_Index& MakeIndex() {
        const smart_ptr<I_File> file =
            mStorage->get_Volume(EVolumeRole::kIndex)->MakeFile(MakeFileIdentity(1, 5, 1));
        mIndex = CreateIndex(mKind, nullptr, *mPattern, file, 1, "ix");
        return *mIndex;
    }

    I_LogicalFile& get_File() { return *QueryAs<I_LogicalFile>(mIndex); }

    std::vector<std::uint8_t> ReadBytes(std::uint64_t inOffset, std::uint32_t inCount) {
        std::vector<std::uint8_t> bytes(inCount);
        mIndex->Flush();
        get_File().Read(bytes.data(), inOffset, inCount);
        return bytes;
    }

    EIndexKind mKind{};
    smart_ptr<I_Value> mPattern;
    smart_ptr<DbStorage> mStorage = MakeRef<DbStorage>(EStorageType::kDisk);
    smart_ptr<I_Index> mIndex;
};

struct ModelCase {
    const char* name;
    EIndexKind kind;
    std::vector<EValueType> types;
    ValueFiller fill;
    RecID recordCount;
};

void PrintTo(const ModelCase& inCase, std::ostream* ioStream) {
    *ioStream << inCase.name;
}

void RandomBytes(I_Value& outValue, Generator& ioRandom) {
    std::vector<std::uint8_t> bytes(ioRandom() % 4 == 0 ? ioRandom() % 3900 : ioRandom() % 3, 7);
    bytes.push_back(static_cast<std::uint8_t>(ioRandom()));
    outValue.put_Data(bytes);
}

const ModelCase kModelCases[] = {
    {"Byte", EIndexKind::kByte, {kByte}, Numbers(0, 256, 70), 7000},
    {"Unique", EIndexKind::kUnique, {kLong}, Numbers(INT32_MIN, 1ULL << 32), 5000},
    {"UniqueULong", EIndexKind::kUnique, {kULong}, Numbers(0, 1ULL << 32), 3000},
    {"UniqueULLong", EIndexKind::kUnique, {kULLong}, Numbers(0, 1ULL << 62), 3000},
    {"UniqueDouble", EIndexKind::kUnique, {kDouble}, Numbers(-4000, 8000), 4000},
    // Enough pages for searches to start from samples of the key points.
    {"ManyPages", EIndexKind::kUnique, {kLLong}, Numbers(INT64_MIN / 2, 1ULL << 40), 60000},
    {"FewKeys", EIndexKind::kNotUnique, {kShort}, Numbers(-3, 6, 30), 9000},
    {"ManyKeys", EIndexKind::kNotUnique, {kLLong}, Numbers(-900, 1800, 45), 7000},
    {"ManyReals", EIndexKind::kNotUnique, {kDouble}, Numbers(-900, 1800, 45), 7000},
    {"String", EIndexKind::kString, {kString}, Texts(6, 100, 50), 3500},
    {"UniqueText", EIndexKind::kStringUnique, {kText}, Texts(8, 700), 800},
    {"Binary", EIndexKind::kNotUnique, {kVarBinary}, RandomBytes, 1200},
    {"FixedCompound", EIndexKind::kUnique, {kLong, kDouble}, Parts({Numbers(-5, 10), Numbers(0, 900)}), 3000},
    {"Compound",
     EIndexKind::kNotUnique,
     {kString, kLong},
     Parts({Texts(3, 90, 60), Numbers(0, 3, 90)}),
     3000},
};

class IndexModelTest : public IndexFileTest,
                       public ::testing::WithParamInterface<std::tuple<ModelCase, bool>> {
protected:
    /// Adds the record when the index does not have it, else deletes it.
    void Toggle(RecID inRecID, const ValueFiller& inFill) {
        if (const smart_ptr<I_Value> held = std::exchange(mValues[inRecID], nullptr)) {
            mIndex->DeleteRecord(*held, inRecID);
            mModel.Remove(held, inRecID);
            return;
        }
        const smart_ptr<I_Value> value = mPattern->Clone(false);
        inFill(*value, mRandom);
        if (mIndex->get_IsUnique() && mModel.Contains(value)) {
            EXPECT_ERROR(ERR_INDEX_UNIQUE_VIOLATION, mIndex->AddRecord(*value, inRecID));
            // Undoing the refused record must leave the other one's entry alone.
            mIndex->DeleteRecord(*value, inRecID);
            return;
        }
        mIndex->AddRecord(*value, inRecID);
        mModel.Add(value, inRecID);
        mValues[inRecID] = value;
    }

    Generator mRandom{5};
    IndexModel mModel;
    std::map<RecID, smart_ptr<I_Value>> mValues;
};

TEST_P(IndexModelTest, AgreesWithAMapWhileGrowingAndShrinking) {
    const auto& [test, isOtherByteOrder] = GetParam();
    Create(test.kind, test.types, isOtherByteOrder);
    std::vector<RecID> records = Sequence(1, test.recordCount);
    std::shuffle(records.begin(), records.begin() + test.recordCount / 2, mRandom);
    for (const RecID recID : records) {
        Toggle(recID, test.fill);
    }
    mModel.ExpectSameAs(*mIndex, test.fill, mRandom);

    for (RecID step = 0; step < test.recordCount; ++step) {
        Toggle(1 + mRandom() % test.recordCount, test.fill);
    }
    Reopen();
    mModel.ExpectSameAs(*mIndex, test.fill, mRandom);

    std::ranges::shuffle(records, mRandom);
    for (std::size_t place = 0; place < records.size(); ++place) {
        if (mValues[records[place]]) {
            Toggle(records[place], test.fill);
        }
        if (place == records.size() * 9 / 10) {
            mModel.ExpectSameAs(*mIndex, test.fill, mRandom);
        }
    }
    EXPECT_TRUE(mIndex->get_IsEmpty());
    EXPECT_EQ(mIndex->get_DataPageCount(), 0U);
    mModel.ExpectSameAs(*mIndex, test.fill, mRandom);
}

INSTANTIATE_TEST_SUITE_P(Kinds, IndexModelTest,
                         ::testing::Combine(::testing::ValuesIn(kModelCases), ::testing::Bool()),
                         [](const auto& inInfo) {
                             return std::string(std::get<0>(inInfo.param).name) +
                                    (std::get<1>(inInfo.param) ? "Swapped" : "");
                         });

TEST_F(IndexFileTest, OrderedListsKeepTheirOrderAtEveryLength) {
    Create(EIndexKind::kNotUniqueWithOrder, {kULong}, true);
    const ValueFiller fill = Numbers(1, 25);
    constexpr std::size_t kLengths[] = {0, 1, 3, 40, 300, 700, 1021, 1022, 2500};
    Generator random(7);
    IndexModel model;
    for (int round = 1; round <= 300; ++round) {
        const smart_ptr<I_Value> key = mPattern->Clone(false);
        fill(*key, random);
        std::vector<RecID> list = Sequence(1, kLengths[random() % std::size(kLengths)]);
        std::ranges::shuffle(list, random);
        mIndex->AddOrderedRecords(*key, list);
        if (list.size() > 1) {
            const auto victim = list.begin() + static_cast<std::ptrdiff_t>(random() % list.size());
            const RecID recID = *victim;
            mIndex->DeleteRecord(*key, recID);
            list.erase(victim);
            // A single record joins the end of the list, whatever its number.
            mIndex->AddRecord(*key, recID);
            list.push_back(recID);
        }
        model.PutList(key, list);
        if (round % 100 == 0) {
            Reopen();
            model.ExpectSameAs(*mIndex, fill, random);
            EXPECT_EQ(mIndex->get_RecordCount(), mIndex->FindFirstN(I_Index::kNoLimit)->get_Count());
        }
    }
}

TEST_F(IndexFileTest, BulkAddsAndFullPagesKeepTheirNeighbours) {
    Create(EIndexKind::kNotUnique, {kLong});
    IndexModel model;
    const auto add = [&](std::int64_t inKey, const std::vector<RecID>& inRecords) {
        mIndex->AddRecords(*Number(inKey), ArraySet(inRecords));
        for (const RecID recID : inRecords) {
            model.Add(Number(inKey), recID);
        }
    };
    add(50, Sequence(1, 1021));
    EXPECT_EQ(mIndex->get_DataPageCount(), 1U);
    add(10, {7});
    add(30, {8});
    add(20, Sequence(1, 2500));
    add(20, Sequence(3000, 1100));
    add(90, Sequence(1, 1025));
    mIndex->AddRecordToValues(ArraySet(Sequence(1, 100)), 5000);
    for (const RecID key : Sequence(1, 100)) {
        model.Add(Number(key), 5000);
    }
    Generator random(1);
    model.ExpectSameAs(*mIndex, Numbers(0, 110), random);
    EXPECT_ERROR(ERR_INDEX_ERROR, mIndex->AddRecords(*Number(1), ArraySet()));
}

// A run of ascending records for one key joins the key's list where the key is held, makes a new list where
// it is not, among keys that fill pages, and opens a chain where the run outgrows a page.
TEST_F(IndexFileTest, RunsOfRecordsJoinTheirKeysWhereverTheKeysLie) {
    Create(EIndexKind::kNotUnique, {kLong});
    IndexModel model;
    RecID next = 1;
    const auto run = [&](std::int64_t inKey, std::size_t inCount) {
        const std::vector<RecID> records = Sequence(next, inCount);
        next += static_cast<RecID>(inCount);
        mIndex->AddRecordRun(*Number(inKey), records);
        for (const RecID recID : records) {
            model.Add(Number(inKey), recID);
        }
    };
    for (std::int64_t key = 0; key < 3000; key += 10) {
        run(key, 3);
    }
    const std::pair<std::int64_t, std::size_t> kRuns[] = {
        {5, 2}, {1505, 500}, {15, 1021}, {2995, 1022}, {25, 3000}, {1500, 40}, {25, 7}, {5, 1}, {4000, 2}};
    for (const auto& [key, count] : kRuns) {
        run(key, count);
    }
    Generator random(3);
    model.ExpectSameAs(*mIndex, Numbers(0, 4010), random);
    EXPECT_EQ(mIndex->get_RecordCount(), next - 1);
    EXPECT_EQ(mIndex->get_ValueCount(), 306U);
    Reopen();
    model.ExpectSameAs(*mIndex, Numbers(0, 4010), random);
    EXPECT_TRUE(mIndex->Diagnose(nullptr, EVerboseLevel::kNone));
}

TEST_F(IndexFileTest, KeysSpreadUnevenlyOverManyPagesAreAllFound) {
    // Dense keys, a gap, keys far apart, and one key whose records fill pages: a guess of the page from an
    // even spread misses on either side, and lands inside a key's run of pages.
    Create(EIndexKind::kNotUnique, {kLLong});
    std::map<std::int64_t, std::vector<RecID>> model;
    const auto add = [&](std::int64_t inKey, RecID inRecID) {
        mIndex->AddRecord(*Number(inKey, kLLong), inRecID);
        model[inKey].push_back(inRecID);
    };
    RecID recID = 0;
    for (std::int64_t key = 0; key < 30000; ++key) {
        add(key, ++recID);
    }
    for (std::int64_t step = 1; step < 3000; ++step) {
        add(30000 + step * step * step, ++recID);
    }
    for (int copy = 0; copy < 5000; ++copy) {
        add(1000000, ++recID);
    }
    ASSERT_GT(mIndex->get_DataPageCount(), 60U);
    const auto expectFound = [&](std::int64_t inKey) {
        const auto found = model.find(inKey);
        std::uint32_t count = 0;
        EXPECT_EQ(mIndex->ContainsValue(*Number(inKey, kLLong), &count), found != model.end()) << inKey;
        EXPECT_EQ(count, found == model.end() ? 0 : found->second.size()) << inKey;
        EXPECT_EQ(mIndex->FindFirstRecID(*Number(inKey, kLLong)), found == model.end() ? 0 : found->second[0])
            << inKey;
    };
    // Twice: the second round finds the first and last pages' keys remembered.
    for (int round = 0; round < 2; ++round) {
        for (const auto& [key, records] : model) {
            for (const std::int64_t probe : {key - 1, key, key + 1}) {
                expectFound(probe);
            }
        }
        expectFound(INT64_MIN);
        expectFound(INT64_MAX);
    }
    // A range between two keys far apart starts and ends on the right records.
    const Range range(true, Number(30000 + 8, kLLong), Number(30000 + 27 * 27 * 27, kLLong), true);
    std::vector<RecID> expected;
    for (std::int64_t step = 2; step <= 27; ++step) {
        expected.push_back(model.at(30000 + step * step * step).front());
    }
    EXPECT_EQ(ItemsOf(mIndex->FindAsBitSet(range, recID + 1)), expected);
}

class KeyOrderTest : public IndexFileTest, public ::testing::WithParamInterface<EValueType> {
protected:
    using IndexFileTest::IndexFileTest;
};

TEST_P(KeyOrderTest, RecordsChangedInKeyOrderLandWhereTheyBelong) {
    // A batch of changes comes in ascending key order, so each search starts a few entries past the last
    // one on the page, and each list's place is summed from the last one's; the records of a key are added
    // as one run, as an update files them. Between the batches, searches jump about, descend, and repeat a
    // key.
    const EValueType type = GetParam();
    Create(EIndexKind::kNotUnique, {type});
    IndexModel model;
    Generator random(11);
    std::map<RecID, std::int64_t> keyOf;
    for (RecID recID = 1; recID <= 40000; ++recID) {
        keyOf[recID] = static_cast<std::int64_t>(random() % 6000);
        mIndex->AddRecord(*Number(keyOf[recID], type), recID);
        model.Add(Number(keyOf[recID], type), recID);
    }
    ASSERT_GT(mIndex->get_DataPageCount(), 20U);
    for (const std::int64_t shift : {1, -7, 250, 0}) {
        std::vector<std::pair<std::int64_t, RecID>> batch;
        for (const auto& [recID, key] : keyOf) {
            if (random() % 5 == 0) {
                batch.emplace_back(key, recID);
            }
        }
        std::ranges::sort(batch);
        for (const auto& [key, recID] : batch) {
            mIndex->DeleteRecord(*Number(key, type), recID);
            model.Remove(Number(key, type), recID);
        }
        for (auto& [key, recID] : batch) {
            key += shift;
            model.Add(Number(key, type), recID);
            keyOf[recID] = key;
        }
        std::ranges::sort(batch);
        if (shift == 0) {
            std::ranges::reverse(batch);
            for (const auto& [key, recID] : batch) {
                mIndex->AddRecord(*Number(key, type), recID);
            }
        }
        for (std::size_t first = 0, end = 0; shift != 0 && first < batch.size(); first = end) {
            std::vector<RecID> run;
            for (end = first; end < batch.size() && batch[end].first == batch[first].first; ++end) {
                run.push_back(batch[end].second);
            }
            mIndex->AddRecordRun(*Number(batch[first].first, type), run);
        }
        model.ExpectSameAs(*mIndex, Numbers(-10, 6300), random);
    }
    EXPECT_TRUE(mIndex->Diagnose(nullptr, EVerboseLevel::kNone));
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyOrderTest, ::testing::Values(kLLong, kDouble),
                         [](const auto& inInfo) { return inInfo.param == kLLong ? "Integers" : "Reals"; });

class BatchInKeyOrderTest : public KeyOrderTest {
protected:
    using KeyOrderTest::KeyOrderTest;

    /// A second index in the same volume, changed one record at a time; or a third and more.
    smart_ptr<I_Index> MakeTwin(std::uint32_t inNumber = 2) {
        const smart_ptr<I_File> file =
            mStorage->get_Volume(EVolumeRole::kIndex)->MakeFile(MakeFileIdentity(1, 4 + inNumber, 1));
        smart_ptr<I_Index> twin =
            CreateIndex(mKind, nullptr, *mPattern, file, inNumber, "twin" + ToString(inNumber));
        twin->Create();
        return twin;
    }

    /// The ordinal of a key of a batch, as a column at a time gives it with the values.
    static std::uint64_t OrdinalOf(std::int64_t inKey, EValueType inType) {
        return inType == kDouble ? OrdinalOfReal(static_cast<double>(inKey))
                                 : static_cast<std::uint64_t>(inKey) ^ kOrdinalSignBit;
    }

    /// Takes the records of a batch in key order out of the index at once, and out of the twin one by one.
    /// The batch gives its ordinals, or with inByValues only its values.
    void RemoveBatch(I_Index& ioTwin, EValueType inType,
                     std::span<const std::pair<std::int64_t, RecID>> inBatch, bool inByValues = false) {
        for (const auto& [key, recID] : inBatch) {
            ioTwin.DeleteRecord(*Number(key, inType), recID);
        }
        std::size_t at = 0;
        RemoveBatchFrom(*mIndex, inType, inBatch, inByValues, at);
    }

    /// The batch's removal at once from one index, which answers where it stopped.
    static void RemoveBatchFrom(I_Index& ioIndex, EValueType inType,
                                std::span<const std::pair<std::int64_t, RecID>> inBatch, bool inByValues,
                                std::size_t& outAt) {
        std::vector<RecID> recIDs;
        std::vector<std::uint64_t> ordinals;
        for (const auto& [key, recID] : inBatch) {
            recIDs.push_back(recID);
            ordinals.push_back(OrdinalOf(key, inType));
        }
        if (inByValues) {
            ordinals.clear();
        }
        const smart_ptr<I_Value> value = CreateValue(inType);
        ioIndex.DeleteRecordsInKeyOrder(
            recIDs,
            [&](std::size_t inAt) -> const I_Value& {
                value->put_LLong(inBatch[inAt].first);
                return *value;
            },
            ordinals, outAt);
    }

    /// Files the records of a batch in key order in the index at once, a run for each key, and in the twin
    /// a run at a time.
    void AddBatch(I_Index& ioTwin, EValueType inType, std::span<const std::pair<std::int64_t, RecID>> inBatch,
                  bool inByValues = false) {
        std::vector<RecID> recIDs;
        std::vector<std::size_t> runEnds;
        std::vector<std::uint64_t> ordinals;
        for (std::size_t first = 0, end = 0; first < inBatch.size(); first = end) {
            std::vector<RecID> run;
            for (end = first; end < inBatch.size() && inBatch[end].first == inBatch[first].first; ++end) {
                run.push_back(inBatch[end].second);
            }
            ioTwin.AddRecordRun(*Number(inBatch[first].first, inType), run);
            recIDs.insert(recIDs.end(), run.begin(), run.end());
            runEnds.push_back(end);
            if (!inByValues) {
                ordinals.push_back(OrdinalOf(inBatch[first].first, inType));
            }
        }
        const smart_ptr<I_Value> value = CreateValue(inType);
        std::size_t at = 0;
        mIndex->AddRunsInKeyOrder(
            recIDs, runEnds,
            [&](std::size_t inRun) -> const I_Value& {
                value->put_LLong(inBatch[inRun == 0 ? 0 : runEnds[inRun - 1]].first);
                return *value;
            },
            ordinals, at);
    }

    /// Moves records between keys in rounds of a batch of removals and then one of additions, in an index and
    /// in a twin changed one record at a time, and holds the two alike after each.
    void MoveRecordsInRounds(bool inIsOtherByteOrder);

    static std::vector<std::uint8_t> BytesOf(I_Index& ioIndex) {
        ioIndex.Flush();
        I_LogicalFile& file = *QueryAs<I_LogicalFile>(&ioIndex);
        std::vector<std::uint8_t> bytes(file.get_Length());
        file.Read(bytes.data(), 0, static_cast<std::uint32_t>(bytes.size()));
        return bytes;
    }
};

TEST_P(BatchInKeyOrderTest, LeavesTheBytesThatChangesOneByOneLeave) {
    // The batches thin pages until they merge or go, fill them until they split, empty keys, make new ones
    // and a chain, and come with records out of order and records that are not held; the index that takes
    // them in batches must store what the one taking each record in turn stores, and fail where it fails.
    const EValueType type = GetParam();
    Create(EIndexKind::kNotUnique, {type});
    const smart_ptr<I_Index> twin = MakeTwin();
    Generator random(29);
    std::map<RecID, std::int64_t> keyOf;
    for (RecID recID = 1; recID <= 30000; ++recID) {
        keyOf[recID] = static_cast<std::int64_t>(random() % 5000);
        for (I_Index* index : {mIndex.get(), twin.get()}) {
            index->AddRecord(*Number(keyOf[recID], type), recID);
        }
    }
    struct Round {
        std::int64_t shift;
        std::uint32_t percent;  ///< of the records changed
        std::int64_t below;     ///< only keys below this
    };
    // The rounds take turns at giving the batch's ordinals and its values alone.
    bool byValues = false;
    for (const Round round : {Round{1, 10, 5000}, Round{-7, 50, 5000}, Round{0, 95, 1500},
                              Round{250, 30, 5000}, Round{0, 100, 40}, Round{3000, 20, 5000}}) {
        byValues = !byValues;
        std::vector<std::pair<std::int64_t, RecID>> batch;
        for (const auto& [recID, key] : keyOf) {
            if (key < round.below && random() % 100 < round.percent) {
                batch.emplace_back(key, recID);
            }
        }
        std::ranges::sort(batch);
        // A batch of one key swaps two neighbours, which it must then take one by one.
        if (batch.size() > 100 && round.shift == 0) {
            std::swap(batch[50], batch[51]);
        }
        RemoveBatch(*twin, type, batch, byValues);
        // The new keys: a shift of 0 files the records of the lowest key under it, a chain in the last round.
        for (auto& [key, recID] : batch) {
            key = round.shift == 0 ? batch.front().first : key + round.shift;
            keyOf[recID] = key;
        }
        std::ranges::sort(batch);
        AddBatch(*twin, type, batch, byValues);
        ASSERT_EQ(mIndex->get_RecordCount(), twin->get_RecordCount());
        ASSERT_EQ(mIndex->get_ValueCount(), twin->get_ValueCount());
        ASSERT_EQ(BytesOf(*mIndex), BytesOf(*twin)) << "after the shift by " << round.shift;
    }
    EXPECT_TRUE(mIndex->Diagnose(nullptr, EVerboseLevel::kNone));

    // A record that its key does not hold fails the batch there, after the records before it.
    std::map<std::int64_t, std::uint32_t> counts;
    for (const auto& [recID, key] : keyOf) {
        ++counts[key];
    }
    const auto [recID, key] =
        *std::ranges::find_if(keyOf, [&](const auto& inPair) { return counts[inPair.second] > 1; });
    const std::vector<RecID> recIDs = {recID, recID};
    const smart_ptr<I_Value> value = Number(key, type);
    const std::vector<std::uint64_t> ordinals(2, OrdinalOf(key, type));
    std::size_t at = 9;
    EXPECT_ERROR(ERR_INDEX_PAGE_CORRUPTED,
                 mIndex->DeleteRecordsInKeyOrder(
                     recIDs, [&](std::size_t) -> const I_Value& { return *value; }, ordinals, at));
    EXPECT_EQ(at, 1U);
    twin->DeleteRecord(*value, recID);
    EXPECT_ERROR(ERR_INDEX_PAGE_CORRUPTED, twin->DeleteRecord(*value, recID));
    EXPECT_EQ(BytesOf(*mIndex), BytesOf(*twin));
    twin->Close();
}

TEST_P(BatchInKeyOrderTest, UpdatesThatFillPagesSplitThemAsChangesOneByOneDo) {
    MoveRecordsInRounds(false);
}

TEST_P(BatchInKeyOrderTest, UpdatesInTheOtherByteOrderLeaveTheBytesOfChangesOneByOne) {
    // The pages' numbers are read and written in the file's byte order on every road of a batch.
    MoveRecordsInRounds(true);
}

void BatchInKeyOrderTest::MoveRecordsInRounds(bool inIsOtherByteOrder) {
    // Each round moves records from their keys to others, their removals in one batch and then their
    // additions in another, as an update of an indexed column files them: few records or many, spread
    // over the keys or drawn from one stretch, onto keys nearby, onto a few keys whose pages fill and split
    // again and again, and onto keys that are new. The index that takes the batches must store what the
    // one taking each record in turn stores, and find what the model holds.
    const EValueType type = GetParam();
    Create(EIndexKind::kNotUnique, {type}, inIsOtherByteOrder);
    const smart_ptr<I_Index> twin = MakeTwin();
    IndexModel model;
    Generator random(37);
    constexpr std::int64_t kKeys = 3000;
    std::map<RecID, std::int64_t> keyOf;
    std::map<std::int64_t, std::vector<RecID>> recordsOf;
    for (RecID recID = 1; recID <= 24000; ++recID) {
        // Even keys only, so that an odd one is new.
        keyOf[recID] = static_cast<std::int64_t>(random() % kKeys) * 2;
        recordsOf[keyOf[recID]].push_back(recID);
        model.Add(Number(keyOf[recID], type), recID);
    }
    // Filed in key order, the keys fill their pages, which the first additions split.
    for (const auto& [key, recIDs] : recordsOf) {
        for (I_Index* index : {mIndex.get(), twin.get()}) {
            index->AddRecordRun(*Number(key, type), recIDs);
        }
    }
    // Most rounds of kInto fill the same pages, a record for each key or fewer, so that they split there.
    enum class EMove { kNear, kInto, kOntoFew, kOntoNew };
    constexpr std::int64_t kIntoLow = 2000;
    constexpr std::int64_t kIntoKeys = 500;
    struct Round {
        std::uint32_t perMille;  ///< of the records in the stretch that move
        std::int64_t stretch;    ///< the keys from a random one up to this many above it, or all
        EMove move;
    };
    const Round rounds[] = {{10, 2 * kKeys, EMove::kNear},     {100, 2 * kKeys, EMove::kNear},
                            {40, 2 * kKeys, EMove::kInto},     {40, 2 * kKeys, EMove::kInto},
                            {400, 2 * kKeys, EMove::kOntoFew}, {40, 2 * kKeys, EMove::kInto},
                            {900, 300, EMove::kNear},          {40, 2 * kKeys, EMove::kInto},
                            {50, 2 * kKeys, EMove::kOntoNew},  {60, 2 * kKeys, EMove::kInto},
                            {1000, 40, EMove::kOntoFew},       {60, 2 * kKeys, EMove::kInto},
                            {200, 2 * kKeys, EMove::kOntoFew}, {60, 2 * kKeys, EMove::kInto},
                            {600, 2 * kKeys, EMove::kNear},    {60, 2 * kKeys, EMove::kInto},
                            {300, 1000, EMove::kOntoNew},      {80, 2 * kKeys, EMove::kInto}};
    bool byValues = false;
    for (const Round round : rounds) {
        byValues = !byValues;
        const std::int64_t low = static_cast<std::int64_t>(random() % (2 * kKeys - round.stretch + 1));
        std::vector<std::pair<std::int64_t, RecID>> batch;
        for (const auto& [recID, key] : keyOf) {
            if (key >= low && key < low + round.stretch && random() % 1000 < round.perMille) {
                batch.emplace_back(key, recID);
            }
        }
        std::ranges::sort(batch);
        RemoveBatch(*twin, type, batch, byValues);
        for (auto& [key, recID] : batch) {
            model.Remove(Number(key, type), recID);
            switch (round.move) {
                case EMove::kNear:
                    key = std::max<std::int64_t>(0, key + static_cast<std::int64_t>(random() % 9) * 2 - 8);
                    break;
                case EMove::kInto:
                    key = kIntoLow + static_cast<std::int64_t>(random() % kIntoKeys) * 2;
                    break;
                case EMove::kOntoFew: key = low + static_cast<std::int64_t>(random() % 4) * 10; break;
                case EMove::kOntoNew: key += random() % 2 == 0 ? 1 : 2 * kKeys; break;
            }
            keyOf[recID] = key;
            model.Add(Number(key, type), recID);
        }
        std::ranges::sort(batch);
        AddBatch(*twin, type, batch, byValues);
        ASSERT_EQ(mIndex->get_RecordCount(), twin->get_RecordCount());
        ASSERT_EQ(mIndex->get_ValueCount(), twin->get_ValueCount());
        ASSERT_EQ(BytesOf(*mIndex), BytesOf(*twin)) << "after moving " << batch.size() << " records";
        model.ExpectSameAs(*mIndex, Numbers(-1, 8 * kKeys), random);
    }
    EXPECT_TRUE(mIndex->Diagnose(nullptr, EVerboseLevel::kNone));
    twin->Close();
}

TEST_P(BatchInKeyOrderTest, RemovalsOfUniqueKeysLeaveTheBytesThatRemovalsOneByOneLeave) {
    // The rounds thin the pages until they merge or go, and come with two records out of order and one that
    // its key does not hold, which a unique index passes over.
    const EValueType type = GetParam();
    Create(EIndexKind::kUnique, {type});
    const smart_ptr<I_Index> twin = MakeTwin();
    Generator random(31);
    std::vector<RecID> held;
    const auto keyOf = [](RecID inRecID) { return 3 * static_cast<std::int64_t>(inRecID); };
    for (RecID recID = 1; recID <= 20000; ++recID) {
        for (I_Index* index : {mIndex.get(), twin.get()}) {
            index->AddRecord(*Number(keyOf(recID), type), recID);
        }
        held.push_back(recID);
    }
    for (const std::uint32_t percent : {10U, 30U, 60U, 90U, 100U}) {
        std::vector<std::pair<std::int64_t, RecID>> batch;
        std::erase_if(held, [&](RecID inRecID) {
            const bool goes = random() % 100 < percent;
            if (goes) {
                batch.emplace_back(keyOf(inRecID), inRecID);
            }
            return goes;
        });
        if (batch.size() > 100) {
            std::swap(batch[40], batch[41]);
        }
        if (!held.empty() && !batch.empty()) {
            const RecID kept = held[held.size() / 2];
            const auto place =
                std::ranges::find_if(batch, [&](const auto& inPair) { return inPair.second > kept; });
            batch.insert(place, {keyOf(kept), 30000});
        }
        RemoveBatch(*twin, type, batch);
        ASSERT_EQ(mIndex->get_RecordCount(), held.size());
        ASSERT_EQ(mIndex->get_ValueCount(), twin->get_ValueCount());
        ASSERT_EQ(BytesOf(*mIndex), BytesOf(*twin)) << "after removing " << percent << "%";
    }
    EXPECT_TRUE(mIndex->Diagnose(nullptr, EVerboseLevel::kNone));
    twin->Close();
}

TEST_P(BatchInKeyOrderTest, AdditionsOfRisingUniqueKeysLeaveTheBytesThatAdditionsOneByOneLeave) {
    // Batches of keys above all that the index holds fill and split page after page, each from a page let
    // go of by the flush before it; one falls among the keys held before it rises above them, and some come
    // by their values alone; a key held already, or given twice, fails the batch where the additions one
    // by one fail.
    const EValueType type = GetParam();
    Create(EIndexKind::kUnique, {type});
    const smart_ptr<I_Index> twin = MakeTwin();
    std::int64_t next = -5000;
    std::vector<std::int64_t> held;
    const auto risingBatch = [&](std::size_t inCount, std::int64_t inFrom) {
        std::vector<std::pair<std::int64_t, RecID>> batch;
        for (std::int64_t key = inFrom; batch.size() < inCount; key += 1 + (key & 1)) {
            batch.emplace_back(key, static_cast<RecID>(held.size() + batch.size() + 1));
        }
        return batch;
    };
    const auto add = [&](std::span<const std::pair<std::int64_t, RecID>> inBatch, bool inByValues) {
        AddBatch(*twin, type, inBatch, inByValues);
        for (const auto& [key, recID] : inBatch) {
            held.push_back(key);
        }
        next = std::max(next, inBatch.back().first + 1);
        ASSERT_EQ(mIndex->get_RecordCount(), held.size());
        ASSERT_EQ(mIndex->get_ValueCount(), twin->get_ValueCount());
        ASSERT_EQ(BytesOf(*mIndex), BytesOf(*twin)) << "after " << held.size() << " keys";
    };
    for (int round = 0; round < 12; ++round) {
        add(risingBatch(round == 0 ? 1 : 1024, next), round % 5 == 4);
    }
    // Among the keys held, then above them.
    std::vector<std::pair<std::int64_t, RecID>> mixed;
    for (std::int64_t key = -4999; key < next; key += 97) {
        if (std::ranges::find(held, key) == held.end()) {
            mixed.emplace_back(key, static_cast<RecID>(held.size() + mixed.size() + 1));
        }
    }
    for (const auto& pair : risingBatch(700, next + 10)) {
        mixed.emplace_back(pair.first, static_cast<RecID>(held.size() + mixed.size() + 1));
    }
    add(mixed, false);

    // A key held already, and a key given twice, amid rising keys.
    for (const bool isTwice : {false, true}) {
        std::vector<std::pair<std::int64_t, RecID>> batch = risingBatch(600, next);
        const auto place = batch.begin() + 300;
        if (isTwice) {
            batch.insert(place, {place->first, static_cast<RecID>(held.size() + 900)});
        } else {
            batch.insert(place, {held[held.size() / 2], static_cast<RecID>(held.size() + 900)});
        }
        std::size_t failedTwin = 0;
        for (; failedTwin < batch.size(); ++failedTwin) {
            try {
                twin->AddRecord(*Number(batch[failedTwin].first, type), batch[failedTwin].second);
            } catch (const xException& error) {
                EXPECT_EQ(error.get_ErrorCode(), ERR_INDEX_UNIQUE_VIOLATION);
                break;
            }
        }
        std::vector<RecID> recIDs;
        std::vector<std::size_t> runEnds;
        std::vector<std::uint64_t> ordinals;
        for (const auto& [key, recID] : batch) {
            recIDs.push_back(recID);
            runEnds.push_back(recIDs.size());
            ordinals.push_back(OrdinalOf(key, type));
        }
        const smart_ptr<I_Value> value = CreateValue(type);
        std::size_t at = 0;
        EXPECT_ERROR(ERR_INDEX_UNIQUE_VIOLATION, mIndex->AddRunsInKeyOrder(
                                                     recIDs, runEnds,
                                                     [&](std::size_t inAt) -> const I_Value& {
                                                         value->put_LLong(batch[inAt].first);
                                                         return *value;
                                                     },
                                                     ordinals, at));
        EXPECT_EQ(at, failedTwin);
        EXPECT_EQ(at, 300U + (isTwice ? 1U : 0U));
        ASSERT_EQ(BytesOf(*mIndex), BytesOf(*twin));
        for (std::size_t i = 0; i < at; ++i) {
            held.push_back(batch[i].first);
        }
        next = batch[at - 1].first + 1;
    }
    EXPECT_EQ(mIndex->get_RecordCount(), held.size());
    EXPECT_TRUE(mIndex->Diagnose(nullptr, EVerboseLevel::kNone));
    twin->Close();
}

// Integers of 4 and 8 bytes and reals each settle their keys' comparisons in a way of their own.
std::string NameOfKeys(const ::testing::TestParamInfo<EValueType>& inInfo) {
    return inInfo.param == kLong ? "ShortIntegers" : inInfo.param == kLLong ? "Integers" : "Reals";
}

INSTANTIATE_TEST_SUITE_P(Keys, BatchInKeyOrderTest, ::testing::Values(kLong, kLLong, kDouble), NameOfKeys);

/// The workers gather a long batch's changes on pages pinned for them, which the cache must leave room for.
/// Each batch goes into three indexes: at once on the workers, at once on one thread alone, and one by one.
class OnWorkersTest : public BatchInKeyOrderTest {
protected:
    OnWorkersTest() : BatchInKeyOrderTest(64 * 1024 * 1024) {}

    /// Files each key's records in each of the indexes.
    static void AddToEach(std::initializer_list<I_Index*> inIndexes, EValueType inType,
                          const std::map<std::int64_t, std::vector<RecID>>& inRecordsOf) {
        for (const auto& [key, recIDs] : inRecordsOf) {
            for (I_Index* index : inIndexes) {
                index->AddRecordRun(*Number(key, inType), recIDs);
            }
        }
    }

    /// Makes a batch's change at once in the index on the workers and in ioAlone on one thread, each
    /// failing with inError where there is one; each answers where it stopped.
    void ChangeAtOnce(I_Index& ioAlone, std::optional<ErrorCode> inError,
                      const std::function<void(I_Index&, std::size_t&)>& inChange, std::size_t& outSharedAt,
                      std::size_t& outAloneAt) {
        if (inError) {
            EXPECT_ERROR(*inError, inChange(*mIndex, outSharedAt));
            const StValue noManager(gTaskManager, nullptr);
            EXPECT_ERROR(*inError, inChange(ioAlone, outAloneAt));
        } else {
            inChange(*mIndex, outSharedAt);
            const StValue noManager(gTaskManager, nullptr);
            inChange(ioAlone, outAloneAt);
        }
    }

    /// The three indexes alike byte for byte after a batch.
    void ExpectAlike(I_Index& inAlone, I_Index& inOneByOne, const std::string& inAfter) {
        ASSERT_EQ(mIndex->get_RecordCount(), inOneByOne.get_RecordCount());
        ASSERT_EQ(mIndex->get_ValueCount(), inOneByOne.get_ValueCount());
        const std::vector<std::uint8_t> bytes = BytesOf(*mIndex);
        ASSERT_EQ(bytes, BytesOf(inAlone)) << inAfter;
        ASSERT_EQ(bytes, BytesOf(inOneByOne)) << inAfter;
    }
};

using RemovalsOnWorkersTest = OnWorkersTest;

TEST_P(RemovalsOnWorkersTest, LeaveTheBytesOfRemovalsOneByOne) {
    // Batches long enough to have the kernel's workers gather ahead on the pages: spread over more pages
    // than are pinned at a time, thinning a stretch until its pages merge, with a record that its key does
    // not hold, which fails the batch there, and through a chain. An index that takes each batch on the
    // workers, one that takes it on one thread and one that takes each record in turn must stay alike byte
    // for byte.
    const EValueType type = GetParam();
    const StValue levels(gQSort_MaxRecursionLevels, 2);
    Create(EIndexKind::kNotUnique, {type});
    const smart_ptr<I_Index> alone = MakeTwin(2);
    const smart_ptr<I_Index> oneByOne = MakeTwin(3);
    Generator random(41);
    constexpr std::int64_t kKeys = 250000;
    constexpr std::int64_t kChainKey = 240000;
    constexpr RecID kStranger = 400000;
    std::map<std::int64_t, std::vector<RecID>> recordsOf;
    for (RecID recID = 1; recID <= 300000; ++recID) {
        const std::int64_t key = recID % 50 == 0 ? kChainKey : static_cast<std::int64_t>(random() % kKeys);
        recordsOf[key].push_back(recID);
    }
    AddToEach({mIndex.get(), alone.get(), oneByOne.get()}, type, recordsOf);
    // More pages than are pinned at a time.
    ASSERT_GT(mIndex->get_DataPageCount(), 600U);
    struct Round {
        std::int64_t low;
        std::int64_t high;
        std::uint32_t percent;
        bool failsOnAStranger;
    };
    for (const Round round :
         {Round{0, kChainKey - 5000, 20, false}, Round{20000, 100000, 90, false},
          Round{0, kChainKey - 5000, 30, true}, Round{kChainKey - 100000, kKeys, 50, false}}) {
        std::vector<std::pair<std::int64_t, RecID>> batch;
        for (auto& [key, recIDs] : recordsOf) {
            if (key < round.low || key >= round.high) {
                continue;
            }
            std::erase_if(recIDs, [&](RecID inRecID) {
                const bool goes = random() % 100 < round.percent;
                if (goes) {
                    batch.emplace_back(key, inRecID);
                }
                return goes;
            });
        }
        // Long enough to be shared out.
        ASSERT_GE(batch.size(), 34000U) << "from " << round.low;
        // A record of another key among the records of one, above them.
        if (round.failsOnAStranger) {
            const auto at = batch.begin() + static_cast<std::ptrdiff_t>(batch.size() * 3 / 5);
            batch.insert(at, {at->first, kStranger});
        }
        std::size_t oneByOneAt = 0;
        for (; oneByOneAt < batch.size(); ++oneByOneAt) {
            const auto& [key, recID] = batch[oneByOneAt];
            if (recID == kStranger) {
                EXPECT_ERROR(ERR_INDEX_PAGE_CORRUPTED, oneByOne->DeleteRecord(*Number(key, type), recID));
                break;
            }
            oneByOne->DeleteRecord(*Number(key, type), recID);
        }
        std::size_t sharedAt = 0;
        std::size_t aloneAt = 0;
        ChangeAtOnce(
            *alone,
            round.failsOnAStranger ? std::optional<ErrorCode>(ERR_INDEX_PAGE_CORRUPTED) : std::nullopt,
            [&](I_Index& ioIndex, std::size_t& outAt) {
                RemoveBatchFrom(ioIndex, type, batch, false, outAt);
            },
            sharedAt, aloneAt);
        EXPECT_EQ(sharedAt, oneByOneAt);
        EXPECT_EQ(aloneAt, oneByOneAt);
        ASSERT_NO_FATAL_FAILURE(
            ExpectAlike(*alone, *oneByOne, "after removing " + std::to_string(batch.size()) + " records"));
    }
    EXPECT_TRUE(mIndex->Diagnose(nullptr, EVerboseLevel::kNone));
    alone->Close();
    oneByOne->Close();
}

INSTANTIATE_TEST_SUITE_P(Keys, RemovalsOnWorkersTest, ::testing::Values(kLong, kLLong, kDouble), NameOfKeys);

/// The workers gather a long batch's additions ahead the same way.
class AdditionsOnWorkersTest : public OnWorkersTest {
protected:
    /// The batch's runs, a run for each key, filed at once in one index, which answers the run where it
    /// stopped.
    static void AddBatchFrom(I_Index& ioIndex, EValueType inType,
                             std::span<const std::pair<std::int64_t, RecID>> inBatch, std::size_t& outAt) {
        std::vector<RecID> recIDs;
        std::vector<std::size_t> runEnds;
        std::vector<std::uint64_t> ordinals;
        std::vector<std::int64_t> keys;
        for (std::size_t at = 0; at < inBatch.size(); ++at) {
            if (at == 0 || inBatch[at].first != inBatch[at - 1].first) {
                if (at != 0) {
                    runEnds.push_back(at);
                }
                keys.push_back(inBatch[at].first);
                ordinals.push_back(OrdinalOf(inBatch[at].first, inType));
            }
            recIDs.push_back(inBatch[at].second);
        }
        runEnds.push_back(inBatch.size());
        const smart_ptr<I_Value> value = CreateValue(inType);
        ioIndex.AddRunsInKeyOrder(
            recIDs, runEnds,
            [&](std::size_t inRun) -> const I_Value& {
                value->put_LLong(keys[inRun]);
                return *value;
            },
            ordinals, outAt);
    }
};

TEST_P(AdditionsOnWorkersTest, LeaveTheBytesOfAdditionsOneByOne) {
    // Batches long enough to have the kernel's workers gather ahead on the pages, over more pages than are
    // pinned at a time: spread thinly, filling a stretch until its pages split again and again and the
    // inventory needs a page more, bringing new keys between pages and beyond the last, and with a record 0,
    // which fails the batch there. An index that takes each batch on the workers, one that takes it on one
    // thread and one that takes each run by itself must stay alike byte for byte and fail at the same run.
    const EValueType type = GetParam();
    const StValue levels(gQSort_MaxRecursionLevels, 2);
    Create(EIndexKind::kNotUnique, {type});
    const smart_ptr<I_Index> alone = MakeTwin(2);
    const smart_ptr<I_Index> oneByOne = MakeTwin(3);
    Generator random(43);
    // Even keys only, so that odd ones are new; some even ones are new too.
    constexpr std::int64_t kKeys = 200000;
    std::map<std::int64_t, std::vector<RecID>> recordsOf;
    RecID next = 1;
    for (; next <= 310000; ++next) {
        recordsOf[2 * static_cast<std::int64_t>(random() % kKeys)].push_back(next);
    }
    AddToEach({mIndex.get(), alone.get(), oneByOne.get()}, type, recordsOf);
    ASSERT_GT(mIndex->get_DataPageCount(), 600U);
    struct Round {
        std::int64_t low;
        std::int64_t high;
        std::uint32_t perThousand;  ///< of the keys in the stretch given records
        std::uint32_t records;      ///< at most, for each
        bool takesNewKeys;
        bool failsOnARecord0;
    };
    std::uint32_t pagesBefore = mIndex->get_DataPageCount();
    bool passedAnInventoryPage = false;
    for (const Round round :
         {Round{0, 2 * kKeys, 200, 1, false, false}, Round{0, 2 * kKeys, 200, 3, true, false},
          Round{40000, 160000, 900, 12, false, false}, Round{0, 2 * kKeys, 250, 2, true, true},
          Round{100000, 2 * kKeys, 500, 4, true, false}}) {
        std::vector<std::pair<std::int64_t, RecID>> batch;
        for (std::int64_t key = round.low; key < round.high + 50; ++key) {
            const bool isNew = key >= 2 * kKeys || key % 2 != 0;
            if ((isNew && !round.takesNewKeys) || (key >= round.high && key < 2 * kKeys) ||
                random() % 1000 >= round.perThousand) {
                continue;
            }
            const std::uint32_t records = 1 + static_cast<std::uint32_t>(random() % round.records);
            for (std::uint32_t record = 0; record < records; ++record) {
                batch.emplace_back(key, next++);
            }
        }
        // Long enough to be shared out.
        ASSERT_GE(batch.size(), 34000U) << "from " << round.low;
        if (round.failsOnARecord0) {
            batch[batch.size() * 3 / 5].second = 0;
        }
        // A run of a new key goes in as one list, those of known keys a record at a time.
        std::size_t run = 0;
        bool hasFailed = false;
        for (std::size_t first = 0, end = 0; first < batch.size() && !hasFailed; first = end, ++run) {
            std::vector<RecID> records;
            for (end = first; end < batch.size() && batch[end].first == batch[first].first; ++end) {
                records.push_back(batch[end].second);
                hasFailed |= batch[end].second == 0;
            }
            if (hasFailed) {
                EXPECT_ERROR(ERR_INDEX_ERROR,
                             oneByOne->AddRecordRun(*Number(batch[first].first, type), records));
                break;
            }
            oneByOne->AddRecordRun(*Number(batch[first].first, type), records);
        }
        std::size_t sharedAt = 0;
        std::size_t aloneAt = 0;
        ChangeAtOnce(
            *alone, round.failsOnARecord0 ? std::optional<ErrorCode>(ERR_INDEX_ERROR) : std::nullopt,
            [&](I_Index& ioIndex, std::size_t& outAt) { AddBatchFrom(ioIndex, type, batch, outAt); },
            sharedAt, aloneAt);
        if (round.failsOnARecord0) {
            EXPECT_EQ(sharedAt, run);
        }
        EXPECT_EQ(sharedAt, aloneAt);
        ASSERT_NO_FATAL_FAILURE(
            ExpectAlike(*alone, *oneByOne, "after adding " + std::to_string(batch.size()) + " records"));
        const std::uint32_t pages = mIndex->get_DataPageCount();
        passedAnInventoryPage |= pages / 1024 != pagesBefore / 1024;
        pagesBefore = pages;
    }
    // A split of some batch had the inventory take a page more.
    EXPECT_TRUE(passedAnInventoryPage) << pagesBefore << " pages";
    EXPECT_TRUE(mIndex->Diagnose(nullptr, EVerboseLevel::kNone));
    alone->Close();
    oneByOne->Close();
}

INSTANTIATE_TEST_SUITE_P(Keys, AdditionsOnWorkersTest, ::testing::Values(kLong, kLLong, kDouble), NameOfKeys);

struct SteppedCase {
    const char* name;
    EIndexKind kind;
    EValueType type;
};

void PrintTo(const SteppedCase& inCase, std::ostream* ioStream) {
    *ioStream << inCase.name;
}

class SteppedPagesTest : public IndexFileTest, public ::testing::WithParamInterface<SteppedCase> {
protected:
    void Add(std::int64_t inKey, RecID inRecID) {
        mIndex->AddRecord(*Number(inKey, GetParam().type), inRecID);
        std::vector<RecID>& list = mModel[inKey];
        list.insert(std::ranges::lower_bound(list, inRecID), inRecID);
    }
    void Remove(std::int64_t inKey, RecID inRecID) {
        mIndex->DeleteRecord(*Number(inKey, GetParam().type), inRecID);
        std::erase(mModel[inKey], inRecID);
        if (mModel[inKey].empty()) {
            mModel.erase(inKey);
        }
    }
    /// Removes the records of the keys in one batch in key order.
    void RemoveInKeyOrder(const std::vector<std::int64_t>& inKeys) {
        std::vector<RecID> recIDs;
        for (const std::int64_t key : inKeys) {
            recIDs.push_back(mModel.at(key).front());
        }
        const smart_ptr<I_Value> value = CreateValue(GetParam().type);
        std::size_t at = 0;
        mIndex->DeleteRecordsInKeyOrder(
            recIDs,
            [&](std::size_t inAt) -> const I_Value& {
                value->put_LLong(inKeys[inAt]);
                return *value;
            },
            {}, at);
        for (std::size_t place = 0; place < inKeys.size(); ++place) {
            std::erase(mModel[inKeys[place]], recIDs[place]);
            if (mModel[inKeys[place]].empty()) {
                mModel.erase(inKeys[place]);
            }
        }
    }

    /// Looks up every key, its neighbours and keys beyond them all, twice, so that the second round finds
    /// the pages that the first one read known. With ioShuffle, in an order of its own each round, so that a
    /// search meets pages whose neighbours are known, unknown or half known.
    void ExpectLookupsAgree(const char* inAfter, Generator* ioShuffle = nullptr) {
        std::vector<smart_ptr<I_Value>> probes;
        const EValueType type = GetParam().type;
        for (const auto& [key, list] : mModel) {
            for (const std::int64_t probe : {key - 1, key, key + 1}) {
                probes.push_back(Number(probe, type));
            }
            probes.push_back(CreateValueDouble(static_cast<double>(key) + 0.5));
        }
        probes.push_back(Number(0, type));
        probes.push_back(Number(type == kULong ? 0xFFFFFFFFLL : type == kLong ? INT32_MAX : INT64_MAX, type));
        probes.push_back(Number(type == kLLong ? INT64_MIN : type == kLong ? INT32_MIN : 1, type));
        probes.push_back(CreateValueDouble(1e30));
        for (int round = 0; round < 2; ++round) {
            if (ioShuffle) {
                std::ranges::shuffle(probes, *ioShuffle);
            }
            for (const smart_ptr<I_Value>& probe : probes) {
                const auto found = mModel.find(probe->get_LLong());
                const bool isHeld = found != mModel.end() && probe->Compare(*Number(found->first, type)) == 0;
                const std::vector<RecID> expected = isHeld ? found->second : std::vector<RecID>();
                std::uint32_t count = 0;
                ASSERT_EQ(mIndex->ContainsValue(*probe, &count), isHeld)
                    << inAfter << ": " << probe->get_LLong();
                ASSERT_EQ(count, expected.size()) << inAfter << ": " << probe->get_LLong();
                ASSERT_EQ(mIndex->FindFirstRecID(*probe), isHeld ? expected.front() : 0)
                    << inAfter << ": " << probe->get_LLong();
                ASSERT_EQ(ItemsOf(mIndex->FindAsArraySet(*probe)), expected)
                    << inAfter << ": " << probe->get_LLong();
            }
        }
    }

    std::map<std::int64_t, std::vector<RecID>> mModel;
};

TEST_P(SteppedPagesTest, LookupsAgreeWithTheKeysAfterEveryKindOfChange) {
    // Keys and records in even steps, records that fall as keys rise, keys in uneven steps, steps with
    // gaps: pages that are stepped and pages that are not, some of each kind on either side of a page's end.
    Create(GetParam().kind, {GetParam().type});
    Generator random(41);
    for (RecID at = 0; at < 1300; ++at) {
        Add(1000 + at, 1 + at);
    }
    for (RecID at = 0; at < 900; ++at) {
        Add(1'000'000 + 7 * std::int64_t{at}, 9000 - at);
    }
    for (RecID at = 0; at < 300; ++at) {
        Add(100'000'000 + std::int64_t{at} * at, 20000 + at);
    }
    for (RecID at = 0; at < 700; ++at) {
        if (at % 97 != 50) {
            Add(200'000'000 + 3 * std::int64_t{at}, 30000 + 2 * at);
        }
    }
    // Stepped pages behind all the others, whose logical numbers move as pages before them come and go.
    for (RecID at = 0; at < 5000; ++at) {
        Add(400'000'000 + 5 * std::int64_t{at}, 80000 + at);
    }
    ASSERT_GT(mIndex->get_DataPageCount(), 8U);
    ExpectLookupsAgree("filling");
    Reopen();
    ExpectLookupsAgree("reopening");

    // Each change below leaves a page that its old steps would answer for wrongly.
    Add(1'000'000 + 7 * 400 + 3, 50000);
    ExpectLookupsAgree("a key between two steps");
    Remove(1000 + 600, 601);
    ExpectLookupsAgree("a key removed from the middle");
    Remove(1000 + 1299, 1300);
    Remove(1000, 1);
    ExpectLookupsAgree("the first and the last key removed");
    Add(1000 + 1299, 1300);
    Add(1000, 1);
    ExpectLookupsAgree("the first and the last key put back");
    Remove(1'000'000 + 7 * 100, 8900);
    Add(1'000'000 + 7 * 100, 8899);
    ExpectLookupsAgree("a key given another record");
    Add(1000 + 1300, 1301);
    ExpectLookupsAgree("a key one step past the last");
    if (GetParam().kind == EIndexKind::kNotUnique) {
        // Also for the last key of a page, whose list then goes past the page's keys.
        Add(1000 + 200, 200000);
        Add(400'000'000 + 5 * 4999, 200001);
        ExpectLookupsAgree("a second record for a key");
    }
    // Keys between the steps split the pages, and go again so that the pages merge.
    const auto between = [](std::int64_t inAt) { return 1'000'000 + 7 * (inAt / 3) + 4 + inAt % 3; };
    for (std::int64_t at = 0; at < 2700; ++at) {
        Add(between(at), 100000 + static_cast<RecID>(at));
    }
    ExpectLookupsAgree("splits");
    for (std::int64_t at = 0; at < 2700; ++at) {
        Remove(between(at), 100000 + static_cast<RecID>(at));
    }
    ExpectLookupsAgree("merges");
    std::vector<std::int64_t> batch;
    for (const auto& [key, list] : mModel) {
        if (key >= 200'000'000 && random() % 3 == 0) {
            batch.push_back(key);
        }
    }
    RemoveInKeyOrder(batch);
    ExpectLookupsAgree("a batch of removals in key order");
    for (RecID at = 0; at < 40; ++at) {
        Add(300'000'000 + at, 90000 + at);
    }
    Reopen();
    ExpectLookupsAgree("reopening after the changes");
    while (!mModel.empty()) {
        const auto last = std::prev(mModel.end());
        Remove(last->first, last->second.back());
        if (mModel.size() % 500 == 0) {
            ExpectLookupsAgree("keys removed from the end");
        }
    }
    ExpectLookupsAgree("every key removed");
    EXPECT_TRUE(mIndex->Diagnose(nullptr, EVerboseLevel::kNone));
}

TEST_P(SteppedPagesTest, LookupsInAnyOrderAgreeOverPagesLearntInBlocks) {
    // Enough pages for a search to guess its page from the even spread of the keys, and to learn the pages
    // about it in blocks: a long stepped run, broken by a few pages of uneven keys, which move the pages'
    // first keys off the even spread by a little; some pages of each kind begin or end a block.
    Create(GetParam().kind, {GetParam().type});
    Generator random(43);
    RecID recID = 0;
    for (std::int64_t at = 0; at < 60000; ++at) {
        Add(100 * (at + 1), ++recID);
        if (at % 9000 == 4000) {
            for (std::int64_t odd = 0; odd < 80; ++odd) {
                Add(100 * (at + 1) + 1 + odd + odd / 7, ++recID);
            }
        }
    }
    ASSERT_GT(mIndex->get_DataPageCount(), 200U);
    Reopen();
    ExpectLookupsAgree("reopening", &random);
    // Splits forget every page's steps, and the pages about the new ones differ from what they were.
    const auto between = [](std::int64_t inAt) { return 100 * (20000 + inAt) + 95; };
    for (std::int64_t at = 0; at < 3000; ++at) {
        Add(between(at), ++recID);
    }
    ExpectLookupsAgree("splits", &random);
    for (std::int64_t at = 0; at < 3000; at += 2) {
        Remove(between(at), mModel.at(between(at)).front());
    }
    Reopen();
    ExpectLookupsAgree("removals and a reopening", &random);
    EXPECT_TRUE(mIndex->Diagnose(nullptr, EVerboseLevel::kNone));
}

// Integers of 4 bytes, signed and not, and of 8; unique and with lists.
INSTANTIATE_TEST_SUITE_P(Kinds, SteppedPagesTest,
                         ::testing::Values(SteppedCase{"Unique", EIndexKind::kUnique, kLong},
                                           SteppedCase{"UniqueULong", EIndexKind::kUnique, kULong},
                                           SteppedCase{"UniqueLLong", EIndexKind::kUnique, kLLong},
                                           SteppedCase{"NotUnique", EIndexKind::kNotUnique, kLLong}),
                         [](const auto& inInfo) { return std::string(inInfo.param.name); });

TEST_F(IndexFileTest, ValuesOfOtherTypesMatchOnlyExactly) {
    Create(EIndexKind::kNotUnique, {kShort});
    for (const RecID recID : Sequence(1, 4)) {
        mIndex->AddRecord(*Number(recID, kShort), recID);
    }
    mIndex->AddRecord(*CreateValue(kShort), 5);
    EXPECT_EQ(mIndex->get_RecordCount(), 5U);
    EXPECT_EQ(mIndex->FindFirstRecID(*CreateValueDouble(2)), 2U);
    EXPECT_FALSE(mIndex->ContainsValue(*CreateValueDouble(2.5)));
    EXPECT_FALSE(mIndex->ContainsValue(*CreateValueLLong(65538)));
    EXPECT_FALSE(mIndex->ContainsValue(*CreateValue(kShort)));
    const smart_ptr<Range> ranges[] = {
        MakeRef<Range>(true, CreateValueDouble(2.5), CreateValueLLong(1LL << 40), true)};
    const smart_ptr<I_Value> values[] = {Number(1), Number(77)};
    EXPECT_EQ(ItemsOf(mIndex->FindAsBitSet(values, ranges, 5)), (std::vector<RecID>{1, 3, 4}));
}

// A search's settled comparison of DOUBLE keys compares the numbers, and must order every pair as their
// ordinals do: the zeros as one, NaNs of any sign and payload as one value after every number.
TEST(KeySearchTest, SettledDoublesOrderAsTheirOrdinals) {
    const std::vector<double> numbers = EveryKindOfReal();
    const KeyFormat format(*CreateValueDouble(0));
    ASSERT_TRUE(format.get_IsPlainDouble());
    const auto keyOf = [](double inNumber) {
        std::array<std::byte, sizeof(double)> key{};
        std::memcpy(key.data(), &inNumber, sizeof inNumber);
        return key;
    };
    for (const double sought : numbers) {
        const auto soughtKey = keyOf(sought);
        const KeySearch search(format, soughtKey);
        for (const double stored : numbers) {
            const std::uint64_t soughtOrdinal = OrdinalOfReal(sought);
            const std::uint64_t storedOrdinal = OrdinalOfReal(stored);
            const int expected = (soughtOrdinal > storedOrdinal) - (soughtOrdinal < storedOrdinal);
            const auto storedKey = keyOf(stored);
            SCOPED_TRACE(testing::Message() << sought << " against " << stored);
            EXPECT_EQ(search.CompareWith(storedKey.data()), expected);
            EXPECT_EQ(search.CompareOne(storedKey.data()), expected);
            search.WithSettledComparison([&](const auto& inComparison) {
                EXPECT_EQ(inComparison.CompareWith(storedKey.data()), expected);
            });
            // A batch's ordinal may be that of the sought number's own bits, as a key written from it holds.
            EXPECT_TRUE(KeySearch::WithSettledOrdinals(format, [&](const auto& inComparisonOf) {
                EXPECT_EQ(inComparisonOf(soughtOrdinal).CompareWith(storedKey.data()), expected);
                EXPECT_EQ(inComparisonOf(OrdinalOfRealBits(sought)).CompareWith(storedKey.data()), expected);
            }));
        }
    }
}

TEST_F(IndexFileTest, CompoundKeysAreFoundAndExtractedByTheirLeadingParts) {
    Create(EIndexKind::kUnique, {kString, kLong});
    auto& key = *QueryAs<I_ValueCompound>(mPattern);
    for (const RecID recID : Sequence(1, 3000)) {
        key.get_SubValue(1)->put_LLong((recID - 1) / 1000);
        key.get_SubValue(2)->put_LLong(recID);
        mIndex->AddRecord(key, recID);
    }
    key.get_SubValue(1)->put_LLong(1);
    key.get_SubValue(2)->put_IsNull(true);
    std::vector<smart_ptr<I_Value>> keys;
    EXPECT_EQ(ItemsOf(mIndex->FindRecords(key, nullptr, &keys)), Sequence(1001, 1000));
    ASSERT_EQ(keys.size(), 1000U);
    EXPECT_EQ(keys[4]->get_String(), "1,1005");

    EXPECT_EQ(ItemsOf(mIndex->ExtractRecords(key)), Sequence(1001, 1000));
    EXPECT_FALSE(mIndex->ExtractRecords(key));
    EXPECT_EQ(mIndex->get_RecordCount(), 2000U);
    EXPECT_EQ(mIndex->get_ValueCount(), 2000U);
    EXPECT_TRUE(mIndex->Diagnose(nullptr, EVerboseLevel::kNone));

    // No field could tell two such keys apart.
    key.get_SubValue(1)->put_String(String(200, u'x'));
    EXPECT_ERROR(ERR_INDEX_ERROR, mIndex->AddRecord(key, 1));
}

TEST_F(IndexFileTest, RefusesWhatItDoesNotHold) {
    Create(EIndexKind::kNotUnique, {kLong});
    EXPECT_ERROR(ERR_INDEX_ERROR, mIndex->DeleteRecord(*Number(1), 1));
    EXPECT_ERROR(ERR_INDEX_ERROR, mIndex->AddRecord(*Number(1), 0));
    mIndex->AddRecord(*Number(1), 1);
    EXPECT_ERROR(ERR_INDEX_CORRUPTED, mIndex->DeleteRecord(*Number(2), 1));
    EXPECT_ERROR(ERR_INDEX_PAGE_CORRUPTED, mIndex->DeleteRecord(*Number(1), 2));
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED, mIndex->put_IsReadOnly(false));
    EXPECT_FALSE(CreateIndex(EIndexKind{9}, nullptr, *mPattern, CreateMemoryFile(), 2, "none"));
}

TEST_F(IndexFileTest, StoresPagesInTheFilesByteOrderAndDumpsThem) {
    using Bytes = std::vector<std::uint8_t>;
    Create(EIndexKind::kNotUnique, {kShort}, true);
    for (const RecID recID : {7, 3}) {
        mIndex->AddRecord(*Number(0x102, kShort), recID);
    }
    mIndex->AddRecord(*Number(1, kShort), 9);
    EXPECT_EQ(ReadBytes(8, 12), (Bytes{0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 2}));
    EXPECT_EQ(ReadBytes(kFirstDataPageOffset, 16), (Bytes{0, 2, 0, 3, 0, 1, 0, 0, 0, 1, 1, 2, 0, 0, 0, 2}));
    EXPECT_EQ(ReadBytes(kFirstDataPageOffset + 4084, 12), (Bytes{0, 0, 0, 7, 0, 0, 0, 3, 0, 0, 0, 9}));

    String dump;
    String_Stream stream(dump);
    mIndex->Dump(stream);
    EXPECT_EQ(dump.mid(80),
              "LogicalIndex  = 2\nPhysicalIndex = 3\n\n"
              "Header { ValuesCount = 2; RecIDsCount = 3; IsBig = NO }\n\n"
              "1:\tValueCount = 1\t Value = 1\n\t{ 9, } \n\n"
              "2:\tValueCount = 2\t Value = 258\n\t{ 3,7, } \n\n");
}

TEST_F(IndexFileTest, DamagedPagesAreReportedAndNeverFollowed) {
    Create(EIndexKind::kString, {kString});
    Generator random(3);
    for (const RecID recID : Sequence(1, 200)) {
        Texts(3)(*mPattern, random);
        mIndex->AddRecord(*mPattern, recID);
    }
    const std::vector<std::uint8_t> sound = ReadBytes(kFirstDataPageOffset, 4096);
    const auto damage = [&](std::size_t inOffset, std::uint8_t inByte) {
        std::vector<std::uint8_t> page = sound;
        page[inOffset] = inByte;
        get_File().Write(page.data(), kFirstDataPageOffset, 4096);
        mIndex->Close();
        MakeIndex().Open();
    };
    damage(1, 1);
    String report;
    String_Stream stream(report);
    EXPECT_FALSE(mIndex->Diagnose(&stream, EVerboseLevel::kHigh));
    EXPECT_NE(report.find(u"Corrupted Header (Values count < RecID count). "), String::kNotFound);
    EXPECT_ERROR(ERR_INDEX_PAGE_CORRUPTED, mIndex->FindFirstN(1));

    for (std::size_t offset = 0; offset < 120; ++offset) {
        damage(offset, static_cast<std::uint8_t>(random()));
        const bool isSound = mIndex->Diagnose(nullptr, EVerboseLevel::kNone);
        try {
            const smart_ptr<I_IndexIterator> walker = mIndex->CreateIterator();
            for (RecID recID = walker->LastRecord(); recID != 0; recID = walker->PrevRecord()) {
                walker->get_Value(*mPattern);
            }
            mIndex->AddRecord(*mPattern, 1000);
        } catch (const xIndexError&) {
            EXPECT_FALSE(isSound) << offset;
        }
    }
}

/// The first word of what a damaged index file holds behind its last whole page.
class PartOfAPageTest : public IndexFileTest, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(PartOfAPageTest, GivesNothingToTheNewPageThatTakesItsPlace) {
    Create(EIndexKind::kUnique, {kLong});
    // Items that pass for keys and records: the same on each, so out of order if the page took them.
    std::vector<std::uint32_t> tail(320, 0x7F7F7F7F);
    tail.front() = GetParam();
    get_File().Write(tail.data(), get_File().get_Length(), static_cast<std::uint32_t>(tail.size() * 4));
    mIndex->Close();
    MakeIndex().Open();

    IndexModel model;
    for (const RecID recID : Sequence(1, 700)) {
        const smart_ptr<I_Value> value = Number(recID);
        mIndex->AddRecord(*value, recID);
        model.Add(value, recID);
    }
    Generator random(7);
    model.ExpectSameAs(*mIndex, Numbers(0, 800), random);
    EXPECT_TRUE(mIndex->Diagnose(nullptr, EVerboseLevel::kNone));
}

// A count past the page's room, and one within it.
INSTANTIATE_TEST_SUITE_P(Counts, PartOfAPageTest, ::testing::Values(0x30002U, 3U));

TEST_F(IndexFileTest, UlongIteratorSkipsZeroEntriesBothWays) {
    const smart_ptr<LogicalFile_Imp> file = CreateLogicalFile(CreateMemoryFile());
    file->Create();
    for (const std::uint32_t entry : {0, 5, 6, 0, 9}) {
        file->Write_ulong(file->get_Length(), entry);
    }
    const smart_ptr<I_IndexIterator> entries = MakeUlongIterator(file);
    const std::vector<RecID> visited{entries->FirstRecord(), entries->SeekValue(*Number(9)),
                                     entries->PrevRecord(), entries->PrevRecord(), entries->PrevRecord()};
    EXPECT_EQ(visited, (std::vector<RecID>{2, 5, 3, 2, 0}));
}

TEST(KeyHashTest, NeverChanges) {
    const std::pair<std::string_view, std::uint32_t> kHashes[] = {
        {"", 0xA7EA466D}, {"a", 0x401370B1}, {"abc", 0xD12FEB97}, {"abcdefghijkl", 0xA1763AD4}};
    for (const auto& [text, hash] : kHashes) {
        EXPECT_EQ(ComputeKeyHash(std::as_bytes(std::span(text))), hash) << text;
    }
}

// The samples only guide a search, which checks them against the page; but while every change is told, the
// stretch that they give must hold the bound that a search over the whole page finds.
TEST(PageSamplesTest, StretchesHoldTheBoundWhileEntriesComeAndGo) {
    constexpr std::uint32_t kPage = 7;
    constexpr std::size_t kStride = 8;
    Generator random(3);
    std::vector<std::uint32_t> keys(300);
    std::iota(keys.begin(), keys.end(), 0);
    std::ranges::transform(keys, keys.begin(), [](std::uint32_t inKey) { return inKey * 10; });
    PageSamples samples(sizeof(std::uint32_t));
    const auto record = [&] {
        std::vector<std::byte> entries(keys.size() * kStride);
        for (std::size_t entry = 0; entry < keys.size(); ++entry) {
            std::memcpy(&entries[entry * kStride], &keys[entry], sizeof(std::uint32_t));
        }
        samples.Record(kPage, entries.data(), kStride, static_cast<std::uint32_t>(keys.size()));
    };
    record();
    int narrowed = 0;
    for (int step = 0; step < 3000; ++step) {
        const auto place = static_cast<std::uint32_t>(random() % (keys.size() + 1));
        if (random() % 2 == 0 && keys.size() < 500) {
            const std::uint32_t low = place == 0 ? 0 : keys[place - 1] + 1;
            const std::uint32_t high = place == keys.size() ? low + 20 : keys[place];
            if (low < high) {
                keys.insert(keys.begin() + place, low + static_cast<std::uint32_t>(random() % (high - low)));
                samples.OnInserted(kPage, place, 1);
            }
        } else if (place < keys.size() && keys.size() > 40) {
            const auto end = std::min<std::uint32_t>(place + 1 + random() % 3, keys.size());
            keys.erase(keys.begin() + place, keys.begin() + end);
            samples.OnRemoved(kPage, place, end);
        }
        if (step % 500 == 0) {
            record();
        }
        const auto target = static_cast<std::uint32_t>(random() % (keys.back() + 10));
        PageSamples::Stretch stretch{};
        const auto isBefore = [target](const std::byte* inKey) {
            std::uint32_t key = 0;
            std::memcpy(&key, inKey, sizeof key);
            return key < target;
        };
        const auto count = static_cast<std::uint32_t>(keys.size());
        if (samples.Narrow(kPage, count, isBefore, stretch)) {
            ++narrowed;
            const auto bound =
                static_cast<std::uint32_t>(std::ranges::lower_bound(keys, target) - keys.begin());
            EXPECT_LE(stretch.first, bound) << step;
            EXPECT_GE(stretch.end, bound) << step;
        }
        // Samples of another entry count are not used.
        EXPECT_FALSE(samples.Narrow(kPage, count + 1, isBefore, stretch));
    }
    EXPECT_GT(narrowed, 2000);
}

TEST(KeyPointsTest, HintsMoveWithTheirPagesInALargeIndex) {
    // Enough pages for the hints to be kept; each page's key, physical page, count and address tell it apart.
    constexpr std::uint32_t kPageCount = 1500;
    KeyPoints points(sizeof(std::uint32_t));
    std::vector<std::uint32_t> model(kPageCount + 1);
    std::iota(model.begin(), model.end(), 0);
    const auto keys = [](std::uint32_t inId) {
        return reinterpret_cast<const std::byte*>(0x7f0000001004 + inId * 4096);
    };
    const auto add = [&](std::uint32_t inPage) {
        const std::uint32_t id = model[inPage];
        points.AddKeyPoint(inPage, {id + 1, id % 500 + 1, keys(id)},
                           std::as_bytes(std::span(&model[inPage], 1)));
    };
    for (std::uint32_t page = kPageCount; page >= 1; --page) {
        add(page);
    }
    Generator random(11);
    std::uint32_t nextId = kPageCount + 1;
    for (int step = 0; step < 2000; ++step) {
        const auto page = static_cast<std::uint32_t>(1 + random() % (model.size() - 1));
        if (random() % 2 == 0) {
            points.OnPageInserted(page);
            model.insert(model.begin() + page, nextId++);
            add(page);
        } else if (model.size() > 2) {
            points.OnPageRemoved(page);
            model.erase(model.begin() + page);
        }
        // A search that reads a page brings its hints up to date.
        const auto searched = static_cast<std::uint32_t>(1 + random() % (model.size() - 1));
        if (random() % 4 == 0) {
            points.UpdateHints(searched, model[searched] % 500 + 2, keys(model[searched] + 1));
        }
    }
    for (std::uint32_t page = 1; page < model.size(); ++page) {
        const KeyPoints::Hints hints = points.FindHints(page);
        const std::uint32_t id = model[page];
        ASSERT_EQ(hints.physicalPage, id + 1) << page;
        // An updated page has the next count and address.
        EXPECT_TRUE((hints.entryCount == id % 500 + 1 && hints.keys == keys(id)) ||
                    (hints.entryCount == id % 500 + 2 && hints.keys == keys(id + 1)))
            << page;
    }
}

}  // namespace
}  // namespace ork::test
