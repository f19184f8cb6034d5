#include <unicode/ucal.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Values/ValueFactory.h"
#include "tests/Functions/GeneratedDatesModel.h"
#include "tests/Support/Seeds.h"
#include "tests/Support/SqlTest.h"
#include "tests/Support/TestClientHandler.h"

namespace ork::test {
namespace {

constexpr int kStepsPerSeed = 400;

/// The seeds to run: QUILLFERN_DATE_SEEDS=FIRST:COUNT, a few otherwise.
std::vector<std::uint32_t> DateSeeds() {
    return Seeds("QUILLFERN_DATE_SEEDS", 1, 6);
}

// Each seed draws a format, a zone and a first day of the week, so that a few seeds meet each of them and
// many seeds every combination.
constexpr std::array<dates::Format, 6> kFormats = {
    {{2, '-'}, {2, '-'}, {2, '-'}, {1, '.'}, {0, '/'}, {2, '/'}}};

std::size_t ZoneOf(std::uint32_t inSeed) {
    return (inSeed / kFormats.size() + inSeed) % 3;
}

/// Half the seeds keep the default format; the others set the order and the separator of the database.
dates::Format DrawFormat(std::uint32_t inSeed) {
    dates::Format format = kFormats[inSeed % kFormats.size()];
    format.weekStartsOnMonday = (inSeed / 18 + inSeed / 2) % 2 == 1;
    format.utcOffsetHours = std::array{0, 3, -5}[ZoneOf(inSeed)];
    return format;
}

class GeneratedDatesTest : public SqlTest, public testing::WithParamInterface<std::uint32_t> {
protected:
    void SetUp() override {
        // Hours and less are elapsed time in the local zone; in a zone that never changes its clocks that is
        // the wall clock of the model.
        constexpr std::array<const char16_t*, 3> kZones = {u"UTC", u"Etc/GMT-3", u"Etc/GMT+5"};
        UErrorCode status = U_ZERO_ERROR;
        ucal_getDefaultTimeZone(mZone.data(), mZone.size(), &status);
        ucal_setDefaultTimeZone(kZones[ZoneOf(GetParam())], &status);
    }

    void TearDown() override {
        UErrorCode status = U_ZERO_ERROR;
        ucal_setDefaultTimeZone(mZone.data(), &status);
    }

    /// The bind values of the check, texts or values of the date types.
    static std::vector<smart_ptr<I_Value>> BindValuesOf(const dates::Check& inCheck) {
        std::vector<smart_ptr<I_Value>> values;
        for (const dates::Bind& bind : inCheck.binds) {
            if (!bind.kind) {
                values.push_back(CreateValueString(String(bind.text).view()));
                continue;
            }
            constexpr std::array<EValueType, 3> kTypes = {EValueType::kDate, EValueType::kTime,
                                                          EValueType::kDateTime};
            smart_ptr<I_Value> value = CreateValue(kTypes[static_cast<std::size_t>(*bind.kind)]);
            value->put_LLong(bind.encoded);
            values.push_back(value);
        }
        return values;
    }

    /// Statements with bind values are prepared once and run again with the values of each check, as a
    /// program runs them.
    Rows RunPrepared(const dates::Check& inCheck) {
        smart_ptr<zsql::I_SqlStatement>& statement = mStatements[inCheck.sql];
        if (!statement) {
            statement = mSql->CreateSqlStatement(String(inCheck.sql));
        }
        statement->ClearBindings();
        const std::vector<smart_ptr<I_Value>> values = BindValuesOf(inCheck);
        for (std::size_t at = 0; at < values.size(); ++at) {
            statement->BindValue(static_cast<std::uint32_t>(at), values[at]);
        }
        if (!inCheck.sql.starts_with("SELECT")) {
            statement->SqlExecute();
            return {};
        }
        return FetchRows(*statement->SqlSelect());
    }

    void Run(const dates::Check& inCheck) {
        std::string binding;
        for (const dates::Bind& bind : inCheck.binds) {
            binding += " [" + bind.text + (bind.kind ? " typed" : "") + "]";
        }
        SCOPED_TRACE(inCheck.sql + binding + (inCheck.note.empty() ? "" : " (" + inCheck.note + ")"));
        try {
            std::vector<std::string> answer;
            for (const Row& row : inCheck.binds.empty() ? Query(String(inCheck.sql)) : RunPrepared(inCheck)) {
                std::string line;
                for (std::size_t cell = 0; cell < row.size(); ++cell) {
                    line += (cell == 0 ? "" : "\t") + row[cell];
                }
                answer.push_back(line);
            }
            EXPECT_EQ(answer, inCheck.rows);
        } catch (const xException& error) {
            ADD_FAILURE() << error.get_ErrorString().toUtf8();
        }
    }

    void Change(const dates::Check& inCheck) {
        SCOPED_TRACE(inCheck.sql);
        if (std::getenv("QUILLFERN_DATE_TRACE")) {
            std::fprintf(stderr, "%s\n", inCheck.sql.c_str());
        }
        try {
            if (inCheck.binds.empty()) {
                Execute(String(inCheck.sql));
            } else {
                RunPrepared(inCheck);
            }
        } catch (const xException& error) {
            FAIL() << error.get_ErrorString().toUtf8();
        }
    }

    void ReopenAndForget() {
        mStatements.clear();
        mDatabase->Flush();
        Reopen();
    }

private:
    std::array<char16_t, 128> mZone{};
    std::map<std::string, smart_ptr<zsql::I_SqlStatement>> mStatements;
};

TEST_P(GeneratedDatesTest, GiveWhatTheCalendarGives) {
    const dates::Format format = DrawFormat(GetParam());
    dates::Writer writer(GetParam(), format);
    // Only a connection begins its weeks on Monday: it then has date settings of its own.
    TestClientHandler client;
    DTFormat connectionFormat;
    connectionFormat.weekStartsOnMonday = true;
    client.mSettings = &connectionFormat;
    const StValue<I_ClientHandler*> connection(GetClientContext()->mClientHandler,
                                               format.weekStartsOnMonday ? &client : nullptr);
    // The date settings belong to the database object, or to the connection, and not to the file: they are
    // set again after each open.
    const auto setFormat = [&] {
        constexpr std::array<const char*, 3> kOrders = {"MDY", "DMY", "YMD"};
        Execute(String(std::string("SET PROPERTY DateTimeFormat, DateSeparator OF DATABASE TO '") +
                       kOrders[static_cast<std::size_t>(format.order)] + "', '" + format.separator + "'"));
    };
    setFormat();
    Execute(String(writer.Table()));
    for (int step = 0; step < kStepsPerSeed; ++step) {
        if (step == kStepsPerSeed / 2) {
            ReopenAndForget();
            setFormat();
        }
        const int kind = step % 10;
        if (kind < 6) {
            Run(writer.NextCall());
        } else if (kind < 9) {
            Run(writer.NextQuery());
        } else {
            Change(writer.NextChange());
        }
        if (HasFatalFailure()) {
            return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedDatesTest, testing::ValuesIn(DateSeeds()));

}  // namespace
}  // namespace ork::test
