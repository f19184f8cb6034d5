/*
 * Gives table tests a fixture with one ready-made table and short helpers to fill, change, search
 * and dump it. Rows travel as vectors of optional integers, where an empty optional stands for
 * null. Writing helpers first put values into the table's fields and then tell the table to add or
 * update, so they all share the table's current record. Reading helpers turn fields, row sets and
 * index hits back into plain vectors that a test can compare directly.
 */
#pragma once

#include <optional>
#include <vector>

#include "ORK/publ/Field/ORK_FieldFactory.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Quillfern.h"
#include "ZShared/Properties/PropertyContainer.h"
#include "ZShared/Properties/StandardProperties.h"
#include "ZShared/Values/ValueFactory.h"
#include "tests/Support/DatabaseTest.h"
#include "tests/Support/ExpectError.h"

namespace ork::test {

using Cell = std::optional<std::int64_t>;
using Cells = std::vector<Cell>;
using Grid = std::vector<Cells>;
using RecIDs = std::vector<RecID>;

inline constexpr Cell kNull;

/// A database with the table "T" of the nullable LONG fields a, b and c.
class TableTest : public DatabaseTest {
protected:
    explicit TableTest(std::uint32_t inCacheSize = StartedKernel::kDefaultCacheSize)
        : DatabaseTest(inCacheSize) {}

    void SetUp() override {
        mDatabase->CreateTable("T");
        // Creation order matters to Add() and ReadGrid(), which match cells to fields by position.
        for (const char* name : {"a", "b", "c"}) {
            T().CreateField(name, EValueType::kLong, kFieldNullable);
        }
    }

    I_TableEx& T() { return *mDatabase->FindTable("T"); }
    // The result is dereferenced unchecked, so the name must be that of an existing field.
    I_FieldEx& Field(const String& inName) { return *T().FindField(inName); }

    void Set(const String& inField, Cell inValue) { Put(Field(inField), inValue); }

    // Cells go to fields by position, so a row must not be longer than the field list. A shorter
    // one leaves the rest as SetBlank() made them: {1, kNull} writes a = 1 and b = null and does
    // not touch c.
    RecID Add(const Cells& inRow) {
        T().SetBlank();
        for (std::size_t i = 0; i < inRow.size(); ++i) {
            Put(*T().get_Fields()[i], inRow[i]);
        }
        return T().AddRecord();
    }

    void AddRows(const Grid& inRows) {
        for (const Cells& row : inRows) {
            Add(row);
        }
    }

    void Update(RecID inRecID, const String& inField, Cell inValue) {
        // On failure this leaves only Update(), before anything is written; the calling test runs
        // on.
        ASSERT_TRUE(T().put_RecID(inRecID));
        Set(inField, inValue);
        T().UpdateRecord();
    }

    void UpdateAll(const RecIDs& inRecords, const String& inField, Cell inValue) {
        // The new value is placed in the field first, and the table then applies it to the given
        // set; no record is selected here.
        Set(inField, inValue);
        T().UpdateAllRecords(MakeRef<ArraySet>(inRecords).get());
    }

    // Walks the table with its own cursor, so the current record changes. An empty table gives an
    // empty grid.
    Grid ReadGrid() {
        Grid rows;
        for (bool onRecord = T().FirstRecord(); onRecord; onRecord = T().NextRecord()) {
            Cells& row = rows.emplace_back();
            for (const auto& field : T().get_Fields()) {
                row.push_back(CellOf(*field->get_Value()));
            }
        }
        return rows;
    }

    RecIDs Find(const String& inField, std::int64_t inValue) {
        return ItemsOf(Field(inField).FindValue(*CreateValueLLong(inValue)));
    }

    /// The records that a compound index files under a key.
    RecIDs FindKey(const String& inIndex, const Cells& inKey) {
        I_Index& index = *T().get_Constrainable().get_Constraint(inIndex)->get_Index();
        // The key is filled in on a clone, so that the index's own key value is not written to.
        const smart_ptr<I_Value> key = index.get_KeyValue().Clone(false);
        for (std::uint32_t part = 0; part < inKey.size(); ++part) {
            if (inKey[part]) {
                // Sub-values count from 1, cells from 0. For {5, kNull}, sub-value 1 becomes 5 and
                // sub-value 2 stays as the clone supplied it.
                QueryAs<I_ValueCompound>(key)->get_SubValue(part + 1)->put_LLong(*inKey[part]);
            }
        }
        RecIDs found;
        index.AppendRecIDs(*key, found);
        // Sorted so that expectations need not depend on the order in which the index returns its
        // records.
        std::ranges::sort(found);
        return found;
    }

    void AddCompoundIndex(const String& inName, std::initializer_list<const char*> inFields, bool inUnique) {
        std::vector<I_FieldEx*> fields;
        for (const char* name : inFields) {
            fields.push_back(&Field(name));
        }
        T().CreateCompoundIndex(inName, fields, inUnique);
    }

    std::vector<String> ConstraintNames() {
        std::vector<String> names;
        const I_Constrainable& constraints = T().get_Constrainable();
        // Constraint positions start at 1, hence the inclusive upper bound.
        for (std::uint16_t position = 1; position <= constraints.get_ConstraintCount(); ++position) {
            names.push_back(constraints.get_Constraint(position)->get_Name());
        }
        return names;
    }

    bool IsSound() { return T().Diagnose(nullptr, EVerboseLevel{}); }

    static Cell CellOf(const I_Value& inValue) { return inValue.get_IsNull() ? kNull : inValue.get_LLong(); }

    static RecIDs ItemsOf(const smart_ptr<I_RowSet>& inSet) {
        // A null set counts as no records, so callers can compare with an empty list.
        if (!inSet) {
            return {};
        }
        const ArraySet items(*inSet);
        return RecIDs(items.begin(), items.end());
    }

private:
    static void Put(I_FieldEx& ioField, Cell inValue) {
        I_Value& value = *ioField.get_ValueForUpdate();
        // The test is for presence, not for non-zero: a cell holding 0 is stored as 0, and only an
        // empty one sets null.
        inValue ? value.put_LLong(*inValue) : value.put_IsNull(true);
    }
};

}  // namespace ork::test
