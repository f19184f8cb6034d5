/*
 * Checks how a table numbers, stores, walks and changes its records, and that adds, updates and
 * deletes, one by one or in bulk, keep indexes and constraints in step with the rows. The tests
 * change the fixture's table T() with its fields a, b and c, then compare ReadGrid, Find and
 * FindKey with rows worked out by hand or kept in a plain map. Many repeat the comparison after
 * Reopen, so that what was stored is checked as well as what was in memory. The last test covers
 * MakeLimitRange, which needs no table.
 */
#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <latch>
#include <limits>
#include <map>
#include <random>
#include <thread>

#include "ORK/publ/Constraint/ORK_ConstraintFactory.h"
#include "ORK/publ/Field/ORK_I_FldBlob.h"
#include "ORK/publ/Field/ORK_I_FldStorage.h"
#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Table/ORK_I_TableStorage.h"
#include "ORK/publ/Table/ORK_LimitRange.h"
#include "ORK/publ/Table/ORK_RecordBatchReader.h"
#include "ZShared/Files/I_File.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Values/ValueFactory.h"
#include "tests/Tables/CallbackTrigger.h"
#include "tests/Tables/TableTest.h"

namespace ork::test {
namespace {

class Records : public TableTest {
protected:
    /// Ten records with the second deleted, flushed; then the table's file of live records, open.
    smart_ptr<I_File> FlushNineOfTenAndOpenTheirMap() {
        // Grid(10) is ten empty rows, which get RecIDs 1 to 10. The flush has to come before the
        // file is opened, or its bytes need not show the deletion yet.
        AddRows(Grid(10));
        T().DeleteRecord(2);
        T().Flush();
        const smart_ptr<I_File> file = T().get_Storage()->CreateFile(EFileKind::kData, 0);
        file->Open();
        return file;
    }
};

TEST_F(Records, TakeTheLowestFreeRecIDAndShrinkFromTheEnd) {
    AddRows({{1}, {2}, {3}, {4}, {5}});
    T().DeleteRecord(3);
    // Deleting the current record moves on to the next one, so the DeleteRecord without a number
    // below removes record 4.
    EXPECT_EQ(T().get_RecID(), 4u);
    EXPECT_EQ(Field("a").get_Value()->get_Long(), 4);
    T().DeleteRecord();
    T().DeleteRecord(2);
    EXPECT_EQ(Add({20}), 2u);
    EXPECT_EQ(T().get_PhysicalRecordCount(), 5u);

    // Records 3 and 4 are holes already, so once 5 goes, nothing lives after 2 and the physical
    // count falls from 5 to 2. The next new record is therefore 3, not 6.
    T().DeleteRecord(5);
    EXPECT_EQ(T().get_RecID(), 2u);
    EXPECT_EQ(T().get_PhysicalRecordCount(), 2u);
    EXPECT_EQ(Add({}), 3u);
    EXPECT_EQ(ReadGrid().back(), Cells(3, kNull));

    // A RecID that does not exist is passed over without an error, whereas a delete of the current
    // record throws when there is none.
    T().DeleteRecord(99);
    EXPECT_EQ(T().get_RecordCount(), 3u);
    EXPECT_ERROR(ERR_TABLE_RECORD_NOT_FOUND, T().DeleteRecord());
}

TEST_F(Records, MapFileHoldsTheCountsAndABitForEachRecID) {
    const smart_ptr<I_File> file = FlushNineOfTenAndOpenTheirMap();
    std::vector<std::uint8_t> bytes(file->get_Length());
    file->Read(bytes.data(), 0, bytes.size());
    // The file starts with 9 live records and 10 physical ones, low byte first. From byte 16 on
    // there is a bit for each RecID, lowest bit first: 0xFD lacks only the second bit, that of the
    // deleted record 2, and 0x03 stands for records 9 and 10.
    EXPECT_EQ(bytes,
              (std::vector<std::uint8_t>{9, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFD, 0x03}));
}

TEST_F(Records, ACountBeyondTheStoredBitsIsTrustedOnlyAsFarAsTheBits) {
    {
        // The block ends the life of the file object before Reopen reads the same file.
        const smart_ptr<I_File> file = FlushNineOfTenAndOpenTheirMap();
        const std::uint8_t kThousand[] = {0xE8, 0x03, 0, 0};
        // Overwrites the physical count at offset 4 with 1000 (0x03E8), while the file still has
        // just two bytes of bits.
        file->Write(kThousand, 4, sizeof kThousand);
        file->Flush();
    }
    Reopen();

    EXPECT_FALSE(T().get_Storage()->Diagnose(nullptr));
    const I_TableStorage& storage = *T().get_Storage();
    // Two bytes hold 16 bits, so the count is cut from 1000 to 16. RecIDs 11 to 16 then count as
    // holes: after the free 2, the next new record gets 11.
    EXPECT_EQ(storage.get_PhysicalRecCount(), 16u);
    EXPECT_EQ(ItemsOf(storage.SelectAllRecords()), (RecIDs{1, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_FALSE(storage.IsRecordExists(11));
    EXPECT_FALSE(storage.IsRecordExists(500));
    EXPECT_EQ(Add({}), 2u);
    EXPECT_EQ(Add({}), 11u);
}

TEST_F(Records, ThreadsThatAskFirstAfterAnOpenAllSeeTheStoredRecords) {
    constexpr RecID kCount = 5000;
    AddRows(Grid(kCount));
    RecIDs deleted;
    for (RecID recID = 3; recID <= kCount; recID += 3) {
        deleted.push_back(recID);
    }
    T().DeleteAllRecords(MakeRef<ArraySet>(deleted).get());
    Reopen();

    const I_TableStorage& storage = *T().get_Storage();
    constexpr int kThreads = 4;
    std::latch started(kThreads);
    std::atomic<int> wrong = 0;
    {
        std::vector<std::jthread> threads;
        for (int thread = 0; thread < kThreads; ++thread) {
            threads.emplace_back([&] {
                // Holds the threads back until all four are running, so that their first questions
                // to the newly opened storage fall together.
                started.arrive_and_wait();
                for (RecID recID = 1; recID <= kCount; ++recID) {
                    // Mistakes are summed up in an atomic and checked once after the threads are
                    // done. The jthreads join at the end of the block, which is why the check
                    // stands outside it.
                    wrong += storage.IsRecordExists(recID) != (recID % 3 != 0) ? 1 : 0;
                }
            });
        }
    }
    EXPECT_EQ(wrong, 0);
    // 5000 is not a multiple of 3, so the last record lives and the deletions do not shorten the
    // table. The lowest hole is 3.
    EXPECT_EQ(storage.get_PhysicalRecCount(), kCount);
    EXPECT_EQ(Add({}), 3u);
}

TEST_F(Records, WalkSkipsHolesAndIsNotDisturbedByQuestions) {
    EXPECT_FALSE(T().FirstRecord());
    EXPECT_TRUE(T().get_BOF() && T().get_EOF());
    AddRows(Grid(5));
    T().DeleteAllRecords(MakeRef<ArraySet>(RecIDs{1, 3}).get());

    RecIDs visited;
    for (bool onRecord = T().LastRecord(); onRecord; onRecord = T().PrevRecord()) {
        visited.push_back(T().get_RecID());
        EXPECT_EQ(T().get_EOF(), visited.back() == 5);
        EXPECT_EQ(T().get_BOF(), visited.back() == 2);
        // Record 3 is deleted. The failed move must leave the position alone, or the following
        // PrevRecord would start from the wrong place.
        EXPECT_FALSE(T().put_RecID(3));
    }
    EXPECT_EQ(visited, (RecIDs{5, 4, 2}));
    // The walk ended at record 2 and the PrevRecord that failed there did not leave it. An OID
    // carries the table's ID in its upper 32 bits and the RecID in the lower ones.
    EXPECT_EQ(T().get_OID(), (std::uint64_t(T().get_ID()) << 32) + 2);
    // Without 4, the records 2 and 5 remain. The holes 1 and 3 must not turn up as part of the
    // inverted set.
    EXPECT_EQ(ItemsOf(T().InvertSelection(MakeRef<ArraySet>(RecIDs{4}).get())), (RecIDs{2, 5}));
}

TEST_F(Records, BatchReaderGivesWhatTheWalkGivesInRunsOverHoles) {
    // Enough records for three runs, with holes at a run's end, in its middle and at the table's end.
    Grid rows;
    for (std::int64_t i = 1; i <= 2600; ++i) {
        // Record 2, for example, holds a = 2 * 3 - 4000 = -3994, b = -2 and c = 2. The NULLs in a
        // and b fall on different rows, every seventh and every fifth.
        rows.push_back({i % 7 == 0 ? kNull : Cell(i * 3 - 4000), i % 5 == 0 ? kNull : Cell(-i), Cell(i)});
    }
    AddRows(rows);
    RecIDs deleted;
    for (RecID recID = 1000; recID <= 1030; ++recID) {
        deleted.push_back(recID);
    }
    deleted.insert(deleted.end(), {1, 1500, 2600});
    T().DeleteAllRecords(MakeRef<ArraySet>(deleted).get());
    const Grid expected = ReadGrid();
    T().FirstRecord();

    // Each column is read in another way: a as text that is parsed back, b as a number, and c
    // through the table's own field.
    const RecordBatchReader::Column columns[] = {{&Field("a"), EColumnRead::kText},
                                                 {&Field("b"), EColumnRead::kInteger},
                                                 {&Field("c"), EColumnRead::kRecord}};
    RecordBatchReader reader(T(), columns);
    Grid read;
    RecIDs recIDs;
    std::size_t runs = 0;
    while (reader.ReadNext()) {
        ++runs;
        for (std::size_t i = 0; i < reader.get_RecIDs().size(); ++i) {
            // Load makes the i-th record of the run the table's current one. Field c below is read
            // from the table, so without this call it would show some other record.
            reader.Load(i);
            recIDs.push_back(reader.get_RecIDs()[i]);
            EXPECT_EQ(T().get_RecID(), recIDs.back());
            const Cell a = reader.IsNull(0, i) ? kNull : Cell(std::stoll(String(reader.Text(0, i)).toUtf8()));
            const Cell b = reader.IsNull(1, i) ? kNull : Cell(reader.Integer(1, i));
            read.push_back({a, b, CellOf(*Field("c").get_Value())});
        }
    }
    EXPECT_FALSE(reader.ReadNext());
    EXPECT_EQ(runs, 3u);
    EXPECT_EQ(read, expected);
    // 31 records from 1000 to 1030 and three single ones are gone, which leaves 2566. Records 1
    // and 2600 are among them, hence the ends 2 and 2599.
    EXPECT_EQ(recIDs.size(), 2600 - deleted.size());
    EXPECT_TRUE(std::ranges::is_sorted(recIDs) && recIDs.front() == 2 && recIDs.back() == 2599);

    T().DeleteAllRecords();
    RecordBatchReader empty(T(), columns);
    EXPECT_FALSE(empty.ReadNext());
}

TEST_F(Records, SortByAField) {
    EXPECT_EQ(ItemsOf(T().Sort(nullptr, Field("a"))), RecIDs{});
    AddRows({{2}, {kNull}, {3}, {1}});
    // NULL sorts before every number, so record 2 leads, followed by the values 1, 2 and 3 in
    // records 4, 1 and 3. A null set, as here, sorts the whole table.
    EXPECT_EQ(ItemsOf(T().Sort(nullptr, Field("a"))), (RecIDs{2, 4, 1, 3}));
    EXPECT_EQ(ItemsOf(T().Sort(MakeRef<ArraySet>(RecIDs{1, 3, 4}).get(), Field("a"), false)),
              (RecIDs{3, 1, 4}));
}

TEST_F(Records, UpdateOfAnotherRecordWritesOnlyTheChangedFields) {
    Field("a").put_Indexed(true);
    AddCompoundIndex("ab", {"a", "b"}, true);
    AddRows({{1, 10}, {2, 20}});

    T().put_RecID(1);
    // The value equals what record 1 already holds, yet setting it counts as a change, and
    // UpdateRecord(2) carries it over to record 2. Field b was not set, so record 2 keeps its own
    // 20 instead of taking the 10 in the buffer.
    Set("a", 1);
    T().UpdateRecord(2);

    EXPECT_EQ(T().get_RecID(), 1u);
    EXPECT_EQ(ReadGrid(), (Grid{{1, 10, kNull}, {1, 20, kNull}}));
    EXPECT_EQ(Find("a", 1), (RecIDs{1, 2}));
    EXPECT_EQ(FindKey("ab", {1, 20}), RecIDs{2});
    EXPECT_TRUE(IsSound());
}

TEST_F(Records, BulkUpdateLeavesNothingBehindForTheNextUpdate) {
    AddRows({{1, 1}, {2, 2}, {3, 3}});
    T().put_RecID(3);
    // The set is out of order, names record 2 twice and includes 77, which does not exist. Records
    // 1 and 2 must get the 9 all the same.
    UpdateAll({2, 1, 2, 77}, "a", 9);
    // Record 3 is still current. If the 9 of the bulk update lingered as a pending change of a,
    // this update would write it along with b, and the row would become {9, 8}.
    Set("b", 8);
    T().UpdateRecord();
    EXPECT_EQ(ReadGrid(), (Grid{{9, 1, kNull}, {9, 2, kNull}, {3, 8, kNull}}));
}

TEST_F(Records, RecIDsThatDoNotExistDoNotMakeASetTheWholeTable) {
    Field("a").put_Indexed(true);
    AddRows({{1}, {2}});
    // The set has as many RecIDs as the table has records, two of each. Comparing the counts alone
    // would take it for the whole table and delete record 2 as well.
    T().DeleteAllRecords(MakeRef<ArraySet>(RecIDs{1, 50}).get());
    EXPECT_EQ(Find("a", 2), RecIDs{2});
}

TEST_F(Records, SetChangesKeepEveryIndexRight) {
    AddFieldConstraint(Field("a"), EConstraintKind::kPrimaryKey);
    Field("b").put_Indexed(true);
    AddCompoundIndex("bc", {"b", "c"}, false);
    constexpr std::int64_t kUpdated = 30;
    std::map<std::int64_t, RecIDs> kept;
    std::map<Cells, RecIDs> keptPairs;
    RecIDs updated;
    RecIDs doomed;
    for (std::int64_t row = 1; row <= 600; ++row) {
        // Gives values from -20 to 20, so kUpdated = 30 belongs to updated rows alone. Row 5 gets
        // 35 - 20 = 15 at first and 30 later.
        Cell b = row % 9 == 0 ? kNull : Cell((row * 7) % 41 - 20);
        const RecID recID = Add({row, b, row % 3});
        if (row % 5 == 0) {
            updated.push_back(recID);
            // The model takes the later value at once, though the table is updated only after the
            // loop. The lists below thus describe the state after both bulk changes.
            b = kUpdated;
        }
        // The last records go too, so that the files shrink on the way.
        if (row % 3 == 1 || row > 590) {
            doomed.push_back(recID);
        } else if (b) {
            // Rows are added in RecID order, so the lists ascend, as the results of Find do. A
            // NULL b is left out, since the lookups below ask for numbers only.
            kept[*b].push_back(recID);
            keptPairs[{b, row % 3}].push_back(recID);
        }
    }
    UpdateAll(updated, "b", kUpdated);
    T().DeleteAllRecords(MakeRef<ArraySet>(doomed).get());
    for (const bool reopened : {false, true}) {
        for (std::int64_t b = -20; b <= kUpdated; ++b) {
            // For a value that no record kept, the map's operator[] makes an empty list, which is
            // what Find should give then.
            EXPECT_EQ(Find("b", b), kept[b]) << b << (reopened ? " reopened" : "");
            for (const std::int64_t c : {0, 1, 2}) {
                const Cells pair{b, c};
                EXPECT_EQ(FindKey("bc", pair), keptPairs[pair]) << b << ", " << c;
            }
        }
        // Row 1 was doomed because 1 % 3 == 1. Row 2 was not, so its primary key must still lead
        // to it.
        EXPECT_EQ(Find("a", 1), RecIDs{});
        EXPECT_EQ(Find("a", 2), RecIDs{2});
        EXPECT_TRUE(IsSound());
        Reopen();
    }
}

TEST_F(Records, SetChangesKeepIndexesOfEveryKindOfNumber) {
    // Each field's extreme values, both zeros and NULL, among plainer ones.
    struct Kind {
        const char* name;
        EValueType type;
        std::function<void(I_Value&, int)> put;
    };
    const std::vector<Kind> kinds = {
        {"r", EValueType::kDouble,
         [](I_Value& ioValue, int inRow) {
             // Every seventh row takes one of the five in turn: row 7 gives 0.0, row 14 -1e300 and
             // row 35 -0.0. The others lie between -6 and 6.5, in steps of an eighth.
             const double specials[] = {-0.0, 0.0, -1e300, 1e300, std::numeric_limits<double>::infinity()};
             ioValue.put_Double(inRow % 7 == 0 ? specials[inRow / 7 % 5] : (inRow * 37 % 101) / 8.0 - 6);
         }},
        {"f", EValueType::kFloat, [](I_Value& ioValue, int inRow) { ioValue.put_Double(inRow % 13 / 3.0); }},
        {"s", EValueType::kLLong,
         [](I_Value& ioValue, int inRow) {
             ioValue.put_LLong(inRow % 8 == 0 ? std::numeric_limits<std::int64_t>::min()
                                              : (inRow % 19 - 9) * std::int64_t{1'000'000'000'007});
         }},
        {"u", EValueType::kULLong,
         [](I_Value& ioValue, int inRow) { ioValue.put_ULLong(~std::uint64_t{0} - inRow % 11); }},
        {"d", EValueType::kDate,
         [](I_Value& ioValue, int inRow) { ioValue.put_LLong(20260000 + inRow % 17); }},
        {"m", EValueType::kDecimal,
         [](I_Value& ioValue, int inRow) { ioValue.put_String(u"0.1" + ToString(inRow % 5)); }},
    };
    std::vector<I_Index*> indexes;
    for (const Kind& kind : kinds) {
        T().CreateField(kind.name, kind.type, kFieldNullable);
        Field(kind.name).put_Indexed(true);
    }
    RecIDs doomed;
    RecIDs updated;
    for (int row = 1; row <= 300; ++row) {
        // Empties the buffer, so that rows such as 3 and 13, which are given no values, are stored
        // with NULLs and not with the values of the row before.
        T().SetBlank();
        for (const Kind& kind : kinds) {
            if (row % 10 != 3) {
                kind.put(*Field(kind.name).get_ValueForUpdate(), row);
            }
        }
        const RecID recID = T().AddRecord();
        (row % 3 == 0 ? doomed : updated).push_back(recID);
    }
    // Remembers the index objects once the rows are in. The bulk changes below must leave these
    // same objects in use.
    for (const Kind& kind : kinds) {
        indexes.push_back(Field(kind.name).get_FldStorage()->get_Index(false));
    }
    T().DeleteAllRecords(MakeRef<ArraySet>(doomed).get());
    T().SetBlank();
    // Row number 7 stands for 0.0 here. Only r is set, so the update moves 40 entries of one index
    // to a single key and leaves the other fields as they are.
    kinds.front().put(*Field("r").get_ValueForUpdate(), 7);
    T().UpdateAllRecords(MakeRef<ArraySet>(RecIDs(updated.begin(), updated.begin() + 40)).get());
    for (std::size_t at = 0; at < kinds.size(); ++at) {
        // An entry not found where the value says would have made the table throw the index away.
        ASSERT_EQ(Field(kinds[at].name).get_FldStorage()->get_Index(false), indexes[at]) << kinds[at].name;
        // A third of the 300 rows is deleted, so each index must hold 200 entries. Records with
        // NULL are counted among them.
        EXPECT_EQ(indexes[at]->get_RecordCount(), updated.size()) << kinds[at].name;
    }
    for (bool onRecord = T().FirstRecord(); onRecord; onRecord = T().NextRecord()) {
        for (const Kind& kind : kinds) {
            const I_Value& value = *Field(kind.name).get_Value();
            if (!value.get_IsNull()) {
                // Asks each index for the record by the very value that the record holds. Other
                // records may share the value, so it is enough that this one is in the list, which
                // must ascend for the binary search.
                const RecIDs found = ItemsOf(Field(kind.name).FindValue(value));
                EXPECT_TRUE(std::ranges::binary_search(found, T().get_RecID()))
                    << kind.name << " " << T().get_RecID();
            }
        }
    }
    EXPECT_TRUE(IsSound());
}

TEST_F(Records, DeletesOfManyKeepIndexesOfNumbersRightWhicheverWayTheyGo) {
    // A batch goes to each index of numbers in the order of its keys, and to the primary key as one batch
    // where its keys ascend with the records; a primary key out of that order (as the refills below give,
    // since a new record takes the lowest free RecID) goes record by record, and NULL keys one by one. Some
    // batches take the last records, which shortens the files.
    T().CreateField("s", EValueType::kVarChar, kFieldNullable,
                    MakeProperties({MakeRef<Prop_MaxLen>(12)}).get());
    T().CreateField("r", EValueType::kDouble, kFieldNullable);
    AddFieldConstraint(Field("a"), EConstraintKind::kPrimaryKey);
    Field("b").put_Indexed(true);
    Field("r").put_Indexed(true);
    std::mt19937 random(3535);
    std::map<RecID, Cells> model;
    std::int64_t nextKey = 1;
    const auto addSome = [&](int inCount, bool inWithNulls) {
        for (int i = 0; i < inCount; ++i) {
            const Cell b = inWithNulls && random() % 5 == 0 ? kNull : Cell(random() % 40);
            const Cells row = {nextKey++, b, random() % 3, random() % 1000, random() % 60 - 30};
            // The model is filed under the RecID that the table gave. Keys go up with each call,
            // but a later refill lands in low holes first, so keys and RecIDs then no longer
            // ascend together.
            model[Add(row)] = row;
        }
    };
    addSome(2000, false);
    const auto indexOf = [&](const char* inName) { return Field(inName).get_FldStorage()->get_Index(false); };
    // Works out the expected lists from the model alone. Primary keys are looked up one by one, b
    // and r by value, including values that no record holds.
    const auto expectIndexesFollowModel = [&] {
        std::map<std::int64_t, RecIDs> byB;
        std::map<std::int64_t, RecIDs> byR;
        for (const auto& [recID, row] : model) {
            EXPECT_EQ(Find("a", *row[0]), RecIDs{recID});
            if (row[1]) {
                byB[*row[1]].push_back(recID);
            }
            byR[*row[4]].push_back(recID);
        }
        for (std::int64_t value = -30; value < 40; ++value) {
            EXPECT_EQ(Find("b", value), byB[value]) << "b " << value;
            EXPECT_EQ(ItemsOf(Field("r").FindValue(*CreateValueDouble(static_cast<double>(value)))),
                      byR[value])
                << "r " << value;
        }
        EXPECT_TRUE(IsSound());
    };
    for (int round = 1; round <= 60 && !HasFailure(); ++round) {
        // Fetched anew in each round, because a Reopen at the end of the previous one may have
        // replaced the index objects.
        const std::array indexes = {indexOf("a"), indexOf("b"), indexOf("r")};
        const RecID last = model.rbegin()->first;
        RecIDs doomed;
        for (const auto& [recID, row] : model) {
            // About a seventh of the records goes in every round. In each fourth round the last 40
            // RecIDs go as well: with last = 2000, that is 1961 to 2000.
            if (random() % 7 == 0 || (round % 4 == 0 && recID + 40 > last)) {
                doomed.push_back(recID);
            }
        }
        T().DeleteAllRecords(MakeRef<ArraySet>(doomed).get());
        std::ranges::for_each(doomed, [&](RecID inRecID) { model.erase(inRecID); });
        // A removal that missed its entry would have had the index thrown away, to be built anew.
        EXPECT_EQ(indexOf("a"), indexes[0]) << round;
        EXPECT_EQ(indexOf("b"), indexes[1]) << round;
        EXPECT_EQ(indexOf("r"), indexes[2]) << round;
        EXPECT_EQ(indexes[0]->get_RecordCount(), model.size()) << round;
        if (round % 20 == 0) {
            // Only the refill of round 20 brings NULLs into b. Those of rounds 40 and 60 do not.
            addSome(250, round == 20);
        }
        if (round % 15 == 0) {
            expectIndexesFollowModel();
            Reopen();
        }
    }
    expectIndexesFollowModel();
}

TEST_F(Records, EmptiedTableKeepsItsIndexes) {
    AddFieldConstraint(Field("a"), EConstraintKind::kPrimaryKey);
    AddCompoundIndex("bc", {"b", "c"}, true);
    // Both ways of emptying the table must end alike: no physical records, numbering from 1 again,
    // and indexes that still work.
    for (const bool truncates : {true, false}) {
        AddRows({{1, 1, 1}, {2, 2, 2}});
        truncates ? T().Truncate() : T().DeleteAllRecords();
        EXPECT_EQ(T().get_PhysicalRecordCount(), 0u);
        EXPECT_EQ(Add({2, 2, 2}), 1u);
        // The primary key 3 is free, so this refusal has to come from the compound index, which
        // already holds (2, 2).
        EXPECT_ERROR(ERR_CONSTRAINT_UNIQUE_VIOLATION, Add({3, 2, 2}));
        Reopen();
        EXPECT_TRUE(IsSound());
        // Leaves the table empty for the second pass, which adds the same keys again.
        T().DeleteRecord(1);
    }
}

TEST_F(Records, DuplicateThatOnlyAnIndexSeesIsUndone) {
    Field("a").put_Indexed(true);
    Field("b").DoPutUnique(true);
    AddRows({{1, 1}, {2, 2}});
    const Grid before = ReadGrid();

    // The new a = 3 is no duplicate, so its index may have taken the entry by the time b refuses.
    // Find("a", 3) below shows that it was taken out again.
    EXPECT_ERROR(ERR_CONSTRAINT_UNIQUE_VIOLATION, Add({3, 1}));
    T().put_RecID(2);
    Set("a", 3);
    Set("b", 1);
    EXPECT_ERROR(ERR_CONSTRAINT_UNIQUE_VIOLATION, T().UpdateRecord());
    // The value 7 is free until the first of the two records takes it, and then the second
    // collides. Record 1 has to get its old value back.
    EXPECT_ERROR(ERR_CONSTRAINT_UNIQUE_VIOLATION,
                 T().AssignFieldValue(Field("b"), RecIDs{1, 2}, *CreateValueLLong(7)));

    EXPECT_EQ(ReadGrid(), before);
    EXPECT_EQ(Find("a", 3), RecIDs{});
    EXPECT_EQ(Find("b", 2), RecIDs{2});
    EXPECT_TRUE(IsSound());
}

TEST_F(Records, BlobDataFollowBulkUpdatesAndSurviveARefusal) {
    I_FieldEx& blob = *T().CreateFieldEx("blob", EValueType::kBLOB);
    const auto put = [&](std::uint8_t inByte) { QueryAs<I_FldBlob>(&blob)->WriteData({&inByte, 1}); };
    // Reads the bytes stored for the given record, not those waiting in the field, so that the two
    // can be told apart after a refused update.
    const auto stored = [&](RecID inRecID) {
        std::uint8_t byte = 0;
        QueryAs<I_FldBlobEx>(&blob)->ReadRecordData(inRecID, {&byte, 1});
        return int{byte};
    };
    Field("a").DoPutUnique(true);
    AddRows({{1}, {2}});
    put(5);
    // Writes the waiting byte 5 to both records. Field a is untouched, so its unique index has no
    // reason to refuse.
    T().UpdateAllRecords();

    put(6);
    // Both records would get a = 3. The 6 that was to go along must not replace the stored 5 in
    // either of them, and the same holds for the 7 below.
    EXPECT_ERROR(ERR_CONSTRAINT_UNIQUE_VIOLATION, UpdateAll({1, 2}, "a", 3));
    put(7);
    Set("a", 1);
    EXPECT_ERROR(ERR_CONSTRAINT_UNIQUE_VIOLATION, T().UpdateRecord(2));
    EXPECT_EQ(stored(1), 5);
    EXPECT_EQ(stored(2), 5);

    // The callback does nothing. What counts is that the update now has a trigger to fire, and
    // that the data still reach record 2, which is not the current one.
    const auto trigger = MakeRef<CallbackTrigger>(ETriggerTime::kAfter, kOnUpdate, true, [](RecID) {});
    T().RegisterTrigger(*trigger);
    T().FirstRecord();
    put(8);
    T().UpdateAllRecords();
    EXPECT_EQ(stored(2), 8);
    EXPECT_TRUE(IsSound());
}

TEST_F(Records, DamagedIndexIsRebuiltInsteadOfFailingTheChange) {
    Field("a").put_Indexed(true);
    AddRows({{1}, {1}, {2}});
    // Loads a = 2 of record 3 into the field, since the next line takes its key from there.
    T().put_RecID(3);
    // Takes the entry out of the index behind the table's back. The update that follows looks for
    // it under 2, finds nothing, and must still end with a right index.
    Field("a").get_FldStorage()->get_Index(true)->DeleteRecord(*Field("a").get_Value(), 3);

    Update(3, "a", 1);
    EXPECT_EQ(Find("a", 1), (RecIDs{1, 2, 3}));
    EXPECT_TRUE(IsSound());

    // The same damage again, this time met by a bulk delete: records 2 and 3 go, and the one left
    // must be found alone.
    Field("a").get_FldStorage()->get_Index(true)->DeleteRecord(*Field("a").get_Value(), 3);
    T().DeleteAllRecords(MakeRef<ArraySet>(RecIDs{2, 3}).get());
    EXPECT_EQ(Find("a", 1), RecIDs{1});
    EXPECT_TRUE(IsSound());
}

/// Small enough that filing keys reads and writes the index's pages.
class RecordsInASmallCache : public TableTest {
protected:
    RecordsInASmallCache() : TableTest(256 * 1024) {}
};

TEST_F(RecordsInASmallCache, AFailedDiskCallDuringInsertsLeavesTheKeyIndexAgreeingWithTheRecords) {
    AddFieldConstraint(Field("a"), EConstraintKind::kPrimaryKey);
    // Fills in the even keys, 20000 of them, and writes them out, so that the odd keys of work
    // fall between keys already on disk.
    for (std::int64_t a = 0; a < 40000; a += 2) {
        Add({a});
    }
    mDatabase->Flush();
    mDatabase->Close();
    // New keys between the old ones split the index's pages as they are filed.
    const auto work = [&] {
        for (std::int64_t a = 1; a < 40000; a += 2) {
            Add({a});
        }
    };
    FailEachCallInTurn(*mDatabase, {EDiskCall::kRead, EDiskCall::kWrite, EDiskCall::kSetLength}, work,
                       [&](std::size_t call, bool hasFailed) {
                           for (bool onRecord = T().FirstRecord(); onRecord; onRecord = T().NextRecord()) {
                               const RecID recID = T().get_RecID();
                               // Looks up each record that the walk finds by its own key, and
                               // wants that record and no other. A record without an entry, or a
                               // second entry under its key, would fail here.
                               ASSERT_EQ(Find("a", Field("a").get_Value()->get_LLong()), RecIDs{recID})
                                   << call;
                           }
                           ASSERT_TRUE(IsSound()) << call;
                           // Close may throw as well, but that is accepted only where a disk call
                           // had been made to fail.
                           try {
                               mDatabase->Close();
                           } catch (const xException&) {
                               ASSERT_TRUE(hasFailed) << call;
                           }
                       });
}

TEST_F(Records, SearchesStayRightWhileIndexChangesAreOff) {
    Field("a").put_Indexed(true);
    T().put_IndexChanges(false);
    Add({1});
    // The index is not being kept up at this point, so an answer taken from it as it stands would
    // lack the new record. The second Add checks that one right answer does not spoil the next.
    EXPECT_EQ(Find("a", 1), RecIDs{1});
    Add({1});
    EXPECT_EQ(Find("a", 1), (RecIDs{1, 2}));
    Update(1, "a", 2);
    T().put_IndexChanges(true);
    // Record 1 changed from 1 to 2 while the index was off. Once it is on again, the old entry
    // must not bring record 1 back.
    EXPECT_EQ(Find("a", 1), RecIDs{2});
}

// Each step alters what an Add has to do: an index comes and goes, then a calculated field, a
// primary key and a check. An Add that worked from a plan made before the step would fail the line
// after it.
TEST_F(Records, EachAddFollowsTheChangesOfTheTableBeforeIt) {
    const auto indexOf = [&](const char* inField) {
        return Field(inField).get_FldStorage()->get_Index(false);
    };
    Add({1, 1});

    Field("a").put_Indexed(true);
    Add({2, 2});
    EXPECT_EQ(Find("a", 2), RecIDs{2});
    Field("a").put_Indexed(false);
    Add({3, 3});
    // The index is gone, and adding a record must not have brought it back.
    EXPECT_EQ(indexOf("a"), nullptr);

    CreateFieldWithMethod(T(), "twice", EValueType::kLong, kFieldNullable, "a * 2");
    Add({4, 4});
    EXPECT_EQ(CellOf(*Field("twice").get_Value()), 8);
    T().DropField(Field("twice"));
    Add({5, 5});

    const smart_ptr<I_Constraint> key = AddFieldConstraint(Field("b"), EConstraintKind::kPrimaryKey);
    EXPECT_ERROR(ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION, Add({6, 5}));
    key->put_IsEnabled(false);
    // With the key disabled the duplicate b = 5 is let in. It is deleted at once, so that b holds
    // no duplicate when the key is enabled again.
    T().DeleteRecord(Add({6, 5}));
    key->put_IsEnabled(true);
    T().get_Constrainable().DropConstraint(*key);
    // Repeats b = 5, this time for good, which shows that the dropped key is no longer asked.
    Add({7, 5});

    T().CreateConstraint("small", EConstraintKind::kCheck, false,
                         *MakeProperties({MakeRef<Prop_MethodSql>("a < 8")}));
    EXPECT_ERROR(ERR_CONSTRAINT_CHECK_VIOLATION, Add({8, 8}));

    EXPECT_EQ(
        ReadGrid(),
        (Grid{{1, 1, kNull}, {2, 2, kNull}, {3, 3, kNull}, {4, 4, kNull}, {5, 5, kNull}, {7, 5, kNull}}));
    EXPECT_TRUE(IsSound());
}

TEST_F(Records, ANewRecordCountsOneWriteOfEachStoredFieldAndLeavesNoFieldMarkedChanged) {
    T().CreateField("s", EValueType::kVarChar, kFieldNullable,
                    MakeProperties({MakeRef<Prop_MaxLen>(4)}).get());
    CreateFieldWithMethod(T(), "twice", EValueType::kLong, kFieldNullable, "a * 2");
    const auto writesOf = [&](const char* inField) {
        return Field(inField).get_Statistics()->Get(Field_Statistics::kWriteValue);
    };
    Add({1, kNull, 3, 10});
    Add({2, 2, kNull, kNull});

    for (const char* name : {"a", "b", "c", "s"}) {
        // Two records were added, so each stored field counts two writes, also b, c and s, which
        // got NULL in one of them. The calculated field is never written.
        EXPECT_EQ(writesOf(name), 2) << name;
        EXPECT_FALSE(Field(name).get_IsValueChanged()) << name;
        EXPECT_EQ(Field(name).get_ChangeState(), EChangeState::kUnchanged) << name;
    }
    EXPECT_EQ(writesOf("twice"), 0);
    EXPECT_EQ(ReadGrid(), (Grid{{1, kNull, 3, 10, 2}, {2, 2, kNull, kNull, 4}}));
    EXPECT_TRUE(IsSound());
}

TEST_F(Records, ANewRecordReadsBackItsNumbersAndCalculatedFieldsIntoTheBuffer) {
    CreateFieldWithMethod(T(), "twice", EValueType::kLong, kFieldNullable, "a * 2");
    const auto readsOf = [&](const char* inField) {
        return Field(inField).get_Statistics()->Get(Field_Statistics::kReadValue);
    };
    Add({1});
    // Puts the numbers of record 1 into the buffer. If an Add did not refresh them, the checks
    // below would see 1 and not 2 or 3.
    T().put_RecID(1);
    const std::uint64_t oidBase = std::uint64_t{static_cast<std::uint32_t>(T().get_ID())} << 32;
    const std::int64_t readsBefore = readsOf("OID");
    for (const std::uint32_t recID : {2u, 3u}) {
        EXPECT_EQ(Add({static_cast<int>(recID) * 10}), recID);
        EXPECT_EQ(Field("RecID").get_Value()->get_ULong(), recID);
        EXPECT_EQ(Field("OID").get_Value()->get_ULLong(), oidBase | recID);
        // For record 2, a is 20 and the calculated field must already show 40, without the record
        // being read again.
        EXPECT_EQ(CellOf(*Field("twice").get_Value()), recID * 20);
        for (const char* name : {"RecID", "OID", "twice"}) {
            EXPECT_EQ(Field(name).get_ChangeState(), EChangeState::kUnchanged) << name;
        }
    }
    // Two adds, two reads of OID: each Add fills it once, and asking for the value afterwards
    // counts no further read.
    EXPECT_EQ(readsOf("OID") - readsBefore, 2);
}

TEST_F(Records, EachClientHasItsOwnLastRecID) {
    const StValue client(GetClientContext()->mUserID, 7);
    Add({});
    GetClientContext()->mUserID = 8;
    // Client 8 has added nothing yet, so it gets 0 and not the record 1 of client 7.
    EXPECT_EQ(T().get_LastRecID(), 0u);
    Add({});
    GetClientContext()->mUserID = 7;
    EXPECT_EQ(T().get_LastRecID(), 1u);
    T().OnClientDestroy(7);
    EXPECT_EQ(T().get_LastRecID(), 0u);
    // A client that went right after its record leaves nothing behind for the next of its number.
    Add({});
    T().OnClientDestroy(7);
    Add({});
    // Records 1, 3 and 4 came from client 7 and record 2 from client 8. The removal of client 7
    // must not touch the number kept for client 8, as the last line checks.
    EXPECT_EQ(T().get_LastRecID(), 4u);
    GetClientContext()->mUserID = 8;
    EXPECT_EQ(T().get_LastRecID(), 2u);
}

TEST_F(Records, ReadOnlyAndClosedDatabasesRefuseChanges) {
    AddCompoundIndex("ab", {"a", "b"}, false);
    Add({1, 2});
    mDatabase->Close();
    // Set between Close and Open, so the database is opened as read-only from the start.
    mDatabase->put_IsReadOnly(true);
    mDatabase->Open();

    EXPECT_EQ(FindKey("ab", {1, 2}), RecIDs{1});
    EXPECT_ERROR(ERR_DB_READ_ONLY, Add({}));
    EXPECT_ERROR(ERR_DB_READ_ONLY, Update(1, "a", 2));
    EXPECT_ERROR(ERR_DB_READ_ONLY, T().DeleteAllRecords());
    EXPECT_ERROR(ERR_DB_READ_ONLY, T().CreateField("d", EValueType::kLong));
    EXPECT_ERROR(ERR_DB_READ_ONLY, T().DropField(Field("c")));
    EXPECT_ERROR(ERR_DB_READ_ONLY, AddFieldConstraint(Field("c"), EConstraintKind::kUnique));
    EXPECT_ERROR(ERR_DB_READ_ONLY, T().put_Name("U"));
    // The refused unique constraint on c must leave nothing behind: the compound index is still
    // the only entry.
    EXPECT_EQ(ConstraintNames(), std::vector<String>{"ab"});

    // Keeps the table object reachable past Close, so that calls on it can be tried. A change then
    // throws, while a walk just finds no record.
    const smart_ptr<I_TableEx> table = &T();
    mDatabase->Close();
    EXPECT_ERROR(ERR_OS_FILE_NOT_OPEN, table->AddRecord());
    EXPECT_FALSE(table->FirstRecord());
}

/// a is the primary key, b is indexed, and (b, c) is unique.
class RandomRun : public TableTest {
protected:
    using Model = std::map<RecID, Cells>;

    // Says whether a set of rows respects both keys, by inserting each key into a set and stopping
    // at the first that is there already. A pair (b, c) counts as soon as one of the two is not
    // NULL: (NULL, 3) twice is a duplicate, (NULL, NULL) twice is not.
    static bool HoldsKeys(const Model& inModel) {
        std::set<Cell> primary;
        std::set<Cells> compound;
        return std::ranges::all_of(inModel, [&](const auto& inEntry) {
            const Cells& row = inEntry.second;
            return primary.insert(row[0]).second &&
                   ((!row[1] && !row[2]) || compound.insert({row[1], row[2]}).second);
        });
    }

    // The primary key a is never NULL and lies from 0 to 399. The other columns lie from 0 to 24,
    // with NULL about one time in eight, so that duplicates come up often.
    Cell RandomCell(std::size_t inColumn) {
        if (inColumn != 0 && mRandom() % 8 == 0) {
            return kNull;
        }
        return mRandom() % (inColumn == 0 ? 400 : 25);
    }

    /// The change must be refused exactly when its outcome would break a key.
    void Attempt(const Model& inOutcome, const std::function<void()>& inChange) {
        // The outcome is judged before the table is touched. An accepted change makes it the new
        // model, and after a refused one the model stays as it was.
        if (HoldsKeys(inOutcome)) {
            inChange();
            mModel = inOutcome;
        } else {
            EXPECT_THROW(inChange(), xConstraintError);
            // The refused change may have left its values in the fields. Going to a record loads
            // them afresh for the next step.
            T().FirstRecord();
        }
    }

    void AddOne() {
        // Works out the lowest free RecID from the model, so that Add is also checked for the
        // number it gives.
        RecID free = 1;
        while (mModel.contains(free)) {
            ++free;
        }
        Model outcome = mModel;
        const Cells row = outcome[free] = {RandomCell(0), RandomCell(1), RandomCell(2)};
        Attempt(outcome, [&] { EXPECT_EQ(Add(row), free); });
    }

    // Draws records with replacement, so one may appear twice in the list and even three draws may
    // name a single record. The model must not be empty, since the draw divides by its size; the
    // test adds a record in that case.
    void ChangeSome(std::size_t inCount, bool inDeletes) {
        RecIDs records;
        while (records.size() < inCount) {
            records.push_back(std::next(mModel.begin(), mRandom() % mModel.size())->first);
        }
        const std::size_t column = mRandom() % 3;
        const String name = T().get_Fields()[column]->get_Name();
        const Cell value = RandomCell(column);
        Model outcome = mModel;
        for (const RecID recID : records) {
            // Applies the change to the copy as it should end up. A record drawn twice does no
            // harm, as the second erase or assignment alters nothing.
            inDeletes ? void(outcome.erase(recID)) : void(outcome[recID][column] = value);
        }
        Attempt(outcome, [&] {
            if (inDeletes) {
                inCount == 1 ? T().DeleteRecord(records[0])
                             : T().DeleteAllRecords(MakeRef<ArraySet>(records).get());
            } else {
                // One record goes through the single update and several through the bulk one, so
                // both ways are held to the same model.
                inCount == 1 ? Update(records[0], name, value) : UpdateAll(records, name, value);
            }
        });
    }

    void ExpectTableEqualsModel() {
        Grid rows;
        std::map<std::int64_t, RecIDs> byB;
        for (const auto& [recID, row] : mModel) {
            rows.push_back(row);
            EXPECT_EQ(Find("a", *row[0]), RecIDs{recID});
            if (row[1]) {
                byB[*row[1]].push_back(recID);
                // The pair is unique, so it must lead to this record alone.
                EXPECT_EQ(FindKey("bc", {row[1], row[2]}), RecIDs{recID});
            }
        }
        for (const auto& [value, records] : byB) {
            EXPECT_EQ(Find("b", value), records);
        }
        EXPECT_EQ(ReadGrid(), rows);
        EXPECT_TRUE(IsSound());
    }

    // The fixed seed makes every run take the same steps, so a failure can be repeated.
    std::mt19937 mRandom{2026};
    Model mModel;
};

TEST_F(RandomRun, TableFollowsAPlainModel) {
    AddFieldConstraint(Field("a"), EConstraintKind::kPrimaryKey);
    Field("b").put_Indexed(true);
    AddCompoundIndex("bc", {"b", "c"}, true);
    for (int step = 1; step <= 2000 && !HasFailure(); ++step) {
        // Out of ten choices five add, four update and only 9 deletes, one to three draws at a
        // time, so the table tends to grow.
        const unsigned choice = mRandom() % 10;
        if (choice < 5 || mModel.empty()) {
            AddOne();
        } else {
            ChangeSome(1 + mRandom() % 3, choice == 9);
        }
        // The full comparison runs at steps 500, 1000, 1500 and 2000. Each is followed by a
        // Reopen, so the next steps build on what was stored.
        if (step % 500 == 0) {
            ExpectTableEqualsModel();
            Reopen();
        }
    }
    ExpectTableEqualsModel();
}

// The arguments are the number of rows, the limit and the offset. No range at all means that
// nothing has to be cut off, as with a limit of 200 for 100 rows, while an empty RowRange means
// that no row is left.
TEST(LimitRange, KeepsTheRightRowsWithoutWrapping) {
    EXPECT_EQ(MakeLimitRange(100, 200, 0), std::nullopt);
    EXPECT_EQ(MakeLimitRange(0, 10, 5), std::nullopt);
    // Skipping 95 of 100 rows leaves rows 96 to 100, counted from 1, so the limit of 10 is not
    // reached.
    EXPECT_EQ(MakeLimitRange(100, 10, 95), (RowRange{96, 100}));
    EXPECT_EQ(MakeLimitRange(100, 10, 100), RowRange{});
    EXPECT_EQ(MakeLimitRange(100, 0, 0), RowRange{});
    // In 32 bits, 0xFFFFFFFF + 5 would wrap to 4 and put the end before row 6. The end has to stay
    // at the last row, 100.
    EXPECT_EQ(MakeLimitRange(100, 0xFFFFFFFF, 5), (RowRange{6, 100}));
}

}  // namespace
}  // namespace ork::test
