/*
 * Checks foreign keys from both ends: what a delete or update of a key does to the pointers under
 * each rule, what is refused, and which links cannot be made at all. ForeignKeyTest works through
 * the table interfaces, mostly on a parent table whose ids are 10, 20, 30 and a child table whose
 * pointer follows its id. KeyOrderTest works through SQL and checks the order in which several
 * keys on one table act. Several tests reopen the database first, so that the rules are used as
 * they were loaded, and fetch their tables by name afterwards.
 */
#include "ORK/publ/Link/ORK_LinkFactory.h"
#include "ZShared/Values/ValueFactory.h"
#include "tests/Links/LinkTest.h"
#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

class ForeignKeyTest : public LinkTest {
protected:
    /// Parents 10, 20 and 30, and three children of the first two. The children's default is 30.
    void MakeFamily(EOnDeletion inOnDeletion, EOnUpdate inOnUpdate) {
        // The child goes first, because a table that a key still refers to cannot be dropped.
        // Dropping both lets a test call this again for its next case.
        for (const char* name : {"child", "parent"}) {
            mDatabase->DropTable(mDatabase->FindTable(name));
        }
        I_TableEx& child = MakeTable("child", 0);
        MakeForeignKey("fk", MakeTable("parent", 3), child, inOnDeletion, inOnUpdate);
        child.get_Field("fk")->put_DefaultValue(CreateValueULong(30).get());
        for (const Row& row : Rows{{"1", "10"}, {"2", "10"}, {"3", "20"}}) {
            AddRow(child, row);
        }
        // The rules and the default are then read back from storage. The references taken above
        // are not used past this point; tests ask for Table("parent") and Table("child") anew.
        Reopen();
    }

    // The second field of each child in record order. Deleted children leave no gap, so after a
    // cascade the row is shorter: {"20"} where there were three values.
    Row Pointers() const {
        Row pointers;
        for (const Row& row : ReadRows(Table("child"))) {
            pointers.push_back(row[1]);
        }
        return pointers;
    }
};

TEST_F(ForeignKeyTest, AppliesEachRuleOnDelete) {
    // Deleting record 1 takes key 10 away, which the first two children point at. The third points
    // at 20 and must stay as it is under each rule. afterAll starts from what the first delete
    // left, not from a new family.
    const struct {
        EOnDeletion rule;
        Row afterOne;
        Row afterAll;
    } cases[] = {
        {EOnDeletion::kCascade, {"20"}, {}},
        {EOnDeletion::kSetNull, {"NULL", "NULL", "20"}, {"NULL", "NULL", "NULL"}},
        {EOnDeletion::kDefault, {"30", "30", "20"}, {"30", "30", "30"}},
    };
    for (const auto& [rule, afterOne, afterAll] : cases) {
        MakeFamily(rule, EOnUpdate::kRestrict);
        Table("parent").DeleteRecord(1);
        EXPECT_EQ(Pointers(), afterOne);
        EXPECT_TRUE(IsSound());
        Table("parent").DeleteAllRecords();
        EXPECT_EQ(Pointers(), afterAll);
    }
}

TEST_F(ForeignKeyTest, AppliesEachRuleOnUpdateOnlyWhenTheKeyChanges) {
    const struct {
        EOnUpdate rule;
        std::string newKey;
        Row pointers;
    } cases[] = {
        {EOnUpdate::kCascade, "11", {"11", "11", "20"}},
        {EOnUpdate::kCascade, "NULL", {"NULL", "NULL", "20"}},
        {EOnUpdate::kSetNull, "11", {"NULL", "NULL", "20"}},
        {EOnUpdate::kDefault, "11", {"30", "30", "20"}},
    };
    for (const auto& [rule, newKey, pointers] : cases) {
        MakeFamily(EOnDeletion::kRestrict, rule);
        // Writes the value that record 2 already holds. If that counted as a change, the third
        // child would lose its 20 under kSetNull or get 30 under kDefault.
        Update(Table("parent"), 2, {"20"});
        // Key 10 becomes newKey. A cascade copies it to both children, also when it is NULL, which
        // leaves them without a parent.
        Update(Table("parent"), 1, {newKey});
        EXPECT_EQ(Pointers(), pointers);
        EXPECT_TRUE(IsSound());
    }
}

TEST_F(ForeignKeyTest, RestrictsOnlyWhatIsReferenced) {
    MakeFamily(EOnDeletion::kRestrict, EOnUpdate::kRestrict);
    I_TableEx& parent = Table("parent");
    I_TableEx& child = Table("child");
    constexpr ErrorCode kViolation = ERR_CONSTRAINT_FOREIGN_KEY_VIOLATION;
    EXPECT_ERROR(kViolation, AddRow(child, {"4", "40"}));
    EXPECT_ERROR(kViolation, Update(child, 1, {"1", "40"}));
    EXPECT_ERROR(kViolation, Update(parent, 1, {"11"}));
    EXPECT_ERROR(kViolation, Update(parent, 1, {"NULL"}));
    EXPECT_ERROR(kViolation, parent.DeleteRecord(1));
    EXPECT_ERROR(kViolation, parent.DeleteAllRecords());
    EXPECT_ERROR(ERR_CONSTRAINT_PRIMARY_KEY_HAVE_FOREIGN_KEY, mDatabase->DropTable(&parent));
    // None of the refused calls above may have moved a pointer or removed a record.
    EXPECT_EQ(Pairs(Link("fk")), "1-1 1-2 2-3");

    // Writing the same key again is no change, and 30 has no children, so its record may be
    // changed and deleted even under kRestrict.
    Update(parent, 1, {"10"});
    Update(parent, 3, {"31"});
    parent.DeleteRecord(3);
    // The first call frees all children of parent 1, the second only the pair of parent 2 and
    // child 3. With no pointer left, the parents can go at once.
    Link("fk").UnlinkRecords(1, parent);
    Link("fk").UnlinkRecords({2, 3});
    parent.DeleteAllRecords();
    EXPECT_EQ(Pointers(), Row({"NULL", "NULL", "NULL"}));
}

TEST_F(ForeignKeyTest, GuardsATableThatRefersToItself) {
    I_TableEx& node = MakeTable("node", 0);
    I_Link& link = MakeForeignKey("up", node, node, EOnDeletion::kRestrict, EOnUpdate::kCascade);
    // The record is its own parent: the key that its pointer needs arrives in the same insert.
    AddRow(node, {"1", "1"});
    AddRow(node, {"2", "1"});
    EXPECT_ERROR(ERR_CONSTRAINT_FOREIGN_KEY_VIOLATION, AddRow(node, {"3", "4"}));
    // The new pointer 2 names the key that this same update replaces with 3, so no record would
    // hold it afterwards.
    EXPECT_ERROR(ERR_CONSTRAINT_FOREIGN_KEY_VIOLATION, Update(node, 2, {"3", "2"}));

    // Here the pointer already held 1 and is written unchanged, so it follows the key to 5 like
    // that of record 2. Compare the refused update above, where the pointer itself changed.
    Update(node, 1, {"5", "1"});
    EXPECT_EQ(ReadRows(node), Rows({{"5", "5"}, {"2", "5"}}));
    // Only the id is given; both pointers must still follow it to 6.
    Update(node, 1, {"6"});
    EXPECT_EQ(Pairs(link), "1-1 1-2");

    // Record 2 still points here. Once it is gone, the only pointer left is the record's own,
    // which does not stop its delete.
    EXPECT_ERROR(ERR_CONSTRAINT_FOREIGN_KEY_VIOLATION, node.DeleteRecord(1));
    node.DeleteRecord(2);
    node.DeleteRecord(1);
    EXPECT_TRUE(IsSound());
}

TEST_F(ForeignKeyTest, CascadesDownALongChainOfPointersThatCannotBeNull) {
    I_TableEx& node = MakeTable("node", 0);
    // Without kFieldNullable a cascade cannot clear a pointer for the time being; the records
    // themselves have to go.
    MakeForeignKey("up", node, node, EOnDeletion::kCascade, EOnUpdate::kRestrict, kFieldNoFlags);
    for (int id = 1; id <= 3000; ++id) {
        // Each record points at the one before it, and the first at itself, since its pointer
        // cannot be NULL: 1 to 1, 2 to 1, 3 to 2.
        AddRow(node, {std::to_string(id), std::to_string(std::max(id - 1, 1))});
    }
    // Takes 2999 records, each reached only through the one before it. Record 1 stays, as nothing
    // it points at has gone.
    node.DeleteRecord(2);
    EXPECT_EQ(ReadRows(node), Rows({{"1", "1"}}));
}

TEST_F(ForeignKeyTest, PassesAKeyChangeOnThroughAPointerThatIsAKey) {
    I_TableEx& top = MakeTable("top", 2);
    I_TableEx& middle = MakeTable("middle", 2);
    I_TableEx& bottom = MakeTable("bottom", 0);
    // middle.id is a pointer to top.id and at the same time the key of bottom. Both tables start
    // with ids 10 and 20, so there are no orphans when the constraint is made.
    middle.CreateConstraint("same_id", EConstraintKind::kForeignKey, false,
                            *Create_ForeignKey_Properties(*top.get_Field("id"), *middle.get_Field("id"),
                                                          EOnDeletion::kRestrict, EOnUpdate::kCascade));
    I_Link& lower = MakeForeignKey("fk", middle, bottom, EOnDeletion::kRestrict, EOnUpdate::kCascade);
    AddRow(bottom, {"1", "10"});

    Update(top, 1, {"11"});
    EXPECT_EQ(ReadRows(bottom), Rows({{"1", "11"}}));
    lower.put_OnUpdate(EOnUpdate::kRestrict);
    // The rule between top and middle still allows the change, but middle would then change a key
    // that bottom refers to. The refusal two links down has to stop the whole update, so middle
    // keeps 11.
    EXPECT_ERROR(ERR_CONSTRAINT_FOREIGN_KEY_VIOLATION, Update(top, 1, {"12"}));
    EXPECT_EQ(ReadRows(middle), Rows({{"11"}, {"20"}}));
}

TEST_F(ForeignKeyTest, ARefusedRuleChangesNoPointer) {
    I_TableEx& parent = MakeTable("parent", 1);
    I_TableEx& child = MakeTable("child", 0);
    // loose can obey its rules, tight cannot: its pointer takes no NULL and has been given no
    // default. If loose were carried out before tight is refused, its pointer would be NULL in the
    // row read at the end.
    MakeForeignKey("loose", parent, child, EOnDeletion::kSetNull, EOnUpdate::kSetNull);
    MakeForeignKey("tight", parent, child, EOnDeletion::kDefault, EOnUpdate::kCascade, kFieldNoFlags);
    AddRow(child, {"1", "10", "10"});
    EXPECT_ERROR(ERR_CONSTRAINT_NOT_NULL_VIOLATION, parent.DeleteRecord(1));
    EXPECT_ERROR(ERR_CONSTRAINT_NOT_NULL_VIOLATION, parent.DeleteAllRecords());
    // The cascade of tight would copy the NULL key into a pointer that must not be NULL.
    EXPECT_ERROR(ERR_CONSTRAINT_NOT_NULL_VIOLATION, Update(parent, 1, {"NULL"}));
    EXPECT_ERROR(ERR_CONSTRAINT_NOT_NULL_VIOLATION, Link("tight").UnlinkRecords({1, 1}));
    EXPECT_EQ(ReadRows(child), Rows({{"1", "10", "10"}}));
}

TEST_F(ForeignKeyTest, RefusesUnfitFieldsAndOrphans) {
    I_TableEx& parent = MakeTable("parent", 2);
    I_TableEx& child = MakeTable("child", 3);
    parent.CreateField("plain", EValueType::kLong);
    child.CreateField("text", EValueType::kVarChar, kFieldIndexed);
    child.CreateField("narrow", EValueType::kShort, kFieldIndexed);
    child.CreateField("bare", EValueType::kLong, kFieldNullable);
    child.CreateField("strict", EValueType::kLong, kFieldIndexed);
    // Each case has one flaw. With kSetNull as the rule, "strict" fails because it cannot hold
    // NULL. In the last case the fields fit, but the child's id 30 has no match among the parent's
    // 10 and 20.
    const struct {
        const char* key;
        const char* pointer;
        ErrorCode error;
    } cases[] = {
        {"id", "text", ERR_LINK_BAD_PTR_TYPE},
        {"id", "narrow", ERR_LINK_BAD_PTR_SIZE},
        {"id", "strict", ERR_LINK_PTR_NOT_NULLABLE},
        {"plain", "id", ERR_LINK_KEY_NOT_UNIQUE},
        {"id", "bare", ERR_LINK_PTR_NOT_INDEXED},
        {"id", "id", ERR_LINK_NO_KEY_VALUE_FOUND_RECORDS_COULD_NOT_BE_LINKED},
    };
    for (const auto& [key, pointer, error] : cases) {
        const auto properties = Create_ForeignKey_Properties(
            *parent.get_Field(key), *child.get_Field(pointer), EOnDeletion::kSetNull);
        EXPECT_ERROR(error, mDatabase->CreateLink("fk", ELinkKind::kOnValues, properties.get()));
    }
    // No refused attempt may leave a link behind on the child.
    EXPECT_EQ(child.get_LinkCount(), 0);
}

// The refusal names the first record of the least value that has no key, whichever way the values are
// looked up: integers are checked against the keys read once, other types by a search of the key's index.
TEST_F(ForeignKeyTest, AnOrphanIsNamedByTheFirstRecordOfTheLeastValueWithoutAKey) {
    const std::vector<const char*> close = {"10", "NULL", "20", "30"};
    // Too far apart for a bit of each number between them.
    const std::vector<const char*> spread = {"-9000000000", "10", "20", "30", "NULL", "9000000000"};
    // For the first case the values without a key are 90, -4 and -7. The least is -7, in record 7,
    // although 90 comes earlier in the table. Where the least value occurs twice, as 11 does in
    // records 3 and 4, the first record counts. Text is ordered as text, so "05" comes before "9".
    // An orphan of nullptr means that the link must be made; NULL pointers need no key.
    const struct {
        EValueType keyType;
        EValueType pointerType;
        std::vector<const char*> keys;
        std::vector<const char*> pointers;
        const char* orphan;
    } cases[] = {
        {EValueType::kLLong,
         EValueType::kLLong,
         close,
         {"20", "90", "NULL", "-4", "10", "-4", "-7", "30"},
         "7"},
        {EValueType::kLLong,
         EValueType::kLLong,
         spread,
         {"20", "90", "NULL", "-4", "10", "-4", "-7", "30"},
         "7"},
        {EValueType::kLLong, EValueType::kLLong, spread, {"9000000000", "10", "-9000000000", "20"}, nullptr},
        {EValueType::kLong, EValueType::kLLong, close, {"10", "5000000000", "20", "-5000000000"}, "4"},
        {EValueType::kShort, EValueType::kShort, close, {"10", "NULL", "11", "11"}, "3"},
        {EValueType::kVarChar, EValueType::kVarChar, close, {"20", "9", "NULL", "05", "05", "10"}, "4"},
        {EValueType::kULLong, EValueType::kULLong, close, {"10", "18446744073709551615", "30"}, "2"},
        {EValueType::kLong, EValueType::kLong, close, {"10", "NULL", "30", "20"}, nullptr},
    };
    // Every case gets tables and a link of its own by number, so that nothing has to be dropped
    // between cases.
    for (std::size_t place = 0; place < std::size(cases); ++place) {
        const auto& [keyType, pointerType, keyValues, pointers, orphan] = cases[place];
        SCOPED_TRACE(place);
        I_TableEx& parent = *mDatabase->CreateTableEx("parent" + ToString(place));
        I_TableEx& child = *mDatabase->CreateTableEx("child" + ToString(place));
        const smart_ptr<I_Field> key = parent.CreateField("id", keyType, kFieldNullable | kFieldUnique);
        const smart_ptr<I_Field> pointer =
            child.CreateField("p", pointerType, kFieldNullable | kFieldIndexed);
        for (const char* value : keyValues) {
            AddRow(parent, {value});
        }
        for (const char* value : pointers) {
            AddRow(child, {value});
        }
        const auto properties = Create_ForeignKey_Properties(*key, *pointer);
        try {
            mDatabase->CreateLink("fk" + ToString(place), ELinkKind::kOnValues, properties.get());
            EXPECT_EQ(orphan, nullptr);
        } catch (const xException& error) {
            ASSERT_NE(orphan, nullptr) << error.get_ErrorString();
            EXPECT_EQ(error.get_ErrorCode(), ERR_LINK_NO_KEY_VALUE_FOUND_RECORDS_COULD_NOT_BE_LINKED);
            // The error carries the record's number as its argument 2.
            EXPECT_EQ(String(error.get_Argument(2)), String(orphan));
        }
    }
}

class KeyOrderTest : public SqlTest {
protected:
    /// The table's links, in the order in which they act.
    std::string LinkNames(const char* inTable) const {
        // Each name is followed by a space, also the last, so two links read "l4 l0 ".
        std::string names;
        for (const auto& link : mDatabase->FindTable(inTable)->get_Links()) {
            names += link->get_Name().toUtf8() + " ";
        }
        return names;
    }
};

// The key of p4 is made with its column, before l0 and l3, also when it gets its table later. It acts first,
// before a reopen as after: its cascade takes 34 away before that of l0 reaches 31, which 34 points at
// through l3, whose refusal would otherwise stop the delete.
TEST_F(KeyOrderTest, KeysActInTheOrderInWhichTheyWereMadeAlsoAfterAReopen) {
    // The text is left open after p4: one variant adds the key there and closes the bracket, the
    // other closes it and adds the key by ALTER TABLE.
    const char* const kChildColumns =
        "CREATE TABLE t1 (id LONG UNIQUE, v LONG, f0 LONG CONSTRAINT l0 REFERENCES t0 (id) ON DELETE CASCADE,"
        " f3 LONG CONSTRAINT l3 REFERENCES t1 (id), p4 OBJECTPTR";
    const std::vector<std::string> kChildren[] = {
        {std::string(kChildColumns) + " CONSTRAINT l4 REFERENCES t0 ON DELETE CASCADE)"},
        {std::string(kChildColumns) + ")",
         "ALTER TABLE t1 ADD CONSTRAINT l4 FOREIGN KEY (p4) REFERENCES t0 ON DELETE CASCADE"},
    };
    for (const auto& child : kChildren) {
        for (const bool reopens : {false, true}) {
            for (const char* deletion : {"DELETE FROM t0", "DELETE FROM t0 WHERE id = 2"}) {
                SCOPED_TRACE(child.back() + (reopens ? ", reopened, " : ", ") + deletion);
                // t1 refers to t0 and so has to go first.
                Execute("DROP TABLE IF EXISTS t1");
                Execute("DROP TABLE IF EXISTS t0");
                Execute("CREATE TABLE t0 (id LONG UNIQUE, v LONG)");
                for (const std::string& statement : child) {
                    Execute(String(statement));
                }
                Execute("INSERT INTO t0 VALUES (1,0),(2,0)");
                // Leaves only the record with id 2, whose RecID is 2 as well, so f0 and p4 can
                // both hold 2. It also means that the two forms of DELETE remove the same record,
                // once as a whole table and once by a condition.
                Execute("DELETE FROM t0 WHERE id = 1");
                Execute(
                    "INSERT INTO t1 (id,f0,f3,p4) VALUES (30,NULL,NULL,NULL),(31,2,NULL,NULL),"
                    "(32,2,NULL,2),(33,NULL,NULL,NULL),(34,2,31,2)");
                if (reopens) {
                    Reopen();
                }
                EXPECT_EQ(LinkNames("t0"), "l4 l0 ");
                EXPECT_NO_THROW(Execute(deletion));
                // l4 takes 32 and 34, then l0 takes 31. Records 30 and 33 point at nothing and
                // stay.
                EXPECT_EQ(Query("SELECT id FROM t1 ORDER BY id"), Rows({{"30"}, {"33"}}));
            }
        }
    }
}

// The schema of a dropped table leaves room that a later key takes, which the load reads first.
TEST_F(KeyOrderTest, KeysMadeAfterADropKeepTheirOrderAfterAReopen) {
    for (const char* statement :
         {"CREATE TABLE t0 (id LONG UNIQUE, v LONG)",
          "CREATE TABLE t1 (id LONG UNIQUE, a LONG CONSTRAINT la REFERENCES t0 (id))",
          "CREATE TABLE t2 (id LONG UNIQUE, b LONG CONSTRAINT lb REFERENCES t0 (id))", "DROP TABLE t1",
          "CREATE TABLE t3 (id LONG UNIQUE, c LONG CONSTRAINT lc REFERENCES t0 (id))"}) {
        Execute(statement);
    }
    EXPECT_EQ(LinkNames("t0"), "lb lc ");
    Reopen();
    EXPECT_EQ(LinkNames("t0"), "lb lc ");
}

TEST_F(ForeignKeyTest, KeepsLinksOnSeveralFieldsAndOnRecIDs) {
    I_TableEx& parent = MakeTable("parent", 0);
    I_TableEx& child = MakeTable("child", 0);
    I_TableEx& bare = *mDatabase->CreateTableEx("bare");
    bare.CreateField("n", EValueType::kLong);
    const auto keys = MakeRef<ArrayOfSmartPtrs<I_Field>>();
    const auto pointers = MakeRef<ArrayOfSmartPtrs<I_Field>>();
    // The two arrays are filled in step: the key at one place belongs to the pointer at the same
    // place, a to a and b to b.
    for (const char* name : {"a", "b"}) {
        keys->AddItem(parent.CreateField(name, EValueType::kLong, kFieldUnique));
        pointers->AddItem(child.CreateField(name, EValueType::kLong, kFieldNullable | kFieldIndexed));
    }
    const auto several = MakeProperties(
        {MakeRef<PropertyIUnknown>("Keys", keys), MakeRef<PropertyIUnknown>("Ptrs", pointers),
         MakeRef<Prop_OnDeletion>(EOnDeletion::kSetNull), MakeRef<Prop_OnUpdate>(EOnUpdate::kCascade)});
    mDatabase->CreateLink("several", ELinkKind::kOnValues, several.get());
    const auto number = child.CreateField("number", EValueType::kULong, kFieldNullable | kFieldIndexed);
    // The key here is the RecID itself, so the parent table needs no key field of its own.
    mDatabase->CreateLink("by_number", ELinkKind::kOnValues,
                          Create_ForeignKey_Properties(*bare.get_Field("RecID"), *number).get());
    Reopen();

    AddRow(Table("bare"), {"7"});
    AddRow(Table("parent"), {"1", "1", "2"});
    AddRow(Table("parent"), {"2", "3", "4"});
    AddRow(Table("child"), {"1", "1", "2", "1"});
    // One of the two pointers is NULL, so the record has no parent and is accepted, although a
    // parent with 3 exists.
    AddRow(Table("child"), {"2", "3", "NULL"});
    // 1 and 4 both occur as keys, but in different parents. The values must match together in one
    // record.
    EXPECT_ERROR(ERR_LINK_RESTRICT_VIOLATION, AddRow(Table("child"), {"3", "1", "4"}));
    EXPECT_ERROR(ERR_LINK_RESTRICT_VIOLATION, Table("bare").DeleteRecord(1));
    EXPECT_EQ(Pairs(Link("by_number")), "1-1");

    // Changes only b, from 2 to 9. The pair holds, so the child's b followed.
    Update(Table("parent"), 1, {"1", "1", "9"});
    EXPECT_EQ(Pairs(Link("several")), "1-1");
    EXPECT_EQ(LinkPtrFieldsText(Link("several")), "a b ");
    Table("parent").DeleteRecord(1);
    // Both pointers of the link are cleared together; number belongs to the other link and keeps
    // its 1.
    EXPECT_EQ(ReadRows(Table("child"))[0], Row({"1", "NULL", "NULL", "1"}));
    EXPECT_TRUE(IsSound());
}

}  // namespace
}  // namespace ork::test
