/*
 * Runs random statements from a seeded generator against a database and checks that SQL reads back
 * what the generator's model holds. Run builds the schema, then TakeStep runs one statement at a
 * time, tells the generator how it ended and calls Compare. Where a statement may leave part of
 * its work, TakeKeptWork checks what is there and makes it the model's new state. A check that
 * finds a difference reports it and returns false, which ends the run, because later steps would
 * start from a model that no longer fits. A clone and a reopened database are checked last.
 */
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "ORK/publ/Quillfern.h"
#include "ZShared/Errors/ErrorTable.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"
#include "tests/Links/LinksGenerator.h"
#include "tests/Support/Seeds.h"
#include "tests/Support/SqlTest.h"

// QUILLFERN_LINK_SEEDS=FIRST:COUNT runs those seeds in place of the few that run by default.
// QUILLFERN_LINK_TRACE=1 writes every statement to the error stream.

namespace ork::test {
namespace {

using Gen = LinksGenerator;
using EKind = Gen::EKind;
using RecID = Gen::RecID;
using Pair = Gen::Pair;

constexpr int kSteps = 120;
// Used in place of kSteps when the generator has a large table.
constexpr int kLargeSteps = 30;

std::vector<std::uint32_t> SeedsToRun() {
    // Seed 5 has a table of tens of thousands of records.
    return Seeds("QUILLFERN_LINK_SEEDS", 5, 4);
}

std::string NameOf(ErrorCode inCode) {
    // A code that is not in the table is given as its number, so a message still tells which error
    // it was.
    const ErrorCodeInfo* row = FindErrorByCode(inCode);
    return row ? std::string(row->name) : std::to_string(inCode);
}

// Writes a missing value as the word that the queries return for it, so that both sides read
// alike.
std::string Text(const std::optional<std::int64_t>& inValue) {
    return inValue ? std::to_string(*inValue) : "NULL";
}

std::string Describe(const std::multiset<std::string>& inItems) {
    std::string text;
    std::size_t shown = 0;
    for (const std::string& item : inItems) {
        // Stops after twelve items and gives the full count instead: of 15 items it shows 12, then
        // "... (15)".
        if (++shown > 12) {
            return text + " ... (" + std::to_string(inItems.size()) + ")";
        }
        text += (text.empty() ? "" : " ") + item;
    }
    return "{" + text + "}";
}

/// What one side differs in from the other, for a message.
std::string Difference(const std::multiset<std::string>& inOurs, const std::multiset<std::string>& inModel) {
    std::multiset<std::string> extra;
    std::multiset<std::string> missing;
    // Both sets are sorted, as set_difference requires, and repeated items count. A row read twice
    // that the model has once therefore shows up as read also.
    std::ranges::set_difference(inOurs, inModel, std::inserter(extra, extra.end()));
    std::ranges::set_difference(inModel, inOurs, std::inserter(missing, missing.end()));
    return "read also " + Describe(extra) + ", lacks " + Describe(missing);
}

/// The partners of each record on each side of a link.
class Partners {
public:
    explicit Partners(const std::set<Pair>& inPairs) {
        // Indexes the pairs from both ends, so that the checks can ask for one record's partners
        // without going through all pairs. Pairs 1-3 and 2-3 give 1 and 2 as the partners of 3
        // from the right.
        for (const Pair& pair : inPairs) {
            mFromLeft[pair[0]].push_back(pair[1]);
            mFromRight[pair[1]].push_back(pair[0]);
        }
    }

    const std::vector<RecID>& Of(RecID inRecID, bool inFromLeft) const {
        // The result is a reference, so the empty list has to outlive the call. Lists that were
        // found live as long as this object.
        static const std::vector<RecID> kNone;
        const auto& partners = inFromLeft ? mFromLeft : mFromRight;
        const auto found = partners.find(inRecID);
        return found == partners.end() ? kNone : found->second;
    }

private:
    std::map<RecID, std::vector<RecID>> mFromLeft;
    std::map<RecID, std::vector<RecID>> mFromRight;
};

// One run for one seed, which is the test's parameter. The generator holds the model; this class
// holds the database and the comparisons.
class GeneratedLinksTest : public SqlTest, public testing::WithParamInterface<std::uint32_t> {
protected:
    // The generator is handed a way to query the database through this fixture, so it must not be
    // used after the fixture is gone.
    GeneratedLinksTest()
        : mGenerator(GetParam(), [this](const std::string& inSql) { return Query(String(inSql)); }) {}

    void Run() {
        if (mGenerator.get_HasLarge()) {
            MakeCountingTables();
        }
        for (const std::string& statement : mGenerator.Schema()) {
            Trace(statement);
            Execute(String(statement));
        }
        // The schema statements may fill tables too. The model has to take over the records before
        // the first comparison can hold.
        mGenerator.TakeRecords();
        if (!Compare("after the schema")) {
            return;
        }
        const int steps = mGenerator.get_HasLarge() ? kLargeSteps : kSteps;
        for (mStep = 1; mStep <= steps; ++mStep) {
            if (!TakeStep()) {
                return;
            }
        }
        // The loop leaves mStep one past the last step, so a mismatch found from here on is
        // reported as step 121, or 31 with a large table.
        if (!CompareClone()) {
            return;
        }
        Reopen();
        if (Compare("after the last reopen")) {
            // The pairs can read correctly while something inside the file is damaged, so the
            // database also checks itself at the end.
            EXPECT_TRUE(mDatabase->Diagnose(nullptr, EVerboseLevel::kNone));
        }
    }

private:
    bool TakeStep() {
        static const bool isTracing = std::getenv("QUILLFERN_LINK_TRACE") != nullptr;
        if (isTracing) {
            // Has to be taken before Next, so that it shows the state in which the statement found
            // the model.
            mModelBefore = DumpModel();
        }
        const Gen::Step step = mGenerator.Next();
        // Noted before it runs, so that the list in a failure message ends with the statement at
        // fault. Flush and reopen are written as SQL comments.
        Remember(step.isFlush ? "-- flush" : step.isReopen ? "-- reopen" : step.sql);
        if (step.isFlush) {
            mDatabase->Flush();
            return Compare("after a flush");
        }
        if (step.isReopen) {
            Reopen();
            return Compare("after a reopen");
        }
        // An empty error means success from here on. The count stays 0 if the statement throws.
        std::string error;
        std::uint32_t count = 0;
        try {
            count = Execute(String(step.sql));
        } catch (const xException& failure) {
            error = NameOf(failure.get_ErrorCode());
            Trace("  failed: " + error + ": " + failure.what());
        }
        // The model has to learn the outcome before it is compared with the database.
        mGenerator.Done(step, !error.empty());
        // A DELETE of all records applies each link's rule to them at once, where one of some records goes
        // from record to record: under RESTRICT the first is refused where the second, which meets the
        // leaves first, succeeds. Either way what it leaves must be a part of what there was.
        if (step.isOrderDependent && step.mustFail == error.empty()) {
            ++mOrderDependent;
            Trace("  order dependent");
            // TakeKeptWork reads the model as the state before the statement, so the statement's
            // effect on the model has to be taken back first.
            mGenerator.Undo();
            return TakeKeptWork(step.kind) && Compare(step.kind);
        }
        if (step.mustFail && error.empty()) {
            return Mismatch(step.kind,
                            "succeeded, and must fail" + (step.error.empty() ? "" : " with " + step.error));
        }
        if (!step.mustFail && !error.empty()) {
            return Mismatch(step.kind, "failed with " + error);
        }
        // step.error may list several names parted by "|". The bars around both sides allow whole
        // names only: if ERR_LINK_CONVERT is required, ERR_LINK does not pass for it. An empty
        // list accepts whichever error came.
        if (step.mustFail && !step.error.empty() &&
            ("|" + step.error + "|").find("|" + error + "|") == std::string::npos) {
            return Mismatch(step.kind, "failed with " + error + ", and must with " + step.error);
        }
        if (!step.mustFail && step.count && count != *step.count) {
            return Mismatch(
                step.kind, "reported " + std::to_string(count) + ", and must " + std::to_string(*step.count));
        }
        // The model cannot tell how far such a statement got, so it takes over what the database
        // holds before the comparison below.
        if (step.mayKeepSomeWork && !TakeKeptWork(step.kind)) {
            return false;
        }
        const bool isLarge = mGenerator.get_HasLarge();
        // With a large table only steps 10, 20 and 30 get the whole comparison. The others still
        // check the small tables and the pairs of each live link.
        return Compare(step.kind, !isLarge || mStep % 10 == 0);
    }

    // What SQL reads

    std::map<RecID, Gen::Record> ReadRecords(const Gen::Table& inTable) {
        // The columns of the links follow the three fixed ones in the order of inTable.columns, so
        // refs[c] belongs to columns[c] and is read from row[c + 3]. RecID, id and v are parsed as
        // numbers and must not be NULL.
        std::string columns = "RecID, id, v";
        for (const std::string& column : inTable.columns) {
            columns += ", " + column;
        }
        std::map<RecID, Gen::Record> records;
        for (const Row& row : Query(String("SELECT " + columns + " FROM " + inTable.name))) {
            Gen::Record& record = records[static_cast<RecID>(std::stoul(row[0]))];
            record.id = std::stoll(row[1]);
            record.v = std::stoll(row[2]);
            for (std::size_t c = 3; c < row.size(); ++c) {
                record.refs.push_back(row[c] == "NULL" ? std::nullopt
                                                       : std::optional<std::int64_t>(std::stoll(row[c])));
            }
        }
        return records;
    }

    std::set<Pair> ReadPairs(const std::string& inSql) {
        // Unlike ReadItems, this lets an error of the query pass to the caller, and a repeated
        // pair is kept once.
        std::set<Pair> pairs;
        for (const Row& row : Query(String(inSql))) {
            pairs.insert({static_cast<RecID>(std::stoul(row[0])), static_cast<RecID>(std::stoul(row[1]))});
        }
        return pairs;
    }

    static std::multiset<std::string> Items(const std::set<Pair>& inPairs, bool inIsTurned = false) {
        std::multiset<std::string> items;
        for (const Pair& pair : inPairs) {
            // Turned, the pair 1-3 becomes "3-1", as a query reads it that starts from the right
            // side.
            items.insert(inIsTurned ? std::to_string(pair[1]) + "-" + std::to_string(pair[0])
                                    : std::to_string(pair[0]) + "-" + std::to_string(pair[1]));
        }
        return items;
    }

    std::multiset<std::string> ReadItems(const std::string& inSql, std::string& outError) {
        // A multiset, because a join that returns a row twice is a mistake that a set would hide.
        // The order of the rows does not matter.
        std::multiset<std::string> items;
        outError.clear();
        try {
            for (const Row& row : Query(String(inSql))) {
                std::string item;
                for (const std::string& value : row) {
                    item += (item.empty() ? "" : "-") + value;
                }
                items.insert(item);
            }
        } catch (const xException& failure) {
            // The error goes back by name rather than as an exception, so the caller must look at
            // outError before it trusts the items.
            outError = NameOf(failure.get_ErrorCode());
        }
        return items;
    }

    /// Runs the query, whose rows joined by "-" must be the expected items; false with a failure otherwise.
    bool Expect(const std::string& inWhat, const std::string& inSql,
                const std::multiset<std::string>& inItems) {
        // The error is looked at first: a failed query gives no rows, which would otherwise pass
        // where no items are expected.
        std::string error;
        const auto items = ReadItems(inSql, error);
        if (!error.empty()) {
            return Mismatch(inWhat, "failed with " + error + ": " + inSql);
        }
        if (items != inItems) {
            return Mismatch(inWhat, Difference(items, inItems) + ": " + inSql);
        }
        return true;
    }

    bool ExpectFailure(const std::string& inWhat, const std::string& inSql) {
        std::string error;
        const auto items = ReadItems(inSql, error);
        // Whichever error the query gives is accepted; only success is a mismatch.
        return !error.empty() || Mismatch(inWhat, "succeeded, and must fail: " + inSql);
    }

    // The comparisons

    bool Compare(const std::string& inAfter, bool inIsWhole = true) {
        // Kept for the message of Mismatch. Records come before links, because the expected joins,
        // sums and paths are worked out from the model's records and would only repeat a
        // difference in them.
        mAfter = inAfter;
        const auto& tables = mGenerator.get_Tables();
        for (const Gen::Table& table : tables) {
            if ((inIsWhole || !table.isLarge) && !CompareRecords(table)) {
                return false;
            }
        }
        for (const Gen::Link& link : mGenerator.get_Links()) {
            // A dropped link stays in the model's list but can no longer be queried.
            if (!link.isLive) {
                continue;
            }
            const std::set<Pair> pairs = mGenerator.PairsOf(link);
            // Runs also when the comparison is not whole, so a step that spoils a link's pairs is
            // noticed at once.
            if (!Expect("LINK " + link.name, "LINK " + link.name, Items(pairs))) {
                return false;
            }
            const Partners partners(pairs);
            if (inIsWhole && !(CompareJoins(link, pairs, partners) && CompareAggregates(link, partners) &&
                               ComparePaths(link, partners) && CompareWalks(link, partners))) {
                return false;
            }
        }
        return !inIsWhole || CompareShow();
    }

    bool CompareRecords(const Gen::Table& inTable) {
        const auto records = ReadRecords(inTable);
        for (const auto& [recID, record] : inTable.records) {
            const auto found = records.find(recID);
            if (found == records.end()) {
                return Mismatch("records", inTable.name + " lacks the record " + std::to_string(recID));
            }
            if (found->second.id != record.id || found->second.v != record.v) {
                return Mismatch("records", inTable.name + " " + std::to_string(recID) + " holds id " +
                                               std::to_string(found->second.id) + ", v " +
                                               std::to_string(found->second.v) + " in place of " +
                                               std::to_string(record.id) + ", " + std::to_string(record.v));
            }
            for (std::size_t c = 0; c < record.refs.size(); ++c) {
                if (found->second.refs[c] != record.refs[c]) {
                    return Mismatch("records", inTable.name + " " + std::to_string(recID) + " holds " +
                                                   inTable.columns[c] + " = " + Text(found->second.refs[c]) +
                                                   " in place of " + Text(record.refs[c]));
                }
            }
        }
        // The loop above has found each record of the model, so a different size can only mean
        // that the database holds more. Only then is it worth looking for the extra one.
        if (records.size() != inTable.records.size()) {
            for (const auto& [recID, record] : records) {
                if (!inTable.records.contains(recID)) {
                    return Mismatch("records", inTable.name + " holds the record " + std::to_string(recID) +
                                                   " (id " + std::to_string(record.id) + ") too");
                }
            }
        }
        return true;
    }

    bool CompareJoins(const Gen::Link& inLink, const std::set<Pair>& inPairs, const Partners& inPartners) {
        const std::string& left = mGenerator.get_Tables()[inLink.left].name;
        const std::string& right = mGenerator.get_Tables()[inLink.right].name;
        const std::string& name = inLink.name;
        // Within one table the link's name does not tell which end x stands for, so the query has
        // to name the direction. Towards the parents x is the child, and the pairs are expected
        // turned.
        if (inLink.IsSelf()) {
            return Expect("join to the children",
                          "SELECT x.RecID, y.RecID FROM " + left + " x JOIN " + left + " y ON " + name +
                              " TO ChildDirection",
                          Items(inPairs)) &&
                   Expect("join to the parents",
                          "SELECT x.RecID, y.RecID FROM " + left + " x JOIN " + left + " y ON " + name +
                              " TO ParentDirection",
                          Items(inPairs, true));
        }
        // A left join also returns the left records without a partner. With the pair 1-3 and left
        // records 1 and 2, it gives 1-3 and 2-NULL.
        std::multiset<std::string> outer = Items(inPairs);
        for (const auto& [recID, record] : mGenerator.get_Tables()[inLink.left].records) {
            if (inPartners.Of(recID, true).empty()) {
                outer.insert(std::to_string(recID) + "-NULL");
            }
        }
        return Expect("join", "SELECT x.RecID, y.RecID FROM " + left + " x JOIN " + right + " y ON " + name,
                      Items(inPairs)) &&
               Expect("join from the right",
                      "SELECT x.RecID, y.RecID FROM " + right + " y JOIN " + left + " x ON " + name,
                      Items(inPairs)) &&
               Expect("left join",
                      "SELECT x.RecID, y.RecID FROM " + left + " x LEFT JOIN " + right + " y ON " + name,
                      outer) &&
               (!IsOnlyLinkBetween(inLink) ||
                Expect("list joined by its only link",
                       "SELECT x.RecID, y.RecID FROM " + right + " y, " + left + " x", Items(inPairs)));
    }

    bool IsOnlyLinkBetween(const Gen::Link& inLink) const {
        // The sets leave out the direction: links from table 0 to 1 and from 1 to 0 both give {0,
        // 1}. The link itself is counted too, hence 1, and it has to be live.
        return std::ranges::count_if(mGenerator.get_Links(), [&](const Gen::Link& inOther) {
                   return inOther.isLive &&
                          std::set{inOther.left, inOther.right} == std::set{inLink.left, inLink.right};
               }) == 1;
    }

    bool CompareAggregates(const Gen::Link& inLink, const Partners& inPartners) {
        const auto& tables = mGenerator.get_Tables();
        for (const bool fromLeft : {true, false}) {
            const Gen::Table& from = tables[fromLeft ? inLink.left : inLink.right];
            const Gen::Table& to = tables[fromLeft ? inLink.right : inLink.left];
            // Within one table the functions have to be told to look from child to parent. Between
            // two tables the one named first settles it.
            const std::string turn = inLink.IsSelf() && !fromLeft ? ", TOPARENT" : "";
            // The bracket stays open, because v and the turn may follow: COUNT_LINKED(t, l,
            // TOPARENT), but SUM_LINKED(t, l, v, TOPARENT).
            const std::string args = "(" + from.name + ", " + inLink.name;
            const std::string sql = "SELECT RecID, COUNT_LINKED" + args + turn + "), SUM_LINKED" + args +
                                    ", v" + turn + "), MIN_LINKED" + args + ", v" + turn + "), MAX_LINKED" +
                                    args + ", v" + turn + "), AVG_LINKED" + args + ", v" + turn + ") FROM " +
                                    from.name;
            std::multiset<std::string> items;
            std::multiset<std::string> enough;
            // 1 or 2, so records without partners never belong in the WHERE result.
            const std::size_t least = 1 + mGenerator.Random()() % 2;
            for (const auto& [recID, record] : from.records) {
                const auto& partners = inPartners.Of(recID, fromLeft);
                std::string item = std::to_string(recID) + "-" + std::to_string(partners.size());
                if (partners.empty()) {
                    // The count of no partners is 0, while sum, least, greatest and average are
                    // NULL.
                    item += "-NULL-NULL-NULL-NULL";
                } else {
                    std::int64_t sum = 0;
                    std::int64_t low = INT64_MAX;
                    std::int64_t high = INT64_MIN;
                    for (const RecID partner : partners) {
                        // Relies on PairsOf naming only records that the model holds; at throws
                        // otherwise.
                        const std::int64_t v = to.records.at(partner).v;
                        sum += v;
                        low = std::min(low, v);
                        high = std::max(high, v);
                    }
                    item += "-" + std::to_string(sum) + "-" + std::to_string(low) + "-" +
                            std::to_string(high) + "-" +
                            std::to_string(sum / static_cast<std::int64_t>(partners.size()));
                }
                items.insert(item);
                if (partners.size() >= least) {
                    enough.insert(std::to_string(recID));
                }
            }
            const std::string where = "SELECT RecID FROM " + from.name + " WHERE COUNT_LINKED" + args + turn +
                                      ") >= " + std::to_string(least);
            if (!Expect("aggregates over links", sql, items) ||
                !Expect("aggregate over links in WHERE", where, enough)) {
                return false;
            }
        }
        return true;
    }

    /// The paths that lead from each record of one side to at most one record, by a column or the link's
    /// name.
    bool ComparePaths(const Gen::Link& inLink, const Partners& inPartners) {
        const auto& tables = mGenerator.get_Tables();
        std::vector<std::pair<bool, std::string>> roads;  // from the left?, the path's head
        // Pointers and keys have a column on the right side that can start a path; a binary link
        // has none. The link's name serves only between two tables, and from the left only for
        // binary links. A binary link within one table therefore has no path to check.
        if (inLink.kind != EKind::kBinary) {
            roads.emplace_back(false, tables[inLink.right].columns[inLink.column]);
        }
        if (!inLink.IsSelf()) {
            roads.emplace_back(false, inLink.name);
            if (inLink.kind == EKind::kBinary) {
                roads.emplace_back(true, inLink.name);
            }
        }
        const int bound = static_cast<int>(mGenerator.Random()() % 100);
        for (const auto& [fromLeft, head] : roads) {
            const Gen::Table& from = tables[fromLeft ? inLink.left : inLink.right];
            const Gen::Table& to = tables[fromLeft ? inLink.right : inLink.left];
            std::multiset<std::string> values;
            std::multiset<std::string> below;
            bool isSeveral = false;
            for (const auto& [recID, record] : from.records) {
                const auto& partners = inPartners.Of(recID, fromLeft);
                // One record with two partners is enough to make the whole query fail, so this is
                // gathered over all records before either query runs.
                isSeveral = isSeveral || partners.size() > 1;
                values.insert(std::to_string(recID) + "-" +
                              (partners.empty() ? "NULL" : std::to_string(to.records.at(partners[0]).id)));
                // A record without a partner has NULL at the end of the path, which is not below
                // the bound, so WHERE leaves it out.
                if (partners.size() == 1 && to.records.at(partners[0]).v < bound) {
                    below.insert(std::to_string(recID));
                }
            }
            const std::string select = "SELECT RecID, " + head + "->id FROM " + from.name;
            const std::string where =
                "SELECT RecID FROM " + from.name + " WHERE " + head + "->v < " + std::to_string(bound);
            // A path that leads to several records is an error.
            if (isSeveral ? !ExpectFailure("path to several", select)
                          : !(Expect("path", select, values) && Expect("path in WHERE", where, below))) {
                return false;
            }
        }
        return true;
    }

    /// The records reached from a few starts, down and up; within one table the first side is the parent.
    bool CompareWalks(const Gen::Link& inLink, const Partners& inPartners) {
        // Only a link within one table can be followed for more than one step.
        if (!inLink.IsSelf()) {
            return true;
        }
        const Gen::Table& table = mGenerator.get_Tables()[inLink.left];
        if (table.records.empty()) {
            return true;
        }
        for (int i = 0; i < 2; ++i) {
            // The remainder needs a table that is not empty, which the check above sees to.
            const RecID start = std::next(table.records.begin(),
                                          static_cast<long>(mGenerator.Random()() % table.records.size()))
                                    ->first;
            const bool isDown = i == 0;
            const int level = static_cast<int>(mGenerator.Random()() % 4);  // 0 for no bound
            std::set<RecID> reached;
            std::vector<RecID> front = {start};
            // Goes outwards one level at a time. On the chain 1-2, 2-3, 3-4 from 1 with level 2,
            // the first round finds 2 and the second 3.
            for (int depth = 1; !front.empty() && (level == 0 || depth <= level); ++depth) {
                std::vector<RecID> next;
                for (const RecID recID : front) {
                    for (const RecID partner : inPartners.Of(recID, isDown)) {
                        // Only records met for the first time are followed further. Without this a
                        // cycle would never end when there is no bound. The start is not entered
                        // beforehand: with pairs 1-2 and 2-1 the walk from 1 finds 2 and then 1
                        // itself, and the query must return both.
                        if (reached.insert(partner).second) {
                            next.push_back(partner);
                        }
                    }
                }
                front = std::move(next);
            }
            // WITH ROOT adds the start, which a cycle may have reached already.
            const bool withRoot = mGenerator.Random()() % 3 == 0;
            if (withRoot) {
                reached.insert(start);
            }
            std::multiset<std::string> items;
            for (const RecID recID : reached) {
                items.insert(std::to_string(recID));
            }
            const std::string sql = std::string("SELECT RecID FROM (") +
                                    (isDown ? "DESCENDANTS" : "ANCESTORS") + " OF " + std::to_string(start) +
                                    (level ? " TO LEVEL " + std::to_string(level) : "") + " USING " +
                                    inLink.name + (withRoot ? " WITH ROOT" : "") + ") AS w";
            if (!Expect(isDown ? "descendants" : "ancestors", sql, items)) {
                return false;
            }
        }
        return true;
    }

    bool CompareShow() {
        std::multiset<std::string> model;
        for (const Gen::Link& link : mGenerator.get_Links()) {
            if (!link.isLive) {
                continue;
            }
            // The count of a pointer or key is that of its values: a cascade refused part-way can leave one
            // that leads to a record already deleted.
            std::size_t count = mGenerator.PairsOf(link).size();
            if (link.kind != EKind::kBinary) {
                const auto& children = mGenerator.get_Tables()[link.right].records;
                count = static_cast<std::size_t>(std::ranges::count_if(children, [&](const auto& inChild) {
                    // Counts the children whose column has a value, whether or not a record with
                    // that key is still there.
                    return inChild.second.refs[link.column].has_value();
                }));
            }
            model.insert(link.name + "-" + std::to_string(count));
        }
        const auto cursor = mSql->SqlSelect("SHOW LINKS", {}, nullptr);
        // The columns are found by name, so their order does not matter. If one is missing its
        // place stays -1, and at throws below rather than reading a wrong column.
        int name = -1;
        int count = -1;
        for (std::uint16_t i = 0; i < cursor->get_FieldCount(); ++i) {
            // The cursor numbers its fields from 1, the fetched rows from 0.
            const std::string column = cursor->get_Field(i + 1)->get_Name().toUtf8();
            name = column == "fld_name" ? i : name;
            count = column == "fld_count" ? i : count;
        }
        std::multiset<std::string> shown;
        for (const Row& row : FetchRows(*cursor)) {
            shown.insert(row.at(name) + "-" + row.at(count));
        }
        return shown == model || Mismatch("SHOW LINKS", Difference(shown, model));
    }

    /// A clone numbers the records anew from 1 in the order of their RecIDs, and its pairs follow them.
    bool CompareClone() {
        mAfter = "in a clone";
        Execute(String("CLONE DATABASE TO '" + mFolder.PathOf("clone.zdb") + "'"));
        const auto clone = zsql::CreateSqlDatabase(EStorageType::kDisk);
        QueryAs<I_DatabaseEx>(clone)->put_Location(mFolder.LocationOf("clone.zdb").get());
        QueryAs<I_DatabaseEx>(clone)->Open();
        // Closes the clone on each way out, also when a mismatch returns early.
        const StOnExit close([&] { QueryAs<I_DatabaseEx>(clone)->Close(); });
        const auto read = [&](const std::string& inSql) {
            std::multiset<std::string> items;
            const auto cursor = clone->SqlSelect(String(inSql), {}, nullptr);
            for (const Row& row : FetchRows(*cursor)) {
                items.insert(row.at(0) + "-" + row.at(1));
            }
            return items;
        };
        // One map for each table, in the order of get_Tables, because a link names its tables by
        // their place there. All of them must be filled before the links are compared.
        std::vector<std::map<RecID, RecID>> ranks;
        for (const Gen::Table& table : mGenerator.get_Tables()) {
            std::map<RecID, RecID>& rank = ranks.emplace_back();
            std::multiset<std::string> records;
            for (const auto& [recID, record] : table.records) {
                // The size is read before the new entry is made, so the first record gets 1.
                // RecIDs 2, 5 and 9 become 1, 2 and 3.
                rank[recID] = static_cast<RecID>(rank.size() + 1);
                records.insert(std::to_string(rank[recID]) + "-" + std::to_string(record.id));
            }
            const auto found = read("SELECT RecID, id FROM " + table.name);
            if (found != records) {
                return Mismatch("clone", Difference(found, records) + ": records of " + table.name);
            }
        }
        for (const Gen::Link& link : mGenerator.get_Links()) {
            if (!link.isLive) {
                continue;
            }
            std::multiset<std::string> pairs;
            for (const Pair& pair : mGenerator.PairsOf(link)) {
                // Both ends are translated with the map of their own table: if 5 is the second
                // record on the left and 9 the third on the right, the pair 5-9 must read 2-3 in
                // the clone.
                pairs.insert(std::to_string(ranks[link.left].at(pair[0])) + "-" +
                             std::to_string(ranks[link.right].at(pair[1])));
            }
            const auto found = read("LINK " + link.name);
            if (found != pairs) {
                return Mismatch("clone", Difference(found, pairs) + ": LINK " + link.name);
            }
        }
        return true;
    }

    /// After a refusal part-way, the database keeps what it did: that must be a part of what there was.
    bool TakeKeptWork(const std::string& inKind) {
        ++mKeptWork;
        // The model is only read until all checks have passed, since it is what the database is
        // measured against. TakeState at the end then replaces its state.
        std::vector<std::map<RecID, Gen::Record>> records;
        for (const Gen::Table& table : mGenerator.get_Tables()) {
            records.push_back(ReadRecords(table));
            for (const auto& [recID, record] : records.back()) {
                const auto before = table.records.find(recID);
                if (before == table.records.end() || before->second.id != record.id) {
                    return Mismatch(inKind, "kept work holds " + table.name + " " + std::to_string(recID) +
                                                " that was not there");
                }
                for (std::size_t c = 0; c < record.refs.size(); ++c) {
                    // A reference may have kept its value or become NULL, but not changed to
                    // another one: where 5 stood, 5 and NULL pass and 7 does not.
                    if (record.refs[c] && record.refs[c] != before->second.refs[c]) {
                        return Mismatch(inKind, "kept work gives " + table.name + " " +
                                                    std::to_string(recID) + " a reference it did not have");
                    }
                }
            }
        }
        std::vector<std::set<Pair>> pairs;
        for (const Gen::Link& link : mGenerator.get_Links()) {
            // Pointers and keys keep their pairs in the columns checked above, so only live binary
            // links are read. The others still add an empty set, so that the place in the list
            // matches the link's.
            pairs.push_back(link.kind == EKind::kBinary && link.isLive ? ReadPairs("LINK " + link.name)
                                                                       : std::set<Pair>());
            if (!std::ranges::includes(link.pairs, pairs.back())) {
                return Mismatch(inKind, "kept work gives " + link.name + " new pairs");
            }
        }
        mGenerator.TakeState(records, pairs);
        return true;
    }

    bool Mismatch(const std::string& inKind, const std::string& inDetail) {
        std::string recent;
        for (const std::string& statement : mRecent) {
            recent += "\n    " + statement;
        }
        // Empty unless tracing is on.
        std::cerr << mModelBefore;
        // Does not stop the test by itself. The false returned below does, as callers pass it on
        // up to Run.
        ADD_FAILURE() << "mismatch in " << inKind << " (seed " << GetParam() << ", step " << mStep << ", "
                      << mAfter << "): " << inDetail << "\n  the last statements:" << recent;
        return false;
    }

    /// What the model held before the statement, for a reader of the trace.
    std::string DumpModel() const {
        // One line for each table and link, such as "t0: 1(id 10 f0 2)" for a record and "l0: 2-1"
        // for a pair.
        std::ostringstream out;
        for (const Gen::Table& table : mGenerator.get_Tables()) {
            out << table.name << ":";
            for (const auto& [recID, record] : table.records) {
                out << " " << recID << "(id " << record.id;
                for (std::size_t c = 0; c < record.refs.size(); ++c) {
                    out << " " << table.columns[c] << " " << Text(record.refs[c]);
                }
                out << ")";
            }
            out << "\n";
        }
        for (const Gen::Link& link : mGenerator.get_Links()) {
            out << link.name << (link.isLive ? ":" : " (dropped):");
            for (const Pair& pair : mGenerator.PairsOf(link)) {
                out << " " << pair[0] << "-" << pair[1];
            }
            out << "\n";
        }
        return out.str();
    }

    void Remember(const std::string& inStatement) {
        Trace(inStatement);
        mRecent.push_back(inStatement);
        // Keeps the last twelve statements, enough to see what led up to a failure.
        if (mRecent.size() > 12) {
            mRecent.pop_front();
        }
    }

    static void Trace(const std::string& inText) {
        // Looked up once for the whole process. Only whether the variable is set counts, so 0
        // turns the trace on as well.
        static const bool isTracing = std::getenv("QUILLFERN_LINK_TRACE") != nullptr;
        if (isTracing) {
            std::cerr << inText << "\n";
        }
    }

    Gen mGenerator;
    // 0 until the first statement, so a mismatch at step 0 comes from the schema.
    int mStep = 0;
    int mKeptWork = 0;
    int mOrderDependent = 0;
    std::string mAfter;
    std::deque<std::string> mRecent;
    // Filled before each step while tracing, and left empty otherwise to spare the work.
    std::string mModelBefore;
};

TEST_P(GeneratedLinksTest, AgreesWithTheModel) {
    Run();
}

// Each seed becomes a test of its own, so one that fails can be run again alone.
INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedLinksTest, testing::ValuesIn(SeedsToRun()));

}  // namespace
}  // namespace ork::test
