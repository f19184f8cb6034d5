/*
 * Compares the record numbers in joined rows with what a join should give. RandomJoins draws
 * records, keys, filters and join types from one seeded generator and carries two results side by
 * side: the kernel's JoinRows and those of a plain nested loop over the same records. The tests on
 * Joins fix the order of the rows, the matching of keys of different types and the number of pairs
 * visited. JoinResult then sorts, joins again, updates and locks a table selected from a join. In
 * all these rows a 0 stands for a table without a record.
 */
#include <map>
#include <random>

#include "ORK/prot/Structure/Tables/Joins/ORK_Join_Builder.h"
#include "tests/Derived/DerivedTest.h"

namespace ork::test {
namespace {

using enum EJoinType;
using RecIDRows = std::vector<RecIDs>;

// Gives the record numbers of the joined rows, table n at place n - 1. A row has its full size
// before ReadRow fills it, and the join counts its rows from 1, hence the row - 1.
RecIDRows RowsOf(const Table_Join& inJoin) {
    RecIDRows rows(inJoin.get_RecordCount(), RecIDs(inJoin.get_JoinedTables().size()));
    for (RecID row = 1; row <= rows.size(); ++row) {
        inJoin.ReadRow(row, rows[row - 1]);
    }
    return rows;
}

class Joins : public DerivedTest {
protected:
    /// Joins all records of two tables on their first fields.
    static smart_ptr<Table_Join> JoinOnKeys(I_TableEx& inLeft, EJoinType inType, I_TableEx& inRight) {
        const TableOrAlias tables[] = {{&inLeft}, {&inRight}};
        Join_Builder builder(tables, nullptr);
        // Keys and sides name a table by its position in `tables`, counted from 1, so inLeft is 1
        // and inRight is 2.
        const JoinCondition on{.keys = {{{1, inLeft.get_FieldPtr(1)}, {2, inRight.get_FieldPtr(1)}}}};
        return builder.MakeResult(
            builder.Combine({1, inLeft.SelectAllRecords()}, {2, inRight.SelectAllRecords()}, inType, on));
    }

    static smart_ptr<Table_Indirect> SelectAllOf(Table_Join& ioJoin) {
        ioJoin.ShowFieldsOf(1);
        ioJoin.ShowFieldsOf(2);
        return SelectWholeTable(ioJoin);
    }
};

/// The definition of a join, on rows that have a place for every table.
RecIDRows JoinByDefinition(const RecIDRows& inLeft, const RecIDRows& inRight, EJoinType inType,
                           const std::function<bool(const RecIDs&)>& inHolds) {
    RecIDRows rows;
    std::vector<bool> rightMatched(inRight.size());
    for (const RecIDs& left : inLeft) {
        const std::size_t before = rows.size();
        for (std::size_t right = 0; right < inRight.size(); ++right) {
            RecIDs row(left.size());
            // Adding merges the two sides, because a table has its number on one side and 0 on the
            // other: {0, 4, 0} and {2, 0, 0} give {2, 4, 0}. Two sides that shared a table would
            // add up to a wrong record number.
            std::ranges::transform(left, inRight[right], row.begin(), std::plus());
            if (inHolds(row)) {
                rows.push_back(row);
                rightMatched[right] = true;
            }
        }
        // A pair that inHolds rejects is no partner, so a filter too leaves the left row
        // unmatched, and it is kept with 0 for the right side's tables.
        if (rows.size() == before && KeepsLeft(inType)) {
            rows.push_back(left);
        }
    }
    // Which right rows lack a partner is known only after the last left row, so they follow at the
    // end.
    for (std::size_t right = 0; right < inRight.size() && KeepsRight(inType); ++right) {
        if (!rightMatched[right]) {
            rows.push_back(inRight[right]);
        }
    }
    return rows;
}

/// Three tables whose fields hold NULLs and repeats: close numbers, scattered ones, reals and texts.
class RandomJoins : public Joins {
protected:
    static constexpr std::uint32_t kTableCount = 3;
    static constexpr std::uint16_t kFieldCount = 4;

    /// The same rows in the kernel and in the model.
    struct Side {
        JoinRows rows;
        RecIDRows expected;
    };

    RandomJoins() {
        for (const std::uint32_t size : {6, 20, 400}) {
            Rows& rows = mValues.emplace_back();
            while (rows.size() < size) {
                // Apart from NULL, a holds values like 3, b like 3000000000, c like 3 or 3.5 and d
                // like k3. Equal values thus have equal texts across the columns, which lets the
                // model compare texts: a 3 in a meets a 3 in c, but not 3.5.
                rows.push_back(
                    {Value("", ""), Value("", "000000000"), Value("", Below(2) ? ".5" : ""), Value("k", "")});
            }
            const String name = "t" + ToString(size);
            mTables.push_back(
                {&MakeTable(name, "a LONG INDEXED, b LLONG, c DOUBLE, d VARCHAR(5) INDEXED", rows)});
        }
    }

    std::uint32_t Below(std::size_t inLimit) { return static_cast<std::uint32_t>(mRandom() % inLimit); }

    std::string Value(const std::string& inPrefix, const std::string& inSuffix) {
        return Below(6) == 0 ? "NULL" : inPrefix + std::to_string(1 + Below(8)) + inSuffix;
    }

    Side SomeRecordsOf(std::uint32_t inTable) {
        // A share of 0 takes no record, 4 takes them all, and 2 about half, so empty and whole
        // sides are joined as well.
        const std::uint32_t share = Below(5);
        RecIDs records;
        RecIDRows expected;
        for (RecID recID = 1; recID <= mValues[inTable - 1].size(); ++recID) {
            if (Below(4) < share) {
                records.push_back(recID);
                // The model's row has a place for each of the three tables from the start, with 0
                // in the two others, as JoinByDefinition needs it for its sums.
                expected.emplace_back(kTableCount)[inTable - 1] = recID;
            }
        }
        return {{inTable, SetOf(records)}, expected};
    }

    // Both columns of a key are drawn with the same inIsText, so d, the last field, meets d, and a
    // number meets a number. A side that is itself a join may give a column of any of its tables.
    JoinColumn SomeColumnOf(const Side& inSide, bool inIsText) {
        const std::uint32_t table = inSide.rows.get_Tables()[Below(inSide.rows.get_TableCount())];
        return {table, mTables[table - 1]
                           .table->get_Fields()[inIsText ? kFieldCount - 1 : Below(kFieldCount - 1)]
                           .get()};
    }

    std::string ValueAt(const RecIDs& inRow, const JoinColumn& inColumn) const {
        const RecID recID = inRow[inColumn.table - 1];
        // A 0 comes from an outer join that found no partner, and the fields of that table then
        // read as NULL. Otherwise the one-letter field name gives the column: c is 2 after a, so
        // it is the value at index 2.
        return recID == 0 ? "NULL"
                          : mValues[inColumn.table - 1][recID - 1][inColumn.field->get_Name()[0] - u'a'];
    }

    Side JoinSomehow(const Side& inLeft, const Side& inRight) {
        JoinCondition on;
        for (std::uint32_t count = 1 + Below(2); count != 0; --count) {
            const bool isText = Below(3) == 0;
            const JoinKey key{SomeColumnOf(inLeft, isText), SomeColumnOf(inRight, isText)};
            // Half of the keys name the right side's column first, so Combine cannot rely on the
            // order within a key and has to go by the table.
            on.keys.push_back(Below(2) ? key : JoinKey{key.second, key.first});
        }
        if (Below(3) == 0) {
            // Reads three places whatever the step joins, with 0 for a table that is not in it
            // yet: {2, 4, 0} sums to 6 and is rejected, {2, 5, 0} passes.
            on.filter = [](std::span<const RecID> inRow) {
                return (inRow[0] + inRow[1] + inRow[2]) % 3 != 0;
            };
        }
        const auto holds = [&](const RecIDs& inRow) {
            const auto isEqual = [&](const JoinKey& inKey) {
                // NULL equals nothing, not even another NULL, so it is ruled out before the texts
                // are compared.
                return ValueAt(inRow, inKey.first) != "NULL" &&
                       ValueAt(inRow, inKey.first) == ValueAt(inRow, inKey.second);
            };
            return std::ranges::all_of(on.keys, isEqual) && (!on.filter || on.filter(inRow));
        };
        const auto type = static_cast<EJoinType>(Below(4));
        return {Join_Builder(mTables, nullptr).Combine(inLeft.rows, inRight.rows, type, on),
                JoinByDefinition(inLeft.expected, inRight.expected, type, holds)};
    }

    // The fixed seed makes a failing round repeat. Tables, rounds and conditions draw from it in
    // turn, so one more draw anywhere changes the cases that follow.
    std::mt19937 mRandom{20};
    std::vector<Rows> mValues;
    std::vector<TableOrAlias> mTables;
};

TEST_F(RandomJoins, EveryShapeAndTypeGivesTheRowsOfTheDefinition) {
    for (int round = 0; round < 400; ++round) {
        std::array<std::uint32_t, kTableCount> order{1, 2, 3};
        std::ranges::shuffle(order, mRandom);
        const Side first = SomeRecordsOf(order[0]);
        const Side two = JoinSomehow(first, SomeRecordsOf(order[1]));
        const Side third = SomeRecordsOf(order[2]);
        // The joined pair may stand on the left or on the right of the second step, so both sides
        // get to be a join.
        Side all = Below(2) ? JoinSomehow(two, third) : JoinSomehow(third, two);

        RecIDRows actual = RowsOf(*Join_Builder(mTables, nullptr).MakeResult(all.rows));
        // The model says which rows there are, not their order, so both lists are sorted; a row
        // too many or too few still shows.
        std::ranges::sort(actual);
        std::ranges::sort(all.expected);
        ASSERT_EQ(actual, all.expected) << "round " << round;
    }
}

TEST_F(Joins, TheSmallerTableLeadsInTheOrderOfItsKey) {
    I_TableEx& large = MakeTable("more", "k LONG", {{"2"}, {"9"}, {"1"}, {"2"}, {"NULL"}});
    I_TableEx& small = MakeTable("fewer", "k LONG", {{"2"}, {"NULL"}, {"1"}, {"0"}});
    // The keys of small lead: 1 in its record 3 comes before 2 in its record 1, whose partners 1
    // and 4 stand in record order. In the outer join below, key 0 comes first without a partner
    // and the NULL of record 2 comes last.
    EXPECT_EQ(RowsOf(*JoinOnKeys(large, kInnerJoin, small)), (RecIDRows{{3, 3}, {1, 1}, {4, 1}}));
    EXPECT_EQ(RowsOf(*JoinOnKeys(small, kLeftOuterJoin, large)),
              (RecIDRows{{4, 0}, {3, 3}, {1, 1}, {1, 4}, {2, 0}}));
    // With the larger side kept, the pairs follow the records of small, 1 and then 3. After them
    // come the records of large without a partner: 2, whose key is 9, and 5, whose key is NULL.
    EXPECT_EQ(RowsOf(*JoinOnKeys(large, kLeftOuterJoin, small)),
              (RecIDRows{{1, 1}, {4, 1}, {3, 3}, {2, 0}, {5, 0}}));

    // Each larger row has the one smaller row of its key, so the larger rows stand as their filing lists
    // them; a key repeated on the smaller side, with as many pairs as larger rows, takes a run twice.
    const std::tuple<Rows, Rows, RecIDRows> cases[] = {
        {{{"3"}, {"1"}, {"3"}, {"2"}, {"1"}},
         {{"2"}, {"3"}, {"1"}, {"4"}},
         {{2, 3}, {5, 3}, {4, 1}, {1, 2}, {3, 2}}},
        {{{"3"}, {"3"}, {"5"}, {"5"}}, {{"3"}, {"3"}, {"1"}}, {{1, 1}, {2, 1}, {1, 2}, {2, 2}}},
    };
    for (const auto& [larger, smaller, expected] : cases) {
        // The cases share the names a and b, so the tables of the case before have to go first.
        Execute("DROP TABLE IF EXISTS a; DROP TABLE IF EXISTS b");
        I_TableEx& more = MakeTable("a", "k LONG", larger);
        I_TableEx& fewer = MakeTable("b", "k LONG", smaller);
        EXPECT_EQ(RowsOf(*JoinOnKeys(more, kInnerJoin, fewer)), expected);
    }
}

TEST_F(Joins, KeysOfDifferentTypesMatchOnlyWhenEqual) {
    // The second rows match. The first rows would match too if one key were forced into the
    // other's type: 1.5 cut to 1, -1 taken as an unsigned 64-bit number, x read as 0, or a time of
    // day dropped.
    const std::tuple<const char*, Rows, const char*, Rows> cases[] = {
        {"LONG", {{"1"}, {"2"}}, "DOUBLE", {{"1.5"}, {"2"}}},
        {"LLONG", {{"-1"}, {"2"}}, "ULLONG", {{"18446744073709551615"}, {"2"}}},
        {"VARCHAR(9)", {{"x"}, {"300"}}, "SHORT", {{"0"}, {"300"}}},
        {"DATE",
         {{"2020-01-01"}, {"2020-01-02"}},
         "DATETIME",
         {{"2020-01-01 10:00:00"}, {"2020-01-02 00:00:00"}}},
    };
    for (const auto& [leftType, leftRows, rightType, rightRows] : cases) {
        Execute("DROP TABLE IF EXISTS a; DROP TABLE IF EXISTS b");
        I_TableEx& left = MakeTable("a", String("k ") + leftType, leftRows);
        I_TableEx& right = MakeTable("b", String("k ") + rightType, rightRows);
        EXPECT_EQ(RowsOf(*JoinOnKeys(left, kInnerJoin, right)), (RecIDRows{{2, 2}})) << leftType;
        EXPECT_EQ(RowsOf(*JoinOnKeys(right, kInnerJoin, left)), (RecIDRows{{2, 2}})) << leftType;
    }
}

/// The filter of a step is asked only about the pairs whose keys are equal, so counting its calls shows
/// that no step compares every left row with every right one, whichever way it finds the partners.
TEST_F(Joins, AnEquiJoinVisitsOnlyThePairsWithEqualKeys) {
    // Gives NULL to rows 0, 7, 14 and so on, and the row number modulo inModulus to the others.
    // With 3000 rows and modulus 1000, key 1 would be in rows 1, 1001 and 2001, but 1001 is a
    // multiple of 7, so two rows hold it.
    const auto keysOf = [](int inCount, int inModulus) {
        Rows rows;
        for (int row = 0; row < inCount; ++row) {
            rows.push_back({row % 7 == 0 ? "NULL" : std::to_string(row % inModulus)});
        }
        return rows;
    };
    I_TableEx& many = MakeTable("repeats", "k LONG", keysOf(3000, 1000));
    I_TableEx& distinct = MakeTable("singles", "k LONG", keysOf(3000, 3000));
    I_TableEx& few = MakeTable("few", "k LONG", keysOf(12, 1000));
    const auto pairsWithEqualKeys = [](const Rows& inLeft, const Rows& inRight) {
        std::map<std::string, std::uint64_t> counts;
        for (const Row& row : inRight) {
            // For NULL this adds 0, so the NULLs of the left side find a count of 0 and add no
            // pairs below.
            counts[row[0]] += row[0] != "NULL";
        }
        std::uint64_t pairs = 0;
        for (const Row& row : inLeft) {
            pairs += counts[row[0]];
        }
        return pairs;
    };
    const std::tuple<I_TableEx*, I_TableEx*> sides[] = {
        {&many, &distinct}, {&distinct, &many}, {&few, &many}};
    // The round without indexes has to come first, since the indexes stay once they are made. The
    // table few gets none in either round.
    for (const bool isIndexed : {false, true}) {
        if (isIndexed) {
            Execute("CREATE INDEX repeats_k ON repeats (k); CREATE INDEX singles_k ON singles (k)");
        }
        for (const auto& [left, right] : sides) {
            const std::uint64_t expected = pairsWithEqualKeys(ReadRows(*left), ReadRows(*right));
            for (const EJoinType type : {kInnerJoin, kLeftOuterJoin, kRightOuterJoin, kFullOuterJoin}) {
                SCOPED_TRACE(left->get_Name().toUtf8() + " " + std::to_string(static_cast<int>(type)));
                std::uint64_t calls = 0;
                const TableOrAlias tables[] = {{left}, {right}};
                Join_Builder builder(tables, nullptr);
                // Rejecting every other pair gives the outer joins rows whose keys match and which
                // still lack a partner. The count must not depend on that, nor on the type.
                const JoinCondition on{.keys = {{{1, left->get_FieldPtr(1)}, {2, right->get_FieldPtr(1)}}},
                                       .filter = [&](std::span<const RecID>) { return ++calls % 2 == 0; }};
                builder.Combine({1, left->SelectAllRecords()}, {2, right->SelectAllRecords()}, type, on);
                EXPECT_EQ(calls, expected);
            }
        }
    }
}

class JoinResult : public Joins {
protected:
    I_TableEx& mPeople =
        MakeTable("people", "id LONG NOT NULL, name VARCHAR(9)", {{"1", "ann"}, {"2", "bob"}});
    I_TableEx& mPets =
        MakeTable("pets", "keeper LONG NOT NULL, name VARCHAR(9)", {{"1", "tom"}, {"1", "rex"}});
    // Initialized after mPeople and mPets, which it reads. Its rows are ann with tom, ann with
    // rex, and bob without a pet; its columns are id, name, keeper and the pet's name.
    smart_ptr<Table_Indirect> mResult = SelectAllOf(*JoinOnKeys(mPeople, kLeftOuterJoin, mPets));
};

TEST_F(JoinResult, SortsAndTellsTheRecordsOfARow) {
    mResult->SortRecords({{.field = mPets.FindField("name"), .joinIndex = 2}});
    EXPECT_EQ(Show(*mResult), "2,bob,NULL,NULL 1,ann,1,rex 1,ann,1,tom");
    mResult->put_RecID(2);
    // Sorted by the pet's name, NULL first, the rows hold the pets 0, 2 (rex) and 1 (tom), so row
    // 2 has 0 before it and 1 after it.
    EXPECT_EQ(mResult->GetPrevJoinedTableRecID(2), 0u);
    EXPECT_EQ(mResult->GetJoinedTableRecID(2), 2u);
    EXPECT_EQ(mResult->GetNextJoinedTableRecID(2), 1u);
    EXPECT_EQ(mResult->GetJoinedTableName(2), "pets");
}

TEST_F(JoinResult, CanBeJoinedAndSortedAgain) {
    const smart_ptr<Table_Indirect> outer = SelectAllOf(*JoinOnKeys(mPeople, kInnerJoin, *mResult));
    // Two columns of people and the four of mResult make six, so column 6 is the pet's name.
    outer->SortRecords({{.field = nullptr, .columnNumber = 6}});
    EXPECT_EQ(Show(*outer), "2,bob,2,bob,NULL,NULL 1,ann,1,ann,1,rex 1,ann,1,ann,1,tom");
}

TEST_F(JoinResult, UpdatesJustTheRecordsOfTheRow) {
    mResult->put_RecID(2);
    // Row 2 is ann with rex. Her new name also shows in row 1, which holds the same record of
    // people, while tom in that row stays.
    Set(*mResult, 2, "amy");
    Set(*mResult, 4, "max");
    mResult->UpdateRecord(0);

    // Row 3 has no record of pets to take the second value, so the update fails as a whole and bob
    // keeps his name too.
    mResult->put_RecID(3);
    Set(*mResult, 2, "lost");
    Set(*mResult, 4, "lost");
    EXPECT_ERROR(ERR_TABLE_RECORD_NOT_FOUND, mResult->UpdateRecord(0));
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED, mResult->DeleteRecord(0));
    EXPECT_EQ(Show(*mResult), "1,amy,1,tom 1,amy,1,max 2,bob,NULL,NULL");
}

TEST_F(JoinResult, LocksAllItsRecordsOrNone) {
    mPets.LockRecord(2, ELockKind::kExclusive, 7);
    // Here true tells that the records could not be locked, as the lock taken with 7 is in the
    // way, and people must be left without any lock. Once that lock is gone, false tells of
    // success.
    EXPECT_TRUE(mResult->LockRecords(nullptr, ELockKind::kShared, 8, true));
    EXPECT_FALSE(mPeople.HasLockedRecords());

    mPets.UnlockRecord(2, 7);
    EXPECT_FALSE(mResult->LockRecords(nullptr, ELockKind::kShared, 8, true));
    EXPECT_EQ(mPets.get_LockKind(2), ELockKind::kShared);
    EXPECT_TRUE(mResult->UnlockRecords(nullptr, 8, true));
    EXPECT_FALSE(mPeople.HasLockedRecords() || mPets.HasLockedRecords());
}

}  // namespace
}  // namespace ork::test
