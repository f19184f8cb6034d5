/*
 * Produces a random but repeatable series of steps that exercise links, together with the outcome
 * to expect of them. The constructor draws tables and links, Schema() writes them as SQL, and
 * TakeRecords() then reads back the RecIDs the database gave. Next() draws a step and applies it
 * to a model in memory, Done() completes the model after an insert, and Undo() takes the latest
 * step back. Pointers and keys live in the refs of the child records, binary links in two mirrored
 * sets of pairs. A change the rules forbid throws Refused, whose text serves as the expected
 * error.
 */
#include "tests/Links/LinksGenerator.h"

#include <algorithm>
#include <utility>

namespace ork::test {
namespace {

// A step's error may hold several of these names with a bar between them, as "A|B", where the
// model leaves open which refusal comes first. Remove() and DeleteWhere() build such texts.
constexpr char kNotFound[] = "ERR_TABLE_RECORD_NOT_FOUND";
constexpr char kAlreadyLinked[] = "ERR_LINKED_RECORDS_ALREADY_LINKED";
constexpr char kNotLinked[] = "ERR_LINKED_RECORDS_NOT_LINKED";
constexpr char kPower[] = "ERR_LINK_POWER_VIOLATION";
constexpr char kRestrict[] = "ERR_LINK_RESTRICT_VIOLATION";
constexpr char kKeyRestrict[] = "ERR_CONSTRAINT_FOREIGN_KEY_VIOLATION";

std::string Join(const std::vector<std::string>& inItems) {
    std::string text;
    for (const std::string& item : inItems) {
        text += (text.empty() ? "" : ", ") + item;
    }
    return text;
}

}  // namespace

LinksGenerator::LinksGenerator(std::uint32_t inSeed, QueryFunction inQuery)
    : mRandom(inSeed), mQuery(std::move(inQuery)) {
    // The tables have to come first: MakeLinks() draws indexes into mTables and adds the pointer
    // and key columns to those tables. Both draw from mRandom, so a draw added or removed here
    // shifts whatever a given seed yields afterwards.
    MakeTables();
    MakeLinks();
}

void LinksGenerator::MakeTables() {
    const int count = 3 + static_cast<int>(mRandom() % 2);
    for (int i = 0; i < count; ++i) {
        mTables.push_back({.name = "t" + std::to_string(i)});
    }
    // Now and then a table of tens of thousands of records, the last, so that it can refer to all the others.
    if (mRandom() % 6 == 0) {
        // Its rows come from LargeInsertText() with v from 0 to 999, where the initial rows of the
        // small tables have 0 to 99. DeleteSome() and LinkMany() choose their bounds with this in
        // mind.
        mTables.back().isLarge = true;
        mHasLarge = true;
    }
}

void LinksGenerator::MakeLinks() {
    const int tableCount = static_cast<int>(mTables.size());
    // Four to seven links, named l0, l1 and so on. The position k is also stored in the table's
    // columnLinks, so a link must keep its place in mLinks; a dropped one is marked as not live
    // instead of being removed.
    const int count = 4 + static_cast<int>(mRandom() % 4);
    bool hasSelf = false;
    for (int k = 0; k < count; ++k) {
        Link link{.name = "l" + std::to_string(k)};
        const unsigned kind = mRandom() % 4;
        // Of the four values two give a binary link, one a pointer and one a key.
        link.kind = kind < 2 ? EKind::kBinary : kind == 2 ? EKind::kObjectPtr : EKind::kForeignKey;
        int a = static_cast<int>(mRandom() % tableCount);
        int b = static_cast<int>(mRandom() % tableCount);
        if (k == 1) {
            // Two links between the same tables.
            a = mLinks[0].left;
            b = mLinks[0].right;
        } else if (k == count - 1 && !hasSelf) {
            // If no link so far stays within one table, the last one is made to, so that a schema
            // has at least one such link.
            b = a;
        }
        // With a = 2 and b = 0 a pointer gets left 0 and right 2: t2 is created after t0 and can
        // name it in REFERENCES. Binary links are created after the tables and need no such order.
        if (link.kind != EKind::kBinary && a > b) {
            std::swap(a, b);  // a pointer or key refers to a table made before its own, or to its own
        }
        link.left = a;
        link.right = b;
        hasSelf = hasSelf || a == b;
        if (link.kind == EKind::kBinary) {
            // Within one table the parent is the ONE side: no MANY TO ONE there.
            const unsigned shape = mRandom() % (a == b ? 3 : 4);
            // Shape 0 is ONE TO ONE, 1 is ONE TO MANY, 2 is MANY TO MANY and 3 is MANY TO ONE.
            // Drawing from three values for a link within one table leaves out the last.
            link.leftIsOne = shape == 0 || shape == 1;
            link.rightIsOne = shape == 0 || shape == 3;
            link.withOrder = shape != 0 && mRandom() % 3 == 0;
            link.onDelete = static_cast<ERule>(mRandom() % 3);
            // A cascade of many to many is a rule the database refuses, as Schema1() expects when
            // it tries to set one, so the schema must not contain it.
            if (link.onDelete == ERule::kCascade && !link.leftIsOne && !link.rightIsOne) {
                link.onDelete = ERule::kSetNull;
            }
        } else {
            link.leftIsOne = true;
            link.onDelete = static_cast<ERule>(mRandom() % 3);
            link.onUpdate = static_cast<ERule>(mRandom() % 3);
            Table& child = mTables[b];
            // The index is taken before the name is added, so it points at the new column. It
            // serves for table.columns, table.columnLinks and the refs of a record alike; the
            // three must stay parallel.
            link.column = static_cast<int>(child.columns.size());
            child.columns.push_back((link.kind == EKind::kObjectPtr ? "p" : "f") + std::to_string(k));
            child.columnLinks.push_back(k);
        }
        mLinks.push_back(link);
    }
}

std::string LinksGenerator::RuleText(ERule inRule) const {
    switch (inRule) {
        case ERule::kRestrict: return "RESTRICT";
        case ERule::kCascade: return "CASCADE";
        case ERule::kSetNull: return "SET NULL";
    }
    return {};
}

std::string LinksGenerator::CreateTableText(int inTable) const {
    const Table& table = mTables[inTable];
    std::string text = "CREATE TABLE " + table.name + " (id LONG UNIQUE, v LONG";
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
        // The link's left table is the parent, and the table being written is its right one.
        const Link& link = mLinks[table.columnLinks[c]];
        const std::string& parent = mTables[link.left].name;
        if (link.kind == EKind::kObjectPtr) {
            text += ", " + table.columns[c] + " OBJECTPTR CONSTRAINT " + link.name + " REFERENCES " + parent;
        } else {
            text +=
                ", " + table.columns[c] + " LONG CONSTRAINT " + link.name + " REFERENCES " + parent + " (id)";
        }
        // RESTRICT is the rule where none is written.
        if (link.onDelete != ERule::kRestrict || (c % 2) == 0) {
            text += " ON DELETE " + RuleText(link.onDelete);
        }
        // The parity of the column decides whether a RESTRICT is spelled out: above for even
        // columns, here for odd ones. A key in column 0 with RESTRICT for both rules gets ON
        // DELETE RESTRICT and no ON UPDATE, so both the written and the implied form occur.
        if (link.kind == EKind::kForeignKey && (link.onUpdate != ERule::kRestrict || (c % 2) == 1)) {
            text += " ON UPDATE " + RuleText(link.onUpdate);
        }
    }
    return text + ")";
}

// Writes one and the same link in varying ways: tables in either order, RESTRICT spelled or left
// out, OWNER given although it is not needed. Whatever the spelling, the left table must come out
// as the owner, because DependentsOf() applies the deletion rule to records of the left table.
std::string LinksGenerator::CreateBinaryText(const Link& inLink, bool inIsReplace) {
    const std::string& left = mTables[inLink.left].name;
    const std::string& right = mTables[inLink.right].name;
    const auto type = [](bool inIsOne) { return std::string(inIsOne ? "ONE" : "MANY"); };
    std::string text = std::string("CREATE ") + (inIsReplace ? "OR REPLACE " : "") + "BINARY LINK " +
                       (inLink.withOrder ? "WITH ORDER " : "") + inLink.name + " ON TABLES (";
    // The first table is the owner or else the ONE side; a link within one table is written as it stands.
    const bool isLeftOneSide = inLink.leftIsOne && !inLink.rightIsOne;
    const bool isSwapped = !inLink.IsSelf() && mRandom() % 2 == 0;
    if (isSwapped) {
        // Names and types turn together: t0 to t1 as ONE TO MANY becomes "t1, t0) AS MANY TO ONE".
        text += right + ", " + left + ") AS " + type(inLink.rightIsOne) + " TO " + type(inLink.leftIsOne);
    } else {
        text += left + ", " + right + ") AS " + type(inLink.leftIsOne) + " TO " + type(inLink.rightIsOne);
    }
    if (inLink.onDelete != ERule::kRestrict || mRandom() % 2 == 0) {
        text += " ON DELETE " + RuleText(inLink.onDelete);
    }
    // Without OWNER the first table is the one ONE side, or else the first written.
    const bool needsOwner = !isLeftOneSide && (isSwapped || (!inLink.leftIsOne && inLink.rightIsOne));
    // ONE TO MANY needs no OWNER in either order, since left is the single ONE side. MANY TO ONE
    // needs it, as right would be taken otherwise. ONE TO ONE and MANY TO MANY need it when the
    // tables are swapped. Where it is not needed, it is still written one time in three.
    if (!inLink.IsSelf() && (needsOwner || mRandom() % 3 == 0)) {
        text += " OWNER " + left;
    }
    return text;
}

std::string LinksGenerator::LargeInsertText(int inTable, std::uint32_t inCount) {
    // The whole range of ids is reserved at once, so later inserts can't collide with it. The five
    // digits are joined to n: 1, 2, 3, 4, 5 give 12345, hence id base + 12345 and v 345. Table d
    // with its digits in column n has to exist beforehand, as Schema() does not create it.
    const std::int64_t base = mNextID;
    mNextID += inCount;
    return "INSERT INTO " + mTables[inTable].name + " (id, v) SELECT n + " + std::to_string(base) +
           ", n % 1000 FROM (SELECT a.n * 10000 + b.n * 1000 + c.n * 100 + e.n * 10 + f.n AS n FROM d a "
           "CROSS "
           "JOIN d b CROSS JOIN d c CROSS JOIN d e CROSS JOIN d f) AS s WHERE n < " +
           std::to_string(inCount);
}

// Returns the statements in the order in which they must run: tables, then binary links, then
// rows. Besides writing SQL it numbers the links in the order of their making, which Remove()
// needs later, so it is meant to be called once.
std::vector<std::string> LinksGenerator::Schema() {
    std::vector<std::string> statements;
    for (int t = 0; t < static_cast<int>(mTables.size()); ++t) {
        statements.push_back(CreateTableText(t));
        // The table's columns come first, and a pointer's link with its column, then the keys of the others.
        for (const EKind kind : {EKind::kObjectPtr, EKind::kForeignKey}) {
            for (const int k : mTables[t].columnLinks) {
                if (mLinks[k].kind == kind) {
                    // With a key in column 0 and a pointer in column 1 the pointer gets the lower
                    // number, although its column comes second.
                    mLinks[k].made = ++mLastMade;
                }
            }
        }
    }
    for (Link& link : mLinks) {
        if (link.kind == EKind::kBinary) {
            statements.push_back(CreateBinaryText(link, false));
            // Binary links follow the pointers and keys of the whole schema, whatever their place
            // in mLinks.
            link.made = ++mLastMade;
        }
    }
    for (int t = 0; t < static_cast<int>(mTables.size()); ++t) {
        if (mTables[t].isLarge) {
            // 20000 to 39999 rows, written by one query instead of a list of values.
            statements.push_back(LargeInsertText(t, 20000 + mRandom() % 20000));
            continue;
        }
        std::vector<std::string> rows;
        const int count = 4 + static_cast<int>(mRandom() % 10);
        for (int i = 0; i < count; ++i) {
            rows.push_back("(" + std::to_string(mNextID++) + ", " + std::to_string(mRandom() % 100) + ")");
        }
        // The reference columns are not named, so the rows start without references; TakeRecords()
        // relies on that.
        statements.push_back("INSERT INTO " + mTables[t].name + " (id, v) VALUES " + Join(rows));
    }
    return statements;
}

// Must run after the statements of Schema() and before the first step. The RecIDs are the
// database's choice and have to be read, while the references are set to none without asking,
// which is true only of the freshly filled tables.
void LinksGenerator::TakeRecords() {
    for (Table& table : mTables) {
        table.records.clear();
        for (const auto& row : mQuery("SELECT RecID, id, v FROM " + table.name)) {
            Record& record = table.records[static_cast<RecID>(std::stoul(row[0]))];
            record.id = std::stoll(row[1]);
            record.v = std::stoll(row[2]);
            record.refs.assign(table.columns.size(), std::nullopt);
        }
    }
}

// Replaces the model's contents by a state given from outside. Both vectors go by index, so
// inPairs needs an entry for pointer and key links too, although it is not read: their pairs
// follow from the refs in inRecords.
void LinksGenerator::TakeState(const std::vector<std::map<RecID, Record>>& inRecords,
                               const std::vector<std::set<Pair>>& inPairs) {
    for (std::size_t t = 0; t < mTables.size(); ++t) {
        mTables[t].records = inRecords[t];
    }
    for (std::size_t k = 0; k < mLinks.size(); ++k) {
        if (mLinks[k].kind == EKind::kBinary) {
            ClearPairs(mLinks[k]);
            for (const Pair& pair : inPairs[k]) {
                AddPair(mLinks[k], pair);
            }
        }
    }
}

// Choices

int LinksGenerator::PickTable() {
    return static_cast<int>(mRandom() % mTables.size());
}

int LinksGenerator::PickLink(const std::function<bool(const Link&)>& inFilter) {
    std::vector<int> candidates;
    for (int k = 0; k < static_cast<int>(mLinks.size()); ++k) {
        // An empty filter accepts any live link. The result is an index into mLinks, or -1 when
        // nothing fits, which callers must test before using it.
        if (mLinks[k].isLive && (!inFilter || inFilter(mLinks[k]))) {
            candidates.push_back(k);
        }
    }
    return candidates.empty() ? -1 : candidates[mRandom() % candidates.size()];
}

LinksGenerator::RecID LinksGenerator::PickRecord(int inTable) {
    const auto& records = mTables[inTable].records;
    // One draw in twenty names a record that does not exist, so that the steps also meet missing
    // records. An empty table leaves no other choice.
    if (records.empty() || mRandom() % 20 == 0) {
        return MissingRecord(inTable);
    }
    return std::next(records.begin(), static_cast<long>(mRandom() % records.size()))->first;
}

// Gives a RecID the table does not hold, preferring the lowest hole. Records 1, 2, 4 give 3.
// Records 1, 2, 3 have no hole and give 3 + 1 + 3 % 3 = 4, while 1, 2 give 2 + 1 + 2 = 5. An empty
// table gives 1.
LinksGenerator::RecID LinksGenerator::MissingRecord(int inTable) const {
    const auto& records = mTables[inTable].records;
    RecID recID = records.empty() ? 1 : records.rbegin()->first + 1 + static_cast<RecID>(records.size() % 3);
    for (const auto& [existing, record] : records) {
        // A hole, where there is one.
        if (existing > 1 && !records.contains(existing - 1)) {
            recID = existing - 1;
            break;
        }
    }
    return recID;
}

std::string LinksGenerator::RecordList(int inTable, const std::vector<RecID>& inRecIDs, bool inMayUseLast,
                                       bool& outIsQuery) {
    outIsQuery = false;
    const auto& records = mTables[inTable].records;
    // A single existing record is now and then written as a query by its id. The caller learns of
    // it through outIsQuery, because LinkEach() expects other checks for a query than for a list
    // of numbers.
    if (inRecIDs.size() == 1 && records.contains(inRecIDs[0]) && mRandom() % 4 == 0) {
        outIsQuery = true;
        return "(SELECT RecID FROM " + mTables[inTable].name +
               " WHERE id = " + std::to_string(records.at(inRecIDs[0]).id) + ")";
    }
    std::vector<std::string> items;
    for (const RecID recID : inRecIDs) {
        // LAST is the table's last RecID, which may be that of a deleted record.
        const bool isLast =
            inMayUseLast && items.empty() && mRandom() % 2 == 0 &&
            mQuery("SELECT last_recid_of_table('" + mTables[inTable].name + "')").at(0).at(0) ==
                std::to_string(recID);
        items.push_back(isLast ? "LAST" : std::to_string(recID));
    }
    // The items keep the order and the repetitions of inRecIDs, on which the statements that pair
    // two lists by position depend.
    return "(" + Join(items) + ")";
}

// The model

std::set<LinksGenerator::Pair> LinksGenerator::PairsIn(const Model& inModel, const Link& inLink) const {
    // The pairs of a binary link are held by the link itself, so inLink has to be the one that
    // belongs to inModel.
    if (inLink.kind == EKind::kBinary) {
        return inLink.pairs;
    }
    // A key's ref holds the parent's id and not its RecID, so the ids are turned back first. If
    // the parent with RecID 3 has id 50, a child 7 with ref 50 gives the pair 3-7. A pointer's ref
    // is the RecID already.
    std::map<std::int64_t, RecID> parents;
    if (inLink.kind == EKind::kForeignKey) {
        for (const auto& [recID, record] : inModel.tables[inLink.left].records) {
            parents[record.id] = recID;
        }
    }
    std::set<Pair> pairs;
    for (const auto& [recID, record] : inModel.tables[inLink.right].records) {
        const auto& ref = record.refs[inLink.column];
        if (!ref) {
            continue;
        }
        if (inLink.kind == EKind::kObjectPtr) {
            pairs.insert({static_cast<RecID>(*ref), recID});
        } else if (const auto parent = parents.find(*ref); parent != parents.end()) {
            pairs.insert({parent->second, recID});
        }
    }
    return pairs;
}

// Finds the records linked with one record, seen from the left side or from the right. The results
// are copies, so a caller may link or unlink while it walks through them. A missing record has no
// partners and is not an error.
std::vector<LinksGenerator::RecID> LinksGenerator::PartnersIn(const Model& inModel, const Link& inLink,
                                                              RecID inRecID, bool inFromLeft) const {
    std::vector<RecID> partners;
    if (inLink.kind == EKind::kBinary) {
        const std::set<Pair>& pairs = inFromLeft ? inLink.pairs : inLink.turned;
        // The sets are sorted by first member and then by second, so the partners stand together
        // from {inRecID, 0} on. Among 1-4, 2-3, 2-5, 3-1 the record 2 yields 3 and 5.
        for (auto pair = pairs.lower_bound({inRecID, 0}); pair != pairs.end() && (*pair)[0] == inRecID;
             ++pair) {
            partners.push_back((*pair)[1]);
        }
        return partners;
    }
    const auto& children = inModel.tables[inLink.right].records;
    // A child has at most one parent, so this direction yields one partner or none.
    if (!inFromLeft) {
        const auto child = children.find(inRecID);
        if (child == children.end() || !child->second.refs[inLink.column]) {
            return partners;
        }
        const std::int64_t ref = *child->second.refs[inLink.column];
        if (inLink.kind == EKind::kObjectPtr) {
            partners.push_back(static_cast<RecID>(ref));
        } else {
            for (const auto& [recID, record] : inModel.tables[inLink.left].records) {
                if (record.id == ref) {
                    partners.push_back(recID);
                }
            }
        }
        return partners;
    }
    const auto& parents = inModel.tables[inLink.left].records;
    const auto parent = parents.find(inRecID);
    if (parent == parents.end()) {
        return partners;
    }
    // The refs are compared with a RecID for a pointer and with the parent's id for a key. A ref
    // that is not set equals neither.
    const std::int64_t wanted = inLink.kind == EKind::kObjectPtr ? inRecID : parent->second.id;
    for (const auto& [recID, record] : children) {
        if (record.refs[inLink.column] == wanted) {
            partners.push_back(recID);
        }
    }
    return partners;
}

std::set<LinksGenerator::Pair> LinksGenerator::PairsOf(const Link& inLink) const {
    // The model is built with copies of the tables and without links, which is enough because
    // PairsIn() reads just the tables of the model and the link passed to it.
    return PairsIn({mTables, {}}, inLink);
}

std::vector<LinksGenerator::RecID> LinksGenerator::PartnersOf(const Link& inLink, RecID inRecID,
                                                              bool inFromLeft) const {
    const Model model{mTables, {}};
    return PartnersIn(model, inLink, inRecID, inFromLeft);
}

bool LinksGenerator::IsLinked(const Model& inModel, const Link& inLink, Pair inPair) const {
    if (inLink.kind == EKind::kBinary) {
        return inLink.pairs.contains(inPair);
    }
    // Asked from the child's side, where one lookup finds the single parent; from the left every
    // child would have to be compared.
    const auto partners = PartnersIn(inModel, inLink, inPair[1], false);
    return std::ranges::find(partners, inPair[0]) != partners.end();
}

// Links one pair or throws Refused. The checks run in a fixed order, which decides the error where
// several apply: missing record, already linked, then the power of the link. A caller that turns
// off a check for existence must know by other means that the record is there, since the at()
// calls below would throw otherwise.
void LinksGenerator::LinkPair(Model& ioModel, Link& ioLink, Pair inPair, bool inCheckLeft, bool inCheckRight,
                              bool inCheckLinked) const {
    auto& lefts = ioModel.tables[ioLink.left].records;
    auto& rights = ioModel.tables[ioLink.right].records;
    if ((inCheckLeft && !lefts.contains(inPair[0])) || (inCheckRight && !rights.contains(inPair[1]))) {
        throw Refused{kNotFound};
    }
    if (inCheckLinked && IsLinked(ioModel, ioLink, inPair)) {
        throw Refused{kAlreadyLinked};
    }
    if (ioLink.kind == EKind::kBinary) {
        // In a ONE TO MANY link with the pair 1-5, adding 2-5 is refused, because 5 already has
        // its one left partner; adding 1-6 is fine.
        if ((ioLink.rightIsOne && !PartnersIn(ioModel, ioLink, inPair[0], true).empty()) ||
            (ioLink.leftIsOne && !PartnersIn(ioModel, ioLink, inPair[1], false).empty())) {
            throw Refused{kPower};
        }
        AddPair(ioLink, inPair);
        return;
    }
    // A pointer or key is simply redirected.
    rights.at(inPair[1]).refs[ioLink.column] =
        ioLink.kind == EKind::kObjectPtr ? std::int64_t{inPair[0]} : lefts.at(inPair[0]).id;
}

void LinksGenerator::UnlinkPair(Model& ioModel, Link& ioLink, Pair inPair) const {
    if (!IsLinked(ioModel, ioLink, inPair)) {
        throw Refused{kNotLinked};
    }
    if (ioLink.kind == EKind::kBinary) {
        ErasePair(ioLink, inPair);
    } else {
        // IsLinked() has found the pair through this child record, so at() can't fail here.
        ioModel.tables[ioLink.right].records.at(inPair[1]).refs[ioLink.column] = std::nullopt;
    }
}

// Lists the records that stand in the way of deleting inRecID, or that its rule must act on. The
// left side is the parent or owner, so deleting a record of the right table has no dependents by
// this link; its pairs just vanish with it.
std::vector<LinksGenerator::RecID> LinksGenerator::DependentsOf(const Model& inModel, const Link& inLink,
                                                                int inTable, RecID inRecID) const {
    if (inLink.left != inTable) {
        return {};
    }
    std::vector<RecID> dependents = PartnersIn(inModel, inLink, inRecID, true);
    if (inLink.IsSelf() && inLink.kind == EKind::kBinary && !inLink.leftIsOne && !inLink.rightIsOne) {
        // Within one table a record of a link of many to many holds its partners either way.
        const auto parents = PartnersIn(inModel, inLink, inRecID, false);
        dependents.insert(dependents.end(), parents.begin(), parents.end());
    }
    if (inLink.kind == EKind::kForeignKey && inLink.IsSelf()) {
        std::erase(dependents, inRecID);  // a reference of a record to itself does not hold it
    }
    return dependents;
}

// Deletes a record from the model with the consequences the links demand, calling itself for
// cascades. It may throw after part of the work is done, so callers run it on a copy of the model.
// ioHasChanged tells them whether anything was altered before the refusal.
void LinksGenerator::Remove(Model& ioModel, int inTable, RecID inRecID,
                            std::set<std::pair<int, RecID>>& ioGoing, bool& ioHasChanged) const {
    // Noting the record before its dependents are visited ends cycles: if 1 cascades to 2 and 2
    // back to 1, the second visit to 1 returns here. It also skips records that an earlier
    // deletion of the same statement has taken.
    if (!ioModel.tables[inTable].records.contains(inRecID) || !ioGoing.insert({inTable, inRecID}).second) {
        return;
    }
    // Every RESTRICT is asked before any rule acts, and then the links act on the record in the order in
    // which they were made; which of those that hold it refuses is left open.
    std::vector<Link*> links;
    // Pointers are sorted and not the links themselves, since columnLinks refers to links by their
    // position.
    for (Link& link : ioModel.links) {
        links.push_back(&link);
    }
    std::ranges::sort(links, {}, &Link::made);
    std::string refusals;
    for (const Link& link : ioModel.links) {
        if (link.isLive && link.onDelete == ERule::kRestrict) {
            // A key is checked record by record: a partner that an outer deletion takes still holds.
            if (!DependentsOf(ioModel, link, inTable, inRecID).empty()) {
                // Several refusing links give a text such as "A|B", which stands for either error.
                refusals +=
                    std::string(refusals.empty() ? "" : "|") + (link.IsOnValues() ? kKeyRestrict : kRestrict);
            }
        }
    }
    if (!refusals.empty()) {
        throw Refused{refusals};
    }
    for (Link* made : links) {
        Link& link = *made;
        if (!link.isLive) {
            continue;
        }
        std::vector<RecID> dependents = DependentsOf(ioModel, link, inTable, inRecID);
        if (link.onDelete != ERule::kRestrict) {
            // What the same deletion takes already needs nothing more.
            std::erase_if(dependents, [&](RecID inDependent) {
                // A record that points to itself is dropped here as well, because it was entered
                // in ioGoing at the start.
                return ioGoing.contains({link.right, inDependent});
            });
        }
        if (dependents.empty()) {
            continue;
        }
        switch (link.onDelete) {
            case ERule::kRestrict: throw Refused{refusals};
            case ERule::kSetNull:
                for (const RecID dependent : dependents) {
                    // The pairs of a binary link need no work at this point; they are erased
                    // below, once the record itself is gone.
                    if (link.kind != EKind::kBinary) {
                        ioModel.tables[link.right].records.at(dependent).refs[link.column] = std::nullopt;
                    }
                }
                ioHasChanged = true;
                break;
            case ERule::kCascade:
                for (const RecID dependent : dependents) {
                    // The dependents are a copy made before the loop, so one of them may have been
                    // taken meanwhile by a deeper cascade. Remove() then returns at once.
                    Remove(ioModel, link.right, dependent, ioGoing, ioHasChanged);
                }
                break;
        }
    }
    // The record goes after its dependents. PartnersIn() still finds its binary pairs afterwards,
    // as it does not look at the records for that kind of link.
    ioModel.tables[inTable].records.erase(inRecID);
    ioHasChanged = true;
    for (Link& link : ioModel.links) {
        if (link.kind != EKind::kBinary) {
            continue;
        }
        if (link.left == inTable) {
            for (const RecID partner : PartnersIn(ioModel, link, inRecID, true)) {
                ErasePair(link, {inRecID, partner});
            }
        }
        // Not an else: in a link within one table the record may stand on both sides, as 2 does in
        // 1-2 and 2-3.
        if (link.right == inTable) {
            for (const RecID partner : PartnersIn(ioModel, link, inRecID, false)) {
                ErasePair(link, {partner, inRecID});
            }
        }
    }
}

void LinksGenerator::AddPair(Link& ioLink, Pair inPair) {
    // The pair 2-5 is kept as 2-5 in pairs and as 5-2 in turned, so that both directions can be
    // searched from the front. The two sets must change together, which is why the model goes
    // through these three functions.
    ioLink.pairs.insert(inPair);
    ioLink.turned.insert({inPair[1], inPair[0]});
}

void LinksGenerator::ErasePair(Link& ioLink, Pair inPair) {
    ioLink.pairs.erase(inPair);
    ioLink.turned.erase({inPair[1], inPair[0]});
}

void LinksGenerator::ClearPairs(Link& ioLink) {
    ioLink.pairs.clear();
    ioLink.turned.clear();
}

void LinksGenerator::Commit(Model&& inModel) {
    // Element by element, so that references to the tables and links stay good.
    for (std::size_t t = 0; t < mTables.size(); ++t) {
        mTables[t] = std::move(inModel.tables[t]);
    }
    for (std::size_t k = 0; k < mLinks.size(); ++k) {
        mLinks[k] = std::move(inModel.links[k]);
    }
}

// Steps

void LinksGenerator::Undo() {
    // Restores the tables and links as they were when the latest Next() began. The counters for
    // ids and for the order of making run on, and so does mRandom, so an undone step does not lead
    // to ids being given twice.
    Commit({mTablesBefore, mLinksBefore});
}

LinksGenerator::Step LinksGenerator::Next() {
    // Kept before the step is drawn, because the model is changed while the step is being made and
    // not when its statement runs.
    mTablesBefore = mTables;
    mLinksBefore = mLinks;
    for (;;) {
        // The bounds are cumulative shares of a hundred: 12 for an insert, 3 for a broken one, 15
        // for linking pairs and so on down to 4 for a reopen. Deleting all records has a single
        // value, 82, as it empties a table.
        const unsigned dice = mRandom() % 100;
        Step step;
        if (dice < 12) {
            step = Insert();
        } else if (dice < 15) {
            step = InsertBroken();
        } else if (dice < 30) {
            step = LinkPairs();
        } else if (dice < 36) {
            step = LinkEach();
        } else if (dice < 43) {
            step = UnlinkPairs();
        } else if (dice < 46) {
            step = UnlinkEach();
        } else if (dice < 50) {
            step = UnlinkAll();
        } else if (dice < 60) {
            step = UpdateReference();
        } else if (dice < 65) {
            step = UpdateKey();
        } else if (dice < 68) {
            step = UpdateValue();
        } else if (dice < 78) {
            step = DeleteOne();
        } else if (dice < 82) {
            step = DeleteSome();
        } else if (dice < 83) {
            step = DeleteAll();
        } else if (dice < 88) {
            step = Schema1();
        } else if (dice < 91) {
            step = LinkMany();
        } else if (dice < 96) {
            step = {.kind = "flush", .isFlush = true};
        } else {
            step = {.kind = "reopen", .isReopen = true};
        }
        // A step without a kind means that the choice was impossible, for instance no suitable
        // link or an empty table. Nothing in the model has changed then, and another draw is made.
        if (!step.kind.empty()) {
            return step;
        }
    }
}

// To be called once the statement has run and before the next step. The other steps have updated
// the model by themselves, but an insert gets its RecIDs from the database, so its records can be
// entered only now. The kind is compared as text and must stay "insert" in Insert().
void LinksGenerator::Done(const Step& inStep, bool inHasFailed) {
    if (inStep.kind != "insert" || inHasFailed || mInsertTable < 0) {
        mInserted.clear();
        return;
    }
    Table& table = mTables[mInsertTable];
    std::vector<std::string> ids;
    for (const Record& record : mInserted) {
        ids.push_back(std::to_string(record.id));
    }
    for (const auto& row :
         mQuery("SELECT RecID, id FROM " + table.name + " WHERE id IN (" + Join(ids) + ")")) {
        const std::int64_t id = std::stoll(row[1]);
        for (const Record& record : mInserted) {
            // Rows may come back in any order, so they are matched by id, which is unique.
            if (record.id == id) {
                table.records[static_cast<RecID>(std::stoul(row[0]))] = record;
            }
        }
    }
    mInserted.clear();
}

// Draws one to three new records and keeps them in mInserted until Done() learns their RecIDs.
// They refer to records already in the model or to nothing, and so not to one another, even in a
// link within one table.
LinksGenerator::Step LinksGenerator::Insert() {
    const int t = PickTable();
    Table& table = mTables[t];
    mInsertTable = t;
    mInserted.clear();
    const int count = 1 + static_cast<int>(mRandom() % 3);
    std::vector<std::string> rows;
    for (int i = 0; i < count; ++i) {
        Record record{.id = mNextID++, .v = static_cast<std::int64_t>(mRandom() % 100)};
        std::vector<std::string> values = {std::to_string(record.id), std::to_string(record.v)};
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            const Link& link = mLinks[table.columnLinks[c]];
            const auto& parents = mTables[link.left].records;
            std::optional<std::int64_t> ref;
            if (!parents.empty() && mRandom() % 2 == 0) {
                const auto parent = std::next(parents.begin(), static_cast<long>(mRandom() % parents.size()));
                // A pointer takes the parent's RecID and a key the parent's id, the same form in
                // which refs are compared later.
                ref = link.kind == EKind::kObjectPtr ? std::int64_t{parent->first} : parent->second.id;
            }
            // One entry per column, set or not, since refs is indexed by the link's column.
            record.refs.push_back(ref);
            values.push_back(ref ? std::to_string(*ref) : "NULL");
        }
        rows.push_back("(" + Join(values) + ")");
        mInserted.push_back(record);
    }
    std::string columns = "id, v";
    for (const std::string& column : table.columns) {
        columns += ", " + column;
    }
    return {.kind = "insert",
            .sql = "INSERT INTO " + table.name + " (" + columns + ") VALUES " + Join(rows),
            .count = static_cast<std::uint32_t>(count)};
}

LinksGenerator::Step LinksGenerator::InsertBroken() {
    const int t = PickTable();
    const Table& table = mTables[t];
    if (table.columns.empty()) {
        return {};
    }
    const std::size_t c = mRandom() % table.columns.size();
    const Link& link = mLinks[table.columnLinks[c]];
    // For a key the value lies outside the ids in use: these are counted upwards from mNextID,
    // while with mNextID at 50 this gives -51. A pointer needs a RecID without a record.
    const std::int64_t missing =
        link.kind == EKind::kObjectPtr ? std::int64_t{MissingRecord(link.left)} : -1 - mNextID;
    return {.kind = "insert to nothing",
            .sql = "INSERT INTO " + table.name + " (id, v, " + table.columns[c] + ") VALUES (" +
                   std::to_string(mNextID++) + ", 1, " + std::to_string(missing) + ")",
            .mustFail = true,
            .error = link.IsOnValues() ? kKeyRestrict : kRestrict};
}

std::string LinksGenerator::Spelled(const Link& inLink, const std::string& inVerb,
                                    const std::string& inLeftList, const std::string& inWith,
                                    const std::string& inRightList, const std::string& inLenience) {
    const std::string& left = mTables[inLink.left].name;
    const std::string& right = mTables[inLink.right].name;
    // Either side may be written first. Both lists change places as a whole, so the first items
    // still belong together. Within one table both sides have the same name and the order alone
    // tells left from right, so left stays first.
    const std::string both =
        mRandom() % 2 == 0 || inLink.IsSelf()
            ? inLeftList + " OF " + left + " " + inWith + " " + inRightList + " OF " + right
            : inRightList + " OF " + right + " " + inWith + " " + inLeftList + " OF " + left;
    return inVerb + " " + both + " USING " + inLink.name + inLenience;
}

std::string LinksGenerator::Spelled(const Link& inLink, const std::string& inVerb,
                                    const std::vector<RecID>& inLefts, const std::string& inWith,
                                    const std::vector<RecID>& inRights, bool inMayUseLast,
                                    const std::string& inLenience) {
    // These callers check both sides in the same way for lists and queries, so the answer is not
    // used.
    bool isQuery = false;
    const std::string leftList = RecordList(inLink.left, inLefts, inMayUseLast, isQuery);
    const std::string rightList = RecordList(inLink.right, inRights, inMayUseLast, isQuery);
    return Spelled(inLink, inVerb, leftList, inWith, rightList, inLenience);
}

// Links the first left record with the first right one, the second with the second and so on.
// Records may be missing or repeated: a pair that occurs twice is refused the second time, or
// passed over under IF NOT EXISTS.
LinksGenerator::Step LinksGenerator::LinkPairs() {
    const int k = PickLink();
    if (k < 0) {
        return {};
    }
    const Link& link = mLinks[k];
    const int count = 1 + static_cast<int>(mRandom() % 3);
    std::vector<RecID> lefts;
    std::vector<RecID> rights;
    for (int i = 0; i < count; ++i) {
        lefts.push_back(PickRecord(link.left));
        rights.push_back(PickRecord(link.right));
    }
    const bool isLenient = mRandom() % 3 == 0;
    Step step = Changed(k, "link pairs", [&](Model& ioModel, Link& ioLink) {
        std::uint32_t linked = 0;
        for (int i = 0; i < count; ++i) {
            // Leniency covers just the pair that is already linked. A missing record or a second
            // partner on a ONE side still refuses the statement, and a pair passed over is not
            // counted.
            if (isLenient && IsLinked(ioModel, ioLink, {lefts[i], rights[i]})) {
                continue;
            }
            LinkPair(ioModel, ioLink, {lefts[i], rights[i]}, true, true, true);
            ++linked;
        }
        return linked;
    });

    step.sql =
        Spelled(link, "LINK RECORDS", lefts, "WITH RECORDS", rights, true, isLenient ? " IF NOT EXISTS" : "");
    return step;
}

LinksGenerator::Step LinksGenerator::LinkEach() {
    const int k = PickLink();
    if (k < 0) {
        return {};
    }
    const Link& link = mLinks[k];
    std::vector<RecID> lefts;
    std::vector<RecID> rights;
    for (unsigned i = 0, count = 1 + mRandom() % 3; i < count; ++i) {
        lefts.push_back(PickRecord(link.left));
    }
    for (unsigned i = 0, count = 1 + mRandom() % 3; i < count; ++i) {
        rights.push_back(PickRecord(link.right));
    }
    const bool isLenient = mRandom() % 2 == 0;
    bool isLeftQuery = false;
    bool isRightQuery = false;
    // Written before the model is changed, because whether a list became a query decides which
    // checks apply below.
    const std::string leftList = RecordList(link.left, lefts, true, isLeftQuery);
    const std::string rightList = RecordList(link.right, rights, true, isRightQuery);

    // Each combination once, in the order of the RecIDs, so that those before a refused one stay; a missing
    // record of the link's first table is passed over.
    const std::set<RecID> leftSet(lefts.begin(), lefts.end());
    const std::set<RecID> rightSet(rights.begin(), rights.end());
    Step step = Changed(k, "link each", [&](Model& ioModel, Link& ioLink) {
        std::uint32_t linked = 0;
        for (const RecID left : leftSet) {
            if (!isLeftQuery && !ioModel.tables[link.left].records.contains(left)) {
                continue;
            }
            for (const RecID right : rightSet) {
                if (isLenient && IsLinked(ioModel, ioLink, {left, right})) {
                    continue;
                }
                // The left record is known to exist by now, so its check is off. A missing right
                // record is refused if it was written as a number. Under leniency the pair was
                // tested just above.
                LinkPair(ioModel, ioLink, {left, right}, false, !isRightQuery, !isLenient);
                ++linked;
            }
        }
        return linked;
    });
    step.sql = Spelled(link, "LINK RECORDS", leftList, "WITH EACH RECORD", rightList,
                       isLenient ? " IF NOT EXISTS" : "");
    return step;
}

// Undoes links pair by pair, by position. Three draws in four take a pair that exists, if there is
// one; the rest pick both records independently and mostly serve to provoke a refusal.
LinksGenerator::Step LinksGenerator::UnlinkPairs() {
    const int k = PickLink();
    if (k < 0) {
        return {};
    }
    const Link& link = mLinks[k];
    const std::set<Pair> pairs = PairsOf(link);
    std::vector<RecID> lefts;
    std::vector<RecID> rights;
    for (unsigned i = 0, count = 1 + mRandom() % 3; i < count; ++i) {
        if (!pairs.empty() && mRandom() % 4 != 0) {
            const Pair pair = *std::next(pairs.begin(), static_cast<long>(mRandom() % pairs.size()));
            lefts.push_back(pair[0]);
            rights.push_back(pair[1]);
        } else {
            lefts.push_back(PickRecord(link.left));
            rights.push_back(PickRecord(link.right));
        }
    }
    const bool isLenient = mRandom() % 3 == 0;
    Step step = Changed(k, "unlink pairs", [&](Model& ioModel, Link& ioLink) {
        std::uint32_t unlinked = 0;
        for (std::size_t i = 0; i < lefts.size(); ++i) {
            // The same pair may be drawn twice. The second time it is no longer linked and is
            // passed over here, while without IF EXISTS the step must fail.
            if (isLenient && !IsLinked(ioModel, ioLink, {lefts[i], rights[i]})) {
                continue;
            }
            UnlinkPair(ioModel, ioLink, {lefts[i], rights[i]});
            ++unlinked;
        }
        return unlinked;
    });
    step.sql =
        Spelled(link, "UNLINK RECORDS", lefts, "FROM RECORDS", rights, false, isLenient ? " IF EXISTS" : "");
    return step;
}

// Unlinks every combination of the two lists. The right records are drawn from partners of the
// left ones, about half of them, so that the strict form has a chance to succeed.
LinksGenerator::Step LinksGenerator::UnlinkEach() {
    const int k = PickLink();
    if (k < 0) {
        return {};
    }
    const Link& link = mLinks[k];
    std::vector<RecID> lefts;
    std::vector<RecID> rights;
    for (unsigned i = 0, count = 1 + mRandom() % 2; i < count; ++i) {
        lefts.push_back(PickRecord(link.left));
    }
    for (const RecID left : lefts) {
        for (const RecID partner : PartnersOf(link, left, true)) {
            if (mRandom() % 2 == 0) {
                rights.push_back(partner);
            }
        }
    }
    // At least one right record is needed for the statement; the extra one is often not linked at
    // all.
    if (rights.empty() || mRandom() % 5 == 0) {
        rights.push_back(PickRecord(link.right));
    }
    const bool isLenient = mRandom() % 2 == 0;
    Step step = Changed(k, "unlink each", [&](Model& ioModel, Link& ioLink) {
        std::uint32_t unlinked = 0;
        for (const RecID left : lefts) {
            // With lefts 1 and 2 and a right record 7 linked with 1 alone, the strict form removes
            // 1-7 in the model and is then refused at 2-7.
            for (const RecID right : rights) {
                if (isLenient && !IsLinked(ioModel, ioLink, {left, right})) {
                    continue;
                }
                UnlinkPair(ioModel, ioLink, {left, right});
                ++unlinked;
            }
        }
        return unlinked;
    });
    step.sql = Spelled(link, "UNLINK RECORDS", lefts, "FROM EACH RECORD", rights, false,
                       isLenient ? " IF EXISTS" : "");
    return step;
}

// Removes whatever links the chosen records have, either through one named link or through all
// live links that touch the table. No pair is demanded, so missing records and records without
// partners simply count zero and the step is not expected to fail.
LinksGenerator::Step LinksGenerator::UnlinkAll() {
    const int t = PickTable();
    std::vector<RecID> recIDs;
    for (unsigned i = 0, count = 1 + mRandom() % 2; i < count; ++i) {
        recIDs.push_back(PickRecord(t));
    }
    bool isQuery = false;
    const std::string list = RecordList(t, recIDs, false, isQuery);
    std::vector<int> links;
    std::string text = "UNLINK RECORDS " + list + " OF " + mTables[t].name + " FROM RECORDS";
    if (mRandom() % 2 == 0) {
        const int k = PickLink([&](const Link& inLink) { return inLink.left == t || inLink.right == t; });
        if (k < 0) {
            return {};
        }
        const Link& link = mLinks[k];
        links.push_back(k);
        // The other table is named after OF; for a link within one table that is the same name
        // again.
        text += " OF " + mTables[link.left == t ? link.right : link.left].name + " USING " + link.name;
    } else {
        for (int k = 0; k < static_cast<int>(mLinks.size()); ++k) {
            if (mLinks[k].isLive && (mLinks[k].left == t || mLinks[k].right == t)) {
                links.push_back(k);
            }
        }
    }
    Model model = Current();
    std::uint32_t unlinked = 0;
    for (const int k : links) {
        Link& link = model.links[k];
        // Within one table the records are taken as those of the left side.
        const bool isLeft = link.left == t;
        for (const RecID recID : recIDs) {
            // The partners are a copy, so unlinking in the loop is fine. A RecID drawn twice finds
            // none left the second time.
            for (const RecID partner : PartnersIn(model, link, recID, isLeft)) {
                UnlinkPair(model, link, isLeft ? Pair{recID, partner} : Pair{partner, recID});
                ++unlinked;
            }
        }
    }
    Commit(std::move(model));
    return {
        .kind = links.size() == 1 ? "unlink all of one link" : "unlink all", .sql = text, .count = unlinked};
}

// Writes a pointer or key column directly with UPDATE. Out of ten draws seven set an existing
// parent, two set NULL and one sets a parent that does not exist; without any parent the first
// seven give NULL too.
LinksGenerator::Step LinksGenerator::UpdateReference() {
    const int k = PickLink([](const Link& inLink) { return inLink.kind != EKind::kBinary; });
    if (k < 0) {
        return {};
    }
    const Link& link = mLinks[k];
    const Table& child = mTables[link.right];
    const auto& parents = mTables[link.left].records;
    std::optional<std::int64_t> ref;
    const unsigned dice = mRandom() % 10;
    bool isBroken = false;
    if (dice < 7 && !parents.empty()) {
        const auto parent = std::next(parents.begin(), static_cast<long>(mRandom() % parents.size()));
        ref = link.kind == EKind::kObjectPtr ? std::int64_t{parent->first} : parent->second.id;
    } else if (dice == 9) {
        isBroken = true;
        ref = link.kind == EKind::kObjectPtr ? std::int64_t{MissingRecord(link.left)} : -1 - mNextID;
    }
    std::vector<RecID> chosen;
    std::string where;
    // A broken reference goes to a single record, so that a refusal can't leave other records
    // changed. Valid ones are sometimes written to many records at once by a bound on v.
    if (isBroken || mRandom() % 3 != 0) {
        const RecID recID = PickRecord(link.right);
        where = mRandom() % 2 == 0 || !child.records.contains(recID)
                    ? "RecID = " + std::to_string(recID)
                    : "id = " + std::to_string(child.records.at(recID).id);
        if (child.records.contains(recID)) {
            chosen.push_back(recID);
        }
    } else {
        const int bound = static_cast<int>(mRandom() % 40);
        where = "v < " + std::to_string(bound);
        for (const auto& [recID, record] : child.records) {
            if (record.v < bound) {
                chosen.push_back(recID);
            }
        }
    }
    Step step{.kind = isBroken ? "update reference to nothing" : "update reference",
              .sql = "UPDATE " + child.name + " SET " + child.columns[link.column] + " = " +
                     (ref ? std::to_string(*ref) : "NULL") + " WHERE " + where};
    // If the chosen record does not exist, the update touches nothing, so even a broken reference
    // succeeds with a count of zero.
    if (isBroken && !chosen.empty()) {
        step.mustFail = true;
        step.error = link.IsOnValues() ? kKeyRestrict : kRestrict;
        return step;
    }
    step.count = static_cast<std::uint32_t>(chosen.size());
    for (const RecID recID : chosen) {
        // Written straight to mTables without a copy of the model, since no rule can refuse the
        // change at this point.
        mTables[link.right].records.at(recID).refs[link.column] = ref;
    }
    return step;
}

// Changes the id that keys refer to and applies the ON UPDATE rules of the links whose parent is
// this table. Pointers are left alone, as they hold the RecID, which stays the same.
LinksGenerator::Step LinksGenerator::UpdateKey() {
    const int t = PickTable();
    Table& table = mTables[t];
    if (table.records.empty()) {
        return {};
    }
    const RecID recID = PickRecord(t);
    if (!table.records.contains(recID)) {
        return {};
    }
    // A record that refers to itself by a key would follow its own change: left out.
    for (const Link& link : mLinks) {
        if (link.kind == EKind::kForeignKey && link.IsSelf() && link.right == t &&
            table.records.at(recID).refs[link.column] == table.records.at(recID).id) {
            return {};
        }
    }
    const std::int64_t oldID = table.records.at(recID).id;
    std::int64_t newID = mNextID++;
    bool isDuplicate = false;
    if (mRandom() % 10 == 0 && table.records.size() > 1) {
        const auto other =
            std::next(table.records.begin(), static_cast<long>(mRandom() % table.records.size()));
        // The draw may hit the record itself; its own id is no duplicate, so the fresh one is
        // kept.
        if (other->first != recID) {
            newID = other->second.id;
            isDuplicate = true;
        }
    }
    Step step{.kind = isDuplicate ? "update key to a duplicate" : "update key",
              .sql = "UPDATE " + table.name + " SET id = " + std::to_string(newID) +
                     " WHERE RecID = " + std::to_string(recID)};
    // No error name is given, just that the statement must fail. The model has not been touched
    // yet.
    if (isDuplicate) {
        step.mustFail = true;
        return step;
    }
    Model model = Current();
    bool hasChanged = false;
    try {
        for (const Link& link : model.links) {
            if (!link.isLive || link.kind != EKind::kForeignKey || link.left != t) {
                continue;
            }
            std::vector<RecID> children;
            // When id 40 becomes 57, children with ref 40 get 57 under CASCADE and NULL under SET
            // NULL, and under RESTRICT a single such child refuses the update.
            for (const auto& [child, record] : model.tables[link.right].records) {
                if (record.refs[link.column] == oldID) {
                    children.push_back(child);
                }
            }
            if (children.empty()) {
                continue;
            }
            if (link.onUpdate == ERule::kRestrict) {
                throw Refused{kKeyRestrict};
            }
            for (const RecID child : children) {
                model.tables[link.right].records.at(child).refs[link.column] =
                    link.onUpdate == ERule::kCascade ? std::optional<std::int64_t>(newID) : std::nullopt;
            }
            hasChanged = true;
        }
        model.tables[t].records.at(recID).id = newID;
        // Counts the updated record itself and not the children changed by the rules.
        step.count = 1;
        Commit(std::move(model));
    } catch (const Refused& refused) {
        step.mustFail = true;
        step.error = refused.error;
        // True if an earlier link had already changed its children before a later one refused. The
        // model itself is not committed in that case.
        step.mayKeepSomeWork = hasChanged;
    }
    return step;
}

// Changes a field that no link uses, so links must stay as they are. A missing record gives a
// count of zero.
LinksGenerator::Step LinksGenerator::UpdateValue() {
    const int t = PickTable();
    const RecID recID = PickRecord(t);
    const auto v = static_cast<std::int64_t>(mRandom() % 100);
    auto& records = mTables[t].records;
    Step step{.kind = "update value",
              .sql = "UPDATE " + mTables[t].name + " SET v = " + std::to_string(v) +
                     " WHERE RecID = " + std::to_string(recID),
              .count = records.contains(recID) ? 1U : 0U};
    if (records.contains(recID)) {
        records.at(recID).v = v;
    }
    return step;
}

// Deletes one record, written by id or by RecID; a missing one can be named by RecID alone. The
// work is done on a copy, so a refusal halfway through a cascade leaves mTables and mLinks as they
// were.
LinksGenerator::Step LinksGenerator::DeleteOne() {
    const int t = PickTable();
    const RecID recID = PickRecord(t);
    const auto& records = mTables[t].records;
    const bool exists = records.contains(recID);
    Step step{.kind = "delete one",
              .sql = "DELETE FROM " + mTables[t].name + " WHERE " +
                     (exists && mRandom() % 2 == 0 ? "id = " + std::to_string(records.at(recID).id)
                                                   : "RecID = " + std::to_string(recID))};
    Model model = Current();
    bool hasChanged = false;
    try {
        std::set<std::pair<int, RecID>> going;
        Remove(model, t, recID, going, hasChanged);
        // Records taken along by a cascade are not part of the count.
        step.count = exists ? 1U : 0U;
        Commit(std::move(model));
    } catch (const Refused& refused) {
        step.mustFail = true;
        step.error = refused.error;
        step.mayKeepSomeWork = hasChanged;
    }
    return step;
}

LinksGenerator::Step LinksGenerator::DeleteSome() {
    const int t = PickTable();
    // The bound follows the range of v, up to 299 of 1000 or 29 of 100, so less than about a third
    // of the initial rows goes. A bound of 0 deletes nothing.
    return DeleteWhere(t, static_cast<int>(mRandom() % (mTables[t].isLarge ? 300 : 30)));
}

// Deletes the records with v below the bound, or the whole table without one. With more than one
// record the step is marked as dependent on order, since cascades and refusals may turn out
// differently for another order.
LinksGenerator::Step LinksGenerator::DeleteWhere(int t, std::optional<int> inBound) {
    std::vector<RecID> chosen;
    for (const auto& [recID, record] : mTables[t].records) {
        if (!inBound || record.v < *inBound) {
            chosen.push_back(recID);
        }
    }
    Step step{
        .kind = inBound ? "delete some" : "delete all",
        .sql = "DELETE FROM " + mTables[t].name + (inBound ? " WHERE v < " + std::to_string(*inBound) : ""),
        .isOrderDependent = chosen.size() > 1};
    Model model = Current();
    bool hasChanged = false;
    try {
        // Shared by the whole statement, so a record that a cascade has taken is not visited again
        // when its own turn comes. It still counts, as the count is that of the chosen records.
        std::set<std::pair<int, RecID>> going;
        for (const RecID recID : chosen) {
            Remove(model, t, recID, going, hasChanged);
        }
        step.count = static_cast<std::uint32_t>(chosen.size());
        Commit(std::move(model));
    } catch (const Refused&) {
        // Which record is refused first, and what was deleted before, depends on the order in which the
        // statement meets them: the one-by-one road and the road for all records differ.
        step.mustFail = true;
        step.error = std::string(kRestrict) + "|" + kKeyRestrict;
        step.mayKeepSomeWork = true;
    }
    return step;
}

LinksGenerator::Step LinksGenerator::DeleteAll() {
    const int t = PickTable();
    // Emptying the large table would leave LinkMany() nothing to work with.
    if (mTables[t].isLarge) {
        return {};
    }
    return DeleteWhere(t, std::nullopt);
}

// Changes the schema while records exist. Only binary links are touched, so the columns made for
// pointers and keys stay as they are, and the dropped links found here are binary as well.
LinksGenerator::Step LinksGenerator::Schema1() {
    const int k = PickLink([](const Link& inLink) { return inLink.kind == EKind::kBinary; });
    std::vector<int> dropped;
    for (int i = 0; i < static_cast<int>(mLinks.size()); ++i) {
        if (!mLinks[i].isLive) {
            dropped.push_back(i);
        }
    }
    const unsigned dice = mRandom() % 5;
    // A value of 0 brings back a dropped link, and so does any value when no live binary link is
    // left. With nothing dropped, 0 falls through to the default below and alters a rule.
    if (!dropped.empty() && (dice == 0 || k < 0)) {
        Link& link = mLinks[dropped[mRandom() % dropped.size()]];
        link.isLive = true;
        // The link is new to the database, so it moves to the end of the order in which links act
        // on a deletion. It starts without pairs.
        link.made = ++mLastMade;
        ClearPairs(link);
        return {.kind = "create link", .sql = CreateBinaryText(link, mRandom() % 2 == 0)};
    }
    if (k < 0) {
        return {};
    }
    Link& link = mLinks[k];
    switch (dice) {
        case 1: {
            link.isLive = false;
            // The pairs must go now, since the links are kept in mLinks and Remove() looks at the
            // pairs of dropped ones too.
            ClearPairs(link);
            return {.kind = "drop link", .sql = "DROP LINK " + link.name};
        }
        case 2: {
            ClearPairs(link);
            // Replacing counts as making the link anew: its pairs are lost and it acts last, but
            // it keeps its position in mLinks.
            link.made = ++mLastMade;
            return {.kind = "replace link", .sql = CreateBinaryText(link, true)};
        }
        case 3: {
            const std::string old = link.name;
            // The part before the underscore stays, so l3 may become l3_17 and later l3_402
            // without growing. Drawing the same number again changes nothing, and the step is
            // dropped.
            link.name = old.substr(0, old.find('_')) + "_" + std::to_string(mRandom() % 1000);
            if (old == link.name) {
                return {};
            }
            return {.kind = "rename link", .sql = "ALTER LINK " + old + " RENAME AS " + link.name};
        }
        default: {
            ERule rule = static_cast<ERule>(mRandom() % 3);
            // Must be refused by the database, so the model keeps the old rule.
            if (rule == ERule::kCascade && !link.leftIsOne && !link.rightIsOne) {
                return {.kind = "alter link to a cascade of many to many",
                        .sql = "ALTER LINK " + link.name + " ALTER ON DELETE CASCADE",
                        .mustFail = true,
                        .error = "ERR_LINK_WRONG_ON_DELETE_FLAG"};
            }
            link.onDelete = rule;
            return {.kind = "alter link",
                    .sql = "ALTER LINK " + link.name + " ALTER ON DELETE " + RuleText(rule)};
        }
    }
}

LinksGenerator::Step LinksGenerator::LinkMany() {
    // Many records of one side with one record of the other, by a query: the roads for many records.
    const int k = PickLink(
        [&](const Link& inLink) { return mTables[inLink.left].isLarge || mTables[inLink.right].isLarge; });
    if (k < 0) {
        return {};
    }
    const Link& link = mLinks[k];
    // Within one table the list written first, the query, is the left one.
    const bool isLeftMany = mTables[link.left].isLarge;
    const int many = isLeftMany ? link.left : link.right;
    const int one = isLeftMany ? link.right : link.left;
    const RecID partner = PickRecord(one);
    const int low = static_cast<int>(mRandom() % 1000);
    // The range holds up to 199 values of v and is empty when the second draw is 0.
    const int high = low + static_cast<int>(mRandom() % 200);
    std::vector<RecID> chosen;
    for (const auto& [recID, record] : mTables[many].records) {
        if (record.v >= low && record.v < high) {
            chosen.push_back(recID);
        }
    }
    const bool isLenient = mRandom() % 2 == 0;
    Step step = Changed(k, "link many", [&](Model& ioModel, Link& ioLink) {
        std::uint32_t linked = 0;
        if (chosen.empty()) {
            throw Refused{
                "ERR_TOO_FEW_VALUES"};  // a list must name a record, as a query that finds none does not
        }
        // A missing partner has two outcomes. As the left record it is passed over, and the step
        // links nothing; as the right record it is refused at the first pair. LinkEach() follows
        // the same rule.
        if (ioModel.tables[one].records.contains(partner) || isLeftMany) {
            for (const RecID recID : chosen) {
                const Pair pair = isLeftMany ? Pair{recID, partner} : Pair{partner, recID};
                if (isLeftMany && !ioModel.tables[one].records.contains(partner)) {
                    throw Refused{kNotFound};
                }
                if (isLenient && IsLinked(ioModel, ioLink, pair)) {
                    continue;
                }
                // Both records are known to exist here, so those checks are off. In a link with
                // ONE on the partner's opposite side the second record is refused for the power of
                // the link.
                LinkPair(ioModel, ioLink, pair, false, false, !isLenient);
                ++linked;
            }
        }
        return linked;
    });
    step.sql = "LINK RECORDS (SELECT RecID FROM " + mTables[many].name +
               " WHERE v >= " + std::to_string(low) + " AND v < " + std::to_string(high) + ") OF " +
               mTables[many].name + " WITH EACH RECORD (" + std::to_string(partner) + ") OF " +
               mTables[one].name + " USING " + link.name + (isLenient ? " IF NOT EXISTS" : "");
    return step;
}

}  // namespace ork::test
