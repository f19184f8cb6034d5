/*
 * Supplies the fixture and small helpers that the field tests share. The constructor creates an
 * empty table t; a test adds fields, by default one named f, then fills and reads them. T and
 * Field look their object up on each call, so they still work after the database has been closed
 * and opened again.
 */
#pragma once

#include <random>

#include "ORK/publ/Field/ORK_I_FldStorage.h"
#include "ORK/publ/Quillfern.h"
#include "tests/Support/DatabaseTest.h"
#include "tests/Support/ExpectError.h"

namespace ork::test {

using Bytes = std::vector<std::uint8_t>;
using RecIDs = std::vector<RecID>;

inline RecIDs ItemsOf(const smart_ptr<I_RowSet>& inRecords) {
    const smart_ptr<ArraySet> array = toArraySet(inRecords);
    return array ? RecIDs(array->begin(), array->end()) : RecIDs();
}

inline smart_ptr<I_Value> Text(const String& inText) {
    return CreateValueString(inText);
}

/// Bytes that compress, but not to nothing.
inline Bytes MakeBytes(std::size_t inCount, unsigned inSeed = 1) {
    // The seed fixes the sequence, so a test can build the same bytes again to compare instead of
    // keeping them. Four letters carry two bits each, a quarter of the byte.
    std::minstd_rand random(inSeed);
    Bytes bytes(inCount);
    std::ranges::generate(bytes, [&] { return 'a' + random() % 4; });
    return bytes;
}

/// A database with a table "t", whose fields the tests add.
class FieldTest : public DatabaseTest {
protected:
    FieldTest() { mDatabase->CreateTableEx("t"); }

    I_TableEx& T() const { return Table("t"); }
    I_FieldEx& Field(const String& inName = "f") const { return *T().get_FieldPtr(inName); }

    template <class Face>
    Face& FaceOf(const String& inName = "f") const {
        return *QueryAs<Face>(&Field(inName));
    }

    I_FieldEx& AddField(EValueType inType, FieldFlags inFlags = kFieldNullable,
                        std::initializer_list<smart_ptr<I_Property>> inProperties = {},
                        const String& inName = "f") {
        return *T().CreateFieldEx(inName, inType, inFlags, MakeProperties(inProperties).get());
    }

    /// A record for each value of the first field.
    void AddValues(const Row& inValues) {
        for (const std::string& value : inValues) {
            AddRow(T(), {value});
        }
    }

    Row ReadValues() const {
        Row values;
        for (const Row& row : ReadRows(T())) {
            values.push_back(row[0]);
        }
        return values;
    }

    smart_ptr<I_Type> AddEnumType(const String& inName, const I_Type_Enumerated::Idents& inIdents,
                                  std::uint16_t inCapacity = 255) {
        smart_ptr<I_Type> type = mDatabase->CreateType(inName, ETypeCategory::kEnumerated);
        // The capacity is set before any identifier is added.
        QueryAs<I_Type_Enumerated>(type)->put_MaxIdentCount(inCapacity);
        QueryAs<I_Type_Enumerated>(type)->AddIdents(inIdents);
        return type;
    }

    void ReopenReadOnly() {
        mDatabase->Close();
        // A new database object takes the place of the old one, and the flag is set before Open.
        // References to tables and fields taken earlier must not be used after this.
        mDatabase = MakeDatabase();
        mDatabase->put_IsReadOnly(true);
        mDatabase->Open();
    }

    bool IsSound(const String& inName = "f") const {
        return Field(inName).DiagnoseShort(nullptr, EVerboseLevel::kVeryHigh);
    }
};

}  // namespace ork::test
