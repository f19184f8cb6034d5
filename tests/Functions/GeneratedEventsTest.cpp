/*
 * Runs a random sequence of event statements against a real "master.zdb" and a plain model, and
 * compares the two after every step. Run executes a statement between two clock readings and lets
 * the step change mModel. CheckListing then holds SHOW EVENTS against the model, and
 * CheckHostCalendar asks the kernel's schedule function for next runs at chosen moments.
 * CheckListing must go first: it fills in the times that statements took from the clock, and
 * CheckHostCalendar skips an event whose schedule still lacks one. The seed picks the zone, which
 * the fixture sets for the whole process and restores at the end.
 */
#include <unicode/ucal.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <set>

#include "ORK/publ/Database/ORK_RequireObjects.h"
#include "ORK/publ/Kernel/ORK_EventSchedule.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "tests/Functions/GeneratedEventsModel.h"
#include "tests/Support/ExpectError.h"
#include "tests/Support/Seeds.h"
#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

using events::Moment;

// Flushes and reopens count as steps too, not only statements.
constexpr int kStepsPerSeed = 60;

/// The seeds to run: QUILLFERN_EVENT_SEEDS=FIRST:COUNT, a few otherwise.
std::vector<std::uint32_t> EventSeeds() {
    // Without the variable these are seeds 1 to 8, which visit each of the four zones twice.
    return Seeds("QUILLFERN_EVENT_SEEDS", 1, 8);
}

// The seed modulo the number of zones: 1 gives Europe/Berlin, 4 gives UTC and 5 gives Berlin
// again. A new entry in kZones therefore moves existing seeds to other zones.
const events::Zone& ZoneOf(std::uint32_t inSeed) {
    return events::kZones[inSeed % std::size(events::kZones)];
}

Moment ToMoment(DateTimeEncoded inAt) {
    const DateParts date = DecodeDate(DateOf(inAt));
    const TimeParts time = DecodeTime(TimeOf(inAt));
    return {date.year, date.month, date.day, time.hours, time.minutes, time.seconds, time.milliseconds};
}

DateTimeEncoded Encoded(const Moment& inAt) {
    return EncodeDateTime({inAt.year, inAt.month, inAt.day},
                          {inAt.hour, inAt.minute, inAt.second, inAt.millisecond});
}

// Wall time in the seed's zone, not UTC, because the constructor has set TZ by the time this is
// called.
Moment ClockNow() {
    return ToMoment(GetCurrentDateTime());
}

// "NULL" is also what the listing shows for a missing time, so the result compares directly with a
// cell.
std::string Written(const std::optional<Moment>& inAt) {
    return inAt ? events::WriteMoment(*inAt) : "NULL";
}

/// The events of "master", which is the test's own database here, made as a host makes it.
class GeneratedEventsTest : public SqlTest, public testing::WithParamInterface<std::uint32_t> {
protected:
    GeneratedEventsTest()
        : SqlTest(StartedKernel::kDefaultCacheSize, "master.zdb"), mZone(ZoneOf(GetParam())) {
        // The clock reads the process's zone and the calendar ICU's: both are the seed's.
        if (const char* zone = std::getenv("TZ")) {
            // Copied into a string, since the setenv below may invalidate the pointer that getenv
            // returned.
            mOldTz = zone;
        }
        setenv("TZ", ZoneOf(GetParam()).name, 1);
        tzset();
        UErrorCode status = U_ZERO_ERROR;
        // The old ICU zone has to be read before the new one is set, or the destructor would have
        // nothing to go back to.
        ucal_getDefaultTimeZone(mOldZone.data(), mOldZone.size(), &status);
        const String zone(ZoneOf(GetParam()).name);
        ucal_setDefaultTimeZone(reinterpret_cast<const UChar*>(zone.view().data()), &status);
        // The two databases must be the ones that a fresh Model lists, and sysevent starts empty
        // as its events do. ON DELETE SET NULL keeps the events of a removed database, which then
        // belong to none.
        Execute(
            "CREATE TABLE sysdatabase (fld_name VARCHAR(256) UNIQUE); "
            "CREATE TABLE sysevent (fld_name VARCHAR(64) UNIQUE NOT NULL, fld_enabled BOOLEAN, "
            "fld_preserve_on_completion BOOLEAN, fld_action TEXT, fld_comment VARCHAR(1024), fld_created "
            "DATETIME, "
            "fld_modified DATETIME, fld_last_executed DATETIME, fld_execute_at DATETIME, fld_interval_value "
            "USHORT, "
            "fld_interval_unit USHORT, fld_starts DATETIME, fld_ends DATETIME, fld_sysdatabase_ptr OBJECTPTR "
            "CONSTRAINT Lnk_sysevent_sysdatabase REFERENCES sysdatabase ON DELETE SET NULL); "
            "INSERT INTO sysdatabase VALUES ('shop.zdb'), ('books.zdb')");
    }

    ~GeneratedEventsTest() override {
        if (mOldTz) {
            setenv("TZ", mOldTz->c_str(), 1);
        } else {
            // A TZ that was absent must be removed again; an empty value would not be the same as
            // no value.
            unsetenv("TZ");
        }
        tzset();
        UErrorCode status = U_ZERO_ERROR;
        ucal_setDefaultTimeZone(mOldZone.data(), &status);
    }

    // Carries out one step and, if it is a statement that passes as expected, applies it to the
    // model. A refused statement leaves the model as it was, so the next listing also proves that
    // the refusal changed nothing.
    void Run(const events::Step& inStep) {
        if (std::getenv("QUILLFERN_EVENT_TRACE")) {
            std::fprintf(stderr, "%s\n",
                         inStep.kind == events::Step::EKind::kStatement ? inStep.sql.c_str()
                         : inStep.kind == events::Step::EKind::kFlush   ? "-- flush"
                                                                        : "-- reopen");
        }
        // Neither a flush nor a reopen touches the model: the events must look the same
        // afterwards.
        if (inStep.kind == events::Step::EKind::kFlush) {
            mDatabase->Flush();
            return;
        }
        if (inStep.kind == events::Step::EKind::kReopen) {
            mDatabase->Flush();
            Reopen();
            return;
        }
        // The two readings enclose the statement, so a time that it took from the clock lies
        // between them. Apply receives both as the bounds.
        const Moment before = ClockNow();
        try {
            const std::uint32_t affected = Execute(String(inStep.sql));
            const Moment after = ClockNow();
            if (inStep.error != 0) {
                ADD_FAILURE() << "passed, not refused with 0x" << std::hex << inStep.error;
                return;
            }
            if (inStep.affected) {
                EXPECT_EQ(affected, *inStep.affected);
            }
            inStep.apply(mModel, before, after);
        } catch (const xException& error) {
            // A step that should pass has error 0, so an exception with any other code fails here
            // as well.
            EXPECT_EQ(error.get_ErrorCode(), inStep.error)
                << std::hex << "0x" << error.get_ErrorCode() << ": " << error.get_ErrorString().toUtf8();
        }
    }

    /// A time that the statement took from the clock, read back when the listing shows one within bounds.
    static void Adopt(events::Taken& ioTaken, const std::optional<Moment>& inShown) {
        // Bounds are inclusive. A shown time outside them is not adopted; the range then stays
        // open, is written as "between ... and ...", and fails the comparison with the row.
        if (inShown && *inShown >= ioTaken.low && *inShown <= ioTaken.high) {
            ioTaken = {*inShown, *inShown};
        }
    }

    // Hides the free function of the same name inside the class, which is why Expected writes
    // test::Written for optional moments.
    static std::string Written(const events::Taken& inTaken) {
        return inTaken.IsKnown() ? events::WriteMoment(inTaken.low)
                                 : "between " + events::WriteMoment(inTaken.low) + " and " +
                                       events::WriteMoment(inTaken.high);
    }

    /// Learns from the row the times that the statements took from the clock.
    void AdoptTimes(events::Event& ioEvent, const Row& inRow) {
        Adopt(ioEvent.created, events::ReadMoment(inRow[6]));
        if (ioEvent.modified) {
            Adopt(*ioEvent.modified, events::ReadMoment(inRow[7]));
        }
        if (!ioEvent.scheduleTaken) {
            return;
        }
        events::Taken taken = *ioEvent.scheduleTaken;
        // Finds the cell that holds the pending time. A filled column 9 means a one-shot event,
        // whose time is its AT; otherwise the time is the STARTS in column 12. With a time already
        // in the schedule, 0 stands for no cell to read.
        const std::size_t column = ioEvent.schedule.executeAt || ioEvent.schedule.starts ? 0
                                   : inRow[9] != "NULL"                                  ? 9
                                                                                         : 12;
        if (column == 9) {
            // A minute after the clock, without its milliseconds.
            const auto minuteOn = [&](Moment inAt) {
                inAt.millisecond = 0;
                // The minute is added in UTC, so it survives a change of the clocks: in Berlin,
                // 01:59:30 on the last Sunday of March becomes 03:00:30, not 02:00:30.
                return mZone.WallOf(mZone.UtcOf(inAt, false) + 60);
            };
            // Dropping the milliseconds can close the range by itself: readings of 10:15:30.250
            // and 10:15:30.900 both give 10:16:30.000, so the time is known without the row, and
            // Expected still checks the row against it.
            taken = {minuteOn(taken.low), minuteOn(taken.high)};
        }
        if (column != 0) {
            Adopt(taken, events::ReadMoment(inRow[column]));
        }
        if (taken.IsKnown()) {
            (column == 9 ? ioEvent.schedule.executeAt : ioEvent.schedule.starts) = taken.low;
            // From here on the time is an ordinary part of the schedule, and NextRun can work with
            // it.
            ioEvent.scheduleTaken.reset();
        }
    }

    /// The row that the listing of every event must show, all but the next run.
    std::vector<std::string> Expected(const events::Event& inEvent, const std::string& inName) const {
        // Indexed by the stored code of EUnit, so the order must follow that enum: kWeek is 3 and
        // gives "Week". A schedule without a unit shows "Unknown".
        constexpr std::array<const char*, 8> kUnits = {"Unknown", "Year", "Month",  "Week",
                                                       "Day",     "Hour", "Minute", "Second"};
        const events::Schedule& schedule = inEvent.schedule;
        return {inName,
                inEvent.database.value_or("NULL"),
                inEvent.enabled ? "1" : "0",
                inEvent.preserve ? "1" : "0",
                inEvent.action,
                inEvent.comment.value_or("NULL"),
                Written(inEvent.created),
                inEvent.modified ? Written(*inEvent.modified) : "NULL",
                test::Written(inEvent.lastExecuted),
                test::Written(schedule.executeAt),
                std::to_string(schedule.count),
                kUnits[static_cast<std::size_t>(schedule.unit)],
                test::Written(schedule.starts),
                test::Written(schedule.ends)};
    }

    /// Times as the model writes them, so that a millisecond shown or not makes no difference.
    static std::vector<std::string> Normalized(Row inRow) {
        // The time columns of the full listing, in the order of Expected; 14 is the next run. A
        // "NULL" cell yields no moment and stays as it is.
        for (const std::size_t column : {6, 7, 8, 9, 12, 13, 14}) {
            if (const auto at = events::ReadMoment(inRow[column])) {
                inRow[column] = events::WriteMoment(*at);
            }
        }
        // Cuts off the next run, which depends on the clock and is compared separately.
        inRow.resize(14);
        return inRow;
    }

    // Compares both ways: a listed event must be in the model, and an event of the model must be
    // listed. On the way it completes the model's times from the rows.
    void CheckListing() {
        const Moment before = ClockNow();
        const Rows rows = Query("SHOW EVENTS");
        const Moment after = ClockNow();
        std::set<std::string> listed;
        for (const Row& row : rows) {
            // Guards the fixed indexes below, up to row[14]. A failure leaves only this method, so
            // the test itself has to look at HasFailure.
            ASSERT_EQ(row.size(), 15u);
            listed.insert(row[0]);
            const auto found = mModel.events.find(row[0]);
            if (found == mModel.events.end()) {
                ADD_FAILURE() << "listed, but dropped: " << row[0];
                continue;
            }
            events::Event& event = found->second;
            // Must precede the comparison, which would otherwise meet open ranges instead of
            // times.
            AdoptTimes(event, row);
            EXPECT_EQ(Normalized(row), Expected(event, row[0]));
            if (event.scheduleTaken) {
                continue;
            }
            // The listing's clock lies between the two readings, and the next run with it.
            const auto nextAt = [&](const Moment& inNow) {
                // NextRun does not see whether an event is enabled, so a disabled one is given no
                // next run here.
                return event.enabled ? events::NextRun(event.schedule, event.lastExecuted, inNow, mZone)
                                     : std::nullopt;
            };
            const std::string& shown = row[14];
            const std::optional<Moment> next = events::ReadMoment(shown);
            const std::optional<Moment> early = nextAt(before);
            const std::optional<Moment> late = nextAt(after);
            // Both answers are right when a run falls between the readings. For an event of every
            // minute, a clock going from 10:04:59.990 to 10:05:00.010 allows 10:05:00 as well as
            // 10:06:00.
            EXPECT_TRUE(next == early || next == late)
                << row[0] << ": next run " << shown << ", not " << test::Written(early) << " or "
                << test::Written(late) << " (now from " << events::WriteMoment(before) << " to "
                << events::WriteMoment(after) << ")";
        }
        for (const auto& [name, event] : mModel.events) {
            EXPECT_TRUE(listed.contains(name)) << "not listed: " << name;
        }

        // The listings of one database have no column of its name, and the same other columns.
        const auto namesOf = [&](const char* inShow) {
            std::set<std::string> names;
            for (Row row : Query(inShow)) {
                EXPECT_EQ(row.size(), 14u);
                names.insert(row[0]);
                const auto found = mModel.events.find(row[0]);
                if (found != mModel.events.end() && row.size() == 14) {
                    // Puts the model's own database name at index 1, so that the other columns
                    // line up with the full listing. That cell then matches by construction;
                    // whether the filter chose the right events is checked by the returned names.
                    row.insert(row.begin() + 1, found->second.database.value_or("NULL"));
                    EXPECT_EQ(Normalized(row), Expected(found->second, row[0])) << inShow;
                }
            }
            return names;
        };
        // Events of "books.zdb" go into neither set, so a filtered listing that shows one fails.
        std::set<std::string> ofShop, ofNone;
        for (const auto& [name, event] : mModel.events) {
            if (event.database == "shop.zdb") {
                ofShop.insert(name);
            } else if (!event.database) {
                ofNone.insert(name);
            }
        }
        EXPECT_EQ(namesOf("SHOW EVENTS FROM Shop"), ofShop);
        EXPECT_EQ(namesOf("SHOW EVENTS FROM \"\""), ofNone);
    }

    /// The calendar's sum of a moment and elapsed seconds, as text and as a time of day.
    void CheckAddedSeconds(CalendarFacilities& ioCalendar, const Moment& inAt, std::int32_t inSeconds) {
        // Elapsed time is added in UTC. A wall time that the clocks repeat is read as the later
        // one: in Berlin in October, the second 02:30 plus 3600 seconds is 03:30.
        const Moment sum = mZone.WallOf(mZone.UtcOf(inAt, false) + inSeconds);
        // The model knows the changes of the clocks only from 2008 on, so an earlier sum can be
        // checked only in a zone without them.
        if (sum.year < (mZone.HasChanges() ? 2008 : 1) || sum.year > 9999) {
            return;
        }
        char text[48];
        // The expected text has an unpadded year and always ends in ":000", whatever milliseconds
        // the moment had.
        std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d:%02d:000", sum.year, sum.month, sum.day,
                      sum.hour, sum.minute, sum.second);
        EXPECT_EQ(ioCalendar.Add_AsSeconds(Encoded(inAt), inSeconds).toUtf8(), text)
            << events::WriteMoment(inAt) << " + " << inSeconds << " s";
        // This call returns only the time of day, so a sum that crosses midnight loses its date
        // here; the text above covers the date.
        EXPECT_EQ(ioCalendar.Add_Seconds(Encoded(inAt), inSeconds), sum.SecondOfDay())
            << events::WriteMoment(inAt) << " + " << inSeconds << " s";
    }

    /// What the host's function gives at moments of our choosing, with the clock out of the way.
    void CheckHostCalendar(events::Writer& ioWriter) {
        I_TableEx& table = RequireTable(*mDatabase, u"sysevent");
        const auto field = [&](const char16_t* inName) { return &RequireField(table, inName); };
        const EventScheduleFields fields = {.intervalValue = field(u"fld_interval_value"),
                                            .intervalUnit = field(u"fld_interval_unit"),
                                            .executeAt = field(u"fld_execute_at"),
                                            .starts = field(u"fld_starts"),
                                            .ends = field(u"fld_ends"),
                                            .lastExecuted = field(u"fld_last_executed")};
        I_FieldEx& name = *field(u"fld_name");
        CalendarFacilities calendar;
        const smart_ptr<I_RowSet> records = table.SelectAllRecords();
        RowSetIterator iterator(*records);
        for (RecID record = iterator.FirstItem(); record != 0; record = iterator.NextItem()) {
            // Selects the record that the field pointers read from, so it must come before the
            // name is read and before the schedule function gets the fields.
            table.put_RecID(record);
            const std::string eventName = name.get_Value()->get_String().toUtf8();
            const auto found = mModel.events.find(eventName);
            // With its schedule time still unknown, the model cannot say when the event runs next.
            if (found == mModel.events.end() || found->second.scheduleTaken) {
                continue;
            }
            const events::Event& event = found->second;
            for (const Moment& now : ioWriter.NowsFor(event)) {
                if (mZone.HasChanges() && now.year < 2008) {
                    continue;
                }
                EventSchedule schedule;
                // Also fills in schedule, which is checked below. The enabled flag is not among
                // the fields, so disabled events are computed too and compared with NextRun
                // directly.
                const DateTimeEncoded next = GetEffectiveStartTime(fields, Encoded(now), calendar, schedule);
                const std::optional<Moment> expected =
                    events::NextRun(event.schedule, event.lastExecuted, now, mZone);
                EXPECT_EQ(next == kNeverDateTime ? "NULL" : events::WriteMoment(ToMoment(next)),
                          test::Written(expected))
                    << eventName << " at " << events::WriteMoment(now);
                EXPECT_EQ(schedule.count, event.schedule.count) << eventName;
                EXPECT_EQ(static_cast<int>(schedule.unit), static_cast<int>(event.schedule.unit))
                    << eventName;
                // An event without an AT time counts as recurring.
                EXPECT_EQ(schedule.isRecurring, !event.schedule.executeAt) << eventName;
                CheckAddedSeconds(calendar, now, ioWriter.DrawSeconds());
            }
        }
    }

    events::ZoneModel mZone;
    events::Model mModel;

private:
    std::optional<std::string> mOldTz;
    // Ends in a zero as ICU wrote it, and goes back to ICU unchanged in the destructor.
    std::array<UChar, 128> mOldZone{};
};

TEST_P(GeneratedEventsTest, ListAndScheduleAsTheCalendarSays) {
    events::Writer writer(GetParam(), mZone, ClockNow());
    // The model starts with only "shop.zdb" and "books.zdb", so this name must be refused.
    EXPECT_ERROR(ERR_DB_NOT_FOUND, Query("SHOW EVENTS FROM nowhere"));
    for (int step = 0; step < kStepsPerSeed; ++step) {
        const events::Step next = writer.Next(mModel);
        // Adds the step's number and SQL to any failure reported inside the helpers.
        SCOPED_TRACE("step " + std::to_string(step) + ": " + next.sql);
        Run(next);
        CheckListing();
        CheckHostCalendar(writer);
        // Stops at the first bad step: model and database may have parted, and later failures
        // would only repeat it.
        if (HasFailure()) {
            return;
        }
    }
}

// The seeds are read from the environment when GoogleTest registers the tests, before any of them
// runs.
INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedEventsTest, testing::ValuesIn(EventSeeds()));

}  // namespace
}  // namespace ork::test
