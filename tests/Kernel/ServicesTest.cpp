/*
 * Pins down small kernel services: name hashing and the maps built on it, the object registry, the
 * record number maps, UUIDs, counters, text splitting and diagnosis reports. Lookups are checked
 * by the address of the object they return, which tells entries of equal name apart. The two
 * randomized map tests keep a plain model beside the container and compare both over the whole
 * range of keys; their generators have fixed seeds, so a failure repeats.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <thread>

#include "ORK/prot/Kernel/Diagnosis/ORK_DiagnoseReporter.h"
#include "ORK/prot/Kernel/Names/ORK_HashMap.h"
#include "ORK/prot/Kernel/Records/ORK_RecIDMap.h"
#include "ORK/prot/Kernel/Records/ORK_RecordOrdinalMap.h"
#include "ORK/prot/Kernel/Text/ORK_StringTokenizer.h"
#include "ORK/prot/Kernel/Text/ORK_Uuid.h"
#include "ORK/prot/Structure/Database/ORK_ObjectRegistry.h"
#include "ORK/publ/Kernel/ORK_Statistics.h"
#include "ZShared/RowSets/BitSet.h"
#include "ZShared/Streams/TextStreams.h"

namespace ork::test {
namespace {

/// Two spellings of one word whose exact hashes are equal.
std::pair<String, String> FindCollidingSpellings() {
    // Maps each hash to the first spelling that gave it. The 24 letters allow 2^24 spellings
    // against 2^32 hash values, so with a well-spread hash a collision is expected after some
    // 80,000 tries, and the loop needs no end condition.
    std::unordered_map<std::uint32_t, std::u16string> seen;
    for (std::uint32_t capitals = 0;; ++capitals) {
        std::u16string word = u"abcdefghijklmnopqrstuvwx";
        for (std::size_t i = 0; i < word.size(); ++i) {
            // Bit i of the counter makes letter i a capital: 5 is binary 101, which gives "AbCdef"
            // and so on. No two counters below 2^24 give the same spelling.
            word[i] -= (capitals >> i & 1) * (u'a' - u'A');
        }
        // emplace leaves an existing entry alone, so on a collision the iterator still points at
        // the earlier spelling, which differs from this one.
        if (const auto [other, isNew] = seen.emplace(HashOfName(word, true), word); !isNew) {
            return {other->second.c_str(), word.c_str()};
        }
    }
}

TEST(HashMapTest, FindsNamesInAnyCase) {
    // Literal values hold the hash function itself in place; the next test compares hashes only
    // with one another.
    EXPECT_EQ(HashOfName(u"a", true), 0xB9235B42u);
    EXPECT_EQ(HashOfName(u"ABC", false), 0x19FF69AFu);

    int objects[2];
    HashMap<int> map;
    map.Add("Items", &objects[0]);
    map.Add("Éléments", &objects[1]);
    EXPECT_EQ(map.Find(u"ITEMS"), &objects[0]);
    EXPECT_EQ(map.Find(u"ITEMS", true), nullptr);
    EXPECT_EQ(map.Find(u"éLÉMENTS"), &objects[1]);

    // Rename needs the object as well as the name: "Items" belongs to objects[0], so asking with
    // objects[1] changes nothing.
    EXPECT_FALSE(map.Rename("Items", "Things", &objects[1]));
    // The old name may be given in any case, here "items" for "Items".
    EXPECT_TRUE(map.Rename("items", "Things", &objects[0]));
    EXPECT_EQ(map.Find(u"Items"), nullptr);
    EXPECT_EQ(map.Find(u"things"), &objects[0]);
}

TEST(HashMapTest, HashesANameInAnyCaseAsItsSmallForm) {
    // Odd and even lengths, short and long, with and without capitals and the units on either side of them;
    // a name with a unit beyond ASCII, wherever it lies, is folded as the comparison folds it.
    const std::u16string long128(128, u'Q');
    const std::u16string long300 = u"Z" + std::u16string(299, u'x');
    const std::u16string cases[][2] = {
        {u"", u""},
        {u"A", u"a"},
        {u"Ab", u"ab"},
        {u"tmp_TABLE_7", u"tmp_table_7"},
        {u"Items_2024", u"items_2024"},
        {u"[@Z`{~]", u"[@z`{~]"},
        {long128, std::u16string(128, u'q')},
        {long300, u"z" + std::u16string(299, u'x')},
        {u"\u00C9L\u00C9MENTS", u"\u00E9l\u00E9ments"},
        {u"STRA\u00DFE", u"strasse"},
        {u"ABC\u0100EFGH", u"abc\u0101efgh"},
        {u"ABCDEFGH\u0100", u"abcdefgh\u0101"},
    };
    for (const auto& [name, small] : cases) {
        EXPECT_EQ(HashOfName(name, false), HashOfName(small, true)) << String(name).toUtf8();
        EXPECT_EQ(HashOfName(name, false), HashOfName(small, false)) << String(name).toUtf8();
    }
}

TEST(HashMapTest, TellsCollidingNamesApart) {
    const auto [first, second] = FindCollidingSpellings();
    int objects[3];
    // This map tells cases apart. Its two names have equal hashes, so only a comparison of the
    // names themselves can separate them.
    HashMap<int> map(true);
    map.Add(first, &objects[0]);
    EXPECT_EQ(map.Find(second), nullptr);
    map.Add(second, &objects[1]);
    EXPECT_EQ(map.Find(first), &objects[0]);
    EXPECT_EQ(map.FindDuplicateName(true), nullptr);

    // A second object under the same name hides the first: the later one is found and is also the
    // one reported as the duplicate.
    map.Add(first, &objects[2]);
    EXPECT_EQ(map.FindDuplicateName(true), &objects[2]);
    // A copy finds through its own items, whatever becomes of the map it was made from.
    const HashMap<int> copy = map;
    // Removal goes by name and object. Taking out the later one brings objects[0] back, and only
    // after that one has gone is the name unknown, while the colliding name stays findable
    // throughout.
    EXPECT_TRUE(map.Remove(first, &objects[2]));
    EXPECT_EQ(map.Find(first), &objects[0]);
    EXPECT_TRUE(map.Remove(first, &objects[0]));
    EXPECT_EQ(map.Find(first), nullptr);
    EXPECT_EQ(map.Find(second), &objects[1]);
    EXPECT_EQ(copy.Find(first), &objects[2]);
    EXPECT_EQ(copy.Find(second), &objects[1]);
    // A copy lists where its own objects stand when it first removes one.
    HashMap<int> copyOfCopy = copy;
    EXPECT_TRUE(copyOfCopy.Remove(first, &objects[2]));
    EXPECT_EQ(copyOfCopy.Find(first), &objects[0]);
    EXPECT_EQ(copy.Find(first), &objects[2]);
    // The removal above has already listed where the objects stand. Clear must drop that list too,
    // or the next Remove would go by places that no longer hold.
    copyOfCopy.Clear();
    copyOfCopy.Add(second, &objects[1]);
    EXPECT_TRUE(copyOfCopy.Remove(second, &objects[1]));
    EXPECT_EQ(copyOfCopy.Find(second), nullptr);
}

TEST(HashMapTest, FindsEachNameAfterManyOthersCameAndWent) {
    // Enough names that their first items share slots of the map's table and move back as others leave.
    constexpr int kCount = 3000;
    std::vector<int> objects(kCount);
    std::vector<bool> isHeld(kCount);
    const auto nameOf = [](int inAt) { return String("n" + std::to_string(inAt)); };
    HashMap<int> map;
    std::mt19937 random(7);
    for (int round = 0; round < 4; ++round) {
        for (int at = 0; at < kCount; ++at) {
            // A held name leaves with a chance of one in two and an absent one comes with two in
            // three, so after the first round the map keeps more than half of the names while many
            // change.
            if (isHeld[at] && random() % 2 == 0) {
                ASSERT_TRUE(map.Remove(nameOf(at), &objects[at]));
                isHeld[at] = false;
            } else if (!isHeld[at] && random() % 3 != 0) {
                map.Add(nameOf(at), &objects[at]);
                isHeld[at] = true;
            }
        }
        // Absent names are looked up as well, since an entry left behind by a removal would show
        // only there.
        for (int at = 0; at < kCount; ++at) {
            ASSERT_EQ(map.Find(nameOf(at)), isHeld[at] ? &objects[at] : nullptr) << round << " " << at;
        }
    }
}

/// An object that a registry can hold.
class NamedThing final : public RefCounted<> {
public:
    NamedThing(String inName, std::int32_t inID) : mName(std::move(inName)), mID(inID) {}
    const String& get_Name() const { return mName; }
    std::int32_t get_ID() const { return mID; }

private:
    String mName;
    std::int32_t mID;
};

TEST(ObjectRegistryTest, FindsTheLatestOfANameWhetherItIsFiledYetOrNot) {
    // From one object to more than a registry leaves unfiled, each among others of other names.
    for (int count = 1; count <= 10; ++count) {
        SCOPED_TRACE(count);
        ObjectRegistry<NamedThing> registry;
        // An object without a name may be registered but is not found by the empty name.
        registry.Add(MakeRef<NamedThing>(String(), 99));
        std::vector<smart_ptr<NamedThing>> things;
        std::vector<smart_ptr<NamedThing>> others;
        for (int i = 0; i < count; ++i) {
            // Even objects are called "nAME" and odd ones "Name", so a search in any case sees one
            // name and an exact search sees two.
            things.push_back(MakeRef<NamedThing>(i % 2 == 0 ? "nAME" : "Name", i));
            registry.Add(things.back());
            others.push_back(MakeRef<NamedThing>("other" + ToString(i), 100 + i));
            registry.Add(others.back());
        }
        EXPECT_EQ(registry.Find(""), nullptr);
        EXPECT_EQ(registry.Find("name"), things.back().get());
        // The exact search finds the last object with an even index. For a count of 4 that is 3 /
        // 2 * 2 = 2, for 5 it is 4.
        EXPECT_EQ(registry.Find("nAME", true), things[(count - 1) / 2 * 2].get());
        EXPECT_EQ(registry.Find("other0"), others.front().get());
        // With two or more objects "nAME" and "Name" differ only in case, which makes the name
        // ambiguous; a single one clashes with nothing.
        EXPECT_EQ(registry.FindAmbiguousName() != nullptr, count > 1);

        registry.Remove(*things.back());
        EXPECT_EQ(registry.Find("NAME"), count > 1 ? things[count - 2].get() : nullptr);
        if (count > 2) {
            // A renamed object counts as the latest of its new name, although this one was added
            // before the others.
            registry.Rename(*things.front(), "NaMe");
            EXPECT_EQ(registry.Find("name"), things.front().get());
            // The last object is gone and the first no longer has this spelling, so the search is
            // left with even indexes from 2 to count - 2. For a count of 3 there are none, for 4
            // it is things[2].
            const int lastEven = (count - 2) / 2 * 2;
            EXPECT_EQ(registry.Find("nAME", true), lastEven >= 2 ? things[lastEven].get() : nullptr);
        }

        // While names are hidden only the objects that come after are found by name.
        registry.HideNames();
        EXPECT_EQ(registry.Find("other0"), nullptr);
        const auto later = MakeRef<NamedThing>("other0", 200);
        registry.Add(later);
        EXPECT_EQ(registry.Find("OTHER0"), later.get());
        // The object added while names were hidden stands last in the list, so it still wins over
        // the older "other0".
        registry.ShowNames();
        EXPECT_EQ(registry.Find("other0"), later.get());
        registry.Remove(*later);
        // Showing the names again files them in the order of the list.
        EXPECT_EQ(registry.Find("other0"), others.front().get());
        // Filing by the list also undoes the precedence that the rename gave to the first object,
        // so the last remaining one is found again.
        EXPECT_EQ(registry.Find("name"), count > 1 ? things[count - 2].get() : nullptr);
    }
}

TEST(RecordOrdinalMapTest, ClosesTheGaps) {
    BitSet records(4);
    for (const RecID recID : {1, 3, 4}) {
        records.Append(recID);
    }
    const RecordOrdinalMap map(records, 4);
    // Indexed by record ID. Records 1, 3 and 4 get the ordinals 1, 2 and 3; the missing record 2,
    // ID 0 and ID 5 beyond the end give 0.
    const RecID expected[] = {0, 1, 0, 2, 3, 0};
    for (RecID recID = 0; recID < std::size(expected); ++recID) {
        EXPECT_EQ(map.GetItemAt(recID), expected[recID]);
    }
}

TEST(RecIDMapTest, AnswersAsAPlainMap) {
    // Runs without gaps take the short road and runs with them the search; both must agree with the model.
    std::mt19937 random(34);
    for (const int gapEvery : {0, 1, 7, 1000}) {
        RecIDMap map;
        std::map<RecID, RecID> model;
        RecID source = 5;
        for (RecID target = 1; target <= 3000; ++target) {
            // The first test keeps 0 away from the modulo and gives steps of 1 throughout. With 1
            // each step is drawn from 1 to 9, with 7 about every seventh is, and with 1000 long
            // runs have a rare gap.
            source += gapEvery != 0 && random() % gapEvery == 0 ? 1 + random() % 9 : 1;
            ASSERT_TRUE(map.Add(source, target * 3));
            model[source] = target * 3;
        }
        // A source that is already present is refused, and so is record ID 0, which Find uses as
        // its answer for "not there".
        EXPECT_FALSE(map.Add(source, 1));
        EXPECT_FALSE(map.Add(0, 1));
        // Starts below the first source and ends two past the last, so both outer edges are probed
        // as well as the gaps.
        for (RecID probe = 0; probe <= source + 2; ++probe) {
            const auto found = model.find(probe);
            ASSERT_EQ(map.Find(probe), found == model.end() ? 0 : found->second) << gapEvery << " " << probe;
        }
    }

    BitSet records(9);
    for (const RecID recID : {2, 5, 9}) {
        records.Append(recID);
    }
    // Numbers the set records in ascending order from 4 on: 2, 5 and 9 become 4, 5 and 6, and a
    // record outside the set gives 0.
    const RecIDMap renumbered = RecIDMap::Renumbered(records, 4);
    EXPECT_EQ(renumbered.Find(2), 4u);
    EXPECT_EQ(renumbered.Find(5), 5u);
    EXPECT_EQ(renumbered.Find(9), 6u);
    EXPECT_EQ(renumbered.Find(3), 0u);
}

TEST(UuidTest, NeverRepeatsItsTime) {
    const String first = Uuid::Generate();
    ASSERT_EQ(first.length(), 36);
    // Position 13 holds the second hyphen, so this is the whole third group; its leading 1 is the
    // version digit of a time-based UUID.
    EXPECT_EQ(first.mid(13, 6), "-1000-");
    // Position 19 begins the fourth group. The standard variant sets its top two bits to 10, which
    // leaves the digits 8, 9, a and b.
    EXPECT_NE(String("89ab").find(first[19]), String::kNotFound);

    std::set<String> times;
    for (int i = 0; i < 5000; ++i) {
        const String uuid = Uuid::Generate();
        // The first 18 characters are the three groups that carry the time. They must differ by
        // themselves, even when calls follow faster than the clock ticks.
        ASSERT_TRUE(times.insert(uuid.left(18)).second);
        // From position 23 on come the last hyphen and the node, which stay the same from call to
        // call.
        ASSERT_EQ(uuid.mid(23), first.mid(23));
    }
}

TEST(UuidTest, NeverRepeatsAcrossThreads) {
    constexpr int kThreadCount = 4;
    constexpr int kPerThread = 3000;
    std::vector<std::vector<String>> drawn(kThreadCount);
    {
        // Each thread writes to its own vector, so no lock is needed. The jthreads join when this
        // block ends, and only then may the vectors be read.
        std::vector<std::jthread> threads;
        for (auto& mine : drawn) {
            threads.emplace_back([&mine] {
                for (int i = 0; i < kPerThread; ++i) {
                    mine.push_back(Uuid::Generate());
                }
            });
        }
    }
    std::set<String> all;
    for (const auto& mine : drawn) {
        all.insert(mine.begin(), mine.end());
    }
    // The set drops duplicates, so a single repeat among the 12,000 would make it smaller.
    EXPECT_EQ(all.size(), std::size_t{kThreadCount * kPerThread});
}

TEST(StatisticsTest, EachKindHasItsCountersAndTheirNames) {
    const struct {
        Statistics counters;
        Statistic_Kind kind;
        unsigned count;
        unsigned index;
        std::string_view name;
        unsigned level;
    } cases[] = {
        {Db_Statistics(), Statistic_Kind::kDatabase, 28, 27, "IMPLICITLY STARTED TRANSACTION COUNT", 0},
        {Table_Statistics(), Statistic_Kind::kTable, 15, 9, "SORT", 1},
        {Link_Statistics(), Statistic_Kind::kLink, 9, 5, "LINK RECORDS", 0},
        {Field_Statistics(), Statistic_Kind::kField, 5, 2, "FIND NULLS", 1},
        {Index_Statistics(), Statistic_Kind::kIndex, 7, 6, "LOAD PAGE SAME", 1},
        {Trigger_Statistics(), Statistic_Kind::kTrigger, 1, 0, "EXECUTE", 0},
        {SP_Statistics(), Statistic_Kind::kStoredProcedure, 1, 0, "EXECUTE", 0},
        {View_Statistics(), Statistic_Kind::kView, 1, 0, "EXECUTE", 0},
        {Server_Statistics(), Statistic_Kind::kServer, 2, 1, "DISCONNECT", 0},
        {Kernel_Statistics(), Statistic_Kind::kKernel, 13, 12, "CACHE RBTree NODES (ALL PAGES)", 0},
    };
    // The table holds plain Statistics, so kind, dictionary and zeroed counters must survive the
    // copy from the specific type.
    for (const auto& test : cases) {
        const Statistics& counters = test.counters;
        EXPECT_EQ(counters.GetKind(), test.kind);
        ASSERT_EQ(counters.GetKeyCount(), test.count) << test.name;
        ASSERT_EQ(counters.GetDictionary().size(), test.count) << test.name;
        EXPECT_EQ(counters.GetDictionary()[test.index].name, test.name);
        EXPECT_EQ(counters.GetDictionary()[test.index].level, test.level) << test.name;
        for (unsigned i = 0; i < test.count; ++i) {
            EXPECT_EQ(counters.Get(i), 0) << test.name;
        }
    }
}

TEST(StatisticsTest, SnapshotsCopiesAndDifferences) {
    Table_Statistics table;
    table.Decrement(Table_Statistics::kSort);
    EXPECT_EQ(table.Get(Table_Statistics::kSort), -1);

    const Statistics snapshot = table;
    table.Increment(Table_Statistics::kAddRecord);
    table.Set(Table_Statistics::kSort, 5);
    EXPECT_EQ(snapshot.Get(Table_Statistics::kAddRecord), 0);
    // Subtracts the snapshot from the present values, counter by counter: sort gives 5 - (-1) = 6
    // and added records 1 - 0 = 1.
    const Statistics difference = table.GetDifference(snapshot);
    EXPECT_EQ(difference.GetKind(), Statistic_Kind::kTable);
    EXPECT_EQ(difference.Get(Table_Statistics::kAddRecord), 1);
    EXPECT_EQ(difference.Get(Table_Statistics::kSort), 6);

    // Keeps the kind and the number of counters but starts them at zero.
    const Statistics fresh = table.CloneInit();
    EXPECT_EQ(fresh.GetKind(), Statistic_Kind::kTable);
    ASSERT_EQ(fresh.GetKeyCount(), 15u);
    EXPECT_EQ(fresh.Get(Table_Statistics::kAddRecord), 0);

    // A database has more counters than the others keep in place, and copies move between both.
    Db_Statistics database;
    database.Set(Db_Statistics::kImplicitlyStartedTransactionCount, 7);
    Statistics assigned = table;
    assigned = database;
    // Raises the original to 8 after the assignment; the copy must still say 7, so the two share
    // no storage.
    database.Increment(Db_Statistics::kImplicitlyStartedTransactionCount);
    EXPECT_EQ(assigned.GetKind(), Statistic_Kind::kDatabase);
    ASSERT_EQ(assigned.GetKeyCount(), 28u);
    EXPECT_EQ(assigned.Get(Db_Statistics::kImplicitlyStartedTransactionCount), 7);
    EXPECT_EQ(Statistics(assigned).Get(Db_Statistics::kImplicitlyStartedTransactionCount), 7);
    // Goes back from 28 counters to 15, so neither the count nor the values of the larger set may
    // remain.
    assigned = table;
    ASSERT_EQ(assigned.GetKeyCount(), 15u);
    EXPECT_EQ(assigned.Get(Table_Statistics::kSort), 5);
    EXPECT_TRUE(Statistics(Db_Statistics()).get_IsEmpty());
    EXPECT_EQ(Statistics().GetKeyCount(), 0u);
}

TEST(StringTokenizerTest, SplitsUpToALimit) {
    // A limit of 0 means no limit. With 2, "a.b.c" yields two pieces, drops the rest and counts as
    // complete, while "abc" yields only one and does not. An empty separator leaves the text
    // whole.
    const struct {
        std::u16string_view text, separator;
        std::size_t limit;
        std::vector<std::u16string_view> pieces;
        bool isComplete;
    } cases[] = {
        {u"::a::", u"::", 0, {u"", u"a", u""}, true},
        {u"a.b.c", u".", 2, {u"a", u"b"}, true},
        {u"abc", u".", 2, {u"abc"}, false},
        {u"a.b", u"", 0, {u"a.b"}, true},
    };
    // Shared by the cases, so Split has to replace the pieces of the call before.
    std::vector<std::u16string_view> pieces;
    for (const auto& test : cases) {
        EXPECT_EQ(StringTokenizer(test.separator, test.limit).Split(test.text, pieces), test.isComplete);
        EXPECT_TRUE(pieces == test.pieces) << String(test.text);
    }
}

TEST(DiagnoseReporterTest, ShowsASectionByItsLevelOrItsProblems) {
    using enum EDiagnoseSection;
    using enum EVerboseLevel;
    const String banner = String(75, u'*') + "\n";
    // At level kNone a database section is shown in any event, a table only when it has problems,
    // and a field not even then. Without a result there is no closing line, and without a title no
    // heading.
    const struct {
        EVerboseLevel level;
        EDiagnoseSection kind;
        String title;
        std::optional<bool> result;
        String text;
    } cases[] = {
        {kNone, kDatabase, "D", true, banner + "D\n" + banner + "\n\nAll right!  ( D )\n\n"},
        {kNone, kTable, "T", true, ""},
        {kNone, kTable, "T", false, banner + "T\n" + banner + "\n\nProblems found!  ( T )\n\n"},
        {kNone, kField, "F", false, ""},
        {kNormal, kField, "F", std::nullopt, "==========> F\n"},
        {kHigh, kStorage, "S", true, ".....> S\n\nAll right!  ( S )\n\n"},
        {kHigh, kStorage, "", false, "\nProblems found! "},
    };
    for (const auto& test : cases) {
        String text;
        String_Stream stream(text);
        {
            // The inner block ends the reporter's life before the text is compared, so that what
            // its destructor writes is included.
            DiagnoseReporter reporter(&stream, test.level, test.kind, test.title);
            if (test.result) {
                reporter.put_Result(*test.result);
            }
        }
        EXPECT_EQ(text, test.text);
    }
}

}  // namespace
}  // namespace ork::test
