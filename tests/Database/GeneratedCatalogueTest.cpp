/*
 * Runs a generated series of catalogue statements against a database and, after each step, checks
 * that the engine's SHOW and GET answers match a model of the schema. The generator hands out a
 * statement with the model that holds after it and the errors it may meet; Apply runs it and
 * settles the model, and Compare reads the catalogue back as rows of text. The generator's model
 * is the state that the checks share, so it must be settled before they run. After a reopen the
 * model's lists must first take the engine's order, because rows are mostly compared in sequence.
 */
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iostream>
#include <set>
#include <span>

#include "ORK/publ/Quillfern.h"
#include "ZShared/Errors/ErrorTable.h"
#include "ZShared/Errors/Exception.h"
#include "tests/Database/CatalogueGenerator.h"
#include "tests/Support/GeneratedRun.h"
#include "tests/Support/SqlTest.h"

// QUILLFERN_CATALOGUE_SEEDS=FIRST:COUNT runs those seeds in place of the few that run by default, and
// QUILLFERN_CATALOGUE_TRACE=1 writes every statement to the error stream.

namespace ork::test {
namespace {

using Generator = CatalogueGenerator;
using Model = Generator::Model;
using Properties = Generator::Properties;

// Serves the failure messages only: the checks compare the rows value by value, never this joined
// text.
std::string Joined(const Row& inRow) {
    std::string text;
    for (const std::string& value : inRow) {
        text += (text.empty() ? "" : " | ") + value;
    }
    return text;
}

// The engine's answers are fetched as text, so expected booleans and numbers are turned into the
// same text before they are compared.
std::string Flag(bool inIsSet) {
    return inIsSet ? "1" : "0";
}

std::string Count(std::size_t inCount) {
    return std::to_string(inCount);
}

using Builtins = std::vector<std::pair<std::string, std::string>>;

/// The names of the stored properties that the generator sets, which every GET asks for.
constexpr const char* kStoredNames[] = {"note", "caption", "label", "x_1", "Unique", "Text"};

// The comparing methods return false after recording a failure, so that a caller can stop at the
// first difference. The parameter is the seed, which every failure message names so that the same
// run can be repeated.
class GeneratedCatalogueTest : public SqlTest, public testing::WithParamInterface<std::uint32_t> {
protected:
    // Only the presence of the variable is tested, not its value: setting it to 0 turns the trace
    // on too.
    GeneratedCatalogueTest()
        : mGenerator(GetParam()), mIsTraced(std::getenv("QUILLFERN_CATALOGUE_TRACE") != nullptr) {}

    /// Runs the statement, and false with a failure of the test where the engine's answer is not the model's.
    bool Apply(const Generator::Statement& inStatement) {
        const bool isSql = inStatement.action == Generator::EAction::kSql;
        // The step is remembered before it runs, so that the statement that fails stands last in
        // the list that Mismatch prints. A reopen and a flush have no SQL text and leave a marker
        // in its place.
        Remember(!isSql ? (inStatement.action == Generator::EAction::kReopen ? "(reopen)" : "(flush)")
                        : inStatement.sql);
        std::string error;
        std::string message;
        // Only the engine's own exception counts as an answer to be judged; another type passes
        // through to the test framework. The error is known by its name in the error table, or by
        // the exception's text where the table has no entry for the code.
        try {
            if (inStatement.action == Generator::EAction::kReopen) {
                Reopen();
            } else if (inStatement.action == Generator::EAction::kFlush) {
                mDatabase->Flush();
            } else {
                Execute(String(inStatement.sql.c_str()));
            }
        } catch (const xException& failure) {
            const ErrorCodeInfo* info = FindErrorByCode(failure.get_ErrorCode());
            error = info ? info->name : failure.what();
            message = failure.what();
        }
        if (!error.empty()) {
            // The set of errors holds names and two marks: "*" accepts whatever error comes, and
            // "?" lets the statement succeed as well. With {"?", "X"} both success and X pass, and
            // an error Y is a mismatch; with an empty set each error is one.
            if (!inStatement.errors.contains("*") && !inStatement.errors.contains(error)) {
                return Mismatch("failed with " + error + " (" + message + ")" +
                                (inStatement.errors.empty()
                                     ? ", and must succeed"
                                     : ", and must fail with " + *inStatement.errors.begin()));
            }
            // A statement that may succeed or fail has the model of its success; a refused one keeps what
            // it did before the refused part.
            if (!inStatement.errors.contains("?")) {
                // With "?" in the set the failure leaves the model as it was, since the
                // statement's model describes only its success. Without it, the failure was the
                // expected outcome and the statement's model already describes the state after it.
                mGenerator.put_Model(inStatement.after);
            }
            return true;
        }
        // Reached only on success, which is wrong when errors are named without the "?" mark.
        if (!inStatement.errors.empty() && !inStatement.errors.contains("?")) {
            return Mismatch("succeeded, and must fail with " + *inStatement.errors.begin());
        }
        mGenerator.put_Model(inStatement.after);
        return true;
    }

    /// The named columns of a statement's rows, as texts.
    Rows Listed(const std::string& inSql, const std::vector<std::string>& inColumns) {
        // A null cursor gives no rows, which the caller then compares like an empty listing.
        const auto cursor = mSql->SqlSelect(String(inSql.c_str()));
        return cursor ? FetchColumns(*cursor, inColumns) : Rows();
    }

    // Compares both the rows and their order, so a caller whose order is not fixed must sort both
    // sides first.
    bool Same(const std::string& inWhat, const Rows& inOurs, const Rows& inMust) {
        if (inOurs == inMust) {
            return true;
        }
        // Finds the first row that differs, counted from zero. Where one list is the start of the
        // other it stops at the shorter length: with three rows of ours against four, the first
        // three equal, it reports row 3 with "(none)" for ours.
        std::size_t at = 0;
        while (at < inOurs.size() && at < inMust.size() && inOurs[at] == inMust[at]) {
            ++at;
        }
        return Mismatch(inWhat + " lists " + Count(inOurs.size()) + " rows, must list " +
                        Count(inMust.size()) + "; row " + Count(at) + ":\n    ours " +
                        (at < inOurs.size() ? Joined(inOurs[at]) : "(none)") + "\n    must " +
                        (at < inMust.size() ? Joined(inMust[at]) : "(none)") + "\n  ours:" + All(inOurs) +
                        "\n  must:" + All(inMust));
    }

    static std::string All(const Rows& inRows) {
        std::string text;
        for (const Row& row : inRows) {
            text += "\n    " + Joined(row);
        }
        return text;
    }

    // The checks ask for the model through this at each use, because Apply and AdoptOrders put
    // another one in its place between them.
    const Model& M() const { return mGenerator.get_Model(); }

    /// Puts the objects in the order of the first column of the listing, where it lists the same names.
    template <class Object, class Name>
    void Adopt(std::vector<Object>& ioObjects, const std::string& inSql, const std::string& inColumn,
               Name inName) {
        // A listed name that belongs to no object is passed over, which lets one listing order two
        // kinds of object. For tables A and B and a listing of B, V, A, the result is B, A.
        const Rows listed = Listed(inSql, {inColumn});
        std::vector<Object> ordered;
        for (const Row& row : listed) {
            for (const Object& object : ioObjects) {
                if (inName(object) == row[0]) {
                    ordered.push_back(object);
                    break;
                }
            }
        }
        // The new order is taken only when as many objects were matched as the model has.
        // Otherwise the old order stays, and the comparison that follows reports the difference
        // instead of the model losing an object here.
        if (ordered.size() == ioObjects.size()) {
            ioObjects = std::move(ordered);
        }
    }

    /// A reopen reads the schema in the order that its records lie in, where a new object may have taken
    /// the place that a dropped one left: the lists keep the order of making only until then.
    void AdoptOrders() {
        // The model can only be read through M(), so a copy is reordered and put back whole at the
        // end.
        Model model = M();
        const auto name = [](const auto& inObject) { return inObject.name; };
        // SHOW TABLES lists tables and views together, so the same statement orders both lists,
        // each picking out its own names.
        Adopt(model.tables, "SHOW TABLES", "fld_name", name);
        Adopt(model.views, "SHOW TABLES", "fld_name", name);
        Adopt(model.links, "SHOW LINKS", "fld_name", name);
        Adopt(model.triggers, "SHOW TRIGGERS", "fld_name", name);
        Adopt(model.sequences, "SHOW SEQUENCES", "fld_name", name);
        Adopt(model.types, "SHOW TYPES", "fld_name", name);
        Adopt(model.stores, "SHOW KEYVALUES", "fld_name", name);
        Adopt(model.procedures, "SHOW PROCEDURES", "fld_Procedure", name);
        // The order of a table's constraints and compound indexes also changes with a reopen.
        // Compound indexes are held as bare names, so the name function returns its argument, and
        // rows for other indexes find no match and drop out.
        for (auto& table : model.tables) {
            Adopt(table.constraints, "SHOW CONSTRAINTS FROM " + table.name, "fld_name", name);
            Adopt(table.compound, "SHOW INDEXES FROM " + table.name, "fld_name",
                  [](const std::string& inName) { return inName; });
        }
        mGenerator.put_Model(std::move(model));
    }

    // A link that joins a table to itself counts once, since one test covers both ends.
    std::size_t LinkCountOf(const std::string& inTable) const {
        return static_cast<std::size_t>(std::count_if(M().links.begin(), M().links.end(), [&](const auto& l) {
            return l.left == inTable || l.right == inTable;
        }));
    }

    // Expected rows are the tables in model order followed by the views. Trigger and link counts
    // are not held by a table in the model, so they are counted here from the lists of the whole
    // schema.
    bool CompareTables() {
        Rows must;
        for (const auto& table : M().tables) {
            std::size_t unique = 0;
            std::size_t checks = 0;
            for (const auto& constraint : table.constraints) {
                // The comparison adds 1 or 0. Primary keys, plain indexes and checks therefore
                // stay out of the unique count, and a column that is unique without such a
                // constraint does not show in it.
                unique += constraint.kind == Generator::EConstraint::kUnique;
                checks += constraint.kind == Generator::EConstraint::kCheck;
            }
            const auto triggers = std::count_if(M().triggers.begin(), M().triggers.end(),
                                                [&](const auto& t) { return t.table == table.name; });
            must.push_back({"TABLE", table.name, Count(table.columns.size()), Count(LinkCountOf(table.name)),
                            Count(table.records), Count(table.properties.size()),
                            Count(static_cast<std::size_t>(triggers)), Count(unique), Count(checks)});
        }
        for (const auto& view : M().views) {
            must.push_back({"VIEW", view.name, Count(view.declared), "0", "0", Count(view.properties.size()),
                            "0", "0", "0"});
        }
        // The kind column is fetched only to drop the INTERNAL_TMP rows. It is then cut from each
        // row, which leaves the nine columns that the expected rows have; without the cut no row
        // could be equal.
        Rows ours = Listed("SHOW TABLES", {"fld_kind_str", "fld_type", "fld_name", "fld_field_count",
                                           "fld_link_count", "fld_record_count", "fld_custom_property_count",
                                           "fld_trigger_count", "fld_unique_count", "fld_check_count"});
        std::erase_if(ours, [](const Row& r) { return r[0] == "INTERNAL_TMP"; });
        for (Row& row : ours) {
            row.erase(row.begin());
        }
        return Same("SHOW TABLES", ours, must);
    }

    bool CompareTableParts(const Generator::Table& inTable) {
        Rows columns;
        Rows indexes;
        for (const auto& column : inTable.columns) {
            columns.push_back({column.name, column.shown, Flag(!column.isNotNull), Flag(column.isIndexed),
                               Flag(column.isUnique), Count(column.properties.size())});
        }
        // Indexes of single columns come first, in column order, whatever the order they were made
        // in. The compound ones follow in the order of the table's compound list.
        for (const auto& column : inTable.columns) {
            if (column.indexName.empty()) {
                continue;
            }
            // Stays empty when no constraint uses the index, and the listing must then show an
            // empty constraint name.
            std::string constraintName;
            for (const auto& constraint : inTable.constraints) {
                if (constraint.index == column.indexName) {
                    constraintName = constraint.name;
                }
            }
            indexes.push_back({column.indexName, column.name, Flag(column.isUnique), constraintName});
        }
        Rows constraints;
        Rows checks;
        std::vector<std::pair<std::uint32_t, Row>> compound;
        for (const auto& constraint : inTable.constraints) {
            // Indexed by the numeric value of the constraint's kind, so the texts must stay in the
            // order of the enumerators, and a new kind needs its text at the matching place.
            constexpr const char* kKinds[] = {"Primary Key", "Unique", "Check", "Index"};
            std::string fields;
            std::string quoted;
            // The two listings write the same fields differently: for fields a and b, SHOW
            // CONSTRAINTS has a, b and SHOW INDEXES has "a","b" with quotes and no space.
            for (const auto& field : constraint.fields) {
                fields += (fields.empty() ? "" : ", ") + field;
                quoted += (quoted.empty() ? "\"" : ",\"") + field + "\"";
            }
            constraints.push_back(
                {constraint.name, kKinds[static_cast<int>(constraint.kind)], fields, constraint.index});
            if (constraint.kind == Generator::EConstraint::kCheck) {
                checks.push_back({constraint.name});
            }
            // A constraint over several fields has an index of its own name, so the name stands in
            // the row both as index and as constraint. Its position in the compound list goes with
            // it as the sort key; a name not found there gets the list's size and so sorts last.
            if (constraint.fields.size() > 1) {
                compound.push_back(
                    {static_cast<std::uint32_t>(
                         std::find(inTable.compound.begin(), inTable.compound.end(), constraint.name) -
                         inTable.compound.begin()),
                     {constraint.name, quoted, Flag(constraint.kind == Generator::EConstraint::kUnique),
                      constraint.name}});
            }
        }
        // Constraints are walked in their own order, which can differ from that of the compound
        // list. Sorting on the stored position restores the latter: positions 1 and 0 come out as
        // 0 and 1.
        std::sort(compound.begin(), compound.end());
        for (auto& [made, row] : compound) {
            indexes.push_back(std::move(row));
        }
        const std::string& name = inTable.name;
        // The listings are read one by one, and the first that differs ends the chain, so a
        // failure reports a single listing.
        return Same(
                   "SHOW COLUMNS FROM " + name,
                   Listed("SHOW COLUMNS FROM " + name, {"fld_name", "fld_type", "fld_nullable", "fld_indexed",
                                                        "fld_unique", "fld_custom_property_count"}),
                   columns) &&
               Same("SHOW INDEXES FROM " + name,
                    Listed("SHOW INDEXES FROM " + name,
                           {"fld_name", "fld_field_name", "fld_unique", "fld_constraint_name"}),
                    indexes) &&
               Same("SHOW CONSTRAINTS FROM " + name,
                    Listed("SHOW CONSTRAINTS FROM " + name,
                           {"fld_name", "fld_kind", "fld_field_names", "fld_index_name"}),
                    constraints) &&
               Same("SHOW CHECKS FROM " + name, Listed("SHOW CHECKS FROM " + name, {"fld_name"}), checks);
    }

    bool CompareLists() {
        Rows links;
        for (const auto& link : M().links) {
            links.push_back({link.name, "BinaryLink", link.left});
        }
        Rows triggers;
        for (const auto& trigger : M().triggers) {
            triggers.push_back(
                {trigger.name, Flag(trigger.isEnabled), trigger.table, Count(trigger.properties.size())});
        }
        Rows sequences;
        for (const auto& s : M().sequences) {
            sequences.push_back({s.name, std::to_string(s.current), std::to_string(s.start),
                                 std::to_string(s.increment), std::to_string(s.least),
                                 std::to_string(s.greatest), Flag(s.isCycle)});
        }
        Rows stores;
        // Indexed by the numeric value of the store's kind, so the texts must keep the order of
        // the enumerators.
        constexpr const char* kStoreKinds[] = {"kKeyValueDefault", "kKeyValueWithKey", "kKeyValueForTable",
                                               "kKeyValueForLink"};
        // Stores with a key have no pass of their own, because the plain pass takes both kinds
        // that belong to the database. Adding a pass for them would expect their rows twice.
        for (const auto kind :
             {Generator::EStore::kPlain, Generator::EStore::kForTable, Generator::EStore::kForLink}) {
            // The database's stores, then those of its tables in their order, then those of its links.
            const auto add = [&](const std::string& inOwner) {
                for (const auto& store : M().stores) {
                    const bool isOfDatabase =
                        store.kind == Generator::EStore::kPlain || store.kind == Generator::EStore::kWithKey;
                    if ((kind == Generator::EStore::kPlain ? isOfDatabase
                                                           : store.kind == kind && store.owner == inOwner)) {
                        stores.push_back({store.name, kStoreKinds[static_cast<int>(store.kind)],
                                          isOfDatabase ? mDatabaseName : store.owner});
                    }
                }
            };
            if (kind == Generator::EStore::kPlain) {
                add("");
            } else if (kind == Generator::EStore::kForTable) {
                for (const auto& table : M().tables) {
                    add(table.name);
                }
            } else {
                for (const auto& link : M().links) {
                    add(link.name);
                }
            }
        }
        Rows procedures;
        for (const auto& procedure : M().procedures) {
            // The expected text has no parameters and an empty body, so it holds only for
            // procedures made in just this form.
            procedures.push_back({procedure.name, "CREATE PROCEDURE " + procedure.name + "() BEGIN END"});
        }
        if (!Same("SHOW PROCEDURES", Listed("SHOW PROCEDURES", {"fld_Procedure", "fld_Create_Procedure"}),
                  procedures)) {
            return false;
        }
        Rows types;
        for (const auto& type : M().types) {
            // Builds the value list as the listing writes it: the values a and b give ('a','b').
            std::string values;
            for (const auto& value : type.values) {
                values += (values.empty() ? "('" : ",'") + value + "'";
            }
            types.push_back({type.name, values + ")"});
        }
        // The category is fetched only to keep the enumerated types, as the listing may hold other
        // types that the model does not know. It is cut afterwards so that the rows have the two
        // expected columns.
        Rows shownTypes = Listed("SHOW TYPES", {"fld_category", "fld_name", "fld_specific_info"});
        std::erase_if(shownTypes, [](const Row& r) { return !r[0].starts_with("zcEnumerated"); });
        for (Row& row : shownTypes) {
            row.erase(row.begin());
        }
        return Same("SHOW LINKS", Listed("SHOW LINKS", {"fld_name", "fld_kind", "fld_link_owner"}), links) &&
               Same("SHOW TRIGGERS",
                    Listed("SHOW TRIGGERS",
                           {"fld_name", "fld_enabled", "fld_object_name", "fld_custom_property_count"}),
                    triggers) &&
               Same("SHOW SEQUENCES",
                    Listed("SHOW SEQUENCES",
                           {"fld_name", "fld_current_value", "fld_start_value", "fld_inc_value",
                            "fld_min_value", "fld_max_value", "fld_do_cycle"}),
                    sequences) &&
               Same("SHOW KEYVALUES", Listed("SHOW KEYVALUES", {"fld_name", "fld_type", "fld_owner_name"}),
                    stores) &&
               Same("SHOW TYPES", shownTypes, types);
    }

    /// What SHOW PROPERTIES lists of a target and what GET PROPERTY of all its names answers must agree, and
    /// the stored rows must be the model's, in its order.
    bool CompareProperties(const std::string& inTarget, const Properties& inStored, Builtins inBuiltIn,
                           const Builtins& inMore = {}, bool inHasStored = true) {
        // The list is taken by value, so the extra entries can be appended without touching the
        // caller's.
        inBuiltIn.insert(inBuiltIn.end(), inMore.begin(), inMore.end());
        // An empty target leaves out the OF part, so the statements name no object.
        const std::string of = inTarget.empty() ? "" : " OF " + inTarget;
        Rows shown;
        // Caught here rather than in Compare so that the message can name the statement and its
        // target.
        try {
            shown = Query(String(("SHOW PROPERTIES" + of).c_str()));
        } catch (const xException& failure) {
            return Mismatch("SHOW PROPERTIES" + of + " failed: " + failure.what());
        }
        Rows stored;
        std::string names;
        std::vector<std::string> list;
        std::vector<std::string> values;
        for (const Row& row : shown) {
            // Checked before the flag columns are read by index below; a shorter row would be read
            // past its end.
            if (row.size() != 6) {
                return Mismatch("SHOW PROPERTIES" + of + " gives a row of " + Count(row.size()) + " columns");
            }
            // A row whose last four columns are all 0 is taken as a stored property. The others
            // are built in and are not held against the model here, only against GET PROPERTY
            // below.
            if (row[2] == "0" && row[3] == "0" && row[4] == "0" && row[5] == "0") {
                stored.push_back({row[0], row[1]});
            }
            // The names in the statement, the list and the values grow in step, so that the value
            // at a position is what GET must answer for the name at that position. A change that
            // adds to one must add to all three.
            names += (names.empty() ? "\"" : ", \"") + row[0] + "\"";
            list.push_back(row[0]);
            values.push_back(row[1]);
        }
        Rows must;
        for (const auto& [name, value] : inStored) {
            must.push_back({name, value});
        }
        // The stored rows come in the order set until a reopen, and then in the schema's order, which the
        // run does not hold.
        const auto folded = [](Rows& ioRows) {
            std::sort(ioRows.begin(), ioRows.end(), [](const Row& a, const Row& b) {
                return CatalogueGenerator::Lower(a[0]) < CatalogueGenerator::Lower(b[0]);
            });
        };
        folded(stored);
        folded(must);
        if (!Same("the stored rows of SHOW PROPERTIES" + of, stored, must)) {
            return false;
        }
        // Every name of the listing, and then the stored names that the run sets, whether set or not.
        for (const char* name : inHasStored ? std::span(kStoredNames) : std::span<const char* const>()) {
            // Names such as Unique and Text are set as stored properties and are also built in for
            // a field and a view. Where the listing marks the name with 1 in its third column, the
            // stored value is not what GET is expected to answer, so the name is not asked for
            // again here.
            if (std::any_of(shown.begin(), shown.end(), [&](const Row& r) {
                    return Generator::IsEqualName(r[0], name) && r[2] == "1";
                })) {
                continue;
            }
            names += (names.empty() ? "\"" : ", \"") + std::string(name) + "\"";
            list.push_back(name);
            // A name that the listing already gave is asked for a second time, now against the
            // model's value. A name that was not set is asked for too, with whatever PropertyOf
            // gives for it as the expected answer.
            const std::string value = Generator::PropertyOf(inStored, name);
            values.push_back(value);
        }
        // The comma needs no test for a first name: callers with built-in entries also have the
        // stored names, and each of those was either added just above or skipped because the
        // listing had already added it.
        for (const auto& [name, value] : inBuiltIn) {
            names += ", \"" + name + "\"";
            list.push_back(name);
            values.push_back(value);
        }
        Rows got;
        try {
            got = Query(String(("GET PROPERTY " + names + of).c_str()));
        } catch (const xException& failure) {
            return Mismatch("GET PROPERTY " + names + of + " failed: " + failure.what());
        }
        // GET must answer with one row that has a column for each name asked, repeated names
        // included. The loop below indexes by position and relies on this.
        if (got.size() != 1 || got[0].size() != values.size()) {
            return Mismatch("GET PROPERTY" + of + " gives " + Count(got.size()) + " rows of " +
                            Count(got.empty() ? 0 : got[0].size()) + " values, must give one of " +
                            Count(values.size()));
        }
        for (std::size_t at = 0; at < values.size(); ++at) {
            // A size may grow between the two statements, as pages are written, and the listing's own result
            // is a temporary table while it is read.
            // SHOW writes an engine's switch as ON or OFF, where GET gives the number.
            const bool isSwitch =
                (got[0][at] == "0" && values[at] == "OFF") || (got[0][at] == "1" && values[at] == "ON");
            // Positions below the number of listed rows hold values taken from SHOW, the later
            // ones values from the model. With 5 listed rows, position 4 is the last from SHOW.
            // TmpTableCount is therefore excused only when its expected value came from the
            // listing.
            if (got[0][at] != values[at] && !isSwitch && list[at] != "Size" && list[at] != "IndexSize" &&
                !(at < shown.size() && list[at] == "TmpTableCount")) {
                return Mismatch("GET PROPERTY " + list[at] + of + " is " + got[0][at] + ", must be " +
                                values[at] + (at < shown.size() ? " as SHOW PROPERTIES lists it" : ""));
            }
        }
        return true;
    }

    /// What the collation of the table, or of its text column, must read, its own or its owner's.
    Builtins Collation(const Generator::Table* inTable, const Generator::Column* inColumn) const {
        // The defaults serve here only for their names; each value is worked out by CollationOf
        // from the column, table and model given. Null for both asks for the database's own.
        Builtins values;
        for (const auto& [name, value] : CollationDefaults()) {
            values.emplace_back(name, CollationOf(M(), inTable, inColumn, name));
        }
        return values;
    }

    Builtins DatabaseSettings() const {
        Builtins values = Collation(nullptr, nullptr);
        for (const auto& [name, value] : DatabaseDefaults()) {
            // A setting that the model holds replaces the default. The others are expected at
            // their default, so an unwanted change of a setting never touched is found too.
            values.emplace_back(name, M().settings.contains(name) ? M().settings.at(name) : value);
        }
        return values;
    }

    bool CompareAllProperties() {
        std::string primaryKey;
        for (const auto& table : M().tables) {
            std::string key;
            std::string keyConstraint;
            std::size_t indexed = 0;
            std::size_t compound = 0;
            // Counts of single and compound indexes are kept apart, as the engine has a property
            // for each: indexed columns give the first, constraints of more than one field the
            // second.
            for (const auto& column : table.columns) {
                indexed += column.isIndexed;
            }
            for (const auto& constraint : table.constraints) {
                compound += constraint.fields.size() > 1;
                // Both texts stay empty for a table without a primary key, and the engine must
                // then answer with empty values. Only the first field of the key is expected.
                if (constraint.kind == Generator::EConstraint::kPrimaryKey) {
                    key = constraint.fields[0];
                    keyConstraint = constraint.name;
                }
            }
            const auto triggers = std::count_if(M().triggers.begin(), M().triggers.end(),
                                                [&](const auto& t) { return t.table == table.name; });
            const auto stores = std::count_if(M().stores.begin(), M().stores.end(), [&](const auto& s) {
                return s.kind == Generator::EStore::kForTable && s.owner == table.name;
            });
            if (!CompareProperties("TABLE " + table.name, table.properties,
                                   {{"FieldCount", Count(table.columns.size())},
                                    {"IndexCount", Count(indexed)},
                                    {"CompoundIndexCount", Count(compound)},
                                    {"LinkCount", Count(LinkCountOf(table.name))},
                                    {"TriggerCount", Count(static_cast<std::size_t>(triggers))},
                                    {"RecordCount", Count(table.records)},
                                    {"KeyValueCount", Count(static_cast<std::size_t>(stores))},
                                    {"PrimaryKey", key},
                                    {"PrimaryKeyConstraint", keyConstraint},
                                    {"PropertyCount", Count(table.properties.size())},
                                    {"IndexChanges", Flag(table.isIndexChanges)}},
                                   Collation(&table, nullptr))) {
                return false;
            }
            // Only text columns are asked for collation settings; the others pass an empty list.
            for (const auto& column : table.columns) {
                if (!CompareProperties("FIELD " + table.name + "." + column.name, column.properties,
                                       {{"Nullable", Flag(!column.isNotNull)},
                                        {"Indexed", Flag(column.isIndexed)},
                                        {"Unique", Flag(column.isUnique)},
                                        {"PropertyCount", Count(column.properties.size())}},
                                       column.isText ? Collation(&table, &column) : Builtins())) {
                    return false;
                }
            }
            for (const auto& constraint : table.constraints) {
                // Constraints over several fields are passed over, so their properties are not
                // compared here.
                if (constraint.fields.size() > 1) {
                    continue;
                }
                if (!CompareProperties("CONSTRAINT " + table.name + "." + constraint.name,
                                       constraint.properties,
                                       {{"PropertyCount", Count(constraint.properties.size())}})) {
                    return false;
                }
            }
        }
        // A view is addressed with the TABLE keyword, as a table is, but has its SQL text among
        // the expected values.
        for (const auto& view : M().views) {
            if (!CompareProperties("TABLE " + view.name, view.properties,
                                   {{"Text", view.sql}, {"PropertyCount", Count(view.properties.size())}})) {
                return false;
            }
        }
        for (const auto& link : M().links) {
            const auto stores = std::count_if(M().stores.begin(), M().stores.end(), [&](const auto& s) {
                return s.kind == Generator::EStore::kForLink && s.owner == link.name;
            });
            if (!CompareProperties("LINK " + link.name, link.properties,
                                   {{"Owner", link.left},
                                    {"KeyValueCount", Count(static_cast<std::size_t>(stores))},
                                    {"PropertyCount", Count(link.properties.size())}})) {
                return false;
            }
        }
        for (const auto& sequence : M().sequences) {
            if (!CompareProperties("SEQUENCE " + sequence.name, sequence.properties,
                                   {{"PropertyCount", Count(sequence.properties.size())}})) {
                return false;
            }
        }
        for (const auto& trigger : M().triggers) {
            if (!CompareProperties("TRIGGER " + trigger.name, trigger.properties,
                                   {{"Enabled", Flag(trigger.isEnabled)},
                                    {"ObjectName", trigger.table},
                                    {"PropertyCount", Count(trigger.properties.size())}})) {
                return false;
            }
        }
        for (const auto& procedure : M().procedures) {
            if (!CompareProperties("PROCEDURE " + procedure.name, procedure.properties,
                                   {{"UDF", "0"}, {"PropertyCount", Count(procedure.properties.size())}})) {
                return false;
            }
        }
        for (const auto& type : M().types) {
            if (!CompareProperties("TYPE " + type.name, type.properties,
                                   {{"Name", type.name}, {"PropertyCount", Count(type.properties.size())}})) {
                return false;
            }
        }
        // Counts only the stores that belong to the database itself; those of tables and links
        // were counted with their owners above.
        std::size_t stores = 0;
        for (const auto& store : M().stores) {
            stores += store.kind == Generator::EStore::kPlain || store.kind == Generator::EStore::kWithKey;
        }
        // Temporary tables are left out of TableCount, although SHOW TABLES is expected to list
        // them. The last call, without a target, has no model values: it expects no stored rows
        // and only checks that the listing and GET agree.
        return CompareProperties("DATABASE", M().properties,
                                 {{"TableCount", Count(static_cast<std::size_t>(std::count_if(
                                                     M().tables.begin(), M().tables.end(),
                                                     [](const auto& t) { return !t.isTemporary; })))},
                                  {"ProcedureCount", Count(M().procedures.size())},
                                  {"ViewCount", Count(M().views.size())},
                                  {"LinkCount", Count(M().links.size())},
                                  {"SequenceCount", Count(M().sequences.size())},
                                  {"TriggerCount", Count(M().triggers.size())},
                                  {"KeyValueCount", Count(stores)},
                                  {"UserTypeCount", Count(M().types.size())},
                                  {"SchemaVersion", Count(M().schemaVersion)},
                                  {"PropertyCount", Count(M().properties.size())}},
                                 DatabaseSettings()) &&
               CompareProperties("", {}, {}, {}, false);
    }

    /// The order of SHOW ZIDENTS, the root collation's for these names: case aside, '_' before '.', both
    /// before the digits, and these before the letters; a name of two kinds comes in the order of their
    /// texts.
    static std::string IdentKey(const Row& inRow) {
        // Maps each character to a small number that sorts as the collation does: "a_1" becomes
        // 40, 1, 11. So a_b comes before a.b, then a1, then ab. The mapping is meant for letters,
        // digits, '_' and '.' only, as other characters would get a number relative to 'a'.
        std::string key;
        for (const char c : inRow[0]) {
            const auto u = static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)));
            key += static_cast<char>(u == '_'          ? 1
                                     : u == '.'        ? 2
                                     : std::isdigit(u) ? 10 + (u - '0')
                                                       : 40 + (u - 'a'));
        }
        // The zero is below every mapped character, so a name sorts before a longer one that
        // begins with it, whatever the kinds. For equal names the kind decides, which puts
        // CONSTRAINT before INDEX.
        return key + '\0' + inRow[1];
    }

    // Collects each name of the schema with its kind and code. Sequences and enumerated types are
    // not added, so a row for one of them in the listing would be a mismatch.
    bool CompareIdents() {
        Rows must;
        std::set<std::string> discarded;
        const auto add = [&](const std::string& inName, const char* inKind, const char* inCode) {
            must.push_back({inName, inKind, inCode});
        };
        // These two names are expected once for the whole database, however many tables there are,
        // and not at all while there is none.
        if (!M().tables.empty()) {
            add("OID", "FIELD", "3");
            add("RecID", "FIELD", "3");
        }
        for (const auto& table : M().tables) {
            add(table.name, "TABLE", "1");
            for (const auto& column : table.columns) {
                add(table.name + "." + column.name, "FIELD", "3");
                // Without IndexChanges a table keeps only the indexes of its unique columns, and builds the
                // others again when one is asked for: whether it is listed depends on what asked meanwhile.
                if (!column.indexName.empty() && !table.isIndexChanges && !column.isUnique) {
                    // The name goes into neither the expected rows nor, after the filter below,
                    // the engine's, so the comparison holds whether the index is listed or not.
                    discarded.insert(column.indexName);
                } else if (!column.indexName.empty()) {
                    add(column.indexName, "INDEX", "11");
                }
            }
            for (const auto& constraint : table.constraints) {
                add(constraint.name, "CONSTRAINT", "12");
                // The index of a compound constraint shares its name, so the name is expected
                // twice with different kinds.
                if (constraint.fields.size() > 1) {
                    add(constraint.name, "INDEX", "11");
                }
            }
        }
        for (const auto& view : M().views) {
            add(view.name, "VIEW", "15");
        }
        for (const auto& link : M().links) {
            add(link.name, "LINK", "4");
        }
        for (const auto& trigger : M().triggers) {
            add(trigger.name, "TRIGGER", "14");
        }
        for (const auto& procedure : M().procedures) {
            add(procedure.name, "STORED PROCEDURE", "9");
        }
        for (const auto& store : M().stores) {
            // A store of a table or link is listed under its owner, as owner.name; one without an
            // owner under its name alone.
            add(store.owner.empty() ? store.name : store.owner + "." + store.name, "KEYVALUE", "20");
        }
        const auto sorted = [](Rows& ioRows) {
            std::stable_sort(ioRows.begin(), ioRows.end(),
                             [](const Row& a, const Row& b) { return IdentKey(a) < IdentKey(b); });
        };
        sorted(must);
        Rows ours = Listed("SHOW ZIDENTS", {"fld_ident", "fld_KindString", "fld_Kind"});
        std::erase_if(ours, [&](const Row& r) { return r[1] == "INDEX" && discarded.contains(r[0]); });
        // The names are sorted under the database's collation, whose order the run holds only while it is
        // the default one.
        if (std::any_of(CollationDefaults().begin(), CollationDefaults().end(),
                        [&](const auto& inSetting) { return M().settings.contains(inSetting.first); })) {
            sorted(ours);
        }
        return Same("SHOW ZIDENTS", ours, must);
    }

    // Runs the checks from the whole schema down to single properties and stops at the first
    // failure. An engine exception while reading becomes a mismatch, so it too is reported with
    // the seed, the step and the last statements.
    bool Compare() {
        try {
            if (!CompareTables() || !CompareLists() || !CompareIdents()) {
                return false;
            }
            for (const auto& table : M().tables) {
                if (!CompareTableParts(table)) {
                    return false;
                }
            }
            return CompareAllProperties();
        } catch (const xException& failure) {
            return Mismatch(std::string("reading the catalogue failed: ") + failure.what());
        }
    }

    void Remember(const std::string& inSql) {
        // Written before the statement runs, so the trace also shows a statement that never
        // returns.
        if (mIsTraced) {
            std::cerr << inSql << "\n";
        }
        mRecent.Add(inSql);
    }

    // Always returns false, so that a check can record the failure and leave in one statement. The
    // failure itself does not end the test; the ASSERT_TRUE in the test body does that.
    bool Mismatch(const std::string& inWhat) {
        ADD_FAILURE() << "seed " << GetParam() << ", step " << mStep << ": " << inWhat
                      << "\nthe last statements:" << mRecent.Lines();
        return false;
    }

    Generator mGenerator;
    bool mIsTraced;
    RecentStatements mRecent{10};
    // Set at the start of the test body, before the first comparison, because the rows for the
    // database's own stores contain it.
    std::string mDatabaseName;
    // Step 0 is the comparison before the first statement. After the loop it is one past the
    // number of steps, so with 50 steps a failure of the closing reopen is reported as step 51.
    int mStep = 0;
};

TEST_P(GeneratedCatalogueTest, ListsTheModelsSchema) {
    mDatabaseName = mDatabase->get_Name().toUtf8();
    // The untouched database must already match the starting model; otherwise later differences
    // could not be blamed on a statement.
    ASSERT_TRUE(Compare());
    for (mStep = 1; mStep <= mGenerator.get_Steps(); ++mStep) {
        const Generator::Statement statement = mGenerator.Next();
        // The order matters: Apply settles the model, a reopen then changes the order of its
        // lists, and only after that can the listings be compared. A failed assertion ends the
        // run, since later steps would build on a model that no longer fits.
        ASSERT_TRUE(Apply(statement));
        if (statement.action == Generator::EAction::kReopen) {
            AdoptOrders();
        }
        ASSERT_TRUE(Compare());
    }
    // A closing reopen checks that the schema left by the last steps is also what the engine reads
    // back, even when the series did not end with a reopen.
    ASSERT_TRUE(Apply(mGenerator.Reopening()));
    AdoptOrders();
    ASSERT_TRUE(Compare());
}

// Each seed becomes a test of its own, so one that fails does not keep the others from running.
INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedCatalogueTest, testing::ValuesIn(CatalogueSeeds()));

}  // namespace
}  // namespace ork::test
