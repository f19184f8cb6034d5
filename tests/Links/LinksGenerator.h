#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace ork::test {

/// Makes up tables joined by links of every kind (binary ones of each shape, with and without order, object
/// pointers and foreign keys, links from a table to itself and two links between the same tables), then a
/// seeded run of SQL statements on them, and keeps a model of every record and of the pairs of every link:
/// the model is what the statements must leave, and the harness compares everything that SQL reads with it.
///
/// Each record has a unique `id` and a value `v`; an object pointer holds its target's RecID and a foreign
/// key its parent's `id`. A link's left table is its first one: the owner of a binary link, or the parent of
/// a pointer or key, on whose deletion the link's rule acts.
class LinksGenerator {
public:
    using RecID = std::uint32_t;
    using Pair = std::array<RecID, 2>;
    using Rows = std::vector<std::vector<std::string>>;
    /// Runs a query on the database and answers its rows, "NULL" for NULL.
    using QueryFunction = std::function<Rows(const std::string&)>;

    enum class EKind { kBinary, kObjectPtr, kForeignKey };
    enum class ERule { kRestrict, kCascade, kSetNull };

    struct Record {
        std::int64_t id = 0;
        std::int64_t v = 0;
        /// One for each column of Table::columns: a RecID for a pointer, an id for a key.
        std::vector<std::optional<std::int64_t>> refs = {};
    };

    struct Table {
        std::string name;
        std::vector<std::string> columns = {};  ///< The pointer and key columns.
        std::vector<int> columnLinks = {};      ///< The link of each column.
        std::map<RecID, Record> records = {};
        bool isLarge = false;
    };

    struct Link {
        std::string name;
        EKind kind = EKind::kBinary;
        int left = 0;
        int right = 0;
        bool leftIsOne = false;   ///< A record of the right table has at most one partner.
        bool rightIsOne = false;  ///< A record of the left table has at most one partner.
        bool withOrder = false;
        ERule onDelete = ERule::kRestrict;
        ERule onUpdate = ERule::kRestrict;  ///< For a foreign key.
        int column = -1;                    ///< For a pointer or key: its column in the right table.
        std::set<Pair> pairs = {};          ///< For a binary link.
        std::set<Pair> turned = {};         ///< The same pairs, right RecID first.
        bool isLive = true;
        int made = 0;  ///< When it was made: the links act on a deleted record in that order.
        bool IsSelf() const { return left == right; }
        bool IsOnValues() const { return kind == EKind::kForeignKey; }
    };

    /// What a statement must do.
    struct Step {
        std::string kind = {};  ///< A short name, for the tally.
        std::string sql = {};
        bool mustFail = false;
        std::string error = {};                   ///< The error's name, when only that one will do.
        std::optional<std::uint32_t> count = {};  ///< The records or pairs it must report.
        /// A refusal part-way through cascades, whose earlier work stays: the harness takes the database's
        /// records and pairs, which must be a part of what there was before.
        bool mayKeepSomeWork = false;
        /// A statement of many records whose outcome depends on the order in which it meets them.
        bool isOrderDependent = false;
        bool isReopen = false;
        bool isFlush = false;
    };

    LinksGenerator(std::uint32_t inSeed, QueryFunction inQuery);

    /// The statements that make the tables, their links and first records, one by one; the model follows
    /// each as it is handed out, through Created.
    std::vector<std::string> Schema();
    /// Reads back what the statements of Schema inserted.
    void TakeRecords();

    Step Next();
    /// After the harness ran the step: reads back the RecIDs of inserted records.
    void Done(const Step& inStep, bool inHasFailed);
    /// Takes the records and pairs that the database holds in place of the model's.
    void TakeState(const std::vector<std::map<RecID, Record>>& inRecords,
                   const std::vector<std::set<Pair>>& inPairs);

    /// Takes the model back to before the last step.
    void Undo();

    const std::vector<Table>& get_Tables() const { return mTables; }
    const std::vector<Link>& get_Links() const { return mLinks; }
    bool get_HasLarge() const { return mHasLarge; }

    /// The pairs of a link, as (left RecID, right RecID).
    std::set<Pair> PairsOf(const Link& inLink) const;
    /// The partners of a record on one side of a link: inFromLeft names the record's side.
    std::vector<RecID> PartnersOf(const Link& inLink, RecID inRecID, bool inFromLeft) const;

    std::mt19937& Random() { return mRandom; }

private:
    struct Model {
        std::vector<Table> tables;
        std::vector<Link> links;
    };
    struct Refused {
        std::string error;
    };

    void MakeTables();
    void MakeLinks();
    std::string CreateTableText(int inTable) const;
    std::string CreateBinaryText(const Link& inLink, bool inIsReplace);
    std::string LargeInsertText(int inTable, std::uint32_t inCount);

    Step Insert();
    Step InsertBroken();
    Step LinkPairs();
    Step LinkEach();
    Step UnlinkPairs();
    Step UnlinkEach();
    Step UnlinkAll();
    Step UpdateReference();
    Step UpdateKey();
    Step UpdateValue();
    Step DeleteOne();
    Step DeleteSome();
    Step DeleteAll();
    /// Records in the order of their RecIDs, each with what its links take along.
    Step DeleteWhere(int inTable, std::optional<int> inBound);
    Step Schema1();
    Step LinkMany();

    int PickTable();
    int PickLink(const std::function<bool(const Link&)>& inFilter = nullptr);
    RecID PickRecord(int inTable);
    RecID MissingRecord(int inTable) const;
    std::string RecordList(int inTable, const std::vector<RecID>& inRecIDs, bool inMayUseLast,
                           bool& outIsQuery);
    std::string RuleText(ERule inRule) const;

    // The model's changes; they throw Refused as the database would.
    void LinkPair(Model& ioModel, Link& ioLink, Pair inPair, bool inCheckLeft, bool inCheckRight,
                  bool inCheckLinked) const;
    void UnlinkPair(Model& ioModel, Link& ioLink, Pair inPair) const;
    bool IsLinked(const Model& inModel, const Link& inLink, Pair inPair) const;
    void Remove(Model& ioModel, int inTable, RecID inRecID, std::set<std::pair<int, RecID>>& ioGoing,
                bool& ioHasChanged) const;
    std::vector<RecID> DependentsOf(const Model& inModel, const Link& inLink, int inTable,
                                    RecID inRecID) const;
    std::set<Pair> PairsIn(const Model& inModel, const Link& inLink) const;
    static void AddPair(Link& ioLink, Pair inPair);
    static void ErasePair(Link& ioLink, Pair inPair);
    static void ClearPairs(Link& ioLink);
    std::vector<RecID> PartnersIn(const Model& inModel, const Link& inLink, RecID inRecID,
                                  bool inFromLeft) const;
    Model Current() const { return {mTables, mLinks}; }
    void Commit(Model&& inModel);
    /// A step of kind inKind that inChange makes to a copy of the model and of its link inLink, counting
    /// the pairs that it links or unlinks; the copy is kept also where the change is refused part way, as
    /// the pairs before the refused one stay.
    template <class Change>
    Step Changed(int inLink, const char* inKind, Change inChange) {
        Model model = Current();
        Step step{.kind = inKind};
        try {
            step.count = inChange(model, model.links[inLink]);
        } catch (const Refused& refused) {
            step.mustFail = true;
            step.error = refused.error;
        }
        Commit(std::move(model));
        return step;
    }
    /// inVerb with the two lists, in either order but for a link of a table to itself, then the link and
    /// inLenience.
    std::string Spelled(const Link& inLink, const std::string& inVerb, const std::string& inLeftList,
                        const std::string& inWith, const std::string& inRightList,
                        const std::string& inLenience);
    /// The same of two lists of records, each written as RecordList writes it.
    std::string Spelled(const Link& inLink, const std::string& inVerb, const std::vector<RecID>& inLefts,
                        const std::string& inWith, const std::vector<RecID>& inRights, bool inMayUseLast,
                        const std::string& inLenience);

    std::mt19937 mRandom;
    QueryFunction mQuery;
    std::vector<Table> mTables;
    std::vector<Link> mLinks;
    std::int64_t mNextID = 1;
    int mLastMade = 0;
    bool mHasLarge = false;
    /// The rows of the last insert: table and ids, read back in Done.
    int mInsertTable = -1;
    std::vector<Record> mInserted;
    std::vector<Table> mTablesBefore;
    std::vector<Link> mLinksBefore;
};

}  // namespace ork::test
