#include <algorithm>
#include <string>
#include <vector>

#include "ZShared/Errors/Exception.h"
#include "ZShared/Values/ValueFactory.h"
#include "tests/Queries/ConditionGenerator.h"
#include "tests/Support/Seeds.h"
#include "tests/Support/SqlTest.h"
#include "tests/Support/SqliteOracle.h"

namespace ork::test {
namespace {

using std::string;
using Record = ConditionGenerator::Record;
using Condition = ConditionGenerator::Condition;

constexpr int kConditionCount = 40;

/// The numbers of the first column, in order.
std::vector<int> Ids(const Rows& inRows) {
    std::vector<int> ids;
    for (const Row& row : inRows) {
        ids.push_back(std::stoi(row.at(0)));
    }
    std::ranges::sort(ids);
    return ids;
}

/// The table ci holds the records under the indexes that the seed draws, cn the same records without
/// indexes; the sub-queries of the conditions read cn.
class GeneratedConditionsTest : public SqlTest, public testing::WithParamInterface<std::uint32_t> {
protected:
    GeneratedConditionsTest() : mGenerator(GetParam()) {
        for (const Record& record : mGenerator.get_Records()) {
            mInserts += ConditionGenerator::MakeInsert("ci", record);
        }
        Execute(ConditionGenerator::MakeTable("ci") + ConditionGenerator::MakeTable("cn") +
                mGenerator.MakeIndexes("ci") + mInserts + "INSERT INTO cn SELECT * FROM ci;\n");
        mOracle.Run(ConditionGenerator::MakeTable("ci") + ConditionGenerator::MakeTable("cn") + mInserts +
                    "INSERT INTO cn SELECT * FROM ci;\n");
    }

    /// The ids of the records for which the condition holds.
    std::vector<int> Holding(const Condition& inCondition) const {
        std::vector<int> ids;
        for (const Record& record : mGenerator.get_Records()) {
            if (inCondition.truth(record) == ETruth::kTrue) {
                ids.push_back(record.id);
            }
        }
        return ids;
    }

    /// The ids that the statement gives, or a failure.
    std::vector<int> QueryIds(const string& inSql, const smart_ptr<zsql::BindValues>& inBinds = nullptr) {
        try {
            return Ids(Query(String(inSql), inBinds));
        } catch (const xException& error) {
            ADD_FAILURE() << inSql << ": " << error.get_ErrorString().toUtf8();
            return {};
        }
    }

    void ExpectWhere(const Condition& inCondition) {
        const std::vector<int> expected = Holding(inCondition);
        EXPECT_EQ(QueryIds("SELECT t.id FROM ci t WHERE " + inCondition.text), expected)
            << "through the indexes";
        EXPECT_EQ(QueryIds("SELECT t.id FROM cn t WHERE " + inCondition.text), expected) << "by a scan";
        if (inCondition.isSqlite) {
            EXPECT_EQ(Ids(mOracle.Run("SELECT t.id FROM ci t WHERE " + inCondition.text)), expected)
                << "SQLite";
        }
    }

    /// The condition run again with new bind values, which a kept plan must search for anew.
    void ExpectBound(const Condition& inCondition) {
        for (int run = 0; run < 3; ++run) {
            const auto binds = MakeRef<zsql::BindValues>();
            string values;
            for (const ConditionGenerator::Bind& bind : mGenerator.get_Binds()) {
                smart_ptr<I_Value> value = bind.kind == 0
                                               ? CreateValueLLong(static_cast<std::int64_t>(bind.number))
                                           : bind.kind == 1 ? CreateValueDouble(bind.number)
                                                            : CreateValueString(String(bind.text).view());
                value->put_IsNull(bind.isNull);
                values += (values.empty() ? "" : ", ") +
                          (bind.isNull ? string("NULL") : value->get_String().toUtf8());
                binds->AddItem(std::move(value));
            }
            SCOPED_TRACE("bound to " + values);
            const std::vector<int> expected = Holding(inCondition);
            EXPECT_EQ(QueryIds("SELECT t.id FROM ci t WHERE " + inCondition.text, binds), expected)
                << "through the indexes";
            EXPECT_EQ(QueryIds("SELECT t.id FROM cn t WHERE " + inCondition.text, binds), expected)
                << "by a scan";
            mGenerator.RedrawBinds();
        }
    }

    /// The condition's value in the select list, and CASE on it, which takes unknown for not holding.
    void ExpectSelected(const Condition& inCondition) {
        Rows expected;
        for (const Record& record : mGenerator.get_Records()) {
            const ETruth truth = inCondition.truth(record);
            const string value = truth == ETruth::kUnknown ? "NULL" : truth == ETruth::kTrue ? "1" : "0";
            expected.push_back({std::to_string(record.id), value, value, truth == ETruth::kTrue ? "1" : "0"});
        }
        const string& text = inCondition.text;
        try {
            EXPECT_EQ(NormalizedRows(Query(String("SELECT t.id, (" + text + "), CASE WHEN " + text +
                                                  " THEN 1 WHEN NOT (" + text + ") THEN 0 END, CASE WHEN " +
                                                  text + " THEN 1 ELSE 0 END FROM cn t ORDER BY id")),
                                     true),
                      NormalizedRows(expected, true))
                << "in the select list";
        } catch (const xException& error) {
            ADD_FAILURE() << error.get_ErrorString().toUtf8();
        }
    }

    /// The condition in the HAVING of a grouping by every column, a group for each record.
    void ExpectHaving(const Condition& inCondition) {
        EXPECT_EQ(QueryIds("SELECT id, a, b, r, s, dt FROM ci GROUP BY id, a, b, r, s, dt HAVING " +
                           inCondition.text),
                  Holding(inCondition))
            << "in HAVING";
    }

    /// A LEFT JOIN of cn t to ci u by their ids, with inOn in its ON, on the columns of either; and inWhere,
    /// if any, on the columns of u, which are NULL where no record joined.
    void ExpectLeftJoined(const Condition& inOn, const Condition* inWhere) {
        Rows expected;
        const Record none{0, {}, {}, {}, {}, {}};
        for (const Record& record : mGenerator.get_Records()) {
            const bool isJoined = inOn.truth(record) == ETruth::kTrue;
            if (!inWhere || inWhere->truth(isJoined ? record : none) == ETruth::kTrue) {
                expected.push_back(
                    {std::to_string(record.id), isJoined ? std::to_string(record.id) : "NULL"});
            }
        }
        const string sql = "SELECT t.id, u.id FROM cn t LEFT JOIN ci u ON t.id = u.id AND (" + inOn.text +
                           ")" + (inWhere ? " WHERE " + inWhere->text : "");
        try {
            EXPECT_EQ(NormalizedRows(Query(String(sql)), false), NormalizedRows(expected, false))
                << "in the ON of a LEFT JOIN" << (inWhere ? " and WHERE" : "");
        } catch (const xException& error) {
            ADD_FAILURE() << sql << ": " << error.get_ErrorString().toUtf8();
        }
    }

    /// The condition on the inner table of an inner join.
    void ExpectJoined(const Condition& inCondition) {
        EXPECT_EQ(QueryIds("SELECT t.id FROM cn t JOIN ci u ON t.id = u.id AND (" + inCondition.text + ")"),
                  Holding(inCondition))
            << "in the ON of a JOIN";
    }

    /// The records that UPDATE changes and DELETE removes, each counted. The condition's queries read cd, the
    /// table that DELETE removes from, and see it as it was before the statement.
    void ExpectChanged(const Condition& inCondition) {
        const std::vector<int> expected = Holding(inCondition);
        try {
            Execute(ConditionGenerator::MakeTable("cd") + mGenerator.MakeIndexes("cd") +
                    "INSERT INTO cd SELECT * FROM cn");
            EXPECT_EQ(Execute(String("UPDATE ci SET m = 1 WHERE " + inCondition.text)), expected.size())
                << "UPDATE";
            EXPECT_EQ(QueryIds("SELECT id FROM ci WHERE m = 1"), expected) << "UPDATE";
            Execute("UPDATE ci SET m = 0");
            EXPECT_EQ(Execute(String("DELETE FROM cd WHERE " + inCondition.text)), expected.size())
                << "DELETE";
            std::vector<int> kept;
            for (const Record& record : mGenerator.get_Records()) {
                if (!std::ranges::binary_search(expected, record.id)) {
                    kept.push_back(record.id);
                }
            }
            EXPECT_EQ(QueryIds("SELECT id FROM cd"), kept) << "DELETE";
            Execute("DROP TABLE cd");
        } catch (const xException& error) {
            ADD_FAILURE() << error.get_ErrorString().toUtf8();
        }
    }

    /// A CHECK refuses the records for which the condition is false or unknown.
    void ExpectChecked(const Condition& inCondition) {
        Execute(String(ConditionGenerator::MakeTable("cc", inCondition.text)));
        const std::vector<int> expected = Holding(inCondition);
        for (const Record& record : mGenerator.get_Records()) {
            bool isAdded = true;
            try {
                Execute(String(ConditionGenerator::MakeInsert("cc", record)));
            } catch (const xException&) {
                isAdded = false;
            }
            EXPECT_EQ(isAdded, std::ranges::binary_search(expected, record.id))
                << "CHECK, record " << record.id;
        }
        Execute("DROP TABLE cc");
    }

    ConditionGenerator mGenerator;
    string mInserts;
    SqliteOracle mOracle;
};

TEST_P(GeneratedConditionsTest, HoldForTheRowsOfTheModel) {
    for (int count = 0; count < kConditionCount; ++count) {
        // Through the alias t, a query may read the record's columns.
        const Condition condition = mGenerator.MakeCondition(count % 2 == 0 ? "t" : "", "cn", true);
        SCOPED_TRACE(condition.text);
        ExpectWhere(condition);
        ExpectSelected(condition);
        if (count % 4 == 0) {
            const Condition changing = mGenerator.MakeCondition("", "cd", true);
            SCOPED_TRACE(changing.text);
            ExpectChanged(changing);
        }
        if (count % 8 == 1 && !condition.hasQuery) {
            ExpectHaving(condition);
            ExpectChecked(condition);
        }
        if (count % 2 == 0) {
            const Condition joined = mGenerator.MakeCondition(count % 4 == 0 ? "u" : "t", "cn", false);
            SCOPED_TRACE(joined.text);
            ExpectJoined(joined);
            ExpectLeftJoined(joined, nullptr);
            const Condition where = mGenerator.MakeCondition("u", "cn", true);
            SCOPED_TRACE(where.text);
            ExpectLeftJoined(joined, &where);
        }
        if (count % 3 == 0) {
            mGenerator.put_IsBinding(true);
            const Condition bound = mGenerator.MakeCondition("t", "cn", true);
            mGenerator.put_IsBinding(false);
            SCOPED_TRACE(bound.text);
            ExpectBound(bound);
        }
        if (HasFailure()) {
            return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedConditionsTest,
                         testing::ValuesIn(Seeds("QUILLFERN_CONDITION_SEEDS", 1, 8)));

}  // namespace
}  // namespace ork::test
