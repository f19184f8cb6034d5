#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/Support/CivilCalendar.h"

/// A plain model of the events of "master" and of their next runs in a zone with changes of the clocks, and
/// the writer of the statements that the generated events test runs against it.
namespace ork::test::events {

using civil::Moment;

/// The stored codes of the units.
enum class EUnit { kNone, kYear, kMonth, kWeek, kDay, kHour, kMinute, kSecond };

/// A zone and the rule of its changes of the clocks, as the zone has kept it since 2008 and keeps it in the
/// years after: the summer hour from the last Sunday of March to the last of October at 01:00 UTC (kEurope),
/// from the second Sunday of March to the first of November at 02:00 of the local clock (kAmerica), or from
/// the first Sunday of October to the first of April (kAustralia).
struct Zone {
    enum class ERule { kNone, kEurope, kAmerica, kAustralia };
    const char* name;
    int standardOffset;  ///< Seconds ahead of UTC outside the summer.
    ERule rule;
};

inline constexpr Zone kZones[] = {{"UTC", 0, Zone::ERule::kNone},
                                  {"Europe/Berlin", 3600, Zone::ERule::kEurope},
                                  {"America/New_York", -5 * 3600, Zone::ERule::kAmerica},
                                  {"Australia/Sydney", 10 * 3600, Zone::ERule::kAustralia}};

/// The wall clock of a zone against the seconds of UTC.
class ZoneModel {
public:
    explicit ZoneModel(const Zone& inZone) : mZone(inZone) {}

    int OffsetAt(std::int64_t inUtc) const;
    /// The instant of a wall time: of one that the clocks repeat the earlier (inFirst) or the later; one that
    /// they skip is read with the offset after the change (inFirst), or before it, so that 02:30 becomes
    /// 03:30.
    std::int64_t UtcOf(const Moment& inWall, bool inFirst) const;
    Moment WallOf(std::int64_t inUtc) const;
    bool HasChanges() const { return mZone.rule != Zone::ERule::kNone; }
    /// The instants at which the summer hour of the UTC year begins and ends; none without changes.
    std::optional<std::pair<std::int64_t, std::int64_t>> ChangesOf(std::int32_t inYear) const;

private:
    Zone mZone;
};

/// The columns of an event's schedule.
struct Schedule {
    std::optional<Moment> executeAt;
    int count = 0;
    EUnit unit = EUnit::kNone;
    std::optional<Moment> starts;
    std::optional<Moment> ends;
};

/// The next run after inNow, or none: a recurring event's inside its window, start excluded, none after its
/// end; a one-shot event's when it has not run.
std::optional<Moment> NextRun(const Schedule& inSchedule, const std::optional<Moment>& inLastExecuted,
                              const Moment& inNow, const ZoneModel& inZone);

/// A time that a statement took from the clock, known to lie between two readings until it is read back.
struct Taken {
    Moment low, high;
    bool IsKnown() const { return low == high; }
};

struct Event {
    bool enabled = true;
    bool preserve = false;
    std::string action;
    std::optional<std::string> comment;
    Taken created;
    std::optional<Taken> modified;
    std::optional<Moment> lastExecuted;
    Schedule schedule;
    /// A CURRENT_TIMESTAMP of the schedule, AT or a default STARTS, until it is read back.
    std::optional<Taken> scheduleTaken;
    std::optional<std::string> database;
};

/// The events by name, and the registered databases.
struct Model {
    std::map<std::string, Event> events;
    std::vector<std::string> databases = {"shop.zdb", "books.zdb"};
};

/// A statement and what it must do: fail with that code, or change the model as Apply says, given the
/// clock's readings before and after it ran.
struct Step {
    enum class EKind { kStatement, kFlush, kReopen };
    EKind kind = EKind::kStatement;
    std::string sql;
    std::uint32_t error = 0;
    /// The number of records that it reports changed.
    std::optional<std::uint32_t> affected;
    std::function<void(Model&, const Moment&, const Moment&)> apply;
};

std::string WriteMoment(const Moment& inAt);
/// Reads the text of a date-time as the listing writes it; none for NULL.
std::optional<Moment> ReadMoment(const std::string& inText);

/// Draws the statements of one seed, at the edges of the calendar and of the zone's changes of the clocks.
class Writer {
public:
    Writer(std::uint32_t inSeed, const ZoneModel& inZone, const Moment& inNow);

    Step Next(const Model& inModel);
    /// Moments at which to ask the host's function for the next run of the event.
    std::vector<Moment> NowsFor(const Event& inEvent);
    /// Seconds to add to a moment, within a year and a month.
    std::int32_t DrawSeconds();

private:
    int Below(int inCount) { return static_cast<int>(mRandom() % static_cast<std::uint32_t>(inCount)); }
    bool OneIn(int inCount) { return Below(inCount) == 0; }
    std::int64_t Between(std::int64_t inFirst, std::int64_t inLast);

    std::string DrawName(const Model& inModel, bool inExisting);
    Moment DrawMoment();
    /// A schedule clause and what it writes; no schedule when it must be refused with outError.
    std::string DrawSchedule(Schedule& outSchedule, bool& outTakesNow, std::uint32_t& outError);
    std::string DrawInterval(int& outCount, EUnit& outUnit);

    Step Create(const Model& inModel);
    Step Alter(const Model& inModel);
    Step Drop(const Model& inModel);
    Step RunByHost(const Model& inModel);
    Step ChangeDatabases(const Model& inModel);

    std::mt19937 mRandom;
    ZoneModel mZone;
    Moment mNow;
};

}  // namespace ork::test::events
