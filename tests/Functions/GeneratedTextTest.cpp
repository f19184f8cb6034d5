// The text functions and operators on texts of every plane of Unicode, given as literals, bind values in
// UTF-16 and UTF-8 and columns of each storage encoding, in select lists and in conditions that an index may
// answer, before and after a reopen, each against the model of GeneratedTextGenerator.

#include <cstdlib>
#include <string>
#include <vector>

#include "ORK/publ/Field/ORK_FieldContent.h"
#include "ORK/publ/Sql/ORK_I_Cursor.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Unicode/I_Localizable.h"
#include "ZShared/Values/ValueFactory.h"
#include "tests/Functions/GeneratedTextGenerator.h"
#include "tests/Support/Seeds.h"
#include "tests/Support/SqlTest.h"
#include "tests/Support/UnicodeUnits.h"

namespace ork::test {
namespace {

using text::Check;
using text::Text;

// Each ten steps make six calls, three queries and one change, so 300 steps give 180, 90 and 30,
// half of them after the reopen.
constexpr int kStepsPerSeed = 300;

/// The seeds to run: QUILLFERN_TEXT_SEEDS=FIRST:COUNT, a few otherwise.
std::vector<std::uint32_t> TextSeeds() {
    return Seeds("QUILLFERN_TEXT_SEEDS", 1, 6);
}

// The quotes keep an empty text, shown as '', apart from NULL, and a text that reads NULL apart
// from a missing one.
std::string Shown(const Text& inText) {
    return inText ? "'" + Utf8Of(*inText) + "'" : "NULL";
}

class GeneratedTextTest : public SqlTest, public testing::WithParamInterface<std::uint32_t> {
protected:
    // The values go in the order of the markers. A null number and a null text still carry their
    // own types, kLLong and kString.
    static smart_ptr<zsql::BindValues> BindValuesOf(const Check& inCheck) {
        std::vector<smart_ptr<I_Value>> values;
        for (const text::Bind& bind : inCheck.binds) {
            if (bind.isNumber) {
                values.push_back(bind.number ? CreateValueLLong(*bind.number)
                                             : CreateValue(EValueType::kLLong));
            } else if (!bind.text) {
                values.push_back(CreateValue(EValueType::kString));
            } else if (bind.asUtf8) {
                smart_ptr<I_Value> value = CreateValue(EValueType::kString);
                value->put_Utf8(Utf8Of(*bind.text));
                values.push_back(value);
            } else {
                values.push_back(CreateValueString(*bind.text));
            }
        }
        return MakeRef<zsql::BindValues>(values);
    }

    static String SqlOf(const Check& inCheck) {
        return inCheck.sqlAsUtf8 ? String(Utf8Of(inCheck.sql)) : String(inCheck.sql);
    }

    std::vector<Text> Ask(const Check& inCheck) {
        // A statement without binds gets a null pointer here, not an empty list. A null cursor
        // counts as no rows.
        const auto cursor =
            mSql->SqlSelect(SqlOf(inCheck), {}, inCheck.binds.empty() ? nullptr : BindValuesOf(inCheck));
        std::vector<Text> rows;
        while (cursor && cursor->NextRecord()) {
            // Fields are counted from 1. The text is copied into the row, so it stays valid when
            // the cursor moves on.
            const auto value = ReadFieldContent(*cursor->get_Field(1));
            rows.push_back(value->get_IsNull() ? Text() : Text(value->get_String().view()));
        }
        return rows;
    }

    // Runs one check and turns a mismatch or an xException into a failure instead of letting it
    // escape, so the caller decides through HasFailure whether to go on.
    void Run(const Check& inCheck) {
        std::string binds;
        for (const text::Bind& bind : inCheck.binds) {
            binds += bind.isNumber ? " " + (bind.number ? std::to_string(*bind.number) : std::string("NULL"))
                                   : " " + Shown(bind.text) + (bind.asUtf8 ? "(UTF-8)" : "");
        }
        SCOPED_TRACE(Utf8Of(inCheck.sql) + binds);
        try {
            if (inCheck.isChange) {
                Execute(SqlOf(inCheck), BindValuesOf(inCheck));
                // A change has no rows to compare; what it did shows in later queries, whose
                // expected rows come from the updated model.
                return;
            }
            const std::vector<Text> rows = Ask(inCheck);
            // The comparison takes in the number of rows, their order, and the difference between
            // NULL and an empty text.
            if (rows != inCheck.rows) {
                std::string ours;
                std::string expected;
                for (const Text& row : rows) {
                    ours += " " + Shown(row);
                }
                for (const Text& row : inCheck.rows) {
                    expected += " " + Shown(row);
                }
                ADD_FAILURE() << "ours" << ours << "\n  expected" << expected << "\n  model" << inCheck.note;
            }
        } catch (const xException& error) {
            ADD_FAILURE() << error.get_ErrorString().toUtf8();
        }
    }
};

TEST_P(GeneratedTextTest, GiveWhatTheModelGives) {
    // One generator serves the whole test, because its model follows the table: schema first, then
    // records, then the steps in turn. Drawing in another order would give other statements for
    // the same seed.
    text::TextGenerator generator(GetParam());
    // The model's columns default to en_US, so the database is given that locale before the tables
    // are made.
    QueryAs<I_Localizable>(mDatabase)->put_LocaleName("en_US");
    std::string schema;
    for (const std::string& statement : generator.Schema()) {
        Execute(String(statement));
        schema += statement + "; ";
    }
    SCOPED_TRACE(schema);
    for (const Check& insert : generator.Records()) {
        Run(insert);
    }
    for (int step = 0; step < kStepsPerSeed; ++step) {
        // Before step 150 the database is written out and opened again, while the generator keeps
        // its model. The later steps thus compare stored texts with what was put in before.
        if (step == kStepsPerSeed / 2) {
            mDatabase->Flush();
            Reopen();
        }
        const int kind = step % 10;
        Run(kind < 6 ? generator.NextCall() : kind < 9 ? generator.NextQuery() : generator.NextChange());
        // Once table and model differ, later failures may only echo the first one, so the run
        // stops. Setting the variable to any value, even an empty one, goes on.
        if (HasFailure() && !std::getenv("QUILLFERN_TEXT_KEEP_GOING")) {
            return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedTextTest, testing::ValuesIn(TextSeeds()));

}  // namespace
}  // namespace ork::test
