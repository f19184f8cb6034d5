/*
 * Applies random changes to key-value stores and the same changes to std::map models, then
 * compares the two at set points and again after the database is reopened. One test drives two
 * stores of the database itself; the other drives stores owned by two tables and by the link
 * between them, where a deleted record or an unlinked pair must take its pairs along. All draws
 * come from one generator seeded by the test's parameter, so adding, removing or reordering a draw
 * changes what a seed produces.
 */
#include <random>
#include <set>

#include "tests/KeyValues/StoreTest.h"
#include "tests/Support/Seeds.h"

namespace ork::test {
namespace {

constexpr int kRounds = 4;

class KeyValueModel : public StoreTest, public testing::WithParamInterface<unsigned> {
protected:
    unsigned Draw(unsigned inCount) { return mRandom() % inCount; }

    /// Mostly short; else near the limit of a var-char page, or far beyond it.
    std::string DrawValue() {
        // One draw in twelve repeats a letter 2040 to 2047 times, one up to 8999 times and the
        // rest up to 39 times. The digit appended below makes even a length of 0 a value of one
        // character.
        const unsigned kind = Draw(12);
        const unsigned length = kind == 0 ? 2040 + Draw(8) : kind == 1 ? Draw(9000) : Draw(40);
        return std::string(length, static_cast<char>('a' + Draw(26))) + std::to_string(Draw(10));
    }

    void ChangeOnePair(I_KeyValueEx& ioStore, Pairs& ioModel, const std::string& inKey) {
        const std::string value = DrawValue();
        const bool isPresent = ioModel.contains(inKey);
        switch (Draw(4)) {
            // Returns at once, as the assignment after the switch would put the erased key back
            // into the model.
            case 0: EXPECT_EQ(ioStore.Delete(inKey), ioModel.erase(inKey) == 1); return;
            case 1: ioStore.Upsert(inKey, *Text(value)); break;
            default:
                if (isPresent) {
                    // An Insert on a present key must be refused and must leave the old value in
                    // place, which the Get checks before the Update replaces it.
                    EXPECT_ERROR(ERR_KEYVALUE_NOT_UNIQUE_KEY, ioStore.Insert(inKey, *Text("refused")));
                    EXPECT_EQ(ioStore.Get(inKey)->get_String(), String(ioModel[inKey]));
                    ioStore.Update(inKey, *Text(value));
                } else {
                    EXPECT_ERROR(ERR_KEYVALUE_KEY_NOT_FOUND, ioStore.Update(inKey, *Text("refused")));
                    ioStore.Insert(inKey, *Text(value));
                }
        }
        ioModel[inKey] = value;
    }

    static void ExpectHolds(I_KeyValueEx& ioStore, const Pairs& inModel) {
        // The count is checked apart from the pairs because ReadPairs gathers them in a map, where
        // a key met twice would show only once.
        EXPECT_EQ(ioStore.get_Count(), inModel.size());
        EXPECT_TRUE(ReadPairs(ioStore) == inModel) << ioStore.get_Name();
    }

    // The prefix must end in the delimiter: "1." takes "1.k" alone, while "1" would take "10.k"
    // and "12.k" too.
    static std::size_t EraseStartingWith(Pairs& ioModel, const std::string& inPrefix) {
        return std::erase_if(ioModel, [&](const auto& inPair) { return inPair.first.starts_with(inPrefix); });
    }

    std::mt19937 mRandom{GetParam()};
};

TEST_P(KeyValueModel, StoresOfTheDatabaseFollowAMap) {
    mDatabase->CreateKeyValue("plain");
    mDatabase->CreateKeyValueWithKeyText("structured", "SHORT, VARCHAR");
    // The cast comes before the subtraction, since Draw is unsigned; the groups run from -15 to
    // 14.
    const auto drawGroup = [&] { return std::to_string(static_cast<int>(Draw(30)) - 15); };

    std::map<String, Pairs> models;
    for (int round = 0; round < kRounds; ++round) {
        for (const String name : {"plain", "structured"}) {
            const smart_ptr<I_KeyValueEx> store = Store(name);
            Pairs& model = models[name];
            ExpectHolds(*store, model);
            store->put_Compressed(Draw(2) == 0);
            for (int step = 0; step < 600; ++step) {
                // A key is a group, a dot and a run of 1 to 115 equal letters. Runs of k and K of
                // one length differ only in case and must stay two keys, as they do in the map.
                ChangeOnePair(*store, model,
                              drawGroup() + "." + std::string(1 + Draw(20) * 6, "kK"[Draw(2)]));
            }
            const std::string group = drawGroup();
            // The group goes by two routes, an anchored pattern with its dot escaped or a mask of
            // the first part, and either must count what the model erased.
            EXPECT_EQ(
                name == "plain" ? store->DeleteByRegEx("^" + group + "\\.") : store->DeleteByMask(group),
                EraseStartingWith(model, group + "."));
            ExpectHolds(*store, model);
        }
        EXPECT_TRUE(mDatabase->Diagnose());
        Reopen();
    }
}

/// Three stores with the ID 1, over tables whose RecIDs are used again and again.
class OwnedStoresModel : public KeyValueModel {
protected:
    smart_ptr<I_KeyValueEx> StoreOf(int inSide) const {
        return Ex(Table(kTables[inSide]).get_KeyValue("notes"));
    }
    smart_ptr<I_KeyValueEx> LinkStore() const { return Ex(Link().get_KeyValue("notes")); }

    static std::string PrefixOf(RecID inRecID) { return std::to_string(inRecID) + "."; }

    void Unlinked(std::array<RecID, 2> inPair) {
        mLinked.erase(inPair);
        EraseStartingWith(mLinkModel, PrefixOf(inPair[0]) + PrefixOf(inPair[1]));
    }

    void Deleted(int inSide, RecID inRecID) {
        EraseStartingWith(mTableModels[inSide], PrefixOf(inRecID));
        // Walks a copy, because Unlinked erases from mLinked and would invalidate the iterator.
        for (const std::array<RecID, 2> pair : std::set(mLinked)) {
            if (pair[inSide] == inRecID) {
                Unlinked(pair);
            }
        }
    }

    void ChangeTable(int inSide) {
        I_TableEx& table = Table(kTables[inSide]);
        const RecID recID = 1 + Draw(kRecords);
        if (!table.get_RecordExists(recID)) {
            // A pair must be refused for a record that is not there. The row added next needs no
            // change in the model: whatever RecID it gets, it must start without pairs.
            EXPECT_ERROR(ERR_TABLE_RECORD_NOT_FOUND,
                         StoreOf(inSide)->Insert(PrefixOf(recID) + "k", *Text("v")));
            AddRow(table, {"0"});
        } else if (Draw(8) == 0) {
            table.DeleteRecord(recID);
            Deleted(inSide, recID);
        } else {
            ChangeOnePair(*StoreOf(inSide), mTableModels[inSide], PrefixOf(recID) + "xyz"[Draw(3)]);
        }
    }

    void ChangeLink() {
        const std::array<RecID, 2> pair{1 + Draw(kRecords), 1 + Draw(kRecords)};
        const std::string key = PrefixOf(pair[0]) + PrefixOf(pair[1]) + "xyz"[Draw(3)];
        if (!mLinked.contains(pair)) {
            EXPECT_ERROR(ERR_LINKED_RECORDS_NOT_LINKED, LinkStore()->Upsert(key, *Text("v")));
            // Linking needs both records, so the step ends here when either is absent.
            if (!Table("a").get_RecordExists(pair[0]) || !Table("b").get_RecordExists(pair[1])) {
                return;
            }
            Link().LinkRecords({pair[0], pair[1]});
            mLinked.insert(pair);
        }
        ChangeOnePair(*LinkStore(), mLinkModel, key);
        if (Draw(6) == 0) {
            Link().UnlinkRecords({pair[0], pair[1]});
            Unlinked(pair);
        }
    }

    void ExpectAllHold() {
        ExpectHolds(*StoreOf(0), mTableModels[0]);
        ExpectHolds(*StoreOf(1), mTableModels[1]);
        ExpectHolds(*LinkStore(), mLinkModel);
        EXPECT_TRUE(mDatabase->Diagnose());
    }

    static constexpr const char* kTables[] = {"a", "b"};
    static constexpr RecID kRecords = 11;

    Pairs mTableModels[2];
    Pairs mLinkModel;
    std::set<std::array<RecID, 2>> mLinked;
};

TEST_P(OwnedStoresModel, NothingOutlivesItsRecordOrPair) {
    CreateLinkedTables();
    Table("a").CreateKeyValue("notes", {});
    Table("b").CreateKeyValue("notes", {.mIsCompressed = true});
    Link().CreateKeyValue("notes", {});

    for (int round = 0; round < kRounds; ++round) {
        for (int step = 0; step < 300; ++step) {
            ChangeTable(static_cast<int>(Draw(2)));
            ChangeLink();
        }
        ExpectAllHold();
        if (round == 1) {
            Table("b").DeleteAllRecords();
            // Keys are drawn only for RecIDs up to kRecords, so this loop reaches every pair that
            // the emptied table can have had in the models.
            for (RecID recID = 1; recID <= kRecords; ++recID) {
                Deleted(1, recID);
            }
        }
        Reopen();
        ExpectAllHold();
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, KeyValueModel, testing::ValuesIn(Seeds("QUILLFERN_STORE_MODEL_SEEDS", 1, 2)),
                         SeedName);
INSTANTIATE_TEST_SUITE_P(Seeds, OwnedStoresModel,
                         testing::ValuesIn(Seeds("QUILLFERN_STORE_MODEL_SEEDS", 1, 2)), SeedName);

}  // namespace
}  // namespace ork::test
