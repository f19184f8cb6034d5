/*
 * Checks key-value stores through their own interface and through SQL, from key limits and file
 * layout to failed writes and diagnosis. A test makes its stores in the fixture's database,
 * changes them, and holds what they give against literal expectations; many reopen the database
 * first, so that the answer comes from what was stored. A store pointer belongs to the database as
 * it was opened, so tests fetch the store again after a reopen. Where the public interface shows
 * too little, helpers reach the files beneath a store, either to look at the layout or to damage
 * it for the diagnosis to find.
 */
#include "ORK/prot/Structure/KeyValues/ORK_KeyValue_OnIndex_imp.h"
#include "ORK/prot/Structure_Storage/SegmentFile/ORK_ChainReference.h"
#include "ORK/publ/Schema/ORK_I_Schema.h"
#include "ORK/publ/Schema/ORK_I_SchemaStorable.h"
#include "ORK/publ/Schema/ORK_SchemaItem.h"
#include "ORK/publ/Storage/ORK_I_DatabaseStorage.h"
#include "ZShared/Objects/Scope.h"
#include "tests/KeyValues/StoreTest.h"
#include "tests/Support/DatabaseTest.h"
#include "tests/Support/FailingDisk.h"
#include "tests/Support/TestClientHandler.h"

namespace ork::test {
namespace {

// The cast to a reference throws for a store of another implementation, so a test stops here
// instead of going on with wrong files.
KeyValueFiles& FilesOf(I_KeyValueEx& inStore) {
    return dynamic_cast<KeyValue_OnIndex_imp&>(inStore).get_Files();
}

// All bytes are equal, so two calls with the same type and count give values that compare equal,
// and a long one has much to gain from compression.
smart_ptr<I_Value> Bytes(EValueType inType, std::size_t inCount) {
    smart_ptr<I_Value> value = CreateValue(inType);
    value->put_Data(std::vector<std::uint8_t>(inCount, 7));
    return value;
}

// Counts the data volume only. The number means something as a difference: take it before the work
// and again after the cleanup.
int CountFiles(I_DatabaseEx& inDatabase) {
    int count = 0;
    inDatabase.get_Storage()->get_Volume(EVolumeRole::kData)->ForEachStoredFile([&](I_File&) { ++count; });
    return count;
}

TEST_F(StoreTest, KeysHaveAtMost127UnitsAndNeverAlias) {
    const auto plain = Ex(mDatabase->CreateKeyValue("plain"));
    const auto structured = Ex(mDatabase->CreateKeyValueWithKeyText("structured", "VARCHAR"));
    for (const auto& store : {plain, structured}) {
        const String longest(127, u'k');
        store->Insert(longest, *Text("127"));
        // A key that is a prefix of another must remain a key of its own.
        store->Insert(longest.left(126), *Text("126"));
        EXPECT_ERROR(ERR_KEYVALUE_NOT_UNIQUE_KEY, store->Insert(longest, *Text("again")));
        // If a key of 128 units were cut to 127, this would overwrite the value of the longest
        // key; the later check that it still reads "127" would notice.
        EXPECT_ERROR(ERR_KEYVALUE_BAD_KEY, store->Upsert(longest + "k", *Text("128")));
        EXPECT_ERROR(ERR_KEYVALUE_BAD_KEY, store->Insert("", *Text("empty")));
        EXPECT_ERROR(ERR_KEYVALUE_BAD_KEY, store->Insert(*CreateValueLLong(5), *Text("number")));
        // Writing under a key that is too long is an error, but reading or deleting under it just
        // finds nothing.
        EXPECT_EQ(store->Get(longest + "k"), nullptr);
        EXPECT_FALSE(store->Delete(longest + "k"));
        EXPECT_EQ(store->Get(longest)->get_String(), "127");
        EXPECT_EQ(store->get_Count(), 2U);
    }
    EXPECT_EQ(structured->DeleteByMask(String(128, u'k')), 0U);
}

TEST_F(StoreTest, ValuesKeepTheirTypesAndMayComeFromTheSameStore) {
    const auto store = Ex(mDatabase->CreateKeyValue("s"));
    store->Insert("number", *CreateValueDouble(1.5));
    // A stored null is a pair like the others: Get returns a value object that is null, whereas a
    // missing key gives no object at all.
    store->Insert("null", *CreateValue(EValueType::kLong));
    store->Insert("name", *Text("alias"));
    // The value under "name" serves as the key here, so the new pair is found under "alias".
    store->Insert(*store->Get("name"), *Text("by alias"));
    store->Insert("copy", *store->Get("number"));

    EXPECT_EQ(store->Get("copy")->get_Type(), EValueType::kDouble);
    EXPECT_TRUE(store->Get("null")->get_IsNull());
    EXPECT_EQ(store->Get("alias")->get_String(), "by alias");
}

TEST_F(StoreTest, RecIDsAreReusedLowestFirstAndTheFilesShrink) {
    const auto store = Ex(mDatabase->CreateKeyValue("s"));
    for (const String key : {"a", "b", "c"}) {
        store->Insert(key, *Text(key));
    }
    // The records of a, b and c are 1, 2 and 3. Deleting b frees 2, which d then takes; with no
    // gap left, e gets 4.
    store->Delete("b");
    store->Insert("d", *Text("d"));
    store->Insert("e", *Text("e"));
    EXPECT_EQ(store->GetRecID(*Text("d")), 2U);
    EXPECT_EQ(store->GetRecID(*Text("e")), 4U);

    // This frees records 3 and 4, the end of the value file, so the file can shrink to the records
    // of a and d.
    store->Delete("c");
    store->Delete("e");
    EXPECT_EQ(FilesOf(*store).get_ValueFile().get_RecordCount(), 2U);
}

TEST_F(StoreTest, OnlyLongValuesThatAreNoPicturesAreCompressed) {
    auto store = Ex(mDatabase->CreateKeyValue("s"));
    // The image of a value has one byte more, for its type.
    store->Insert("inline", *Bytes(EValueType::kBLOB, 4087));
    // With the type byte this image has 4089 bytes, one more than the image of "inline", and that
    // moves it out of the record into a chain of segments.
    store->Insert("long", *Bytes(EValueType::kBLOB, 4088));
    store->Insert("picture", *Bytes(EValueType::kPicture, 9000));
    // Goes from key to record ID to the first segment of the value's chain; 0 means that the value
    // lies in the record itself. The lambda holds the variable by reference, so it follows the
    // store that is fetched after the reopen.
    const auto chainOf = [&](const char* inKey) {
        return FilesOf(*store).GetValueSegment(store->GetRecID(*Text(inKey)));
    };
    const auto isCompressed = [&](const char* inKey) {
        return FilesOf(*store).get_SegmentFile().get_IsCompressed(chainOf(inKey));
    };
    // The setting is changed after the inserts, so the chains that already exist have to be
    // converted, not just values written later.
    store->put_Compressed(true);
    Reopen();
    store = Store("s");

    EXPECT_TRUE(store->get_Compressed());
    EXPECT_EQ(chainOf("inline"), 0U);
    EXPECT_TRUE(isCompressed("long"));
    EXPECT_FALSE(isCompressed("picture"));
    EXPECT_EQ(store->Get("long")->Compare(*Bytes(EValueType::kBLOB, 4088)), 0);
    store->put_Compressed(false);
    EXPECT_FALSE(isCompressed("long"));
}

TEST_F(StoreTest, IteratorWalksInKeyOrderBothWays) {
    const auto store = Ex(mDatabase->CreateKeyValueWithKeyText("s", "LONG"));
    // One iterator serves the whole test: it is made on an empty store, has to see pairs inserted
    // later, and has to survive their deletion.
    const smart_ptr<I_KeyValueIterator> walk = store->CreateIterator();
    EXPECT_FALSE(walk->First());
    EXPECT_EQ(walk->GetKey(), nullptr);
    for (const String key : {"10", "-3", "9"}) {
        store->Insert(key, *Text("v" + key));
    }
    // The part is a LONG, so the order is -3, 9, 10, where texts would give -3, 10, 9. The walk
    // goes to -3, 9, 10 and back to 9.
    ASSERT_TRUE(walk->First() && walk->Next() && walk->Next() && walk->Prev());
    EXPECT_EQ(store->KeyToString(*walk->GetKey()), "9");
    EXPECT_EQ(walk->GetValue()->get_String(), "v9");

    // The iterator still stands on 9 when its pair goes away; it must then report the end and no
    // value.
    store->DeleteAll();
    EXPECT_FALSE(walk->Next());
    EXPECT_EQ(walk->GetValue(), nullptr);
}

TEST_F(StoreTest, DroppedEmptiedAndTemporaryStoresLeaveNoFiles) {
    // Taken before there are tables, so the final count has to account for the files of the tables
    // and the link as well.
    const int filesOfNothing = CountFiles(*mDatabase);
    CreateLinkedTables();
    Link().LinkRecords({1, 1});
    Link().CreateKeyValue("s", {})->Insert("1.1.k", *Text("v"));
    Table("a").CreateKeyValue("s", {})->Insert("1.k", *Text("v"));
    Execute("CREATE KEYVALUE s; KEYVALUE s INSERT ('k' : 1); KEYVALUE s DELETE (ALL)");
    Execute("CREATE TEMPORARY KEYVALUE t; KEYVALUE t INSERT ('k' : 1)");
    Reopen();

    // Three stores are named s, each with another owner. This drops the database's own; the other
    // two must go with their link and table.
    Execute("DROP KEYVALUE s");
    mDatabase->DropLink(&Link());
    Execute("DROP TABLE a; DROP TABLE b");
    EXPECT_EQ(CountFiles(*mDatabase), filesOfNothing);
}

TEST_F(StoreTest, OwnersRefuseWhatIsNotTheirs) {
    CreateLinkedTables();
    const smart_ptr<I_KeyValue> ofLink = Link().CreateKeyValue("s", {});
    const smart_ptr<I_KeyValue> ofTable = Table("a").CreateKeyValue("s", {});
    // Names are compared without regard to case, but only within one owner: the table has its own
    // s beside the link's.
    EXPECT_ERROR(ERR_KEYVALUE_NAME_NOT_UNIQUE, Link().CreateKeyValue("S", {}));
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED, Link().CreateKeyValue("t", {.mIsTemporary = true}));
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED, Link().DropKeyValue(ofTable.get()));
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED, mDatabase->DropKeyValue(ofLink));
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED, mDatabase->CreateKeyValueWithKeyText("t", "LONG, DOUBLE"));
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED,
                 mDatabase->CreateKeyValueWithKeyStructure("t", {EValueType::kDate}));
    // The refused creations must leave no half-made store behind in the database.
    EXPECT_EQ(mDatabase->get_KeyValueCount(), 0U);
    EXPECT_EQ(QueryAs<I_KeyValue_ForLink>(ofLink)->get_Link().get(), &Link());

    // A table that does not own the store leaves it alone without an error, where the link and the
    // database above refuse.
    Table("b").DropKeyValue(ofTable.get());
    EXPECT_TRUE(ofTable->get_IsOpen());
}

TEST_F(StoreTest, AWriteThatFailsLeavesTheStoreAsItWas) {
    // Both lengths are far above what fits in a record, so the insert of d and the update of b
    // work on segment chains as well as on the index.
    const std::string longValue(9000, 'l');
    const std::string otherLong(12000, 'o');
    Execute("CREATE KEYVALUE s");
    for (const std::string key : {"a", "b", "c"}) {
        Store("s")->Insert(key, *Text(key == "b" ? longValue : key));
    }
    const Pairs before = ReadPairs(*Store("s"));
    const Pairs after = {{"a", "a"}, {"b", otherLong}, {"c", "c"}, {"d", longValue}, {"e", "e"}};
    mDatabase->Close();
    const auto work = [&] {
        const smart_ptr<I_KeyValueEx> store = Store("s");
        store->Insert("d", *Text(longValue));
        store->Update("b", *Text(otherLong));
        store->Insert("e", *Text("e"));
    };
    FailEachCallInTurn(*mDatabase, {EDiskCall::kRead}, work, [&](std::size_t call, bool hasFailed) {
        const smart_ptr<I_KeyValueEx> store = Store("s");
        const Pairs found = ReadPairs(*store);
        // No call failed in this run, so all three changes must be there.
        if (!hasFailed) {
            EXPECT_EQ(found, after);
            mDatabase->Close();
            return;
        }
        // Each change is whole or not made at all.
        Pairs expected = before;
        // Takes over the pairs of the final state that the store holds in full. If d was inserted
        // and the update of b failed, this expects the old pairs plus d; a half-written value
        // equals neither state and fails the comparison.
        for (const auto& [key, value] : after) {
            if (found.contains(key) && found.at(key) == value) {
                expected[key] = value;
            }
        }
        ASSERT_EQ(found, expected) << call;
        // The count is asked of the store separately, so it could differ from the pairs that a
        // walk finds.
        ASSERT_EQ(store->get_Count(), found.size()) << call;
        ASSERT_TRUE(mDatabase->Diagnose()) << call;
        // A database that met a failure keeps its files as the last flush left them.
        EXPECT_ERROR(ERR_OS_FILE, mDatabase->Close());
        mDatabase->Open();
        // Even changes that succeeded before the failure are gone, since they were never flushed.
        // The next round thus starts from the same pairs.
        ASSERT_EQ(ReadPairs(*Store("s")), before) << call;
        mDatabase->Close();
    });
}

TEST_F(StoreTest, ReadOnlyAndClosedStoresRefuse) {
    Execute("CREATE KEYVALUE s; KEYVALUE s INSERT ('k' : 1)");
    // Fetched before the close on purpose: a store whose database is closed must refuse to read.
    const auto stale = Store("s");
    mDatabase->Close();
    EXPECT_ERROR(ERR_OS_FILE_NOT_OPEN, stale->Get("k"));

    mDatabase->put_IsReadOnly(true);
    mDatabase->Open();
    EXPECT_ERROR(ERR_DB_READ_ONLY, Store("s")->Upsert("k", *Text("v")));
    EXPECT_ERROR(ERR_DB_READ_ONLY, Store("s")->DeleteAll());
    EXPECT_ERROR(ERR_DB_READ_ONLY, Store("s")->put_Compressed(true));
    EXPECT_EQ(ReadPairs(*Store("s")), (Pairs{{"k", "1"}}));
}

TEST_F(StoreTest, DiagnosisFindsWrongChainReferences) {
    Execute("CREATE TABLE t (n INT); INSERT INTO t VALUES (1)");
    const auto store = Ex(Table("t").CreateKeyValue("s", {}));
    // The long value takes a chain that begins at segment 1, and the short one below becomes
    // record 2 with its value inline.
    store->Insert("1.a", *Bytes(EValueType::kBLOB, 5000));
    store->Insert("1.b", *Text("short"));
    EXPECT_TRUE(mDatabase->Diagnose());

    // Segment 1 already belongs to "1.a", and 900 lies beyond the last segment, 6; each reference
    // calls for a finding of its own.
    const std::pair<std::uint32_t, const char*> kDamages[] = {
        {1, "\t.Key: \"1.b\". Segment: 1. already in use.\n"},
        {900, "First Segment 900 of value for key = \"1.b\" is bigger of the last segment 6\n"}};
    for (const auto& [segment, finding] : kDamages) {
        const ChainReference reference(segment);
        // Writes to record 2 beneath the store, so the key stays in the index and only its value
        // turns into a reference. The second round overwrites the damage of the first.
        FilesOf(*store).get_ValueFile().WriteValue(2, reference.get_Bytes().data(),
                                                   reference.get_Bytes().size());
        EXPECT_FALSE(mDatabase->Diagnose());
        const std::string report = Query("DIAGNOSE DATABASE VERYHIGH").at(0).at(0);
        EXPECT_NE(report.find(finding), std::string::npos) << report;
    }
}

// A key whose stored bytes make no key fails every GET that reaches it, so the diagnosis, which walks every
// key, reads each one.
TEST_F(StoreTest, DiagnosisFindsAKeyThatCannotBeRead) {
    Execute("CREATE TABLE t (n INT); INSERT INTO t VALUES (1)");
    const std::u16string_view text = u"damaged-key";
    Ex(Table("t").CreateKeyValue("s", {}))->Insert(u"1." + String(text), *Text("v"));
    EXPECT_TRUE(mDatabase->Diagnose());
    // The file is read and rewritten as a whole, so the database must have written everything and
    // let go of it.
    mDatabase->Close();

    // The store's keys lie in the data file. The text of a key's last part follows a byte of its length,
    // which now runs past the end of the key, whose own length is kept.
    std::string bytes = mFolder.ReadFile("test.dat");
    const std::string units(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
    // The text has 11 units, 22 bytes, so the search is for a byte of 22 followed by the text.
    // Setting that byte to 24 makes the part claim two bytes more than the key has.
    const std::size_t at = bytes.find(static_cast<char>(units.size()) + units);
    ASSERT_NE(at, std::string::npos);
    bytes[at] = static_cast<char>(units.size() + 2);
    mFolder.WriteFile("test.dat", bytes);
    Reopen();
    const auto store = Ex(Table("t").get_KeyValue(1));
    EXPECT_ERROR(ERR_VALUE_INVALID, ReadPairs(*store));
    EXPECT_FALSE(mDatabase->Diagnose());
    const std::string report = Query("DIAGNOSE DATABASE VERYHIGH").at(0).at(0);
    EXPECT_NE(report.find("\t.Key of record 1 cannot be read"), std::string::npos) << report;
}

// Every statement on a store names it, so a stored name that no store can have leaves it out of reach.
TEST_F(StoreTest, DiagnosisFindsAStoreNameThatNoStoreCanHave) {
    Execute("CREATE TABLE t (n INT)");
    const auto* store = QueryAs<I_SchemaStorable>(Table("t").CreateKeyValue("s", {}));
    // Writes to the schema directly, past the store object; the reopen then loads the name from
    // there.
    store->get_Schema()->PutStringValue(*store, ESchemaItem::kKeyValueName, u"");
    Reopen();
    EXPECT_FALSE(mDatabase->Diagnose());
    const std::string report = Query("DIAGNOSE DATABASE VERYHIGH").at(0).at(0);
    EXPECT_NE(report.find("KeyValue name \"\" is not a valid name."), std::string::npos) << report;
}

TEST_F(StoreTest, SqlAddressesThePairsOfALink) {
    CreateLinkedTables();
    Link().LinkRecords({1, 2});
    Link().LinkRecords({3, 3});
    Execute("CREATE KEYVALUE s FOR LINK ab");
    // The record list becomes the front of each key: 'since' is stored as 1.2.since.
    Execute("KEYVALUE s OF LINK ab INSERT ('since' : 1999, 'role' : 'lead') FOR RECORD (1, 2)");
    // The rows of the query together make one list: 1 and 2 name the pair 1-2, whose role is
    // replaced.
    Execute("KEYVALUE s OF LINK ab UPSERT ('role' : 'guest') FOR (SELECT n FROM a WHERE n < 3 ORDER BY n)");
    Execute("KEYVALUE s OF LINK ab INSERT ('3.3.role' : 'none')");
    EXPECT_EQ(Query("KEYVALUE s OF LINK ab GET LIKE ('1.2')"),
              (Rows{{"1.2.role", "guest"}, {"1.2.since", "1999"}}));

    // Only 1-2 and 3-3 are linked, so 2-1 is refused: the sides have an order. 4294967297 is 2^32
    // + 1; cut to 32 bits it would be 1 and the write would land on the linked pair 1-2.
    const std::pair<ErrorCode, const char*> kRefused[] = {
        {ERR_LINKED_RECORDS_NOT_LINKED, "INSERT ('k' : 1) FOR (2, 1)"},
        {ERR_TOO_MUCH_VALUES, "INSERT ('k' : 1) FOR (1, 2, 3)"},
        {ERR_KEYVALUE_BAD_KEY, "INSERT ('k' : 1) FOR (1, 2, 3, 3)"},
        {ERR_FIELD_COUNT, "INSERT ('k' : 1) FOR (SELECT n, n FROM a)"},
        {ERR_NUMERIC_VALUE_OUT_OF_RANGE, "INSERT ('k' : 1) FOR (4294967297, 2)"},
        {ERR_FEATURE_NOT_SUPPORTED, "INSERT ('k' : 1) FOR (1, LAST)"},
        {ERR_FEATURE_NOT_SUPPORTED, "GET LIKE ('1')"}};
    for (const auto& [code, operation] : kRefused) {
        EXPECT_ERROR(code, Execute(String("KEYVALUE s OF LINK ab ") + operation));
    }
    Execute("DROP KEYVALUE s OF LINK ab");
    Reopen();
    EXPECT_EQ(Link().get_KeyValueCount(), 0U);
}

TEST_F(StoreTest, SqlFollowsItsBindValues) {
    Execute("CREATE KEYVALUE s WITH KEY (LONG, VARCHAR)");
    const smart_ptr<I_Value> null = CreateValue(EValueType::kString);
    for (const auto& [key, value] : {std::pair{"1.a", Text("one")}, {"2.b", Text("two")}, {"3.c", null}}) {
        Execute("KEYVALUE s UPSERT (? : ?)", Binds({Text(key), value}));
    }
    EXPECT_EQ(Query("KEYVALUE s GET (?)", Binds({Text("2.b")})), (Rows{{"2.b", "two"}}));
    EXPECT_EQ(Query("KEYVALUE s GET (?)", Binds({Text("3.c")})), (Rows{{"3.c", "NULL"}}));
    // A null key finds nothing on GET, and a null mask deletes nothing, but DELETE of a single
    // null key is an error.
    EXPECT_EQ(Query("KEYVALUE s GET (?)", Binds({null})), Rows());
    // The pattern is searched for within the key's text, so "a" finds "1.a".
    EXPECT_EQ(Query("KEYVALUE s GET RLIKE (?)", Binds({Text("a")})).size(), 1U);
    EXPECT_EQ(Query("KEYVALUE s GET RLIKE (?)", Binds({null})), Rows());
    EXPECT_EQ(Execute("KEYVALUE s DELETE LIKE (?)", Binds({null})), 0U);
    EXPECT_ERROR(ERR_KEYVALUE_BAD_KEY, Execute("KEYVALUE s DELETE (?)", Binds({null})));
}

TEST_F(StoreTest, SqlChangesNeedTheirRights) {
    // The store is made before the refusing handler is in place, since these statements would be
    // refused too.
    Execute("CREATE KEYVALUE s; KEYVALUE s INSERT ('k' : 1)");
    TestClientHandler handler;
    handler.mHasAccess = false;
    const StValue connection(GetClientContext()->mClientHandler, &handler);
    for (const String change : {"INSERT ('n' : 2)", "UPDATE ('k' : 2)", "UPSERT ('k' : 2)", "DELETE (ALL)"}) {
        EXPECT_ERROR(ERR_CONNECTION_OPERATION_REFUSED, Execute("KEYVALUE s " + change));
    }
}

}  // namespace
}  // namespace ork::test
