/*
 * Builds databases, dumps them to XML, loads the files back into new, open or single-table
 * targets, and compares the result with the source through rows, pointers, links, stores,
 * constraints and a second dump. Most database tests start from BuildSource, or from a small
 * schema of their own, go through Dump and LoadIntoNew, and then read both databases with the same
 * helper. Since a load may renumber records, the helpers follow a record by its id, or strip
 * record numbers from the text, before they compare. The failure tests take a dump before and
 * after and expect equal bytes. Small scope types swap global settings or the file system and put
 * them back at the end of their scope, so the load or dump under test must run while they live.
 */
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <string_view>

#include <sys/resource.h>

#include "ORK/prot/Features/Dump/ORK_XmlDumpables.h"
#include "ORK/prot/Features/Dump/ORK_XmlLoader.h"
#include "ORK/prot/Features/Dump/ORK_XmlWriter.h"
#include "ORK/prot/Structure_Storage/FieldStorage/ORK_SegmentStorage.h"
#include "ORK/publ/Constraint/ORK_ConstraintFactory.h"
#include "ORK/publ/Expressions/ORK_I_ENode.h"
#include "ORK/publ/Field/ORK_I_FldBlob.h"
#include "ORK/publ/Field/ORK_TextBatch.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Index/ORK_I_IndexStyle.h"
#include "ORK/publ/KeyValue/ORK_I_KeyValue.h"
#include "ORK/publ/Link/ORK_I_Link2.h"
#include "ORK/publ/Link/ORK_LinkFactory.h"
#include "ORK/publ/Link/ORK_LinkProperties.h"
#include "ORK/publ/Quillfern.h"
#include "ORK/publ/Schema/ORK_I_SchemaStorable.h"
#include "ORK/publ/Schema/ORK_StoredProperty.h"
#include "ORK/publ/Type/ORK_I_Type.h"
#include "ZShared/Properties/PropertyContainer.h"
#include "ZShared/Properties/StandardProperties.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Threads/ThreadPool.h"
#include "ZShared/Unicode/I_Converter.h"
#include "ZShared/Values/I_Type_Enumerated.h"
#include "ZShared/Values/ValueFactory.h"
#include "tests/Support/DatabaseTest.h"
#include "tests/Support/ExpectError.h"
#include "tests/Support/FailingDisk.h"
#include "tests/Support/PoolStandIn.h"

namespace ork::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

/// Texts that a dump must carry as they are.
const char16_t* const kHardTexts[] = {
    u"",
    u"  blanks at both ends  ",
    u"line\r\nbreak\ttab",
    u"<&>\"' and ]]> and &amp;",
    u"\u0001\u0008\u001F\u007F\u0085 controls",
    u"beyond the plane \U0001F600 \u00e9\u0436",
    u"lone \xD800 surrogate \xDC00 and \xFFFE\xFFFF",
    u"NULL",
};

// Shared ground for the dump tests: one rich source schema, readers that give comparable texts
// whatever the RecIDs are, and shortcuts for dumping and loading in the test's folder. The readers
// work by moving a table's current record, so a caller must not count on its position afterwards.
class XmlDumpTest : public DatabaseTest {
protected:
    /// Puts "old" in the place of dump.xml and fails each write, sync and rename of inDump in turn: every
    /// failure must leave the old file as it was, and the run that meets no failure must write inWhole.
    void ExpectEachFailedCallLeavesTheOldDump(const std::string& inWhole,
                                              const std::function<void()>& inDump) {
        ExpectEachFailedCallKeeps("dump.xml", "old", inDump);
        // The helper's last run is the one in which no call fails, so the file on disk must by now
        // have gone from "old" to the complete dump.
        EXPECT_EQ(mFolder.ReadFile("dump.xml"), inWhole);
    }

    /// The rows with the BLOB's data in the place of its column's text.
    static Rows ReadRecords(I_TableEx& inTable) {
        // ReadRows gives the texts first, and a second walk in the same record order fills in the
        // photos. The counter row ties the two walks together, so nothing may add or delete
        // records between them.
        Rows rows = ReadRows(inTable);
        I_FldBlob& blob = *QueryAs<I_FldBlob>(inTable.get_FieldPtr(String("photo")));
        std::size_t row = 0;
        for (bool isOnRecord = inTable.FirstRecord(); isOnRecord; isOnRecord = inTable.NextRecord(), ++row) {
            Bytes data(blob.get_DataSize());
            // The buffer is sized by what the field reports and then cut to what the read really
            // returned, so a short read shows up as a difference in the comparison.
            data.resize(blob.ReadData(data));
            rows[row][5] = std::string(data.begin(), data.end());
            // Index 5 is photo and the first ten columns run from id to twice. The two added later
            // are cut off: shade is compared with ReadColumn, and mentor holds a RecID, which
            // differs between source and copy even when it names the same person.
            rows[row].resize(10);
        }
        return rows;
    }

    /// A table of every kind this dump carries, with records deleted from the middle.
    void BuildSource() {
        // This table is created first and gets its pointer to people only further down. In the
        // dump its description thus stands before that of the table it points into, and the loader
        // has to resolve a name that it has not met yet.
        I_TableEx& before = *QueryAs<I_TableEx>(mDatabase->CreateTable("before"));
        I_TableEx& table = *QueryAs<I_TableEx>(mDatabase->CreateTable("people"));
        table.CreateFieldEx("id", EValueType::kLong, kFieldIndexed | kFieldUnique);
        table.CreateFieldEx("name", EValueType::kVarChar, kFieldNullable | kFieldIndexed,
                            MakeProperties({MakeRef<Prop_MaxLen>(200)}).get());
        table.CreateFieldEx("note", EValueType::kText, kFieldNullable);
        table.CreateFieldEx("score", EValueType::kDouble, kFieldNullable);
        table.CreateFieldEx("born", EValueType::kDate, kFieldNullable);
        table.CreateFieldEx("photo", EValueType::kBLOB, kFieldNullable);
        table.CreateFieldEx("code", EValueType::kVarBinary, kFieldNullable,
                            MakeProperties({MakeRef<Prop_MaxLen>(16)}).get());
        table.CreateFieldEx("big", EValueType::kLLong, kFieldNullable);
        table.CreateFieldEx("flag", EValueType::kBoolean, kFieldNullable);
        // A method field computes its value from the SQL text, so it takes no value of its own:
        // the rows added below carry nine values for ten fields. For id 21 it reads 42.
        table.CreateFieldEx("twice", EValueType::kLong, kFieldMethod,
                            MakeProperties({MakeRef<Prop_MethodSql>(String("id * 2"))}).get());
        // The default is the four letters NULL as a text. A dump that wrote it like a missing
        // default would lose it, which the round trip checks by reading the text back.
        table.get_FieldPtr(String("name"))
            ->put_DefaultValue(MakeValueFromText("NULL", EValueType::kVarChar).get());
        table.get_FieldPtr(String("score"))->put_DefaultExpression("1 + 1");

        // The seed is fixed, so the photo sizes and bytes are the same on each run and a failure
        // can be repeated.
        std::mt19937 random(7);
        for (int id = 1; id <= 40; ++id) {
            const String text = kHardTexts[id % std::size(kHardTexts)];
            // Values are spread by remainders so that nulls fall on different records in different
            // columns: name is null for 9, 18, 27 and 36, score for multiples of 5, code for
            // multiples of 3. The dates run from the 10th to the 19th, so each is valid. The shift
            // for big gives 2,097,152 for id 1 and two to the power of 60 for id 40, still inside
            // a signed 64-bit number.
            AddRow(table, {std::to_string(id), id % 9 == 0 ? "NULL" : text.toUtf8(), (text + text).toUtf8(),
                           id % 5 == 0 ? "NULL" : std::to_string(id * 1.25),
                           "2024-03-1" + std::to_string(id % 10), "NULL", id % 3 == 0 ? "NULL" : "0A0B0C",
                           std::to_string(std::int64_t{1} << (20 + id)), id % 2 == 0 ? "1" : "0"});
            // Record 7 gets one large photo, the others fewer than 50 bytes and possibly none, so
            // both long data and empty data pass through the dump.
            Bytes photo(id == 7 ? 300'000 : random() % 50);
            for (std::uint8_t& byte : photo) {
                byte = static_cast<std::uint8_t>(random());
            }
            // AddRow has stored the record with a null photo. It must be made current again before
            // the BLOB is written, and UpdateRecord must follow, since the data belong to the
            // record that is current at that moment.
            table.put_RecID(table.get_LastRecID());
            QueryAs<I_FldBlob>(table.get_FieldPtr(String("photo")))->WriteData(photo);
            table.UpdateRecord();
        }
        // These gaps are what makes a load renumber: with 3, 4 and 20 gone, record 21 becomes 18
        // in a copy, record 5 becomes 3, and record 40, with 39 gone too, becomes 36. Records 1
        // and 2 keep their numbers. Without gaps, a loader that copied RecIDs unchanged would pass
        // the tests on pointers and links.
        for (const RecID gone : {3u, 4u, 20u, 39u}) {
            table.DeleteRecord(gone);
        }
        // An enumeration of more than 255 values with a second language, and one that holds a comma.
        const smart_ptr<I_Type> colour = mDatabase->CreateType("colour", ETypeCategory::kEnumerated);
        auto& idents = *QueryAs<I_Type_Enumerated>(colour.get());
        // The limit is raised before the identifiers go in, as 300 of them follow, more than a
        // single byte can number. The field shade is accordingly a kEnum16.
        idents.put_MaxIdentCount(65535);
        I_Type_Enumerated::Idents german;
        for (int value = 0; value < 300; ++value) {
            // The eighth identifier carries markup characters, so names of an enumeration have to
            // be escaped as record texts are. The German list is filled in step with it, because
            // the two lists match by position.
            idents.AddIdent(String("c") + String().addULLong(value) + (value == 7 ? "<&>" : ""));
            german.push_back(String("f") + String().addULLong(value));
        }
        idents.AddLocaleIdents("de", german);
        colour->put_DefaultValue("c3");
        table.CreateFieldEx("shade", EValueType::kEnum16, kFieldNullable,
                            MakeProperties({MakeRef<Prop_EnumType>(smart_ptr<I_Unknown>(colour))}).get());
        // Records 1 and 21 get the last identifier, whose number needs more than a byte, and
        // record 2 the one with markup. The rest stay null, as the field was added after their
        // rows.
        for (const RecID record : {1u, 2u, 21u}) {
            table.put_RecID(record);
            table.get_FieldPtr(String("shade"))
                ->get_ValueForUpdate()
                ->put_String(record == 2 ? u"c7<&>" : u"c299");
            table.UpdateRecord();
        }

        // Stores of the database, with a compound key, and of the table, whose keys name records.
        const auto plain = QueryAs<I_KeyValueEx>(mDatabase->CreateKeyValue("plain"));
        plain->Insert(String("a&b <c>"), *CreateValueString(u"x ]]> y"));
        plain->Insert(String("second"), *CreateValueLLong(-7));
        const auto keyed =
            QueryAs<I_KeyValueEx>(mDatabase->CreateKeyValueWithKeyText("keyed", "LONG,VARCHAR", {}));
        // The key text is split at the point into the parts of the compound key, the LONG 12 and
        // the VARCHAR twelve.
        keyed->Insert(String("12.twelve"), *CreateValueDouble(1.5));
        AddProperty(*keyed, "kind", "compound");
        const auto notes = QueryAs<I_KeyValueEx>(table.CreateKeyValue("notes", {}));
        // The first key part is the RecID of an existing record. After a load the key 21.n must
        // read 18.n, as record 21 has moved up by three places.
        for (const RecID record : {1u, 21u, 40u}) {
            notes->Insert(String().addULLong(record) + ".n",
                          *CreateValueString(u"note of " + String().addULLong(record)));
        }

        // Pointers into a table described after, before and at their own.
        const auto pointerTo = [](I_TableEx& ioTable, const char* inName, I_TableEx& inTarget) {
            ioTable.CreateFieldEx(
                inName, EValueType::kObjectPtr, kFieldNullable,
                MakeProperties({MakeRef<Prop_Target>(smart_ptr<I_Unknown>(&inTarget))}).get());
        };
        pointerTo(before, "person", table);
        I_TableEx& after = *QueryAs<I_TableEx>(mDatabase->CreateTable("after"));
        pointerTo(after, "person", table);
        pointerTo(table, "mentor", table);
        for (const RecID target : {1u, 21u, 40u}) {
            AddRow(before, {std::to_string(target)});
            AddRow(after, {std::to_string(target)});
            table.put_RecID(target);
            // Records 1 and 21 point to 40, and 40 points back to 5. That gives pointers within
            // one table that lead forward as well as backward, to records whose numbers change in
            // a load.
            table.get_FieldPtr(String("mentor"))->get_ValueForUpdate()->put_ULong(target == 40 ? 5 : 40);
            table.UpdateRecord();
        }
        // A many-to-many link that keeps the order of the partners, and a foreign key.
        const auto makeLink = [&](const char* inName, I_TableEx& inRight, ELinkKind inKind) {
            // The left side is people for both links made here, and kSetNull is the rule when a
            // linked record is deleted. The names and the kind are what vary.
            const auto properties = Create_Binary_Link_Properties(table, inRight, ELinkType::kMany,
                                                                  ELinkType::kMany, EOnDeletion::kSetNull);
            return mDatabase->CreateLink(inName, inKind, properties.get());
        };
        const smart_ptr<I_Link> friends = makeLink("friends", table, ELinkKind::kBinaryWithOrder);
        // The partners are given as 40, 2, 21, neither rising nor falling, so a copy that sorted
        // them would be noticed. The single partner of 40 is a pair of its own, not the mirror of
        // the first list.
        QueryAs<I_Link2_WithOrder>(friends.get())->SetLinkedRecords(1, std::vector<RecID>{40, 2, 21});
        QueryAs<I_Link2_WithOrder>(friends.get())->SetLinkedRecords(40, std::vector<RecID>{1});
        // A store of the link, whose keys begin with the two records of a linked pair.
        const auto why = QueryAs<I_KeyValueEx>(friends->CreateKeyValue("why", {}));
        // Both leading numbers are RecIDs, and the pairs 1 with 40 and 40 with 1 were linked just
        // above. A load has to rewrite both numbers, here 40 to 36.
        why->Insert(String("1.40.since school"), *CreateValueString(u"old friends"));
        why->Insert(String("40.1.back"), *CreateValueString(u"likewise"));
        const smart_ptr<I_Link> plainLink = makeLink("likes", before, ELinkKind::kBinary);
        plainLink->LinkRecords({21, 1});
        I_TableEx& codes = *QueryAs<I_TableEx>(mDatabase->CreateTable("codes"));
        codes.CreateFieldEx("code", EValueType::kLong, kFieldUnique | kFieldIndexed);
        codes.CreateFieldEx("ref", EValueType::kLong, kFieldNullable | kFieldIndexed);
        AddRow(codes, {"1", "NULL"});
        // The second record refers to the first through ref. The foreign key code_ref made below
        // rests on this pair, so a later deletion must take record 2 before record 1.
        AddRow(codes, {"2", "1"});
        // A foreign key to an identity field, whose values are the RecIDs of its records.
        I_TableEx& owners = *QueryAs<I_TableEx>(mDatabase->CreateTable("owners"));
        owners.CreateFieldEx("serial", EValueType::kLong, kFieldIdentity | kFieldIndexed | kFieldUnique);
        owners.CreateFieldEx("x", EValueType::kLong, kFieldNullable);
        // The serial is given as 0 and x as ten times the position, so x tells which owner is
        // meant after serials have changed. Deleting owner 2 leaves 1, 3, 4, 5 and 6, which become
        // 1 to 5 in a copy.
        for (int i = 1; i <= 6; ++i) {
            AddRow(owners, {"0", std::to_string(i * 10)});
        }
        owners.DeleteRecord(2);
        I_TableEx& items = *QueryAs<I_TableEx>(mDatabase->CreateTable("items"));
        items.CreateFieldEx("owner", EValueType::kLong, kFieldNullable | kFieldIndexed);
        mDatabase->CreateLink("item_owner", ELinkKind::kOnValues,
                              Create_ForeignKey_Properties(*owners.get_FieldPtr(String("serial")),
                                                           *items.get_FieldPtr(String("owner")))
                                  .get());
        // Owners 6, 1, none and 4 are named, in that order, so the x values behind them are 60,
        // 10, nothing and 40. The copy stores other numbers, 5 and 3 for 6 and 4, but must lead to
        // the same x values.
        for (const char* owner : {"6", "1", "NULL", "4"}) {
            AddRow(items, {owner});
        }
        mDatabase->CreateLink("code_ref", ELinkKind::kOnValues,
                              Create_ForeignKey_Properties(*codes.get_FieldPtr(String("code")),
                                                           *codes.get_FieldPtr(String("ref")))
                                  .get());

        // The expression holds comparison signs, quotes and an ampersand, so the condition
        // survives only if the dump escapes it and the loader undoes that exactly.
        const smart_ptr<I_Constraint> check = CreateConstraint(
            table, "positive", EConstraintKind::kCheck, EConstraintLevel::kTable, false,
            *MakeProperties({MakeRef<Prop_MethodSql>(String("id > 0 AND big <> 7 OR note = 'a&b'"))}));
        table.get_Constrainable().AddConstraint(*check);
        std::vector<I_FieldEx*> pair = {table.get_FieldPtr(String("big")),
                                        table.get_FieldPtr(String("flag"))};
        table.CreateCompoundIndex("big_flag", pair, false);
        AddProperty(table, "colour of \"it\"", "blue & <green>");

        // The current value is 8,589,934,592, beyond 32 bits, and the lower bound is negative. A
        // loader that reads either through a narrower or unsigned number would give a different
        // sequence.
        mDatabase
            ->CreateSequence("counter", {.mBounds = {-5, std::int64_t{1} << 40, 3, 1}, .mIsCycled = true})
            ->put_CurrentValue(std::int64_t{1} << 33);
        // The line breaks matter to the meaning: an SQL comment runs to the end of its line, so a
        // break that was turned into a blank would make the SELECT part of the comment. The
        // procedure below adds a bare line feed and a tab.
        mDatabase->CreateView("adults",
                              "CREATE VIEW adults AS\r\n-- grown-ups\r\nSELECT * FROM people WHERE id > 18");
        mDatabase->CreateStoredProcedure("p", "CREATE PROCEDURE p() BEGIN\n\t-- nothing\nEND");
        mDatabase->CreateIndexStyle("style");
        AddProperty(*mDatabase, "owner", "me");
    }

    // The text is set before the property joins the object's collection, and Store comes last, so
    // that what is stored includes the new property. The object must offer I_SchemaStorable, as
    // the query's result is used without a test.
    static void AddProperty(I_Unknown& ioObject, const String& inName, const String& inText) {
        auto& storable = *QueryAs<I_SchemaStorable>(&ioObject);
        const smart_ptr<I_Property> property = MakeStoredProperty(inName);
        property->put_String(inText);
        storable.get_StoredProperties().Add(property);
        storable.Store();
    }

    static smart_ptr<I_Value> MakeValueFromText(const String& inText, EValueType inType) {
        smart_ptr<I_Value> value =
            inType == EValueType::kVarChar ? CreateValueString(inText) : CreateValue(inType);
        value->put_String(inText);
        return value;
    }

    // Brings two dumps of the same content to one text, although their RecIDs differ. The bytes
    // are decoded first, so the matching below works alike for each encoding, and then three
    // passes take out numeric fields, the leading numbers of keys, and link pairs. What remains,
    // including the order of the elements, must be equal.
    static std::string WithoutRecIDs(const std::string& inDump, std::string_view inEncoding) {
        String text;
        const std::string encoding = IsPlainUTF16(inEncoding) ? "UTF-16LE" : std::string(inEncoding);
        CreateConverter(encoding.c_str())->ToUnicode(inDump, text);
        // The fields that hold record numbers, the numbers of a record's key and those of a pair of linked
        // records, each taken out in a pass of its own.
        const std::string plain = ReplaceAll(text.toUtf8(), "", [](std::string_view inRest) {
            for (const std::string_view name : {"RecID", "person", "mentor", "owner"}) {
                // For owner with the value 6 the opening tag takes 13 characters, the digits end
                // at 14 and the closing tag adds 4, so 18 characters are removed. A field of that
                // name with something other than digits up to its closing tag is left standing and
                // so still counts in the comparison.
                const std::string open = "<f n=\"" + std::string(name) + "\">";
                if (inRest.starts_with(open)) {
                    const std::size_t end = PastDigits(inRest, open.size());
                    return end != 0 && inRest.substr(end).starts_with("</f>") ? end + 4 : 0;
                }
            }
            return std::size_t{0};
        });
        const std::string keyless = ReplaceAll(plain, "<Key>", [](std::string_view inRest) {
            if (!inRest.starts_with("<Key>")) {
                return std::size_t{0};
            }
            // One number and its point after another, as many as follow.
            std::size_t end = 0;
            // With the key 1.40.since school, the search starts at 5, behind the opening tag. It
            // passes 1 and its point to 7, then 40 and its point to 10, and stops at the s. The
            // first 10 characters are then replaced by the bare tag. A key without a leading
            // number and point gives 0 and stays whole. The compound key 12.twelve loses its 12 as
            // well, but in both texts alike.
            for (std::size_t at = 5;;) {
                const std::size_t digits = PastDigits(inRest, at);
                if (digits == 0 || digits == inRest.size() || inRest[digits] != '.') {
                    return end;
                }
                at = digits + 1;
                end = at;
            }
        });
        return ReplaceAll(keyless, "<pair/>", [](std::string_view inRest) {
            constexpr std::string_view kLeft = "<pair l=\"";
            constexpr std::string_view kRight = "\" r=\"";
            if (!inRest.starts_with(kLeft)) {
                return std::size_t{0};
            }
            // For the pair of 21 and 1, the left number ends at 11, the five characters between
            // the numbers lead to 16, the right number ends at 17, and the closing three make a
            // length of 20. The whole element is replaced by an empty pair, so the number of pairs
            // is still compared.
            const std::size_t left = PastDigits(inRest, kLeft.size());
            if (left == 0 || !inRest.substr(left).starts_with(kRight)) {
                return std::size_t{0};
            }
            const std::size_t right = PastDigits(inRest, left + kRight.size());
            return right != 0 && inRest.substr(right).starts_with("\"/>") ? right + 3 : 0;
        });
    }

    /// Where the digits that begin at inFrom end, or 0 where none begin there.
    static std::size_t PastDigits(std::string_view inText, std::size_t inFrom) {
        // The result 0 can stand for "none" without doubt, because digits found at inFrom end at
        // inFrom + 1 at the earliest.
        std::size_t end = inFrom;
        while (end < inText.size() && inText[end] >= '0' && inText[end] <= '9') {
            ++end;
        }
        return end == inFrom ? 0 : end;
    }

    /// inText with each stretch that inMatch finds replaced by inBy, left to right; inMatch is given the text
    /// from a place on and returns the length of the stretch that begins there, or 0.
    static std::string ReplaceAll(std::string_view inText, std::string_view inBy,
                                  const std::function<std::size_t(std::string_view)>& inMatch) {
        std::string result;
        result.reserve(inText.size());
        for (std::size_t at = 0; at < inText.size();) {
            // The matcher is asked only at an opening angle bracket, which saves a call for each
            // character and means that it can find nothing that begins otherwise. The search goes
            // on behind the stretch in the input, so the replacement itself is never searched
            // again and cannot loop.
            if (const std::size_t length = inText[at] == '<' ? inMatch(inText.substr(at)) : 0) {
                result += inBy;
                at += length;
            } else {
                result += inText[at++];
            }
        }
        return result;
    }

    static std::vector<std::string> ReadColumn(I_TableEx& inTable, const char* inField) {
        std::vector<std::string> values;
        I_FieldEx& field = *inTable.get_FieldPtr(String(inField));
        for (bool isOnRecord = inTable.FirstRecord(); isOnRecord; isOnRecord = inTable.NextRecord()) {
            // Null is tested first, since its text form would not tell it from a value. A text
            // that reads NULL gives the same entry as a null, so this reader suits columns that
            // hold no such text.
            values.push_back(field.get_IsNull() ? "NULL" : field.get_Value()->get_String().toUtf8());
        }
        return values;
    }

    /// Each pair as its key's text and its value's; for a table's store with the id of the record in place of
    /// its RecID.
    static std::vector<std::string> ReadPairs(I_KeyValueEx& ioStore, I_TableEx* inTable,
                                              std::uint32_t inRecIDs = 1) {
        std::vector<std::string> pairs;
        const smart_ptr<I_KeyValueIterator> pair = ioStore.CreateIterator();
        for (bool has = pair->First(); has; has = pair->Next()) {
            std::string key = ioStore.KeyToString(*pair->GetKey()).toUtf8();
            // The query gives null for a store whose keys are not compound, and the key's text is
            // then kept as it is. Store keys are also left alone when no table is passed, as for
            // keyed, whose 12 is no record number.
            const auto* parts = QueryAs<I_ValueCompound>(const_cast<I_Value*>(pair->GetKey()));
            if (inTable && parts) {
                std::string ids;
                // Turns one leading RecID at a time into the id of that record and drops it from
                // the key's text. In a copy, 18.n becomes 21/n, the same as 21.n in the source.
                // With two numbers, 1.36.since school becomes 1/40/since school.
                for (std::uint32_t part = 1; part <= inRecIDs; ++part) {
                    inTable->put_RecID(static_cast<RecID>(parts->get_SubValue(part)->get_ULLong()));
                    ids += inTable->get_FieldPtr(String("id"))->get_Value()->get_String().toUtf8() + "/";
                    key = key.substr(key.find('.') + 1);
                }
                key = ids + key;
            }
            pairs.push_back(key + " = " + pair->GetValue()->get_String().toUtf8());
        }
        // Sorting makes the result independent of the order in which the store yields its keys,
        // which may follow record numbers that differ between the two databases.
        std::ranges::sort(pairs);
        return pairs;
    }

    /// For each item, the x of its owner.
    static std::vector<std::string> ReadOwners(I_DatabaseEx& inDatabase) {
        I_TableEx& owners = *inDatabase.FindTable("owners");
        I_TableEx& items = *inDatabase.FindTable("items");
        std::vector<std::string> xs;
        for (const std::string& owner : ReadColumn(items, "owner")) {
            // The item's value is used directly as the RecID of its owner, which works because the
            // identity field serial holds that number. The test for NULL must come first, as
            // std::stoul throws on a text without digits.
            const bool isThere = owner != "NULL" && owners.put_RecID(std::stoul(owner));
            xs.push_back(isThere ? owners.get_FieldPtr(String("x"))->get_Value()->get_String().toUtf8()
                                 : "none");
        }
        return xs;
    }

    /// The ids of the people linked to the one of that id, in the link's order.
    static std::vector<std::string> ReadPartners(I_DatabaseEx& inDatabase, const char* inLink, int inId) {
        I_TableEx& people = *inDatabase.FindTable("people");
        I_FieldEx& id = *people.get_FieldPtr(String("id"));
        // The person is looked up by id, since the RecID differs between source and copy. The link
        // is then followed from the left side, where people stands in the links read here.
        const RecID person = id.FindSingle(*CreateValueLLong(inId));
        std::vector<std::string> ids;
        const smart_ptr<I_RowSet> partners =
            QueryAs<I_Link2>(inDatabase.FindLink(inLink))->FindLinkedFromLeft(person);
        // The order of the row set is kept and not sorted, because for an ordered link the order
        // is part of what is compared.
        for (const RecID partner : *partners) {
            people.put_RecID(partner);
            ids.push_back(id.get_Value()->get_String().toUtf8());
        }
        return ids;
    }

    /// For each record, the id of the person that the pointer names.
    static std::vector<std::string> ReadPointedIds(I_TableEx& inTable, const char* inPointer) {
        std::vector<std::string> ids;
        I_FieldEx& pointer = *inTable.get_FieldPtr(String(inPointer));
        I_TableEx& people = *inTable.get_DatabasePtr()->FindTable("people");
        for (bool isOnRecord = inTable.FirstRecord(); isOnRecord; isOnRecord = inTable.NextRecord()) {
            // A null pointer becomes 0, and the condition below then does not try to move to a
            // record. A target that cannot be reached gives the same "none".
            const RecID target = pointer.get_IsNull() ? 0 : pointer.get_Value()->get_ULong();
            ids.push_back(target && people.put_RecID(target)
                              ? people.get_FieldPtr(String("id"))->get_Value()->get_String().toUtf8()
                              : "none");
        }
        return ids;
    }

    /// The dump of the database in a file of that name, as bytes.
    std::string Dump(I_DatabaseEx& inDatabase, std::string_view inFile, std::string_view inEncoding,
                     bool inIndent = true, EDumpData inData = EDumpData::kStructureAndRecords) {
        // The line ends are asked for as on Windows, whatever system runs the test, so the bytes
        // are comparable between runs. The file is read back as raw bytes, in the encoding asked
        // for, and a dump to the same name replaces the earlier one.
        inDatabase.Dump(*mFolder.LocationOf(inFile), EDumpFormat::kXml, inData, inIndent, OS_Type::kWindows,
                        String(inEncoding));
        return mFolder.ReadFile(inFile);
    }

    /// The database that a load into the folder made, open, or null where it made none.
    smart_ptr<I_DatabaseEx> OpenLoaded(std::string_view inFolder) {
        // Meant for after a failed load: whether a file was left behind depends on how far the
        // load came, so its existence is tested before the open.
        const smart_ptr<I_DatabaseEx> loaded = MakeDatabase(std::string(inFolder) + "/" + kFileName);
        if (!loaded->get_Exists()) {
            return nullptr;
        }
        loaded->Open();
        return loaded;
    }

    /// A database loaded from the dump, in a folder of its own under the same file name.
    smart_ptr<I_DatabaseEx> LoadIntoNew(std::string_view inDump, std::string_view inEncoding,
                                        std::string_view inFolder) {
        const smart_ptr<I_DatabaseEx> loaded = MakeDatabase(std::string(inFolder) + "/" + kFileName);
        // This empty file puts the folder in place before the load has to create its database
        // there.
        mFolder.WriteFile(std::string(inFolder) + "/keep", "");
        loaded->LoadDump(*mFolder.LocationOf(inDump), nullptr, EDumpFormat::kXml, String(inEncoding));
        // Closing and opening again makes the checks see what was stored on disk, not what the
        // load still held in memory. A test of the state right after a load must therefore call
        // LoadDump itself.
        loaded->Close();
        loaded->Open();
        return loaded;
    }

    /// Has the loads in its scope parse on a worker, in blocks small enough to cut units, characters and
    /// tokens, or on the calling thread alone in blocks of the usual size.
    class StLoadRoad {
    public:
        // A threshold of 0 sends files of any length to the worker, and the largest 64-bit number
        // sends none there. The block size 97 is odd, so with two-byte units the first block ends
        // in the middle of the 49th unit. On the other road the block size is exchanged for itself
        // and stays as it was.
        explicit StLoadRoad(bool inIsAhead)
            : mAheadFrom(std::exchange(gXmlParseAheadFrom, inIsAhead ? 0 : ~std::uint64_t{0})),
              mBlockSize(std::exchange(gXmlBlockSize, inIsAhead ? 97 : gXmlBlockSize)) {}
        // Both globals get back their former values when the scope ends, also when the load in it
        // throws, which many of these loads do. Two such objects must nest, not overlap, or the
        // wrong values are left behind.
        ~StLoadRoad() {
            gXmlParseAheadFrom = mAheadFrom;
            gXmlBlockSize = mBlockSize;
        }

    private:
        std::uint64_t mAheadFrom;
        std::size_t mBlockSize;
    };

    /// Loads into a new database with the parse on a worker, in blocks small enough to cut units, characters
    /// and tokens, or with the calling thread parsing in blocks of the usual size, and tells what came of it:
    /// the error's code and message, and the dump of what the load left.
    std::string LoadAndTell(std::string_view inFile, std::string_view inEncoding, std::string_view inFolder,
                            bool inIsAhead) {
        // The road covers the whole function, so the load runs with the chosen settings whichever
        // way it ends.
        const StLoadRoad road(inIsAhead);
        std::string told;
        smart_ptr<I_DatabaseEx> loaded;
        try {
            // When the load throws, loaded is still null, and the database object inside
            // LoadIntoNew is gone before the handler runs. The file that the load may have left is
            // therefore opened anew below, so that partial results are compared too.
            loaded = LoadIntoNew(inFile, inEncoding, inFolder);
        } catch (const xException& inError) {
            told = std::to_string(inError.get_ErrorCode()) + " " + inError.get_ErrorString().toUtf8();
        }
        if (!loaded) {
            loaded = OpenLoaded(inFolder);
        }
        if (loaded && loaded->get_IsOpen()) {
            // UTF-8 is used for the telling whatever the encoding of the loaded file, so only
            // content can differ. The leading line break comes also after a success, when nothing
            // stands before it: a result that starts with it means a load without error.
            told += "\n" + Dump(*loaded, std::string(inFolder) + "/told.xml", "UTF-8");
            loaded->Close();
        }
        return told;
    }
};

/// A record's value as the dump holds it, made unit by unit: the text where it is printable ASCII without
/// markup, else a CDATA section with markup as entities and what XML cannot carry as references.
std::u16string ValueAsDumped(std::u16string_view inText) {
    // Plain means the units from the blank to the tilde except ampersand, angle brackets and the
    // double quote. An apostrophe stays plain. An empty text passes as plain too and comes out
    // empty, without a CDATA section.
    const auto isPlain = [](char16_t inUnit) {
        return inUnit >= u' ' && inUnit < 0x7F &&
               std::u16string_view(u"&<>\"").find(inUnit) == std::u16string_view::npos;
    };
    if (std::ranges::all_of(inText, isPlain)) {
        return std::u16string(inText);
    }
    std::u16string dumped = u"<![CDATA[";
    for (std::size_t at = 0; at < inText.size(); ++at) {
        const char16_t unit = inText[at];
        const bool isHigh = unit >= 0xD800 && unit <= 0xDBFF;
        const bool isLow = unit >= 0xDC00 && unit <= 0xDFFF;
        // A surrogate counts as paired by looking at its one neighbour: a high one needs a low one
        // after it, a low one a high one before it. In high, high, low the first is alone and the
        // other two are a pair. The bounds are tested before the neighbour is read.
        const bool isPaired =
            (isHigh && at + 1 < inText.size() && inText[at + 1] >= 0xDC00 && inText[at + 1] <= 0xDFFF) ||
            (isLow && at > 0 && inText[at - 1] >= 0xD800 && inText[at - 1] <= 0xDBFF);
        // Markup is escaped inside the CDATA section as well, so a text holding ]]> cannot end it:
        // its last character is written as an entity. The text a<b thus comes out as a&lt;b
        // between the section's marks.
        const char16_t* const entity = unit == u'&'   ? u"&amp;"
                                       : unit == u'<' ? u"&lt;"
                                       : unit == u'>' ? u"&gt;"
                                       : unit == u'"' ? u"&quot;"
                                                      : nullptr;
        if (entity) {
            dumped += entity;
        } else if (unit < u' ' || (unit >= 0x7F && unit <= 0x9F) || unit >= 0xFFFE ||
                   ((isHigh || isLow) && !isPaired)) {
            // Control characters, 0x7F to 0x9F, the two last units and lone surrogates are written
            // as decimal references. A lone 0xD800 gives &#55296; and the unit 0xFFFF gives
            // &#65535;, eight units for one.
            for (const char c : "&#" + std::to_string(unit) + ";") {
                dumped += static_cast<char16_t>(c);
            }
        } else {
            dumped += unit;
        }
    }
    return dumped + u"]]>";
}

// A record's values are escaped in one pass, eight units at a step: at every length and place, each kind of
// unit must come out as the writer of single units writes it, and nothing past the value's end may count.
TEST(XmlValueText, EveryValueIsWrittenAsTheDumpHoldsIt) {
    // The first four entries are plain and serve as the common case below. The others are edges of
    // the rules: quotes, line breaks, both ends of the control ranges, a high and a low surrogate
    // that may or may not meet, and the units around 0xFFFE.
    const char16_t kPalette[] = {u'a',  u'Z',  u' ',   u'~',   u'&',   u'<',   u'>',   u'"',
                                 u'\'', u'\t', u'\n',  u'\r',  0x01,   0x7F,   0x9F,   0xA0,
                                 0xE9,  0x436, 0xD83D, 0xDE00, 0xFFFD, 0xFFFE, 0xFFFF, u']'};
    std::mt19937 random(11);
    TextBatch batch;
    for (int round = 0; round < 20'000; ++round) {
        // Most lengths are 0 to 39, so values end at each place within a step of eight units many
        // times over. One round in fifty goes up to 2,999 for long runs.
        const std::size_t length = round % 50 == 0 ? random() % 3000 : random() % 40;
        // Mostly plain, as values are, with the odd unit from anywhere in the palette.
        const int oddOnes = static_cast<int>(random() % 4);
        std::u16string text;
        for (std::size_t at = 0; at < length; ++at) {
            // oddOnes is 0 to 3, so a unit is drawn from the whole palette with a chance of 0 to 3
            // in 8. About a quarter of the rounds hold plain units alone, which tests the way
            // without a CDATA section at any length.
            text += random() % 8 < static_cast<unsigned>(oddOnes) ? kPalette[random() % std::size(kPalette)]
                                                                  : kPalette[random() % 4];
        }
        batch.Clear();
        batch.Append(text);
        // What lies past the end in the batch is markup, which must change nothing.
        batch.Append(u"<<<<<<<<<<<<\x01");
        // The output gets the room that ValueTextRoom gives for this length and is filled with a
        // sign that the palette lacks. It is then cut to the count that PutValueText returns, so a
        // place counted as written but left out would show as #.
        std::u16string out(ValueTextRoom(text.size()), u'#');
        out.resize(PutValueText(batch[0], out.data()));
        ASSERT_EQ(out, ValueAsDumped(text)) << round;
    }
}

// The full round trip: each turn dumps the same source in one encoding, loads it into a new
// folder, compares the parts one by one, and finally dumps the copy and compares the texts. The
// single checks tell which part is wrong; the last one catches what they do not look at.
TEST_F(XmlDumpTest, ADumpLoadsIntoANewDatabaseAndDumpsTheSameAgain) {
    BuildSource();
    const Rows rows = ReadRecords(Table("people"));
    const struct {
        std::string_view encoding;
        // ISO-8859-1 has no codes for most of the hard texts, such as the Cyrillic letter or the
        // character beyond the plane, yet the loaded rows must equal the source as with the other
        // encodings.
        bool indent;
    } cases[] = {{"", true},         {"", false},      {"utf-16le", true},
                 {"UTF-16BE", true}, {"UTF-8", false}, {"ISO-8859-1", true}};
    int run = 0;
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.encoding) + (test.indent ? " indented" : ""));
        const std::string folder = "copy" + std::to_string(++run);
        // The source is dumped afresh in each turn, since both the bytes and the layout depend on
        // the case, and the text is kept for the comparison at the end.
        const std::string first = Dump(*mDatabase, "first.xml", test.encoding, test.indent);
        const smart_ptr<I_DatabaseEx> loaded = LoadIntoNew("first.xml", test.encoding, folder);

        I_TableEx& table = *loaded->FindTable("people");
        EXPECT_EQ(ReadRecords(table), rows);
        // The pointers name the same records, whose numbers changed with the gaps.
        for (const char* pointing : {"before", "after"}) {
            EXPECT_EQ(ReadPointedIds(*loaded->FindTable(pointing), "person"),
                      ReadPointedIds(*mDatabase->FindTable(pointing), "person"));
        }
        EXPECT_EQ(ReadPointedIds(table, "mentor"), ReadPointedIds(Table("people"), "mentor"));
        EXPECT_EQ(table.get_FieldPtr(String("name"))->get_DefaultValue()->get_String(), "NULL");
        EXPECT_EQ(table.get_FieldPtr(String("score"))->get_DefaultExpression(), "1 + 1");
        EXPECT_TRUE(table.get_FieldPtr(String("twice"))->get_IsMethod());
        EXPECT_EQ(table.get_CompoundIndexCount(), 1);
        EXPECT_EQ(loaded->FindSequence("counter")->get_CurrentValue(), std::int64_t{1} << 33);
        EXPECT_EQ(loaded->FindView("adults")->get_SqlText(), mDatabase->FindView("adults")->get_SqlText());
        EXPECT_EQ(loaded->FindStoredProcedure("p")->get_SqlText(),
                  mDatabase->FindStoredProcedure("p")->get_SqlText());
        EXPECT_NE(loaded->FindIndexStyle("style"), nullptr);
        const auto* colour = QueryAs<I_Type_Enumerated>(loaded->FindType("colour"));
        ASSERT_NE(colour, nullptr);
        // The identifiers are counted from 1, so the 300th is the one made with the value 299, and
        // its German form is f299.
        EXPECT_EQ(colour->get_IdentsCount(), 300);
        EXPECT_EQ(colour->get_LocaleIdentString("de", 300), "f299");
        EXPECT_EQ(loaded->FindType("colour")->get_DefaultValue(), "c3");
        EXPECT_EQ(ReadColumn(table, "shade"), ReadColumn(Table("people"), "shade"));
        EXPECT_EQ(ReadPartners(*loaded, "friends", 1), (std::vector<std::string>{"40", "2", "21"}));
        EXPECT_EQ(ReadPartners(*loaded, "friends", 40), (std::vector<std::string>{"1"}));
        EXPECT_NE(QueryAs<I_Link2_WithOrder>(loaded->FindLink("friends")), nullptr);
        EXPECT_EQ(loaded->FindLink("likes")->get_Count(), 1u);
        const auto whyOf = [](I_DatabaseEx& inDatabase) {
            // The argument 2 makes ReadPairs replace both leading RecIDs, as keys of a link's
            // store begin with the left and the right record. Both are people here, so one table
            // serves for both.
            return ReadPairs(*QueryAs<I_KeyValueEx>(inDatabase.FindLink("friends")->get_KeyValue("why")),
                             inDatabase.FindTable("people"), 2);
        };
        EXPECT_EQ(whyOf(*loaded), whyOf(*mDatabase));
        EXPECT_EQ(whyOf(*loaded).size(), 2u);
        EXPECT_EQ(loaded->FindLink("code_ref")->get_Kind(), ELinkKind::kOnValues);
        // The expected values are written out and not just compared with the source, so that a
        // reader giving "none" throughout would not pass.
        EXPECT_EQ(ReadOwners(*loaded), (std::vector<std::string>{"60", "10", "none", "40"}));
        EXPECT_EQ(ReadOwners(*mDatabase), ReadOwners(*loaded));
        for (const char* store : {"plain", "keyed"}) {
            EXPECT_EQ(ReadPairs(*QueryAs<I_KeyValueEx>(loaded->get_KeyValue(store)), nullptr),
                      ReadPairs(*QueryAs<I_KeyValueEx>(mDatabase->get_KeyValue(store)), nullptr));
        }
        EXPECT_EQ(ReadPairs(*QueryAs<I_KeyValueEx>(table.get_KeyValue("notes")), &table),
                  ReadPairs(*QueryAs<I_KeyValueEx>(Table("people").get_KeyValue("notes")), &Table("people")));
        // Records deleted from the source leave gaps that the load closes, and pointers, link pairs and the
        // keys of a table's store follow them.
        EXPECT_EQ(
            WithoutRecIDs(Dump(*loaded, folder + "/second.xml", test.encoding, test.indent), test.encoding),
            WithoutRecIDs(first, test.encoding));
        loaded->Close();
    }
}

// Puts the same named property on one object of each kind, dumps once, and looks it up again in
// the loaded copy. As LoadIntoNew reopens the copy, a property must have come through the file,
// the load and the store on disk.
TEST_F(XmlDumpTest, StoredPropertiesOfEachKindOutliveTheLoadedDatabasesReopening) {
    BuildSource();
    // Searches the table's stores by name and gives null where none matches, which the assertion
    // on the storable then reports with the kind's name.
    const auto tableStore = [](I_DatabaseEx& inDatabase, const char* inName) -> I_Unknown* {
        for (const smart_ptr<I_KeyValueEx>& store : inDatabase.FindTable("people")->get_KeyValues()) {
            if (store->get_Name() == String(inName)) {
                return store.get();
            }
        }
        return nullptr;
    };
    // A link's stored properties hang on an object of their own, reached through get_LinkStorable,
    // so the link itself is not queried as the other kinds are.
    const auto link = [](I_DatabaseEx& inDatabase, const char* inName) -> I_SchemaStorable* {
        I_Link* found = inDatabase.FindLink(inName);
        return found ? found->get_LinkStorable() : nullptr;
    };
    const auto asStorable = [](I_Unknown* inObject) -> I_SchemaStorable* {
        return inObject ? QueryAs<I_SchemaStorable>(inObject) : nullptr;
    };
    // Each kind that a dump writes custom properties for, found in a database by its name.
    const std::vector<std::pair<const char*, std::function<I_SchemaStorable*(I_DatabaseEx&)>>> kinds = {
        {"database", [&](I_DatabaseEx& inDatabase) { return asStorable(&inDatabase); }},
        {"table", [&](I_DatabaseEx& inDatabase) { return asStorable(inDatabase.FindTable("people")); }},
        {"field",
         [&](I_DatabaseEx& inDatabase) {
             return asStorable(inDatabase.FindTable("people")->get_FieldPtr(String("name")));
         }},
        {"type", [&](I_DatabaseEx& inDatabase) { return asStorable(inDatabase.FindType("colour")); }},
        {"sequence",
         [&](I_DatabaseEx& inDatabase) { return asStorable(inDatabase.FindSequence("counter")); }},
        {"store of the database",
         [&](I_DatabaseEx& inDatabase) {
             return asStorable(inDatabase.get_KeyValue(String("plain")).get());
         }},
        {"store of a table",
         [&](I_DatabaseEx& inDatabase) { return asStorable(tableStore(inDatabase, "notes")); }},
        {"store of a link",
         [&](I_DatabaseEx& inDatabase) {
             I_Link* found = inDatabase.FindLink("friends");
             return found ? asStorable(found->get_KeyValue(String("why")).get()) : nullptr;
         }},
        {"ordered link", [&](I_DatabaseEx& inDatabase) { return link(inDatabase, "friends"); }},
        {"binary link", [&](I_DatabaseEx& inDatabase) { return link(inDatabase, "likes"); }},
        {"link on values", [&](I_DatabaseEx& inDatabase) { return link(inDatabase, "item_owner"); }},
        {"link on values of one table",
         [&](I_DatabaseEx& inDatabase) { return link(inDatabase, "code_ref"); }},
        {"view", [&](I_DatabaseEx& inDatabase) { return asStorable(inDatabase.FindView("adults")); }},
        {"procedure",
         [&](I_DatabaseEx& inDatabase) { return asStorable(inDatabase.FindStoredProcedure("p")); }},
        {"index style",
         [&](I_DatabaseEx& inDatabase) { return asStorable(inDatabase.FindIndexStyle("style")); }},
    };
    for (const auto& [kind, find] : kinds) {
        I_SchemaStorable* storable = find(*mDatabase);
        ASSERT_NE(storable, nullptr) << kind;
        const smart_ptr<I_Property> property = MakeStoredProperty("tint");
        // A text of its own for each, so that one that lands on another object shows.
        property->put_String(String("blue\r\n") + kind);
        // The CR LF is part of the test: an XML parser turns a raw CR LF into a single line feed,
        // so the text comes back whole only if the dump writes the break in a form that survives
        // parsing.
        storable->get_StoredProperties().Add(property);
        storable->Store();
    }
    Dump(*mDatabase, "first.xml", "", true);
    const smart_ptr<I_DatabaseEx> loaded = LoadIntoNew("first.xml", "", "copy");
    // The same finders run on the copy, so both databases are searched in exactly the same way.
    // The null test comes first, since an object missing from the copy must end the test and not
    // be read.
    for (const auto& [kind, find] : kinds) {
        I_SchemaStorable* storable = find(*loaded);
        ASSERT_NE(storable, nullptr) << kind;
        EXPECT_EQ(GetStringProperty(&storable->get_StoredProperties(), "tint"), String("blue\r\n") + kind)
            << kind;
    }
}

// A dump without a description is loaded into the database that it came from. First the load has
// to fail and undo itself, then, with the obstacles cleared, it has to add the records a second
// time, and last come two small files with odd content.
TEST_F(XmlDumpTest, ARecordsOnlyDumpAppendsToTheOpenDatabase) {
    BuildSource();
    const Rows rows = ReadRecords(Table("people"));
    Dump(*mDatabase, "records.xml", "UTF-8", true, EDumpData::kRecords);
    // The unique id refuses the same records a second time, and the failed load takes back what it added.
    EXPECT_ERROR(ERR_CONSTRAINT_UNIQUE_VIOLATION, mDatabase->LoadDump(*mFolder.LocationOf("records.xml"),
                                                                      nullptr, EDumpFormat::kXml, "UTF-8"));
    EXPECT_EQ(ReadRecords(Table("people")), rows);

    I_TableEx& table = Table("people");
    // The obstacles to a second copy are removed: uniqueness of id, the records of codes, whose
    // field code is unique, and the keys of the database's stores. In codes, record 2 goes first
    // because it refers to record 1 through a foreign key.
    table.get_FieldPtr(String("id"))->put_Unique(false);
    Table("codes").DeleteRecord(2);
    Table("codes").DeleteRecord(1);
    // The keys of the database's stores may not come twice either.
    for (const char* store : {"plain", "keyed"}) {
        QueryAs<I_KeyValueEx>(mDatabase->get_KeyValue(store))->DeleteAll();
    }
    mDatabase->LoadDump(*mFolder.LocationOf("records.xml"), nullptr, EDumpFormat::kXml, "UTF-8");
    // New records fill the gaps that deletions left.
    Rows doubled = rows;
    doubled.insert(doubled.end(), rows.begin(), rows.end());
    // Both lists are sorted before the comparison, since added records take the places of deleted
    // ones and so stand between the old ones.
    Rows loaded = ReadRecords(table);
    std::ranges::sort(doubled);
    std::ranges::sort(loaded);
    EXPECT_EQ(loaded, doubled);
    // The three notes double to six without a clash, because their keys carry the new RecIDs of
    // the added records. The store plain was emptied, so it holds just the two pairs from the
    // file.
    EXPECT_EQ(QueryAs<I_KeyValueEx>(table.get_KeyValue("notes"))->get_Count(), 6u);
    EXPECT_EQ(QueryAs<I_KeyValueEx>(mDatabase->get_KeyValue("plain"))->get_Count(), 2u);

    // A pair without its value holds NULL; one of a store that the database lacks is passed over.
    mFolder.WriteFile("pairs.xml",
                      "<Database><DatabaseData><DatabaseUserData><kv n=\"plain\"><Key>bare</Key></kv>"
                      "<kv n=\"missing\"><Key>k</Key></kv></DatabaseUserData></DatabaseData></Database>");
    mDatabase->LoadDump(*mFolder.LocationOf("pairs.xml"), nullptr, EDumpFormat::kXml, "");
    const I_Value* bare = QueryAs<I_KeyValueEx>(mDatabase->get_KeyValue("plain"))->Get(String("bare"));
    // A key that is missing and a key whose value is NULL are two things here: the pointer must be
    // there, and the value behind it must be null.
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(bare->get_IsNull());

    // The description's settings and objects are passed over wherever a dump puts them, also amid the data.
    const auto versionBefore = mDatabase->get_SchemaVersion();
    const bool casesBefore = mDatabase->get_IdentsCaseSensitive();
    const char16_t delimiterBefore = mDatabase->get_KeyDelimiter();
    const auto viewsBefore = mDatabase->get_ViewCount();
    mFolder.WriteFile(
        "misplaced.xml",
        "<Database><SchemaVersion>7</SchemaVersion><IdentsCaseSensitive>1</IdentsCaseSensitive>"
        "<View ViewName=\"v\" ViewText=\"SELECT 1\"/><BaseObjectDesc Name=\"extra\"/>"
        "<DatabaseData><DatabaseUserData><KeyDelimiter>/</KeyDelimiter>"
        "<kv n=\"plain\"><Key>misplaced</Key></kv></DatabaseUserData></DatabaseData></Database>");
    mDatabase->LoadDump(*mFolder.LocationOf("misplaced.xml"), nullptr, EDumpFormat::kXml, "");
    EXPECT_NE(QueryAs<I_KeyValueEx>(mDatabase->get_KeyValue("plain"))->Get(String("misplaced")), nullptr);
    EXPECT_EQ(mDatabase->get_SchemaVersion(), versionBefore);
    EXPECT_EQ(mDatabase->get_IdentsCaseSensitive(), casesBefore);
    EXPECT_EQ(mDatabase->get_KeyDelimiter(), delimiterBefore);
    EXPECT_EQ(mDatabase->get_ViewCount(), viewsBefore);
    EXPECT_EQ(mDatabase->FindTable("extra"), nullptr);
}

TEST_F(XmlDumpTest, ATableDumpLoadsIntoItsOwnTableAndIntoANewOne) {
    BuildSource();
    I_TableEx& source = Table("people");
    const Rows rows = ReadRecords(source);
    // With uniqueness lifted, the table can take its own records a second time, so the load tests
    // how a description meets a table that already has those fields and constraints.
    source.get_FieldPtr(String("id"))->put_Unique(false);
    mDatabase->DumpTable(source, *mFolder.LocationOf("t.xml"), EDumpFormat::kXml,
                         EDumpData::kStructureAndRecords, true, OS_Type::kUnix, "");
    // The constraints are counted after the change above and before the load. A description of
    // what the table already has must add no second constraint, index or field. The count of 12
    // fields is the ten of the first description plus shade and mentor.
    const std::uint16_t constraints = source.get_Constrainable().get_ConstraintCount();
    mDatabase->LoadTableDump(source, *mFolder.LocationOf("t.xml"), EDumpFormat::kXml, "");
    EXPECT_EQ(source.get_Constrainable().get_ConstraintCount(), constraints);
    EXPECT_EQ(source.get_CompoundIndexCount(), 1);
    EXPECT_EQ(ReadRecords(source).size(), 2 * rows.size());
    EXPECT_EQ(source.get_FieldCount(), 12);

    const smart_ptr<I_DatabaseEx> other = MakeDatabase("other.zdb");
    other->Create();
    // A table's dump carries no types: the database that takes it has them.
    const smart_ptr<I_Type> colour = other->CreateType("colour", ETypeCategory::kEnumerated);
    // The receiving database needs the type before the load, with the same limit and the same
    // identifiers in the same order, for the field shade to find it.
    QueryAs<I_Type_Enumerated>(colour.get())->put_MaxIdentCount(65535);
    QueryAs<I_Type_Enumerated>(colour.get())
        ->AddIdents(QueryAs<I_Type_Enumerated>(mDatabase->FindType("colour"))->get_IdentsList());
    I_TableEx& fresh = *QueryAs<I_TableEx>(other->CreateTable("fresh"));
    // The dump names people and the target is called fresh: the records must go into the table
    // passed in, not into one of the dump's name. They are compared at once and again after
    // reopening.
    other->LoadTableDump(fresh, *mFolder.LocationOf("t.xml"), EDumpFormat::kXml, "");
    EXPECT_EQ(ReadRecords(fresh), rows);
    other->Close();
    other->Open();
    EXPECT_EQ(ReadRecords(*other->FindTable("fresh")), rows);
    EXPECT_EQ(other->FindTable("fresh")->get_CompoundIndexCount(), 1);
    other->Close();

    // A database's dump is no table dump, and the other way round.
    Dump(*mDatabase, "db.xml", "");
    EXPECT_ERROR(ERR_XML_PARSER_ERROR,
                 mDatabase->LoadTableDump(source, *mFolder.LocationOf("db.xml"), EDumpFormat::kXml, ""));
    EXPECT_ERROR(ERR_XML_PARSER_ERROR,
                 mDatabase->LoadDump(*mFolder.LocationOf("t.xml"), nullptr, EDumpFormat::kXml, ""));
}

// Each call has an argument that must be refused, and the target is a file that exists. Comparing
// its content shows that it was not emptied, and comparing the folder's listing shows that no new
// file was left beside it.
TEST_F(XmlDumpTest, RefusalsComeBeforeAnyFileIsTouched) {
    mFolder.WriteFile("old.xml", "old");
    const std::vector<std::string> files = GetFileSystem().ListFolder(mFolder.PathOf());
    const smart_ptr<I_Location> location = mFolder.LocationOf("old.xml");
    I_Location& old = *location;
    const auto table = mDatabase->CreateTable("t");
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED_DUMP_FORMAT,
                 mDatabase->Dump(old, EDumpFormat::kSql, EDumpData::kStructure, true, OS_Type::kUnix, ""));
    EXPECT_ERROR(
        ERR_FEATURE_NOT_SUPPORTED_DUMP_FORMAT,
        mDatabase->DumpTable(*table, old, EDumpFormat{3}, EDumpData::kStructure, true, OS_Type::kUnix, ""));
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED_DUMP_FORMAT,
                 mDatabase->Dump(old, EDumpFormat::kXml, EDumpData{4}, true, OS_Type::kUnix, ""));
    EXPECT_ERROR(ERR_INVALID_CHARACTER_SET, mDatabase->Dump(old, EDumpFormat::kXml, EDumpData::kStructure,
                                                            true, OS_Type::kUnix, "no-such"));
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED_DUMP_FORMAT,
                 mDatabase->LoadDump(old, nullptr, EDumpFormat::kSql, ""));
    EXPECT_EQ(mFolder.ReadFile("old.xml"), "old");
    EXPECT_EQ(GetFileSystem().ListFolder(mFolder.PathOf()), files);
}

TEST_F(XmlDumpTest, ADescriptionThatNamesWhatIsNotThereIsRefused) {
    const auto description = [](std::string_view inObjects) {
        return "<Database><DatabaseDesc Name=\"d\">" + std::string(inObjects) +
               "</DatabaseDesc><DatabaseData></DatabaseData></Database>";
    };
    // The first two cases differ in the object type: 1 looks for a table and 2 for a view, hence
    // the two codes for the same missing name. The others cover a link between missing tables, a
    // view without its text, values out of their form or range, and a type name that does not
    // exist.
    const struct {
        std::string bytes;
        ErrorCode code;
    } cases[] = {
        {description("<Trigger TriggerName=\"t\" TriggerText=\"x\" ObjectType=\"1\" ObjectName=\"gone\" "
                     "ForEachRow=\"1\" IsEnabled=\"1\" ActionTime=\"2\" Events=\"1\"></Trigger>"),
         ERR_TABLE_NOT_FOUND},
        {description("<Trigger TriggerName=\"t\" TriggerText=\"x\" ObjectType=\"2\" ObjectName=\"gone\" "
                     "ForEachRow=\"0\" IsEnabled=\"1\" ActionTime=\"3\" Events=\"1\"></Trigger>"),
         ERR_VIEW_NOT_FOUND},
        {description("<LinkDesc Name=\"l\"><Kind>2</Kind><OnDelete>1</OnDelete><OnUpdate>1</OnUpdate>"
                     "<StorageKind>0</StorageKind><Left><Table>gone</Table><Type>0</Type></Left>"
                     "<Right><Table>gone</Table><Type>0</Type></Right></LinkDesc>"),
         ERR_TABLE_NOT_FOUND},
        {description("<View ViewName=\"v\"></View>"), ERR_XML_PARSER_ERROR},
        {description("<DateFormat>7</DateFormat>"), ERR_XML_PARSER_ERROR},
        {description(
             "<SequenceCount>x</SequenceCount><Sequence Name=\"s\"><MinValue>one</MinValue></Sequence>"),
         ERR_XML_PARSER_ERROR},
        {description("<BaseObjectDesc Name=\"t\"><FieldDesc Name=\"f\"><Type>NOSUCHTYPE</Type></FieldDesc>"
                     "</BaseObjectDesc>"),
         ERR_FIELD_WRONG_TYPE},
    };
    int run = 0;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.bytes);
        mFolder.WriteFile("bad.xml", test.bytes);
        // Each case has a database file of its own that does not exist yet, so nothing left by one
        // refused load can influence the next.
        const smart_ptr<I_DatabaseEx> fresh = MakeDatabase("fresh" + std::to_string(++run) + ".zdb");
        EXPECT_ERROR(test.code,
                     fresh->LoadDump(*mFolder.LocationOf("bad.xml"), nullptr, EDumpFormat::kXml, ""));
        // Whether the object is open after a refused load is left undecided here, so it is closed
        // only when it is.
        if (fresh->get_IsOpen()) {
            fresh->Close();
        }
    }
}

TEST_F(XmlDumpTest, ALinkOnAPredicateIsDescribedAndNotMadeAgain) {
    I_TableEx& left = *QueryAs<I_TableEx>(mDatabase->CreateTable("l"));
    left.CreateFieldEx("id", EValueType::kLong, kFieldNullable);
    I_TableEx& right = *QueryAs<I_TableEx>(mDatabase->CreateTable("r"));
    right.CreateFieldEx("id", EValueType::kLong, kFieldNullable);
    // Such a link rests on a compiled condition and is not made through the database's CreateLink,
    // so it is registered by hand, and by hand taken out again at the end of the test.
    const smart_ptr<I_Link> link =
        CreateLinkOnPredicate({.database = mDatabase.get(), .id = -1, .name = "above"}, left, right,
                              *CompileTableExpression(left, "id > 10"));
    mDatabase->RegisterLink(*link);
    const std::string dump = Dump(*mDatabase, "predicate.xml", "UTF-8");
    // The expected text spells out the line end and three tabs, so this check depends on the
    // Windows line ends and the indent that the helper asks for.
    EXPECT_NE(dump.find("<LinkDesc Name=\"above\">\r\n\t\t\t<Kind>4</Kind>"), dump.npos) << dump;

    const auto warnings = MakeRef<ArrayOfClasses<String>>();
    // The list receives the warnings of what runs next and is unset right after the load, so that
    // warnings of later work do not end up in the counts below. Its items are counted from 1.
    InitQueryOptions(warnings, nullptr, nullptr);
    const smart_ptr<I_DatabaseEx> loaded = LoadIntoNew("predicate.xml", "UTF-8", "predicate");
    InitQueryOptions(nullptr, nullptr, nullptr);
    EXPECT_TRUE(loaded->FindTable("r"));
    EXPECT_FALSE(loaded->get_Link("above"));
    // The load succeeds in spite of the link: the tables are there, the link is not, and exactly
    // one warning says so by name and kind.
    ASSERT_EQ(warnings->get_Count(), 1u);
    EXPECT_NE(warnings->get_ItemAt(1).find(u"The link above of kind 4 is not made again"), String::kNotFound);
    mDatabase->UnRegisterLink(*link);
}

TEST_F(XmlDumpTest, AFailingDiskLeavesTheOldDumpInPlace) {
    BuildSource();
    // The complete dump is taken with the same format, content, indent, line ends and encoding as
    // the one under failure, or the final comparison of bytes would not hold.
    const std::string whole = Dump(*mDatabase, "dump.xml", "UTF-8");
    ExpectEachFailedCallLeavesTheOldDump(whole, [&] {
        mDatabase->Dump(*mFolder.LocationOf("dump.xml"), EDumpFormat::kXml, EDumpData::kStructureAndRecords,
                        true, OS_Type::kWindows, "UTF-8");
    });
}

TEST_F(XmlDumpTest, ADamagedValueIsDumpedBlankWithAWarningAndAFailingReadFailsTheDump) {
    I_TableEx& table = *QueryAs<I_TableEx>(mDatabase->CreateTable("t"));
    table.CreateFieldEx("a", EValueType::kLong, 0);
    table.CreateFieldEx("b", EValueType::kBLOB, kFieldNullable);
    I_FieldEx& field = *table.get_FieldPtr(String("b"));
    for (int a = 1; a <= 3; ++a) {
        AddRow(table, {std::to_string(a), "NULL"});
        table.put_RecID(table.get_LastRecID());
        QueryAs<I_FldBlob>(&field)->WriteData(Bytes(100, static_cast<std::uint8_t>(a)));
        table.UpdateRecord();
    }
    mFolder.WriteFile("t.xml", "old");
    const auto dumpTable = [&] {
        mDatabase->DumpTable(*mDatabase->FindTable("t"), *mFolder.LocationOf("t.xml"), EDumpFormat::kXml,
                             EDumpData::kRecords, true, OS_Type::kUnix, "UTF-8");
    };

    // A read that the disk refuses fails the dump, whichever read it is, and leaves the old file.
    mDatabase->Close();
    std::size_t failures = 0;
    FailEachCallInTurn(*mDatabase, {EDiskCall::kRead}, dumpTable, [&](std::size_t call, bool hasFailed) {
        if (hasFailed) {
            ++failures;
            EXPECT_EQ(mFolder.ReadFile("t.xml"), "old") << call;
            // The database reports the read that failed once more as it closes.
            EXPECT_ERROR(ERR_OS_FILE, mDatabase->Close());
            return;
        }
        mDatabase->Close();
    });
    // Guards against a loop that ran without a single failing read, in which case nothing above
    // would have been tested.
    EXPECT_GT(failures, 0u);
    mDatabase->Open();

    // The second record's data name a segment that is not there: it is written as NULL, with a warning
    // that names it, and the others as they are.
    I_TableEx& reopened = *mDatabase->FindTable("t");
    // Record 2 is made to name segment 9, which does not exist, by writing to the field's storage
    // directly. The dump then meets damage in the data, as opposed to a disk that fails: the first
    // gives a blank and a warning, the second ends the dump.
    dynamic_cast<BLOBStorage&>(*reopened.get_FieldPtr(String("b"))->get_FldStorage()).PutFirstSegment(2, 9);
    const auto warnings = MakeRef<ArrayOfClasses<String>>();
    InitQueryOptions(warnings, nullptr, nullptr);
    mDatabase->DumpTable(reopened, *mFolder.LocationOf("t.xml"), EDumpFormat::kXml, EDumpData::kRecords, true,
                         OS_Type::kUnix, "UTF-8");
    InitQueryOptions(nullptr, nullptr, nullptr);
    ASSERT_EQ(warnings->get_Count(), 1u);
    EXPECT_NE(warnings->get_ItemAt(1).find(u"t.b of RecID 2 is blanked"), String::kNotFound);
    const std::string dump = mFolder.ReadFile("t.xml");
    const auto countOf = [&](const std::string& inText) {
        std::size_t count = 0;
        for (std::size_t at = dump.find(inText); at != std::string::npos; at = dump.find(inText, at + 1)) {
            ++count;
        }
        return count;
    };
    // Three records are written but only two have an element for b, since a null is shown by
    // leaving the element out.
    EXPECT_EQ(countOf("<f n=\"b\">"), 2u);
    EXPECT_EQ(countOf("<Record>"), 3u);
}

TEST_F(XmlDumpTest, AnIdentityFieldKeepsItsUniqueAndGetsNoIndexForIt) {
    // Two tables that differ only in the unique constraint on their identity field. The copy must
    // tell them apart by constraint, while neither gets an index: a loader that made an index for
    // the constraint would change the schema.
    for (const char* name : {"unique", "plain"}) {
        QueryAs<I_TableEx>(mDatabase->CreateTable(name))
            ->CreateFieldEx("id", EValueType::kLong, kFieldIdentity);
    }
    AddFieldConstraint(*Table("unique").get_FieldPtr(String("id")), EConstraintKind::kUnique);
    Dump(*mDatabase, "identity.xml", "UTF-8");
    const smart_ptr<I_DatabaseEx> loaded = LoadIntoNew("identity.xml", "UTF-8", "copy");
    for (const auto& [name, isUnique] : {std::pair{"unique", true}, std::pair{"plain", false}}) {
        SCOPED_TRACE(name);
        I_FieldEx& field = *loaded->FindTable(name)->get_FieldPtr(String("id"));
        EXPECT_TRUE(field.get_Identity());
        EXPECT_FALSE(field.get_Indexed());
        EXPECT_EQ(FindFieldConstraint(field, EConstraintKind::kUnique) != nullptr, isUnique);
    }
    loaded->Close();
}

/// A field's unique and index constraints by name, kind and level, in the table's order, and its index's
/// name.
std::vector<std::string> KeysOf(const I_FieldEx& inField) {
    // Gathers names, kinds and levels as texts in the order in which the table holds them, so
    // comparing two lists also compares that order. The index name comes last and is added even
    // when it is empty.
    std::vector<std::string> keys;
    for (const FieldKeyConstraint& key : GetFieldKeyConstraints(inField)) {
        keys.push_back(key.name.toUtf8() + (key.kind == EConstraintKind::kUnique ? " unique" : " index") +
                       (key.level == EConstraintLevel::kTable ? " of the table" : ""));
    }
    keys.push_back("index " + inField.get_IndexName().toUtf8());
    return keys;
}

// Covers a field with both an index and a unique constraint, one with only a unique one, one with
// a plain index, an identity field and a primary key, with constraints of column and of table
// level. The copy must give the same names and levels, and a short handwritten file shows what
// happens when a dump names no constraints.
TEST_F(XmlDumpTest, EveryUniqueAndIndexConstraintOfAFieldComesBackUnderItsName) {
    I_TableEx& table = *QueryAs<I_TableEx>(mDatabase->CreateTable("t"));
    table.CreateFieldEx("both", EValueType::kLong, kFieldNullable);
    table.CreateFieldEx("unique", EValueType::kLong, kFieldNullable);
    table.CreateFieldEx("plain", EValueType::kLong, kFieldNullable | kFieldIndexed);
    table.CreateFieldEx("id", EValueType::kLong, kFieldIdentity);
    table.CreateFieldEx("key", EValueType::kLong, kFieldNoFlags);
    const auto add = [&](const char* inField, const char* inName, EConstraintKind inKind,
                         EConstraintLevel inLevel) {
        I_FieldEx& field = *table.get_FieldPtr(String(inField));
        // The index name is set before the constraint is added. The identity field is left out, as
        // it has no index to name.
        if (!field.get_Identity()) {
            field.put_IndexName(inName);
        }
        table.get_Constrainable().AddConstraint(
            *CreateFieldConstraint(field, inName, inKind, inLevel, false));
    };
    add("both", "ix", EConstraintKind::kIndex, EConstraintLevel::kColumn);
    add("both", "ux", EConstraintKind::kUnique, EConstraintLevel::kTable);
    add("unique", "uq", EConstraintKind::kUnique, EConstraintLevel::kColumn);
    add("id", "uid", EConstraintKind::kUnique, EConstraintLevel::kColumn);
    add("key", "pk", EConstraintKind::kPrimaryKey, EConstraintLevel::kTable);
    table.get_Constrainable().AddConstraint(
        *CreateConstraint(table, "positive", EConstraintKind::kCheck, EConstraintLevel::kTable, false,
                          *MakeProperties({MakeRef<Prop_MethodSql>(String("plain > 0"))})));
    // Each keeps its stored properties.
    constexpr const char* kMarked[] = {"ix", "ux", "pk", "positive"};
    // Gives "none" both for a missing constraint and for one without the property, so the
    // comparison below fails in either case without reading through a null.
    const auto markOf = [](I_TableEx& inTable, const char* inConstraint) {
        const smart_ptr<I_Constraint> constraint =
            inTable.get_Constrainable().get_Constraint(String(inConstraint));
        auto* storable = constraint ? QueryAs<I_SchemaStorable>(constraint.get()) : nullptr;
        const smart_ptr<I_Property> mark =
            storable ? storable->get_StoredProperties().get_Property("mark") : nullptr;
        return mark ? mark->get_String().toUtf8() : std::string("none");
    };
    for (const char* name : kMarked) {
        auto& storable =
            *QueryAs<I_SchemaStorable>(table.get_Constrainable().get_Constraint(String(name)).get());
        const smart_ptr<I_Property> mark = MakeStoredProperty("mark");
        mark->put_String(String("of ") + name);
        storable.get_StoredProperties().Add(mark);
        storable.Store();
    }
    AddRow(table, {"1", "2", "3", "0", "4"});
    Dump(*mDatabase, "keys.xml", "UTF-8");
    const smart_ptr<I_DatabaseEx> loaded = LoadIntoNew("keys.xml", "UTF-8", "copy");
    I_TableEx& copy = *loaded->FindTable("t");
    for (const char* name : {"both", "unique", "plain", "id"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(KeysOf(*copy.get_FieldPtr(String(name))), KeysOf(*table.get_FieldPtr(String(name))));
    }
    // The constraint ux must also be findable as an index under that name, and the later insert
    // proves it at work: a second 1 in both is refused.
    EXPECT_NE(loaded->FindIndex("ux"), nullptr);
    ASSERT_NE(copy.get_PrimaryKey(), nullptr);
    EXPECT_EQ(copy.get_PrimaryKey()->get_Level(), EConstraintLevel::kTable);
    for (const char* name : kMarked) {
        EXPECT_EQ(markOf(copy, name), std::string("of ") + name);
    }
    EXPECT_ERROR(ERR_CONSTRAINT_UNIQUE_VIOLATION, AddRow(copy, {"1"}));
    loaded->Close();

    // A dump that names no constraints makes the one that the flags tell of, and keeps the index's name.
    mFolder.WriteFile("old.xml",
                      "<BaseObject><BaseObjectDesc Name=\"old\"><FieldCount>1</FieldCount><FieldDesc "
                      "Name=\"k\"><Type>LONG</Type><Indexed>1</Indexed><IndexName>named</IndexName><Unique>1"
                      "</Unique><Nullable>1</Nullable></FieldDesc></BaseObjectDesc></BaseObject>");
    I_TableEx& old = *QueryAs<I_TableEx>(mDatabase->CreateTable("old"));
    mDatabase->LoadTableDump(old, *mFolder.LocationOf("old.xml"), EDumpFormat::kXml, "");
    // Without a constraint in the file, the flag Unique yields one with a name made from the table
    // and the field, U_old_k, while the index keeps the name that the file gives.
    EXPECT_EQ(KeysOf(*old.get_FieldPtr(String("k"))),
              (std::vector<std::string>{"U_old_k unique", "index named"}));
    EXPECT_NE(mDatabase->FindIndex("named"), nullptr);
}

TEST_F(XmlDumpTest, AForeignKeyIsAConstraintOfTheLoadedDatabaseBeforeItIsReopened) {
    I_TableEx& keys = *QueryAs<I_TableEx>(mDatabase->CreateTable("keys"));
    keys.CreateFieldEx("k", EValueType::kLong, kFieldIndexed | kFieldUnique);
    I_TableEx& refs = *QueryAs<I_TableEx>(mDatabase->CreateTable("refs"));
    refs.CreateFieldEx("p", EValueType::kLong, kFieldNullable | kFieldIndexed);
    AddRow(keys, {"1"});
    AddRow(refs, {"1"});
    mDatabase->CreateLink(
        "fk", ELinkKind::kOnValues,
        Create_ForeignKey_Properties(*keys.get_FieldPtr(String("k")), *refs.get_FieldPtr(String("p"))).get());
    Dump(*mDatabase, "fk.xml", "UTF-8");
    const smart_ptr<I_DatabaseEx> loaded = MakeDatabase("copy.zdb");
    // Loads directly and leaves the database open, unlike LoadIntoNew. A foreign key that only
    // came to life when the database is opened would pass there and fail here.
    loaded->LoadDump(*mFolder.LocationOf("fk.xml"), nullptr, EDumpFormat::kXml, "UTF-8");
    I_TableEx& loadedRefs = *loaded->FindTable("refs");
    EXPECT_NE(FindFieldConstraint(*loadedRefs.get_FieldPtr(String("p")), EConstraintKind::kForeignKey),
              nullptr);
    // A pointer to no key is refused as the foreign key's, not as a link's deletion rule.
    EXPECT_ERROR(ERR_CONSTRAINT_FOREIGN_KEY_VIOLATION, AddRow(loadedRefs, {"2"}));
    // Both directions are tried: a reference to a missing key is refused, and so is deleting a key
    // that is still referred to, with the same code.
    EXPECT_ERROR(ERR_CONSTRAINT_FOREIGN_KEY_VIOLATION, loaded->FindTable("keys")->DeleteRecord(1));
    loaded->Close();
}

TEST_F(XmlDumpTest, AForeignKeyThatAloneIndexesItsFieldGivesTheFieldNoIndexConstraint) {
    I_TableEx& keys = *QueryAs<I_TableEx>(mDatabase->CreateTable("keys"));
    keys.CreateFieldEx("k", EValueType::kLong, kFieldIndexed | kFieldUnique);
    I_TableEx& refs = *QueryAs<I_TableEx>(mDatabase->CreateTable("refs"));
    // p takes its index from its key, q has an index constraint of its own.
    refs.CreateFieldEx("p", EValueType::kLong, kFieldNullable);
    refs.CreateFieldEx("q", EValueType::kLong, kFieldNullable | kFieldIndexed);
    AddRow(keys, {"1"});
    AddRow(keys, {"2"});
    // The keys exist before the references, and both fields have values before the constraints are
    // added, so the constraints are made over records that already satisfy them.
    AddRow(refs, {"1", "2"});
    AddRow(refs, {"2", "2"});
    for (const char* field : {"p", "q"}) {
        refs.get_Constrainable().AddConstraint(
            *CreateConstraint(refs, String(), EConstraintKind::kForeignKey, EConstraintLevel::kColumn, false,
                              *Create_ForeignKey_Properties(*keys.get_FieldPtr(String("k")),
                                                            *refs.get_FieldPtr(String(field)))));
    }
    // The starting point is checked first: p is indexed although it has no index constraint,
    // because the foreign key brought the index. Only then does the comparison with the copy mean
    // anything.
    ASSERT_TRUE(refs.get_FieldPtr(String("p"))->get_Indexed());
    ASSERT_EQ(FindFieldConstraint(*refs.get_FieldPtr(String("p")), EConstraintKind::kIndex), nullptr);
    Dump(*mDatabase, "fk.xml", "UTF-8");
    const smart_ptr<I_DatabaseEx> loaded = LoadIntoNew("fk.xml", "UTF-8", "copy");
    I_TableEx& copy = *loaded->FindTable("refs");
    for (const char* name : {"p", "q"}) {
        SCOPED_TRACE(name);
        const I_FieldEx& field = *copy.get_FieldPtr(String(name));
        EXPECT_TRUE(field.get_Indexed());
        EXPECT_NE(FindFieldConstraint(field, EConstraintKind::kForeignKey), nullptr);
        // For p this list must contain no index constraint, and for q it must contain one. A
        // loader that took the bare fact of an index for a constraint would make the two alike.
        EXPECT_EQ(KeysOf(field), KeysOf(*refs.get_FieldPtr(String(name))));
    }
    EXPECT_ERROR(ERR_CONSTRAINT_FOREIGN_KEY_VIOLATION, AddRow(copy, {"3"}));
    loaded->Close();
}

TEST_F(XmlDumpTest, AFailedTableLoadLeavesTheFieldThatItsPrimaryKeyWouldTake) {
    I_TableEx& table = *QueryAs<I_TableEx>(mDatabase->CreateTable("keyed"));
    table.CreateFieldEx("k", EValueType::kLong, kFieldIndexed | kFieldUnique | kFieldNullable);
    const std::string before = Dump(*mDatabase, "before.xml", "UTF-8");
    // Writes and loads a table dump that adds a primary key on k and one record. The description
    // stands before the record, so when the value is refused, the changes to the schema have to be
    // undone as well.
    const auto load = [&](std::string_view inValue) {
        mFolder.WriteFile("keyed.xml",
                          "<BaseObject><BaseObjectDesc Name=\"keyed\"><PrimaryKey Name=\"pk\" "
                          "Fields=\"k\"/></BaseObjectDesc><BaseObjectData Name=\"keyed\"><Record>"
                          "<f n=\"k\">" +
                              std::string(inValue) + "</f></Record></BaseObjectData></BaseObject>");
        mDatabase->LoadTableDump(table, *mFolder.LocationOf("keyed.xml"), EDumpFormat::kXml, "");
    };
    // The value 1x is no LONG, so the load fails at its record. The complete dump from before must
    // come out again, including the index and the unique constraint on k that the primary key
    // would take over.
    EXPECT_ERROR(ERR_VALUE_INVALID, load("1x"));
    EXPECT_EQ(Dump(*mDatabase, "after.xml", "UTF-8"), before);

    // The same file with a good value shows that the failure left nothing in the way. The primary
    // key now stands in place of the separate unique constraint.
    load("1");
    ASSERT_NE(table.get_PrimaryKey(), nullptr);
    EXPECT_EQ(table.get_PrimaryKey()->get_Name(), "pk");
    EXPECT_EQ(FindFieldConstraint(*table.get_FieldPtr(String("k")), EConstraintKind::kUnique), nullptr);
    EXPECT_EQ(table.get_RecordCount(), 1u);
}

TEST_F(XmlDumpTest, DamagedOrHostileFilesEndTheLoadWithACode) {
    BuildSource();
    const std::string dump = Dump(*mDatabase, "good.xml", "UTF-8", true);
    const std::string before = Dump(*mDatabase, "before.xml", "UTF-8");
    // Opens 100,000 elements inside each other and closes none, so a parser or handler that
    // recursed once for each level would run out of stack.
    std::string deep = "<Database>";
    for (int i = 0; i < 100'000; ++i) {
        deep += "<a>";
    }
    // Each entity repeats the one before it ten times: a has 10 characters, b 100, and h reaches
    // 100 million, from a file of less than a kilobyte. The load must end with a parser error
    // instead of building that text.
    const std::string bomb =
        "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
        "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
        "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
        "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\"><!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]>"
        "<Database><DatabaseData><DatabaseUserData><BaseObjectData Name=\"people\"><Record><f "
        "n=\"name\">&h;</f>"
        "</Record></BaseObjectData></DatabaseUserData></DatabaseData></Database>";
    // Wraps one record of people in the elements around it, so a case needs to state nothing but
    // the fields.
    const auto data = [](std::string_view inRecord) {
        return "<Database><DatabaseData><DatabaseUserData><BaseObjectData Name=\"people\"><Record>" +
               std::string(inRecord) +
               "</Record></BaseObjectData></DatabaseUserData></DatabaseData></Database>";
    };
    const struct {
        std::string bytes;
        ErrorCode code;
    } cases[] = {
        {"", ERR_XML_PARSER_ERROR},
        {"\xEF\xBB\xBF", ERR_XML_PARSER_ERROR},
        {"\xFF\xFE", ERR_XML_PARSER_ERROR},
        {"<other/>", ERR_XML_PARSER_ERROR},
        {"<Database><DatabaseData><DatabaseUserData><BaseObjectData/></DatabaseUserData></DatabaseData></"
         "Database>",
         ERR_XML_PARSER_ERROR},
        {data("<f n=\"id\">12x</f>"), ERR_VALUE_INVALID},
        {data("<f n=\"code\">ABC</f>"), ERR_VALUE_INVALID},
        {data("<f n=\"photo\">ABC</f>"), ERR_VALUE_INVALID},
        {data("<f n=\"photo\">AB\nCG</f>"), ERR_VALUE_INVALID},
        {data("<f>1</f>"), ERR_XML_PARSER_ERROR},
        {deep, ERR_XML_PARSER_ERROR},
        {bomb, ERR_XML_PARSER_ERROR},
        {dump.substr(0, dump.size() / 2), ERR_CONSTRAINT_UNIQUE_VIOLATION},
        // The description's settings outside its element, then a record that fails.
        {"<Database><SchemaVersion>7</SchemaVersion><IdentsCaseSensitive>1</IdentsCaseSensitive>" +
             data("<f n=\"id\">12x</f>").substr(std::string_view("<Database>").size()),
         ERR_VALUE_INVALID},
    };
    // One database serves for all cases. Comparing the complete dump after each one shows that a
    // refused file left no record, setting or object behind for the next.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.bytes.substr(0, 60));
        mFolder.WriteFile("bad.xml", test.bytes);
        EXPECT_ERROR(test.code,
                     mDatabase->LoadDump(*mFolder.LocationOf("bad.xml"), nullptr, EDumpFormat::kXml, ""));
        EXPECT_EQ(Dump(*mDatabase, "after.xml", "UTF-8"), before);
    }

    // Cut at 200 points, or with one byte changed in 1,000 ways, the dump ends the load with a code and takes
    // back what it added.
    std::mt19937 random(11);
    constexpr int kCuts = 200;
    for (int step = 0; step < kCuts + 1000; ++step) {
        std::string damaged = dump;
        if (step < kCuts) {
            damaged.resize(random() % dump.size());
        } else {
            // The new byte may by chance equal the old one. The load is still into a database that
            // already holds these records, and the dump afterwards must again equal the one from
            // before.
            damaged[random() % damaged.size()] = static_cast<char>(random());
        }
        mFolder.WriteFile("bad.xml", damaged);
        // Which error ends the load depends on where the damage falls, so the code is not looked
        // at. Only xException is caught: an exception of another type would fail the test.
        try {
            mDatabase->LoadDump(*mFolder.LocationOf("bad.xml"), nullptr, EDumpFormat::kXml, "");
        } catch (const xException&) {
        }
        // An assertion and not an expectation, since a change left by one step would make each
        // later step fail as well. The step number and the fixed seed lead back to the damaged
        // file.
        ASSERT_EQ(Dump(*mDatabase, "after.xml", "UTF-8"), before) << step;
    }
}

TEST_F(XmlDumpTest, AParseOnAWorkerLoadsWhatOneThreadLoads) {
    BuildSource();
    const std::string before = Dump(*mDatabase, "before.xml", "UTF-8");
    std::mt19937 random(23);
    int run = 0;
    for (const std::string_view encoding : {"", "UTF-8", "ISO-8859-1"}) {
        const std::string dump = Dump(*mDatabase, "whole.xml", encoding);
        // The whole dump; cut anywhere before its root's end; and one byte changed, which the parser refuses,
        // or a handler, or neither.
        for (int step = 0; step < 31; ++step) {
            // Step 0 takes the dump whole, steps 1 to 10 cut it, and steps 11 to 30 change one
            // byte.
            std::string bytes = dump;
            const bool isCut = step > 0 && step <= 10;
            if (isCut) {
                // At least the last 21 bytes are lost, which takes in part of the root's end tag
                // even with two bytes for each character. A cut file can therefore never be a
                // complete document, as the expected failure below needs.
                bytes.resize(random() % (dump.size() - 20));
            } else if (step > 10) {
                bytes[random() % bytes.size()] = static_cast<char>(random());
            }
            SCOPED_TRACE(std::string(encoding) + " " + std::to_string(step));
            mFolder.WriteFile("varied.xml", bytes);
            // The number is raised here and used unchanged for the second load, so the two results
            // of one step lie in folders with the same number and neither load meets the other's
            // database.
            const std::string alone =
                LoadAndTell("varied.xml", encoding, "alone" + std::to_string(++run), false);
            const std::string ahead =
                LoadAndTell("varied.xml", encoding, "ahead" + std::to_string(run), true);
            // Compares the error code, the message and all that was left in the database, so the
            // worker must fail at the same place and after the same records as the single thread.
            EXPECT_EQ(ahead, alone);
            if (step == 0) {
                // A told text that starts with a line break has no error before it. This makes
                // sure that the undamaged dump really loads, since two equal failures would also
                // compare equal.
                EXPECT_TRUE(alone.starts_with("\n")) << alone.substr(0, 200);
            }
            // Into the open database, a cut dump fails, and what the blocks before the cut added is taken
            // back once the worker has stopped.
            if (isCut) {
                const StLoadRoad road(true);
                EXPECT_ANY_THROW(mDatabase->LoadDump(*mFolder.LocationOf("varied.xml"), nullptr,
                                                     EDumpFormat::kXml, String(encoding)));
                EXPECT_EQ(Dump(*mDatabase, "after.xml", "UTF-8"), before);
            }
        }
    }
}

/// Has the dumps in its scope write every run of records whose values are all texts on one of the kernel's
/// workers, or write them all on the calling thread.
class StFormatRoad {
public:
    // Works like StLoadRoad, for writing: 0 sends runs of records of any size to the worker and
    // the largest number none. The former value comes back in the destructor, also when a dump
    // throws.
    explicit StFormatRoad(bool inIsAhead)
        : mAheadFrom(std::exchange(gXmlFormatAheadFrom, inIsAhead ? 0 : ~std::uint64_t{0})) {}
    ~StFormatRoad() { gXmlFormatAheadFrom = mAheadFrom; }

private:
    std::uint64_t mAheadFrom;
};

// Runs of records written on a worker, while the next are read, must give the bytes that one thread gives,
// whatever the values: NULLs, empty and hard texts, texts too long to be put in place at once, gaps.
TEST_F(XmlDumpTest, RecordsWrittenOnAWorkerAreThoseThatOneThreadWrites) {
    I_TableEx& table = *QueryAs<I_TableEx>(mDatabase->CreateTable("texts"));
    table.CreateFieldEx("id", EValueType::kLong, kFieldNullable);
    table.CreateFieldEx("name", EValueType::kVarChar, kFieldNullable,
                        MakeProperties({MakeRef<Prop_MaxLen>(200)}).get());
    table.CreateFieldEx("note", EValueType::kText, kFieldNullable);
    table.CreateFieldEx("score", EValueType::kDouble, kFieldNullable);
    table.CreateFieldEx("born", EValueType::kDateTime, kFieldNullable);
    std::mt19937 random(31);
    // Turns about one value in seven into NULL. The values of a row stand in a braced list, which
    // C++ evaluates from left to right, so the random numbers are drawn in a fixed order and the
    // data are the same on each run.
    const auto maybe = [&](std::string inText) { return random() % 7 == 0 ? std::string("NULL") : inText; };
    for (int id = 1; id <= 5'000; ++id) {
        const String hard = kHardTexts[random() % std::size(kHardTexts)];
        // Five records, 900, 1800, 2700, 3600 and 4500, are given a note of 40,000 characters,
        // unless the chance of NULL takes it. The deletions below hit none of them.
        const std::string note = id % 900 == 0 ? std::string(40'000, 'n') : (hard + u" " + hard).toUtf8();
        AddRow(table,
               {maybe(std::to_string(static_cast<std::int32_t>(random()))), maybe(hard.toUtf8()), maybe(note),
                maybe(std::to_string(static_cast<double>(random() % 100'000) / 100)),
                maybe("2024-03-1" + std::to_string(id % 10) + " 10:2" + std::to_string(id % 10) + ":00")});
    }
    // Each third record from 700 to 2998 goes, 767 of the 5,000. The middle of the table is thus
    // full of gaps, while both ends stay dense.
    for (RecID gone = 700; gone < 3'000; gone += 3) {
        table.DeleteRecord(gone);
    }
    mDatabase->Flush();
    for (const std::string_view encoding : {"", "UTF-8"}) {
        for (const bool indent : {true, false}) {
            SCOPED_TRACE(std::string(encoding) + (indent ? " indented" : ""));
            const auto dump = [&](bool inIsAhead) {
                const StFormatRoad road(inIsAhead);
                return Dump(*mDatabase, "texts.xml", encoding, indent);
            };
            // The dump of the calling thread is the measure, taken first. The worker's dump must
            // equal it byte for byte, and must do so again while a StPoolStandIn of the kind kHeld
            // is in force, which lasts to the end of the turn.
            const std::string alone = dump(false);
            ASSERT_EQ(dump(true), alone);
            const StPoolStandIn held(1, StPoolStandIn::EKind::kHeld);
            EXPECT_EQ(dump(true), alone);
        }
    }
    // A write that fails on the worker fails the dump, and leaves the target as it was.
    const std::string whole = Dump(*mDatabase, "dump.xml", "UTF-8");
    // The road stays open to the end of the test, so the failures below meet the writes while
    // records are formatted on the worker. The whole dump was taken before it, which is sound
    // because the bytes do not depend on the road.
    const StFormatRoad road(true);
    ExpectEachFailedCallLeavesTheOldDump(whole, [&] { Dump(*mDatabase, "dump.xml", "UTF-8"); });
}

}  // namespace
}  // namespace ork::test

#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

using XmlDumpTriggersTest = SqlTest;

// Counts rows in lg to see whether a trigger fired. It starts with two rows from two inserts, as
// the second trigger is disabled by then. If the first one fired during a load of two records, lg
// would hold four rows.
TEST_F(XmlDumpTriggersTest, NoTriggerFiresDuringALoadAndEachKeepsItsState) {
    Execute("CREATE TABLE t (a LONG)");
    Execute("CREATE TABLE lg (n LONG)");
    Execute(
        "CREATE TRIGGER counts AFTER INSERT ON t FOR EACH ROW\r\nBEGIN\r\n  -- one line for each row\r\n"
        "  INSERT INTO lg VALUES (NEW.a);\r\nEND");
    Execute(
        "CREATE TRIGGER doubles BEFORE INSERT ON t FOR EACH ROW BEGIN INSERT INTO lg VALUES (NEW.a * 2); "
        "END");
    Execute("ALTER TRIGGER doubles DISABLE");
    Execute("INSERT INTO t VALUES (1), (2)");
    ASSERT_EQ(Query("SELECT COUNT(*) FROM lg"), (Rows{{"2"}}));
    const auto dump = mFolder.LocationOf("triggers.xml");
    mDatabase->Dump(*dump, EDumpFormat::kXml, EDumpData::kStructureAndRecords, true, OS_Type::kWindows, "");

    // Loads a dump into a new database of the file named.
    const auto loadCopy = [&](const auto& inDump, const char* inFile) {
        // Returns the SQL object together with its database, so that the caller can both run
        // statements and read the schema, and the SQL object lives as long as the copy is used.
        auto sql = zsql::CreateSqlDatabase();
        smart_ptr<I_Database> database = sql->get_Database();
        QueryAs<I_DatabaseEx>(database)->LoadDump(*inDump, mFolder.LocationOf(inFile).get(),
                                                  EDumpFormat::kXml, "");
        return std::pair(std::move(sql), std::move(database));
    };

    // Into a new database: the records of t go in, and lg keeps the two rows it had.
    const auto [copySql, copyDatabase] = loadCopy(dump, "copy.zdb");
    auto& copy = *QueryAs<I_DatabaseEx>(copyDatabase);
    const auto count = [&](zsql::I_SqlDatabase& ioSql) {
        const auto cursor = ioSql.SqlSelect("SELECT COUNT(*) FROM lg");
        return FetchRows(*cursor);
    };
    EXPECT_EQ(count(*copySql), (Rows{{"2"}}));
    EXPECT_EQ(copy.FindTrigger("counts")->get_SqlText(), mDatabase->FindTrigger("counts")->get_SqlText());
    EXPECT_TRUE(copy.FindTrigger("counts")->get_IsEnabled());
    EXPECT_FALSE(copy.FindTrigger("doubles")->get_IsEnabled());
    // One ordinary insert after the load brings the count from 2 to 3: the enabled trigger works
    // again and the disabled one stays silent, or the count would be 4.
    copySql->SqlExecute("INSERT INTO t VALUES (3)");
    EXPECT_EQ(count(*copySql), (Rows{{"3"}}));

    // Into the open database, records only: no trigger fires, and both are as they were afterwards.
    mDatabase->Dump(*dump, EDumpFormat::kXml, EDumpData::kRecords, true, OS_Type::kWindows, "");
    // With lg emptied, the two rows after the load can only be those from the file. The table t
    // goes from two records to four.
    Execute("DELETE FROM lg");
    mDatabase->LoadDump(*dump, nullptr, EDumpFormat::kXml, "");
    EXPECT_EQ(Query("SELECT COUNT(*) FROM t"), (Rows{{"4"}}));
    EXPECT_EQ(Query("SELECT COUNT(*) FROM lg"), (Rows{{"2"}}));
    EXPECT_TRUE(mDatabase->FindTrigger("counts")->get_IsEnabled());
    EXPECT_FALSE(mDatabase->FindTrigger("doubles")->get_IsEnabled());
    copy.Close();

    // Written without indents, a trigger's attributes still stand apart, and the dump loads.
    const auto flat = mFolder.LocationOf("flat.xml");
    // Without indents no line breaks separate the attributes, and a trigger has many. The flat
    // file is loaded and the trigger's text compared, since attributes that ran together would not
    // parse.
    mDatabase->Dump(*flat, EDumpFormat::kXml, EDumpData::kStructureAndRecords, false, OS_Type::kWindows, "");
    const auto [flatSql, flatDatabase] = loadCopy(flat, "flat.zdb");
    auto& flatCopy = *QueryAs<I_DatabaseEx>(flatDatabase);
    EXPECT_EQ(flatCopy.FindTrigger("counts")->get_SqlText(), mDatabase->FindTrigger("counts")->get_SqlText());
    EXPECT_FALSE(flatCopy.FindTrigger("doubles")->get_IsEnabled());
    flatCopy.Close();
}

// A dump's trigger of no event that has a name is refused as the load makes it: stored, it would have the
// database refused as damaged at its next open.
TEST_F(XmlDumpTriggersTest, ATriggerOfNoKnownEventIsRefused) {
    Execute("CREATE TABLE t (a LONG)");
    Execute("CREATE TRIGGER tr AFTER INSERT ON t FOR EACH ROW BEGIN SET @x = 1; END");
    const auto dump = mFolder.LocationOf("events.xml");
    mDatabase->Dump(*dump, EDumpFormat::kXml, EDumpData::kStructureAndRecords, true, OS_Type::kWindows,
                    "UTF-8");
    const std::string text = mFolder.ReadFile("events.xml");
    const std::string events = "Events=\"1\"";
    // The text to be changed must be there, since replace would throw for a position that was not
    // found. The dump is in UTF-8, so the bytes can be searched directly.
    ASSERT_NE(text.find(events), std::string::npos);
    int round = 0;
    for (const std::string changed : {"Events=\"0\"", "Events=\"2048\""}) {
        SCOPED_TRACE(changed);
        std::string bytes = text;
        // Each round starts from the untouched text, so only one attribute differs from a dump
        // that loads. The value 2048 has a single bit set, 0 has none, and both must be refused.
        bytes.replace(bytes.find(events), events.size(), changed);
        mFolder.WriteFile("events.xml", bytes);
        const auto sql = zsql::CreateSqlDatabase();
        const smart_ptr<I_Database> database = sql->get_Database();
        auto& copy = *QueryAs<I_DatabaseEx>(database);
        EXPECT_ERROR(
            ERR_TRIGGER_ACTION,
            copy.LoadDump(*dump, mFolder.LocationOf("events" + std::to_string(++round) + ".zdb").get(),
                          EDumpFormat::kXml, ""));
        if (copy.get_IsOpen()) {
            copy.Close();
        }
        // The copy is opened again on purpose: the database left by the refused load must be one
        // that opens, and it must hold no trigger.
        copy.Open();
        EXPECT_EQ(copy.get_TriggerCount(), 0u);
        copy.Close();
    }
}

/// Serves one file made of a head, comments (or blanks alone) and a tail, as long as asked, without a byte of
/// it on the real disk; every other path goes to the real disk.
class LongFileDisk final : public I_FileSystem {
public:
    // Puts itself in place of the file system while it lives. The length asked for must be at
    // least that of head and tail together, as the filler is what remains between them and is
    // computed with unsigned numbers.
    LongFileDisk(std::string inPath, std::string inHead, std::string inTail, std::uint64_t inLength,
                 bool inBlanksOnly = false)
        : mPath(std::move(inPath)),
          mHead(std::move(inHead)),
          mTail(std::move(inTail)),
          mLength(inLength),
          mBlanksOnly(inBlanksOnly) {}

    std::unique_ptr<I_OSFile> Open(const std::string& inPath, EOpenMode inMode) override {
        if (inPath != mPath) {
            return mReal.Open(inPath, inMode);
        }
        return std::make_unique<File>(*this);
    }
    void Remove(const std::string& inPath) override { mReal.Remove(inPath); }
    void Rename(const std::string& inFrom, const std::string& inTo) override { mReal.Rename(inFrom, inTo); }
    void RemoveFolder(const std::string& inPath) override { mReal.RemoveFolder(inPath); }
    void SyncFolder(const std::string& inPath) override { mReal.SyncFolder(inPath); }
    void CreateFolder(const std::string& inPath) override { mReal.CreateFolder(inPath); }
    std::vector<std::string> ListFolder(const std::string& inPath) override {
        return mReal.ListFolder(inPath);
    }
    EEntryKind GetEntryKind(const std::string& inPath) override {
        return inPath == mPath ? EEntryKind::kFile : mReal.GetEntryKind(inPath);
    }
    std::uint64_t GetFileLength(const std::string& inPath) override {
        return inPath == mPath ? mLength : mReal.GetFileLength(inPath);
    }
    bool IsRangeLockedElsewhere(const std::string& inPath, std::uint64_t inOffset,
                                std::uint64_t inLength) override {
        // The served path counts as not locked, and it is tested first, so the real disk is never
        // asked about a file that it does not have.
        return inPath != mPath && mReal.IsRangeLockedElsewhere(inPath, inOffset, inLength);
    }

private:
    static constexpr std::string_view kComment =
        "<!--                                                        -->";

    // Computes its bytes from the position alone and keeps no state, so reads may come in any
    // order and size. A file of more than 4 GiB thus costs neither disk space nor memory.
    class File final : public I_OSFile {
    public:
        explicit File(const LongFileDisk& inDisk) : mDisk(inDisk) {}
        std::size_t Read(void* outBuffer, std::uint64_t inPosition, std::size_t inCount) override {
            const std::uint64_t length = mDisk.mLength;
            const std::uint64_t tailStart = length - mDisk.mTail.size();
            const std::size_t count =
                inPosition >= length ? 0 : std::min<std::uint64_t>(inCount, length - inPosition);
            auto* bytes = static_cast<char*>(outBuffer);
            // Each turn of the loop decides by position which part it is in and writes one byte of
            // head or tail, or a whole run of filler. The filler makes up nearly all of a long
            // file, so it is copied in runs to keep the test's time bearable.
            for (std::size_t i = 0; i < count;) {
                const std::uint64_t at = inPosition + i;
                if (at < mDisk.mHead.size()) {
                    bytes[i++] = mDisk.mHead[at];
                } else if (at >= tailStart) {
                    bytes[i++] = mDisk.mTail[at - tailStart];
                } else if (mDisk.mBlanksOnly) {
                    const std::size_t run = std::min<std::uint64_t>(count - i, tailStart - at);
                    std::memset(bytes + i, ' ', run);
                    i += run;
                } else {
                    // Short comments, so that the parser holds no long token and hands over no text; blanks
                    // fill what is left before the tail.
                    const std::uint64_t inFiller = at - mDisk.mHead.size();
                    // Rounds the filler down to a whole number of comments, because a comment cut
                    // off by the tail would make the file invalid. The remainder, shorter than one
                    // comment, is filled with blanks.
                    const std::uint64_t comments =
                        (tailStart - mDisk.mHead.size()) / kComment.size() * kComment.size();
                    if (inFiller < comments) {
                        const std::size_t offset = inFiller % kComment.size();
                        // The run ends with the comment or with the buffer, whichever comes first.
                        // The offset lets a read begin in the middle of a comment and go on
                        // correctly.
                        const std::size_t run = std::min<std::uint64_t>(
                            {kComment.size() - offset, count - i, comments - inFiller});
                        std::memcpy(bytes + i, kComment.data() + offset, run);
                        i += run;
                    } else {
                        bytes[i++] = ' ';
                    }
                }
            }
            return count;
        }
        // The file is only a source for loads, so an attempt to write to it or to change its
        // length ends in an error instead of passing unseen.
        void Write(const void*, std::uint64_t, std::size_t) override {
            throw xOSFileError(ERR_OS_FILE_READ_ONLY);
        }
        std::uint64_t get_Length() const override { return mDisk.mLength; }
        void put_Length(std::uint64_t) override { throw xOSFileError(ERR_OS_FILE_READ_ONLY); }
        void Sync() override {}

    private:
        const LongFileDisk& mDisk;
    };

    // Must be declared before mChanger: members are initialised in this order, and the real file
    // system has to be fetched before this object takes its place. The other way round, mReal
    // would refer to this object and each forwarded call would call itself.
    I_FileSystem& mReal = GetFileSystem();
    StFileSystemChanger mChanger{*this};
    std::string mPath;
    std::string mHead;
    std::string mTail;
    std::uint64_t mLength;
    bool mBlanksOnly;
};

// The two records of table t that a long dump made by LongFileDisk holds, one before its filler, one after.
constexpr std::string_view kLongDumpHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Database><DatabaseData><DatabaseUserData>"
    "<BaseObjectData Name=\"t\"><Record><f n=\"a\">1</f></Record>";
constexpr std::string_view kLongDumpTail =
    "<Record><f n=\"a\">2</f></Record></BaseObjectData></DatabaseUserData></DatabaseData></Database>";

// On Linux ru_maxrss is given in units of 1,024 bytes, hence the factor. It is the highest point
// that the whole process has reached and never falls, so a difference of two readings shows only
// growth beyond the earlier peak.
std::uint64_t PeakMemoryBytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
}

// Blanks between two records are text that no value holds: the loader must not keep them.
using XmlDumpKeysTest = SqlTest;

TEST_F(XmlDumpKeysTest, AForeignKeyToARecordNotInYetWaitsForItAndLosesNoRecord) {
    // Keys that lead forward, to their own record and round a cycle within their table, and keys of a table
    // described before the one they lead to.
    const char* schema[] = {
        "CREATE TABLE a (x LONG)",
        "CREATE TABLE t (n LONG UNIQUE, par LONG REFERENCES t(n))",
        "CREATE TABLE b (id LONG UNIQUE)",
        "ALTER TABLE a ADD CONSTRAINT a_b FOREIGN KEY (x) REFERENCES b(id)",
    };
    for (const char* statement : schema) {
        Execute(statement);
    }
    // The keys of b go in before a refers to them, and the rows of t before par is set, because
    // the constraints are in force already. Afterwards 1 leads to 2, 2 to 3 and 3 back to 1, while
    // 4 leads to itself and 5 to 1.
    Execute("INSERT INTO b VALUES (1), (2)");
    Execute("INSERT INTO a VALUES (2), (NULL), (1)");
    Execute("INSERT INTO t (n) VALUES (1), (2), (3), (4), (5)");
    Execute("UPDATE t SET par = 2 WHERE n = 1");
    Execute("UPDATE t SET par = 3 WHERE n = 2");
    Execute("UPDATE t SET par = 1 WHERE n = 3");
    Execute("UPDATE t SET par = 4 WHERE n = 4");
    Execute("UPDATE t SET par = 1 WHERE n = 5");
    const char* reads[] = {"SELECT n, par FROM t", "SELECT x FROM a", "SELECT id FROM b"};

    mDatabase->Dump(*mFolder.LocationOf("keys.xml"), EDumpFormat::kXml, EDumpData::kStructureAndRecords, true,
                    OS_Type::kUnix, "");
    const auto whole = zsql::CreateSqlDatabase();
    // Here the records of a come before those of b that they refer to, so the load must put off
    // the check, or the setting, of a key until the record that it names is in.
    QueryAs<I_DatabaseEx>(whole->get_Database().get())
        ->LoadDump(*mFolder.LocationOf("keys.xml"), mFolder.LocationOf("whole.zdb").get(), EDumpFormat::kXml,
                   "");
    // Each table's records into a database made by the same statements, the table of keys first.
    const auto tables = zsql::CreateSqlDatabase();
    auto& byTables = *QueryAs<I_DatabaseEx>(tables->get_Database().get());
    byTables.put_Location(mFolder.LocationOf("tables.zdb").get());
    byTables.Create();
    for (const char* statement : schema) {
        tables->SqlExecute(statement);
    }
    // With one file for each table, no load can wait for a record of another file, so b has to
    // come before a. The cycle within t lies inside a single file and must still be resolved
    // there.
    for (const char* table : {"b", "a", "t"}) {
        const std::string dump = std::string(table) + ".xml";
        mDatabase->DumpTable(*mDatabase->FindTable(table), *mFolder.LocationOf(dump), EDumpFormat::kXml,
                             EDumpData::kRecords, true, OS_Type::kUnix, "");
        byTables.LoadTableDump(*byTables.FindTable(table), *mFolder.LocationOf(dump), EDumpFormat::kXml, "");
    }
    for (const char* read : reads) {
        // The statements have no ORDER BY, so equal rows in another order would also fail.
        // Comparing with the source shows that no record was dropped and no key left null.
        EXPECT_EQ(FetchRows(*whole->SqlSelect(read)), Query(read)) << read;
        EXPECT_EQ(FetchRows(*tables->SqlSelect(read)), Query(read)) << read;
    }
    // The keys hold in the copies.
    EXPECT_ERROR(ERR_CONSTRAINT_FOREIGN_KEY_VIOLATION, whole->SqlExecute("UPDATE t SET par = 9 WHERE n = 1"));
    EXPECT_ERROR(ERR_CONSTRAINT_FOREIGN_KEY_VIOLATION, tables->SqlExecute("INSERT INTO a VALUES (7)"));
}

TEST_F(XmlDumpTriggersTest, BlanksBetweenRecordsAreNotKept) {
    Execute("CREATE TABLE t (a LONG)");
    const std::string head(kLongDumpHead);
    const std::string tail(kLongDumpTail);
    constexpr std::uint64_t kBlanks = std::uint64_t{256} << 20;
    const std::uint64_t before = PeakMemoryBytes();
    {
        // The scope ends right after the load, which puts the real file system back before the
        // query runs.
        LongFileDisk disk(mFolder.PathOf("blanks.xml"), head, tail, head.size() + kBlanks + tail.size(),
                          true);
        mDatabase->LoadDump(*mFolder.LocationOf("blanks.xml"), nullptr, EDumpFormat::kXml, "");
    }
    EXPECT_EQ(Query("SELECT a FROM t ORDER BY a"), (Rows{{"1"}, {"2"}}));
    // The file holds 256 MiB of blanks between two records, and the peak may grow by less than 64
    // MiB. A loader that gathered the blanks as text would need at least their full size, so the
    // limit leaves ample room for ordinary work.
    EXPECT_LT(PeakMemoryBytes() - before, kBlanks / 4);
}

// Parses some 13 GB, about a minute, so it runs only when asked for.
TEST_F(XmlDumpTriggersTest, ADumpLongerThanFourGigabytesLoadsToItsEnd) {
    if (!std::getenv("QUILLFERN_LONG_FILES")) {
        GTEST_SKIP() << "a minute long: set QUILLFERN_LONG_FILES to run it";
    }
    Execute("CREATE TABLE t (a LONG)");
    const std::string head(kLongDumpHead);
    const std::string tail(kLongDumpTail);
    const std::string path = mFolder.PathOf("long.xml");
    constexpr std::uint64_t k4GiB = std::uint64_t{1} << 32;
    // Exactly 4 GiB, and beyond it: the record at the end is loaded.
    for (const std::uint64_t length : {k4GiB, k4GiB + 65'537}) {
        SCOPED_TRACE(length);
        // Emptied at each turn, so that the two rows expected below come from this load alone.
        Execute("DELETE FROM t");
        {
            LongFileDisk disk(path, head, tail, length);
            mDatabase->LoadDump(*mFolder.LocationOf("long.xml"), nullptr, EDumpFormat::kXml, "");
        }
        EXPECT_EQ(Query("SELECT a FROM t ORDER BY a"), (Rows{{"1"}, {"2"}}));
    }
    // Cut past 4 GiB, before its last end tag: the load fails and takes back the record it added.
    Execute("DELETE FROM t");
    {
        // Cuts the last three characters of the root's end tag, at a length just over 4 GiB. Both
        // records have been read by then, so the error comes as late as it can, and the count of 0
        // shows that they were taken out again.
        LongFileDisk disk(path, head, tail.substr(0, tail.size() - 3), k4GiB + 10);
        EXPECT_ERROR(ERR_XML_PARSER_ERROR,
                     mDatabase->LoadDump(*mFolder.LocationOf("long.xml"), nullptr, EDumpFormat::kXml, ""));
    }
    EXPECT_EQ(Query("SELECT COUNT(*) FROM t"), (Rows{{"0"}}));
}

}  // namespace
}  // namespace ork::test
