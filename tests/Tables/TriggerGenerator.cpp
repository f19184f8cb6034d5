/*
 * Builds random SQL for a comparison of two databases: each change comes as one text for the
 * database under test, called ours, and as one or more texts for SQLite that should have the same
 * effect. The constructor draws the tables and a pool of triggers; the schema, the first rows and
 * the first triggers are then made from them, and MakeStep yields one change after another. The
 * tables keep their shape from then on, while each trigger carries a state that moves as
 * statements are made, not as they run. The statements therefore have to be run in the order in
 * which they were made.
 */
#include "tests/Tables/TriggerGenerator.h"

#include <algorithm>
#include <cctype>

namespace ork::test {
namespace {

using EAction = TriggerGenerator::EAction;
using EEvent = TriggerGenerator::EEvent;

// ShapeTables picks an entry with Below(4), so a change in the number of actions has to be made
// there too.
constexpr EAction kActions[] = {EAction::kRestrict, EAction::kCascade, EAction::kSetNull,
                                EAction::kSetDefault};

std::string ActionName(EAction inAction) {
    switch (inAction) {
        case EAction::kRestrict: return "RESTRICT";
        case EAction::kCascade: return "CASCADE";
        case EAction::kSetNull: return "SET NULL";
        case EAction::kSetDefault: return "SET DEFAULT";
    }
    // Reached only by a value that is none of the enumerators, as each of them returns above.
    return "";
}

/// Whether the action writes the referring column, which fires no trigger of ours.
bool WritesPointer(EAction inAction, bool inOnDelete) {
    // ON DELETE CASCADE removes the referring record and so writes no column, whereas ON UPDATE
    // CASCADE copies the new key into it. That is why the same action gives a different answer for
    // the two events.
    return inOnDelete ? inAction == EAction::kSetNull || inAction == EAction::kSetDefault
                      : inAction != EAction::kRestrict;
}

std::string Join(const std::vector<std::string>& inItems, const std::string& inSeparator) {
    std::string text;
    for (const std::string& item : inItems) {
        // The separator depends on the text so far and not on the position, so an empty first item
        // would leave no separator behind: "" and "a" join to "a".
        text += (text.empty() ? "" : inSeparator) + item;
    }
    return text;
}

// Part of the WHEN clause of each SQLite row trigger: a single record in the table quiet keeps
// them all from firing. The table exists in SQLite only.
constexpr char kQuiet[] = "NOT EXISTS (SELECT 1 FROM quiet)";

}  // namespace

std::vector<std::string> TriggerGenerator::Table::Columns() const {
    // The order is a contract: callers build their value lists by position as id, v, w, then k if
    // there is one, then the keys in their order. The rid of SQLite's tables is left out here and
    // added by InsertInto.
    std::vector<std::string> columns = {"id", "v", "w"};
    if (hasUniqueKey) {
        columns.push_back("k");
    }
    for (const ForeignKey& key : keys) {
        columns.push_back(key.column);
    }
    return columns;
}

// The first letter also goes into the trigger names, so the three names must keep different
// initials.
std::string TriggerGenerator::EventName(EEvent inEvent) {
    switch (inEvent) {
        case EEvent::kInsert: return "INSERT";
        case EEvent::kUpdate: return "UPDATE";
        case EEvent::kDelete: return "DELETE";
    }
    return "";
}

TriggerGenerator::TriggerGenerator(std::uint32_t inSeed) : mRandom(inSeed) {
    // The pool reads the flags and keys that ShapeTables sets, so the tables must come first. Both
    // also draw random numbers, and another order would give another result for the same seed.
    ShapeTables();
    MakeTriggerPool();
}

const TriggerGenerator::Table& TriggerGenerator::TableNamed(const std::string& inName) const {
    // The name must be that of an existing table, as the result of the search is dereferenced
    // without a test for the end.
    return *std::ranges::find(mTables, inName, &Table::name);
}

void TriggerGenerator::ShapeTables() {
    const auto action = [&] { return kActions[Below(4)]; };
    // Parents stand before the tables that refer to them, apart from ch.up, which refers to its
    // own table. MakeRows inserts in this order, and MakeRowTrigger lets a body write only tables
    // that come later. Other code also reaches the tables by index, such as mTables[2] for gc.
    mTables = {{"pa", {}},
               {"ch", {{"pid", "pa", action(), action()}, {"up", "ch", action(), action()}}},
               {"gc", {{"cid", "ch", action(), action()}, {"pid", "pa", action(), action()}}}};
    // The grandchild may refer to a UNIQUE column of the parent rather than to its key.
    if (OneIn(2)) {
        // Both lines belong together: the key gc.pid can refer to k only if pa has that column
        // with its UNIQUE constraint.
        mTables[0].hasUniqueKey = true;
        mTables[2].keys[1].parentColumn = "k";
    }
    for (Table& table : mTables) {
        // No trigger body ever writes pa, the table at the top; ch and gc are each open to bodies
        // unless the one-in-three draw says no.
        table.isWrittenByBodies = table.name != "pa" && !OneIn(3);
        const bool isCascaded = std::ranges::any_of(
            table.keys, [](const ForeignKey& inKey) { return inKey.onDelete == EAction::kCascade; });
        // StatementBodies looks only at the table that a statement names. A table whose records
        // also change through trigger bodies or delete cascades would have statement triggers
        // firing that it can't account for, so such a table gets none. For pa the condition holds
        // in every run, as it has no keys and no body writes it.
        table.hasStatementTriggers = !table.isWrittenByBodies && !isCascaded;
        table.hasDerivedColumn = OneIn(2);
        // In SQLite the replacement for SET NEW.w is an UPDATE of its own, and key actions write
        // the key columns there as updates too. An UPDATE trigger without a column list, or one
        // that lists w or a key, would see these extra writes, so it is allowed only where neither
        // kind can happen.
        table.takesPlainUpdateTriggers =
            !table.hasDerivedColumn && std::ranges::none_of(table.keys, [](const ForeignKey& inKey) {
                return WritesPointer(inKey.onDelete, true) || WritesPointer(inKey.onUpdate, false);
            });
    }
}

std::vector<TriggerGenerator::Statement> TriggerGenerator::MakeSchema() const {
    std::vector<Statement> statements;
    for (const Table& table : mTables) {
        const std::string unique = table.hasUniqueKey ? ", k INT UNIQUE" : "";
        std::string ours = "CREATE TABLE " + table.name + " (id INT PRIMARY KEY, v INT, w INT" + unique;
        // SQLite's rid is its INTEGER PRIMARY KEY and thus the record number, while id is an
        // ordinary unique column. A record keeps its rid when its id changes, which lets an update
        // find its records by rid one at a time.
        std::string sqlite = "CREATE TABLE " + table.name +
                             " (rid INTEGER PRIMARY KEY, id INT NOT NULL UNIQUE, v INT, w INT" + unique;
        std::vector<std::string> indexes;
        for (const ForeignKey& key : table.keys) {
            // DEFAULT 0 makes SET DEFAULT point at the record of key 0, which the other methods
            // take care to keep or to make again.
            const std::string column = ", " + key.column + " INT DEFAULT 0 REFERENCES " + key.parent + " (" +
                                       key.parentColumn + ") ON DELETE " + ActionName(key.onDelete) +
                                       " ON UPDATE " + ActionName(key.onUpdate);
            ours += column;
            sqlite += column;
            // Ours indexes a referring column, and SQLite would otherwise scan for its cascades.
            indexes.push_back("CREATE INDEX " + table.name + "_" + key.column + " ON " + table.name + " (" +
                              key.column + ")");
        }
        // The table comes first in the list, as its indexes can't be made before it.
        std::vector<std::string> sqliteSchema = {sqlite + ")"};
        sqliteSchema.insert(sqliteSchema.end(), indexes.begin(), indexes.end());
        statements.push_back(
            {"create", ours + ")", ERoad::kSchema, table.name, EEvent::kInsert, {}, sqliteSchema});
    }
    // SQLite runs the actions of the keys that refer to a table from the last made to the first, and ours
    // from the first: SQLite makes its tables in the reverse order, which a key may name before they exist.
    for (std::size_t i = 0; i < statements.size() / 2; ++i) {
        // Only the SQLite texts change places: with three tables the first and last swap and the
        // middle stays, so ours makes pa, ch, gc and SQLite gc, ch, pa. One entry may then hold
        // texts for two different tables, and the whole schema has to be made before the first
        // row.
        std::swap(statements[i].sqlite, statements[statements.size() - 1 - i].sqlite);
    }
    // Added after the swap, which would otherwise move these texts to another entry. The table
    // quiet goes with audit, as it has no counterpart in ours.
    statements.push_back(
        {"create",
         "CREATE TABLE audit (tag VARCHAR(16), a INT, b INT, c INT, d INT)",
         ERoad::kSchema,
         "audit",
         EEvent::kInsert,
         {},
         {"CREATE TABLE audit (tag TEXT, a INT, b INT, c INT, d INT)", "CREATE TABLE quiet (x INT)"}});
    return statements;
}

std::string TriggerGenerator::FreeRid(const std::string& inTable) const {
    // Finds the lowest free rid from 1 on: with rids 1, 2 and 4 the candidates are 0, 1, 2 and 4,
    // and 2 is the lowest without a successor, giving 3. The added 0 makes an empty table start at
    // 1. Left to itself, SQLite would number from the largest rid and leave gaps unfilled.
    return "(SELECT MIN(f.rid) + 1 FROM (SELECT 0 AS rid UNION ALL SELECT rid FROM " + inTable +
           ") f WHERE NOT EXISTS (SELECT 1 FROM " + inTable + " e WHERE e.rid = f.rid + 1))";
}

std::string TriggerGenerator::InsertInto(const Table& inTable, const std::vector<std::string>& inValues,
                                         bool inSqlite, bool inIsOutermost) const {
    const std::string columns = Join(inTable.Columns(), ", ");
    if (inSqlite) {
        // OR FAIL keeps what the statement had changed before a constraint stopped it. In SQLite
        // the conflict rule of the outer statement also governs the statements inside the triggers
        // it fires, so an insert in a body needs no clause of its own.
        return std::string(inIsOutermost ? "INSERT OR FAIL INTO " : "INSERT INTO ") + inTable.name +
               " (rid, " + columns + ") VALUES (" + FreeRid(inTable.name) + ", " + Join(inValues, ", ") + ")";
    }
    return "INSERT INTO " + inTable.name + " (" + columns + ") VALUES (" + Join(inValues, ", ") + ")";
}

std::string TriggerGenerator::Reference() {
    if (OneIn(5)) {
        return "NULL";
    }
    if (OneIn(10)) {
        return "0";
    }
    // Gives 1 to 10. MakeRows fills pa only up to 8, so 9 and 10 can name a missing parent and
    // have the change refused.
    return std::to_string(1 + Below(10));
}

std::vector<TriggerGenerator::Statement> TriggerGenerator::MakeRows() {
    std::vector<Statement> statements;
    for (const Table& table : mTables) {
        // Ids run from 0 to 8 in pa and from 0 to 10 in the other two, matching the ranges drawn
        // for the references below.
        const int count = table.name == "pa" ? 9 : 11;
        for (int id = 0; id < count; ++id) {
            std::vector<std::string> values = {std::to_string(id), Value(), Value()};
            if (table.hasUniqueKey) {
                // k equals id at first, so a number drawn for gc.pid finds a parent whether the
                // key refers to id or to k.
                values.push_back(std::to_string(id));
            }
            for (const ForeignKey& key : table.keys) {
                if (id == 0) {
                    // The record of key 0 refers to the records of key 0 in its parent tables,
                    // which are there already, and has NULL where it would refer to its own table.
                    values.push_back(key.parent == table.name ? "NULL" : "0");
                } else if (key.parent == table.name) {
                    // Draws from 1 to the record's own id, so for id 3 it is 1, 2 or 3: an earlier
                    // record or the record itself, never one that is still to come.
                    values.push_back(OneIn(3) ? "NULL" : std::to_string(1 + Below(id)));
                } else {
                    values.push_back(OneIn(5) ? "NULL"
                                              : std::to_string(1 + Below(key.parent == "pa" ? 8 : 10)));
                }
            }
            Statement insert{"insert", InsertInto(table, values, false), ERoad::kRows, table.name};
            insert.sqlite = {InsertInto(table, values, true, true)};
            statements.push_back(std::move(insert));
        }
    }
    return statements;
}

// Triggers

void TriggerGenerator::MakeTriggerPool() {
    // Fills the pool only; nothing is created in a database until MakeTriggers or ChangeTrigger
    // picks an entry.
    constexpr EEvent kEvents[] = {EEvent::kInsert, EEvent::kUpdate, EEvent::kDelete};
    for (const Table& table : mTables) {
        for (const bool isBefore : {true, false}) {
            for (const EEvent event : kEvents) {
                // Names a table, a time and an event, as in ch_bi for BEFORE INSERT on ch. The
                // letter added below, r, t or s, keeps the names in the pool unique.
                const std::string slot = table.name + "_" + (isBefore ? "b" : "a") +
                                         static_cast<char>(std::tolower(EventName(event)[0]));
                if (!OneIn(4)) {
                    mTriggers.push_back(MakeRowTrigger(table, isBefore, event, slot + "r"));
                    if (OneIn(4)) {
                        // A second trigger for the same slot. At most one of the two can exist in
                        // ours at a time, so creating one while the other is there becomes a case
                        // that ChangeTrigger can draw.
                        mTriggers.push_back(MakeRowTrigger(table, isBefore, event, slot + "t"));
                    }
                }
                if (table.hasStatementTriggers && OneIn(2)) {
                    mTriggers.push_back(MakeStatementTrigger(table, isBefore, event, slot + "s"));
                }
            }
        }
    }
}

TriggerGenerator::Trigger TriggerGenerator::MakeRowTrigger(const Table& inTable, bool inIsBefore,
                                                           EEvent inEvent, const std::string& inName) {
    Trigger trigger{inName, inTable.name, inIsBefore, inEvent, true};
    // The record a body may read in each event: an INSERT has no OLD and a DELETE has no NEW.
    const std::string row = inEvent == EEvent::kDelete ? "OLD" : "NEW";
    const auto keyValue = [&](std::size_t inAt, const std::string& inRow) {
        if (inAt >= inTable.keys.size()) {
            // A table with fewer than two keys, such as pa, still has to fill all the columns of
            // audit.
            return std::string("NULL");
        }
        // A record that refers to itself and changes its key: ours shows the pointer that the cascade wrote,
        // SQLite's NEW the one before it.
        const ForeignKey& key = inTable.keys[inAt];
        const bool isRewritten = key.parent == inTable.name && WritesPointer(key.onUpdate, false);
        // With ON UPDATE CASCADE on ch.up, an AFTER UPDATE body records NULL in place of NEW.up,
        // while a BEFORE body still records NEW.up. OLD is not affected.
        return !inIsBefore && inRow == "NEW" && inEvent == EEvent::kUpdate && isRewritten
                   ? std::string("NULL")
                   : inRow + "." + key.column;
    };
    if (inEvent == EEvent::kUpdate) {
        // The columns v and id must stay the first two, as the fallback below picks one of them by
        // index.
        std::vector<std::string> candidates = {"v", "id"};
        if (inTable.hasUniqueKey) {
            candidates.push_back("k");
        }
        if (inTable.takesPlainUpdateTriggers) {
            candidates.push_back("w");
            for (const ForeignKey& key : inTable.keys) {
                candidates.push_back(key.column);
            }
        }
        // A table that takes no plain update triggers gets a column list in every case; for the
        // others one trigger in three goes without.
        if (!inTable.takesPlainUpdateTriggers || !OneIn(3)) {
            for (const std::string& column : candidates) {
                if (OneIn(2)) {
                    trigger.updateOf.push_back(column);
                }
            }
            // An empty list would mean a trigger on every update, which is what the test above
            // rules out, so one column is put in.
            if (trigger.updateOf.empty()) {
                trigger.updateOf.push_back(candidates[Below(2)]);
            }
        }
    }
    std::string when;
    // Values 4 and 5 leave the condition empty, so about a third of the triggers fire for each
    // record.
    switch (Below(6)) {
        case 0: when = row + ".v > " + std::to_string(Below(8)); break;
        case 1: when = row + ".v IS NULL"; break;
        case 2: when = row + ".id < " + std::to_string(2 + Below(10)); break;
        case 3:
            when = inEvent == EEvent::kUpdate ? "OLD.id <> NEW.id OR OLD.v IS NULL" : row + ".id > 3";
            break;
        default: break;
    }

    std::vector<std::string> ours;
    std::vector<std::string> sqlite;
    const auto both = [&](const std::string& inText) {
        ours.push_back(inText);
        sqlite.push_back(inText);
    };
    // Each audit record starts with the trigger's name, which shows who wrote it and in what
    // order.
    const std::string tag = "'" + inName + "'";
    const auto audit = [&] {
        if (inEvent == EEvent::kUpdate && OneIn(2)) {
            both("INSERT INTO audit VALUES (" + tag + ", NEW.id, " + keyValue(0, "NEW") + ", " +
                 keyValue(1, "NEW") + ", " + keyValue(0, "OLD") + ")");
        } else if (inEvent == EEvent::kUpdate) {
            both("INSERT INTO audit VALUES (" + tag + ", OLD.id, NEW.id, OLD.v, NEW.v)");
        } else {
            both("INSERT INTO audit VALUES (" + tag + ", " + row + ".id, " + row + ".v, " + keyValue(0, row) +
                 ", " + keyValue(1, row) + ")");
        }
    };
    // The tables that a body may write lie further down, so that no body writes its own table.
    std::vector<const Table*> below;
    // Starts one past the trigger's own table, so for gc the list stays empty, and for ch it can
    // hold only gc.
    for (auto at = std::ranges::find(mTables, inTable.name, &Table::name) + 1; at != mTables.end(); ++at) {
        if (at->isWrittenByBodies) {
            below.push_back(&*at);
        }
    }
    // May be called only when the list of tables below is not empty; the count of writes is kept
    // at zero otherwise.
    const auto writeBelow = [&] {
        const Table& other = *below[Below(static_cast<int>(below.size()))];
        const auto key = std::ranges::find(other.keys, inTable.name, &ForeignKey::parent);
        const std::string source = inEvent == EEvent::kUpdate && OneIn(2) ? "OLD" : row;
        // Either follows the key down to the referring records or uses v as if it were an id. Both
        // forms spare the record of key 0, the target of defaults and of many references.
        const std::string which =
            key != other.keys.end() && !OneIn(3)
                ? key->column + " = " + source + "." + key->parentColumn + " AND id <> 0"
                : "id = " + source + ".v AND id <> 0";
        switch (Below(3)) {
            case 0: both("UPDATE " + other.name + " SET v = COALESCE(v, 0) + 1 WHERE " + which); break;
            case 1: both("DELETE FROM " + other.name + " WHERE " + which); break;
            default: {
                // The new id lies 100 or 120 above the source's, so 7 gives 107 or 127. The list
                // has no entry for k, which only pa can have, and pa is never below another table.
                std::vector<std::string> values = {source + ".id + " + std::to_string(100 + 20 * Below(2)),
                                                   source + ".v", "NULL"};
                for (std::size_t i = 0; i < other.keys.size(); ++i) {
                    values.push_back(OneIn(2) ? "0" : "NULL");
                }
                // The one statement that differs between the two texts, as SQLite needs a rid. The
                // values are drawn once beforehand so that both insert the same record.
                ours.push_back(InsertInto(other, values, false));
                sqlite.push_back(InsertInto(other, values, true));
            }
        }
    };
    const int writes = below.empty() ? 0 : Below(3);
    // The audit record takes any place among the writes: with two writes and place 1 the body is
    // write, audit, write. The loop runs once more than there are writes, so exactly one audit
    // record is made.
    const int auditAt = Below(writes + 1);
    for (int i = 0; i <= writes; ++i) {
        if (i == auditAt) {
            audit();
        }
        if (i < writes) {
            writeBelow();
        }
    }

    const std::string onClause = (inIsBefore ? " BEFORE " : " AFTER ") + EventName(inEvent) +
                                 (trigger.updateOf.empty() ? "" : " OF " + Join(trigger.updateOf, ", ")) +
                                 " ON " + inTable.name + " FOR EACH ROW";
    std::string derived;
    if (inIsBefore && inEvent != EEvent::kDelete && inTable.hasDerivedColumn && !OneIn(3)) {
        // Both expressions read only id and v, so they give the same result before the record is
        // written, as in ours, and afterwards, as in SQLite.
        derived = OneIn(2) ? "COALESCE(NEW.v, -1) * 2 + 1" : "NEW.id * 3 + 40";
        ours.push_back("SET NEW.w = " + derived);
    }
    trigger.ours = "CREATE TRIGGER " + inName + onClause + (when.empty() ? "" : " WHEN " + when) + " BEGIN " +
                   Join(ours, "; ") + "; END";
    const std::string sqliteWhen =
        std::string(" WHEN ") + kQuiet + (when.empty() ? "" : " AND (" + when + ")");
    trigger.sqlite =
        "CREATE TRIGGER " + inName + onClause + sqliteWhen + " BEGIN " + Join(sqlite, "; ") + "; END";
    if (!derived.empty()) {
        // SQLite can't assign to NEW, so a second trigger writes w once the record is there. It
        // repeats the event, the column list and the condition, so that it acts for the same
        // records as the trigger it completes.
        trigger.fixup = "CREATE TRIGGER " + inName + "_fix AFTER " + EventName(inEvent) +
                        (trigger.updateOf.empty() ? "" : " OF " + Join(trigger.updateOf, ", ")) + " ON " +
                        inTable.name + " FOR EACH ROW" + sqliteWhen + " BEGIN UPDATE " + inTable.name +
                        " SET w = " + derived + " WHERE rid = NEW.rid; END";
    }
    return trigger;
}

TriggerGenerator::Trigger TriggerGenerator::MakeStatementTrigger(const Table& inTable, bool inIsBefore,
                                                                 EEvent inEvent, const std::string& inName) {
    // Gets no SQLite text, as SQLite has no statement triggers. The body is kept as separate
    // statements instead, which StatementBodies hands out to be run around the change.
    Trigger trigger{inName, inTable.name, inIsBefore, inEvent, false};
    if (inEvent == EEvent::kUpdate && OneIn(2)) {
        trigger.updateOf.push_back(OneIn(2) ? "v" : "id");
    }
    // Reads the table as a whole, so a BEFORE and an AFTER trigger record different counts around
    // an insert or a delete.
    trigger.statementBody.push_back("INSERT INTO audit VALUES ('" + inName + "', (SELECT COUNT(*) FROM " +
                                    inTable.name + "), (SELECT MAX(v) FROM " + inTable.name +
                                    "), NULL, NULL)");
    std::vector<const Table*> below;
    for (const Table& table : mTables) {
        if (table.isWrittenByBodies && table.name != inTable.name) {
            below.push_back(&table);
        }
    }
    if (!below.empty() && OneIn(2)) {
        const Table& other = *below[Below(static_cast<int>(below.size()))];
        trigger.statementBody.push_back(OneIn(2) ? "UPDATE " + other.name +
                                                       " SET v = COALESCE(v, 0) + 1 WHERE id = " + Key()
                                                 : "DELETE FROM " + other.name + " WHERE id = " + Key());
    }
    if (OneIn(2)) {
        std::ranges::reverse(trigger.statementBody);
    }
    trigger.ours = "CREATE TRIGGER " + inName + (inIsBefore ? " BEFORE " : " AFTER ") + EventName(inEvent) +
                   (trigger.updateOf.empty() ? "" : " OF " + Join(trigger.updateOf, ", ")) + " ON " +
                   inTable.name + " FOR EACH STATEMENT BEGIN " + Join(trigger.statementBody, "; ") + "; END";
    return trigger;
}

std::vector<std::string> TriggerGenerator::CreateInSqlite(const Trigger& inTrigger) const {
    std::vector<std::string> statements;
    if (!inTrigger.isForEachRow) {
        return statements;
    }
    statements.push_back(inTrigger.sqlite);
    // SQLite fires the triggers of one event from the last made: the stand-ins for SET NEW.w are made again
    // after any other, so that they write w before a trigger can refuse the record.
    for (const Trigger& other : mTriggers) {
        // Compares addresses, so the trigger passed in must be an element of the pool and not a
        // copy. It counts as enabled whatever its state says, as ChangeTrigger sets the state only
        // after this call.
        const bool isOn = &other == &inTrigger || other.state == Trigger::EState::kEnabled;
        if (isOn && other.table == inTrigger.table && !other.fixup.empty()) {
            // The trigger to be made again may exist already, and without the DROP its CREATE
            // would fail.
            statements.push_back("DROP TRIGGER IF EXISTS " + other.name + "_fix");
            statements.push_back(other.fixup);
        }
    }
    return statements;
}

std::vector<std::string> TriggerGenerator::DropInSqlite(const Trigger& inTrigger) const {
    if (!inTrigger.isForEachRow) {
        return {};
    }
    // IF EXISTS is needed for the second name, since only triggers that set NEW.w have a _fix
    // trigger beside them.
    return {"DROP TRIGGER IF EXISTS " + inTrigger.name, "DROP TRIGGER IF EXISTS " + inTrigger.name + "_fix"};
}

std::vector<TriggerGenerator::Statement> TriggerGenerator::MakeTriggers() {
    std::vector<Statement> statements;
    for (Trigger& trigger : mTriggers) {
        // Sees the states set earlier in this loop: once ch_bir is created, ch_bit is passed over,
        // but if the draw leaves ch_bir out, ch_bit may take the slot. Triggers left out stay in
        // the pool for ChangeTrigger.
        const bool isSlotTaken = std::ranges::any_of(mTriggers, [&](const Trigger& inOther) {
            return inOther.state != Trigger::EState::kAbsent && inOther.table == trigger.table &&
                   inOther.isBefore == trigger.isBefore && inOther.event == trigger.event &&
                   inOther.isForEachRow == trigger.isForEachRow;
        });
        if (!isSlotTaken && !OneIn(5)) {
            trigger.state = Trigger::EState::kEnabled;
            statements.push_back({"create trigger",
                                  trigger.ours,
                                  ERoad::kSchema,
                                  trigger.table,
                                  trigger.event,
                                  {},
                                  CreateInSqlite(trigger)});
        }
    }
    return statements;
}

// Gives what SQLite has to run by hand before or after the change. Since a time, event and level
// hold one trigger at most, the result is the body of a single trigger or nothing.
std::vector<std::string> TriggerGenerator::StatementBodies(const Statement& inStatement,
                                                           bool inIsBefore) const {
    std::vector<std::string> statements;
    for (const Trigger& trigger : mTriggers) {
        if (trigger.isForEachRow || trigger.state != Trigger::EState::kEnabled ||
            trigger.table != inStatement.table || trigger.event != inStatement.event ||
            trigger.isBefore != inIsBefore) {
            continue;
        }
        // A trigger with a column list fires if the statement sets one of its columns, whether or
        // not a value really changes. For inserts and deletes the list is empty and the trigger
        // fires.
        const bool fires =
            trigger.updateOf.empty() ||
            std::ranges::find_first_of(trigger.updateOf, inStatement.setColumns) != trigger.updateOf.end();
        if (fires) {
            statements.insert(statements.end(), trigger.statementBody.begin(), trigger.statementBody.end());
        }
    }
    return statements;
}

bool TriggerGenerator::UpdatesOneByOne(const Statement& inStatement) const {
    using enum Trigger::EState;
    return std::ranges::any_of(mTriggers, [&](const Trigger& inTrigger) {
        if (inTrigger.table != inStatement.table || inTrigger.state == kAbsent) {
            return false;
        }
        const bool fires = inTrigger.updateOf.empty() ||
                           std::ranges::find_first_of(inTrigger.updateOf, inStatement.setColumns) !=
                               inTrigger.updateOf.end();
        // For a statement that is not bulk, any trigger that exists on the table is enough, even a
        // disabled one or one for another event. A bulk one, such as UPDATE ch SET v = 5, needs an
        // enabled BEFORE UPDATE row trigger that fires for its columns.
        return !inStatement.isBulk || (inTrigger.state == kEnabled && inTrigger.isForEachRow &&
                                       inTrigger.isBefore && inTrigger.event == EEvent::kUpdate && fires);
    });
}

TriggerGenerator::Statement TriggerGenerator::ChangeTrigger() {
    using enum Trigger::EState;
    // The pool must not be empty, which MakeStep checks. The state is changed here, before the
    // statement has run, so a statement that is left out would put the pool out of step with the
    // databases.
    Trigger& trigger = mTriggers[Below(static_cast<int>(mTriggers.size()))];
    Statement statement{"", "", ERoad::kSchema, trigger.table, trigger.event};
    if (trigger.state == kAbsent) {
        const bool isSlotTaken = std::ranges::any_of(mTriggers, [&](const Trigger& inOther) {
            return inOther.state != kAbsent && inOther.table == trigger.table &&
                   inOther.isBefore == trigger.isBefore && inOther.event == trigger.event &&
                   inOther.isForEachRow == trigger.isForEachRow;
        });
        statement.kind = "create trigger";
        statement.ours = trigger.ours;
        if (isSlotTaken) {
            // One trigger for each time, event and level, where SQLite takes any number.
            statement.road = ERoad::kOursOnly;
        } else {
            statement.sqlite = CreateInSqlite(trigger);
            trigger.state = kEnabled;
        }
    } else if (OneIn(3)) {
        statement.kind = "drop trigger";
        statement.ours = "DROP TRIGGER " + trigger.name;
        // A disabled trigger is already gone from SQLite, so dropping it there again has nothing
        // to do.
        if (trigger.state == kEnabled) {
            statement.sqlite = DropInSqlite(trigger);
        }
        trigger.state = kAbsent;
    } else if (trigger.state == kEnabled) {
        statement.kind = "disable trigger";
        statement.ours = "ALTER TRIGGER " + trigger.name + " DISABLE";
        // SQLite can't disable a trigger, so it is dropped there and made again when ours enables
        // it.
        statement.sqlite = DropInSqlite(trigger);
        trigger.state = kDisabled;
    } else {
        statement.kind = "enable trigger";
        statement.ours = "ALTER TRIGGER " + trigger.name + " ENABLE";
        statement.sqlite = CreateInSqlite(trigger);
        trigger.state = kEnabled;
    }
    return statement;
}

// Changes

std::string TriggerGenerator::Condition(const Table& inTable) {
    std::string condition;
    switch (Below(8)) {
        // Update recognises a condition on a single record by its beginning, "id = ", so this
        // wording must not change on its own.
        case 0: condition = "id = " + Key(); break;
        case 1: condition = "id > " + Key(); break;
        case 2: condition = "id <= " + Key(); break;
        case 3: condition = "v > " + std::to_string(Below(8)); break;
        case 4: condition = "v IS NULL"; break;
        case 5: condition = "id >= 1"; break;
        default:
            if (inTable.keys.empty()) {
                // The bounds are drawn independently; if the first is the larger, the condition
                // matches no record.
                condition = "id BETWEEN " + Key() + " AND " + Key();
            } else {
                const ForeignKey& key = inTable.keys[Below(static_cast<int>(inTable.keys.size()))];
                condition = key.column + (OneIn(3) ? " IS NULL" : " = " + Key());
            }
    }
    // Keeps the record of key 0 out of updates and deletes, so that references and defaults of 0
    // still find it. Only DeleteAll goes without this.
    return condition + " AND id <> 0";
}

TriggerGenerator::Statement TriggerGenerator::Insert() {
    const Table& table = mTables[Below(3)];
    Statement statement{"insert", "", ERoad::kRows, table.name, EEvent::kInsert};
    std::vector<std::string> rows;
    const int count = 1 + Below(3);
    for (int row = 0; row < count; ++row) {
        // Ids up to 30 overlap those that MakeRows made, so some inserts meet a duplicate key. Key
        // 0 is drawn rarely and is a duplicate too while its record stands.
        std::vector<std::string> values = {OneIn(20) ? "0" : std::to_string(1 + Below(30)), Value(), Value()};
        if (table.hasUniqueKey) {
            values.push_back(std::to_string(1 + Below(30)));
        }
        for (std::size_t key = 0; key < table.keys.size(); ++key) {
            values.push_back(Reference());
        }
        rows.push_back("(" + Join(values, ", ") + ")");
        // SQLite gets one statement for each record, where ours gets them all in one, and each
        // takes its own free rid.
        statement.sqlite.push_back(InsertInto(table, values, true, true));
        // A record of key 0 is missing only after a DELETE of all records, as when the records of key 0 are
        // made again.
        statement.isOrderDependent |= values.front() == "0";
    }
    statement.ours =
        "INSERT INTO " + table.name + " (" + Join(table.Columns(), ", ") + ") VALUES " + Join(rows, ", ");
    return statement;
}

TriggerGenerator::Statement TriggerGenerator::Update() {
    const Table& table = mTables[Below(3)];
    Statement statement{"update", "", ERoad::kEach, table.name, EEvent::kUpdate};
    std::vector<std::string> assignments;
    statement.isBulk = true;
    const int count = 1 + Below(2);
    for (int i = 0; i < count; ++i) {
        std::string column;
        std::string value;
        switch (Below(7)) {
            case 0: column = "v", value = "v + 1"; break;
            case 1: column = "v", value = Value(); break;
            case 2: column = "w", value = Value(); break;
            // Adding 1 can run into the next record's id while that one has not moved yet, whereas
            // adding 20 takes ids 1 to 10 to 21 to 30, clear of each other.
            case 3: column = "id", value = "id + " + std::to_string(OneIn(2) ? 20 : 1); break;
            case 4: column = "id", value = std::to_string(1 + Below(30)); break;
            default:
                if (table.hasUniqueKey && OneIn(2)) {
                    column = "k", value = OneIn(2) ? "k + 1" : std::to_string(1 + Below(30));
                } else if (table.keys.empty()) {
                    column = "v", value = "COALESCE(v, 0) - 1";
                } else {
                    const ForeignKey& key = table.keys[Below(static_cast<int>(table.keys.size()))];
                    column = key.column, value = Reference();
                }
        }
        // A second draw of the same column is dropped, so the statement sets each column once and
        // may end up with one assignment where two were drawn.
        if (std::ranges::find(statement.setColumns, column) == statement.setColumns.end()) {
            // Stays true only while each value is a constant: "NULL" and "17" pass, "id + 20" does
            // not.
            statement.isBulk &=
                value == "NULL" || value.find_first_not_of("-0123456789") == std::string::npos;
            statement.setColumns.push_back(column);
            assignments.push_back(column + " = " + value);
        }
    }
    const std::string condition = Condition(table);
    // At most one record can match, since id is unique, so the order in which records are visited
    // doesn't matter. Setting id, k or a key column on several records may depend on that order.
    const bool isSingle = condition.starts_with("id = ");
    const auto sets = [&](const std::string& inColumn) {
        return std::ranges::find(statement.setColumns, inColumn) != statement.setColumns.end();
    };
    // A record that changes its key and points at itself must point at its new key in ours, which checks
    // the record before the cascade, and at either in SQLite, which checks after it.
    statement.isOrderDependent =
        (!isSingle && std::ranges::any_of(
                          statement.setColumns,
                          [](const std::string& inColumn) { return inColumn != "v" && inColumn != "w"; })) ||
        (table.name == "ch" && sets("id") && sets("up"));
    statement.ours = "UPDATE " + table.name + " SET " + Join(assignments, ", ") + " WHERE " + condition;
    // The rids are read in order first and the update is then run for each, with the rid in place
    // of the question mark. A record that meets the condition only because of this update is thus
    // not picked up.
    statement.select = "SELECT rid FROM " + table.name + " WHERE " + condition + " ORDER BY rid";
    statement.each = "UPDATE OR FAIL " + table.name + " SET " + Join(assignments, ", ") + " WHERE rid = ?";
    return statement;
}

TriggerGenerator::Statement TriggerGenerator::Delete() {
    const Table& table = mTables[Below(3)];
    Statement statement{"delete", "", ERoad::kEach, table.name, EEvent::kDelete};
    const std::string condition = Condition(table);
    // Ours checks a record's RESTRICT keys before its cascades run, which may take the records that hold it.
    statement.isOrderDependent = true;
    statement.ours = "DELETE FROM " + table.name + " WHERE " + condition;
    statement.select = "SELECT rid FROM " + table.name + " WHERE " + condition + " ORDER BY rid";
    statement.each = "DELETE FROM " + table.name + " WHERE rid = ?";
    return statement;
}

TriggerGenerator::Statement TriggerGenerator::DeleteAll() {
    const Table& table = mTables[Below(3)];
    // SQLite refuses a SET DEFAULT to a missing record, which ours writes: no record of key 0 that the
    // deletion or its cascades take may be the default of a key.
    std::vector<std::string> emptied = {table.name};
    bool isDefaulted = false;
    for (std::size_t at = 0; at < emptied.size(); ++at) {
        for (const Table& other : mTables) {
            for (const ForeignKey& key : other.keys) {
                if (key.parent != emptied[at]) {
                    continue;
                }
                isDefaulted |= key.onDelete == EAction::kSetDefault;
                // The search for the name ends the walk where a table refers to itself, as ch does
                // through up; without it the list would grow forever.
                if (key.onDelete == EAction::kCascade &&
                    std::ranges::find(emptied, other.name) == emptied.end()) {
                    emptied.push_back(other.name);
                }
            }
        }
    }
    if (isDefaulted) {
        // Falls back to an ordinary delete, which draws a table of its own and spares the record
        // of key 0.
        return Delete();
    }
    Statement statement{"delete all", "DELETE FROM " + table.name, ERoad::kEach, table.name, EEvent::kDelete};
    statement.isWhole = true;
    statement.isOrderDependent = true;
    statement.select = "SELECT rid FROM " + table.name + " ORDER BY rid";
    statement.each = "DELETE FROM " + table.name + " WHERE rid = ?";
    // Replaces the list outright, which loses nothing: MakeStep comes here only when the list is
    // empty.
    mPending = MakePinnedRows();
    return statement;
}

std::vector<TriggerGenerator::Statement> TriggerGenerator::MakePinnedRows() {
    std::vector<Statement> statements;
    // Covers all three tables, parents first, and not just those that were emptied. Where the
    // record of key 0 survived, its insert meets a duplicate key.
    for (const Table& table : mTables) {
        std::vector<std::string> values = {"0", "NULL", "NULL"};
        if (table.hasUniqueKey) {
            values.push_back("0");
        }
        for (const ForeignKey& key : table.keys) {
            values.push_back(key.parent == table.name ? "NULL" : "0");
        }
        Statement insert{"insert", InsertInto(table, values, false), ERoad::kRows, table.name};
        insert.sqlite = {InsertInto(table, values, true, true)};
        // While the records of key 0 are missing, a trigger's insert that names one is refused by ours at
        // once, and by SQLite only if it is still missing at the end of the statement.
        insert.isOrderDependent = true;
        statements.push_back(std::move(insert));
    }
    // Taken from the back.
    std::ranges::reverse(statements);
    return statements;
}

TriggerGenerator::Statement TriggerGenerator::InsertSelect() {
    // The source is no table that the target's triggers write, which would make the order of reads and writes
    // matter.
    struct Pair {
        const char* target;
        const char* source;
        std::string values;
    };
    // Each list follows the target's column order: id, v, w, then its keys. Adding 200 takes id 7
    // to 207, above the 1 to 30 that Insert draws, though a repeated copy can still meet its own
    // earlier records. For gc from pa the last value is whichever column of pa the key refers to,
    // id or k.
    const Pair kPairs[] = {{"gc", "ch", "id + 200, v, w, id, pid"},
                           {"gc", "pa", "id + 200, v, w, NULL, " + mTables[2].keys[1].parentColumn},
                           {"ch", "pa", "id + 200, v, w, id, NULL"}};
    const Pair& pair = kPairs[Below(3)];
    const Table& target = TableNamed(pair.target);
    const Table& source = TableNamed(pair.source);
    Statement statement{"insert select", "", ERoad::kSelected, target.name, EEvent::kInsert};
    const std::string condition = Condition(source);
    statement.ours = "INSERT INTO " + target.name + " (" + Join(target.Columns(), ", ") + ") SELECT " +
                     pair.values + " FROM " + source.name + " WHERE " + condition + " ORDER BY RecID";
    // Selects whole lists of values rather than rids, unlike the updates and deletes.
    statement.select = std::string("SELECT ") + pair.values + " FROM " + source.name + " WHERE " + condition +
                       " ORDER BY rid";
    // The single question mark takes the place of all the selected values, while the column list
    // names each column. It has to be widened to the full list before the statement can run.
    statement.each = InsertInto(target, {"?"}, true, true);
    return statement;
}

TriggerGenerator::Step TriggerGenerator::MakeStep() {
    // Records of key 0 that are due come before any random step, so that no other change is made
    // in between.
    if (!mPending.empty()) {
        Statement statement = std::move(mPending.back());
        mPending.pop_back();
        return {EStep::kStatement, std::move(statement)};
    }
    // Out of 100: 3 flushes, 3 reopens, 10 trigger changes, 24 inserts, 5 copies between tables,
    // 30 updates, 3 deletes of a whole table and 22 other deletes. The limits are cumulative, so
    // changing one also changes the share of the branch after it.
    const int choice = Below(100);
    if (choice < 3) {
        return {EStep::kFlush, {"flush"}};
    }
    if (choice < 6) {
        return {EStep::kReopen, {"reopen"}};
    }
    // With an empty pool these draws pass on to the next test and become inserts.
    if (choice < 16 && !mTriggers.empty()) {
        return {EStep::kStatement, ChangeTrigger()};
    }
    if (choice < 40) {
        return {EStep::kStatement, Insert()};
    }
    if (choice < 45) {
        return {EStep::kStatement, InsertSelect()};
    }
    if (choice < 75) {
        return {EStep::kStatement, Update()};
    }
    if (choice < 78) {
        return {EStep::kStatement, DeleteAll()};
    }
    return {EStep::kStatement, Delete()};
}

}  // namespace ork::test
