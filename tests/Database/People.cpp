/*
 * Builds, fills and checks a table of people whose rows follow from their IDs alone. ExpectPeople
 * can therefore compute what AddPeople must have stored, without a copy being kept.
 */
#include "tests/Database/People.h"

#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Quillfern.h"

namespace ork::test {
namespace {

// Ages repeat and some are missing: ID 7 gives "NULL", while 1 and 91 both give 1.
Row Person(int inID) {
    const std::string id = std::to_string(inID);
    return {id, "person " + id, inID % 7 == 0 ? "NULL" : std::to_string(inID % 90),
            "the long story of " + id};
}

}  // namespace

I_TableEx& CreatePeople(I_DatabaseEx& ioDatabase, const String& inName) {
    I_TableEx& people = *ioDatabase.CreateTableEx(inName);
    const smart_ptr<I_FieldEx> id = people.CreateFieldEx("id", EValueType::kLong);
    const smart_ptr<I_FieldEx> name = people.CreateFieldEx("name", EValueType::kVarChar, {},
                                                           MakeProperties({MakeRef<Prop_MaxLen>(40)}).get());
    const smart_ptr<I_FieldEx> age = people.CreateFieldEx("age", EValueType::kShort, kFieldNullable);
    people.CreateField("story", EValueType::kText, kFieldNullable);
    AddFieldConstraint(*id, EConstraintKind::kPrimaryKey);
    AddFieldConstraint(*name, EConstraintKind::kUnique);
    // The table's name goes into the index's name, so several such tables fit into one database.
    people.CreateCompoundIndex(inName + "_by_age", std::array{age.get(), id.get()}, /*inUnique=*/false);
    return people;
}

// Both ends are included; 6 to 6 adds one person.
void AddPeople(I_TableEx& ioPeople, int inFirstID, int inLastID) {
    for (int id = inFirstID; id <= inLastID; ++id) {
        AddRow(ioPeople, Person(id));
    }
}

void ExpectPeople(I_TableEx& inPeople, int inCount) {
    Rows expected;
    for (int id = 1; id <= inCount; ++id) {
        expected.push_back(Person(id));
    }
    ASSERT_EQ(ReadRows(inPeople), expected);
    // An empty table has no record to look up.
    if (!inPeople.LastRecord()) {
        return;
    }
    for (const char* key : {"id", "name"}) {
        I_FieldEx& field = *inPeople.FindField(key);
        EXPECT_EQ(field.FindSingle(*field.get_Value()->Clone()), inPeople.get_RecID()) << key;
    }
    // Records with a NULL age count too: of 20 people, 7 and 14 have none, yet the index must hold
    // 20.
    EXPECT_EQ(inPeople.get_CompoundIndex(1)->get_RecordCount(), inPeople.get_RecordCount());
}

}  // namespace ork::test
