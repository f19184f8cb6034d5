/*
 * Checks who may hold a record lock beside whom, and that a refused request gives back what it
 * took on the way. The tests lock through the fixture's Lock, which yields nothing when the lock
 * is granted and the conflicting RecID when it is not, so EXPECT_FALSE means success. LockRecord
 * and LockCommand likewise answer true for a conflict.
 */
#include "ORK/prot/Structure_Storage/TableStorage/ORK_LockManager.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "tests/Tables/TableTest.h"

namespace ork::test {
namespace {

constexpr ELockKind kShared = ELockKind::kShared;
constexpr ELockKind kExclusive = ELockKind::kExclusive;

class Locks : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        AddRows(Grid(5));
    }

    /// The RecID of the conflict, if there is one.
    std::optional<RecID> Lock(const RecIDs& inRecords, ELockKind inKind, LockOwner inOwner) {
        const auto conflict = T().LockRecords(MakeRef<ArraySet>(inRecords).get(), inKind, inOwner, true);
        return conflict ? std::optional(conflict->recID) : std::nullopt;
    }
};

TEST_F(Locks, SharedHoldersAreCountedAndAnExclusiveOneIsNamed) {
    EXPECT_FALSE(Lock({1}, kShared, 3));
    EXPECT_FALSE(Lock({1}, kShared, 4));
    // Owner 3 shares record 1 itself, but owner 4 does too, so 3 cannot make its lock exclusive.
    EXPECT_EQ(Lock({1}, kExclusive, 3), 1u);
    EXPECT_FALSE(Lock({2}, kExclusive, 3));
    EXPECT_FALSE(Lock({2}, kShared, 3));
    EXPECT_EQ(Lock({2}, kShared, 4), 2u);
    EXPECT_FALSE(T().CanChangeRecord(1));
    EXPECT_EQ(ItemsOf(T().get_LockedRecords(nullptr, kShared, 4)), RecIDs{2});
    EXPECT_EQ(ItemsOf(T().get_LockedRecords(nullptr, kExclusive, 3)), RecIDs{1});

    EXPECT_FALSE(T().UnlockRecord(2, 4));
    // The answer is false although owner 3's locks do go: owner 4 still shares record 1. Its
    // release, the last one, answers true.
    EXPECT_FALSE(T().UnlockRecords(nullptr, 3, true));
    EXPECT_EQ(T().get_LockKind(1), kShared);
    EXPECT_TRUE(T().UnlockRecord(1, 4));
    EXPECT_FALSE(T().HasLockedRecords());
}

TEST_F(Locks, ConflictLeavesExactlyTheEarlierLocks) {
    Lock({1}, kExclusive, 3);
    Lock({4}, kShared, 9);
    EXPECT_EQ(Lock({1, 2, 4}, kExclusive, 3), 4u);
    // Only five records exist, so 6 is the conflict, and the lock just taken on record 2 must be
    // released.
    EXPECT_EQ(Lock({2, 6}, kExclusive, 3), 6u);
    EXPECT_EQ(Lock({}, kExclusive, 3), 0u);
    EXPECT_EQ(T().get_LockKind(1), kExclusive);
    EXPECT_EQ(T().get_LockKind(2), ELockKind::kNone);

    // Starts at 1 for the shared lock that owner 9 took above. Repeated locks of one owner are
    // counted separately, up to 32767, the largest signed 16-bit number.
    int holders = 1;
    while (!T().LockRecord(4, kShared, 9)) {
        ++holders;
    }
    EXPECT_EQ(holders, 32767);
}

TEST_F(Locks, RefusedCallLetsGoOfWhatItTookThroughCalculatedFields) {
    I_TableEx& target = *mDatabase->CreateTableEx("target");
    target.CreateField("n", EValueType::kLong, kFieldNullable);
    target.AddRecord();
    target.AddRecord();
    const auto pointer = QueryAs<I_Link>(T().CreateField(
        "p", EValueType::kObjectPtr, kFieldNullable,
        MakeProperties({MakeRef<Prop_Target>(&target), MakeRef<Prop_OnDeletion>(EOnDeletion::kSetNull)})
            .get()));
    pointer->LinkRecords({1, 1});
    pointer->LinkRecords({2, 2});
    CreateFieldWithMethod(T(), "pn", EValueType::kLong, kFieldNullable, "p->n");

    // The conflicts lie in the pointed records, and in the table itself.
    target.LockRecord(2, kExclusive, 9);
    EXPECT_EQ(Lock({1, 2}, kShared, 3), 2u);
    target.UnlockRecord(2, 9);
    // Owner 3 holds this pointed record before the refused call. Afterwards the lock must still be
    // there, and counted once, so that a single UnlockRecord frees it.
    target.LockRecord(1, kExclusive, 3);
    T().LockRecord(2, kExclusive, 9);
    EXPECT_EQ(Lock({1, 2}, kExclusive, 3), 2u);
    EXPECT_EQ(target.get_LockKind(1), kExclusive);
    EXPECT_TRUE(target.UnlockRecord(1, 3));
    EXPECT_FALSE(target.HasLockedRecords());
    EXPECT_EQ(T().get_LockKind(1), ELockKind::kNone);

    EXPECT_FALSE(Lock({1}, kShared, 3));
    EXPECT_EQ(target.get_LockKind(1), kShared);
    EXPECT_EQ(target.get_LockKind(2), ELockKind::kNone);
}

TEST_F(Locks, NewRecordDoesNotInheritALock) {
    Lock({2, 5}, kExclusive, 3);
    T().DeleteRecord(2);
    T().DeleteRecord(5);
    AddRows(Grid(2));
    EXPECT_FALSE(T().HasLockedRecords());
}

TEST_F(Locks, CommandTakesAllItsItemsOrNone) {
    const auto command = MakeRef<Locking_Command>(3);
    command->AddItem(kShared, T(), MakeRef<ArraySet>(RecIDs{1}));
    command->AddItem(kShared, T(), MakeRef<ArraySet>(RecIDs{2}));
    LockManager& manager = mDatabase->get_LockManager();

    Lock({2}, kExclusive, 4);
    EXPECT_TRUE(manager.LockCommand(command));
    T().UnlockRecord(2, 4);
    EXPECT_FALSE(T().HasLockedRecords());

    EXPECT_FALSE(manager.LockCommand(command));
    Lock({1}, kShared, 4);
    manager.UnlockCommand(*command);
    // The second release must do nothing. If it took away a share again, it would be owner 4's,
    // and record 1 would no longer refuse owner 5.
    manager.UnlockCommand(*command);
    EXPECT_EQ(ItemsOf(T().get_LockedRecords(nullptr, kExclusive, 5)), RecIDs{1});
}

}  // namespace
}  // namespace ork::test
