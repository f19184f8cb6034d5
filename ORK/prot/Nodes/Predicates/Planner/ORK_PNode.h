#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "ORK/prot/Nodes/Expressions/Fields/ORK_ENode_Pointed_Field.h"
#include "ORK/prot/Nodes/Predicates/ORK_ENode_Pred.h"
#include "ZShared/RowSets/I_RowSet.h"

namespace ork {

class Node_Explain;
struct NumbersAlong;

/// A step of a search plan. A plan lives for one search, and does not outlive its table or its condition.
class PNode : noncopyable {
public:
    virtual ~PNode() = default;

    /// The matching records among inInput, or among all for null. The result is a set of the caller's own, or
    /// null for none. The step is recorded under ioExplain, which may be null.
    virtual smart_ptr<I_RowSet> Execute(I_RowSet* inInput, Node_Explain* ioExplain) = 0;

    /// Execute among all records, with the numbers of a column of what it finds read along, where a search
    /// of a column scans it and can read them so (ioAlong.isRead then tells).
    virtual smart_ptr<I_RowSet> ExecuteAlong(NumbersAlong& /*ioAlong*/, Node_Explain* ioExplain) {
        return Execute(nullptr, ioExplain);
    }

    /// Whether an index answers it without reading records.
    virtual bool get_IsIndexed() const { return false; }

    /// Whether it asks for one value of a unique field, or for one RecID.
    virtual bool get_FindsOneRecord() const { return false; }

    /// Whether Renew can ready it for another run.
    virtual bool get_IsRenewable() const { return false; }

    /// Readies a plan that is kept for another run of its statement: what it searches for is read again from
    /// the constants, which bind values may have changed. False when they now call for a plan of another
    /// shape, which must then be made afresh; the node is of no further use.
    virtual bool Renew() { return false; }

    /// The condition that gives the same answer record by record; null when there is none.
    ENode_Pred* mEquivalent = nullptr;
};

using PNodePtr = std::unique_ptr<PNode>;

/// A constant condition: every record, or none.
class PNode_Const final : public PNode {
public:
    PNode_Const(I_TableEx& inTable, bool inHolds) : mTable(inTable), mHolds(inHolds) {}

    smart_ptr<I_RowSet> Execute(I_RowSet* inInput, Node_Explain* ioExplain) override;

private:
    I_TableEx& mTable;
    bool mHolds;
};

/// Evaluates a condition for each record.
class PNode_Scan final : public PNode {
public:
    /// kJoinRows: the table is the result of a join, and the condition one that could not be resolved before
    /// the join, as a report tells.
    enum class EScanned { kRecords, kJoinRows };

    PNode_Scan(I_TableEx& inTable, smart_ptr<ENode_Pred> inPredicate, EScanned inScanned = EScanned::kRecords)
        : mTable(inTable), mPredicate(std::move(inPredicate)), mScanned(inScanned) {}

    smart_ptr<I_RowSet> Execute(I_RowSet* inInput, Node_Explain* ioExplain) override;
    smart_ptr<I_RowSet> ExecuteAlong(NumbersAlong& ioAlong, Node_Explain* ioExplain) override;

private:
    smart_ptr<I_RowSet> Run(I_RowSet* inInput, NumbersAlong* ioAlong, Node_Explain* ioExplain);

    I_TableEx& mTable;
    smart_ptr<ENode_Pred> mPredicate;
    EScanned mScanned;
};

/// Has a field search itself, by its index or by reading its column.
class PNode_Field final : public PNode {
public:
    using Search = std::function<smart_ptr<I_RowSet>(I_FieldEx& ioField, I_RowSet* inSelection)>;

    /// How the search shows in an EXPLAIN report.
    struct Label {
        String action;
        bool tellsIndexUse = false;
    };

    /// Reads again what the search asks for, as Renew does; false when the constants no longer give it.
    using Renewal = std::function<bool()>;

    /// The same search among all records, with numbers read along; false, having searched nothing, where
    /// the field would not search so.
    using SearchAlong =
        std::function<bool(I_FieldEx& ioField, NumbersAlong& ioAlong, smart_ptr<I_RowSet>& outFound)>;

    /// Without inRenewal, the node cannot be kept for another run.
    PNode_Field(I_FieldEx& inField, Label inLabel, Search inSearch, bool inIsEquality = false,
                Renewal inRenewal = {}, SearchAlong inSearchAlong = {})
        : mField(inField),
          mLabel(std::move(inLabel)),
          mSearch(std::move(inSearch)),
          mRenewal(std::move(inRenewal)),
          mSearchAlong(std::move(inSearchAlong)),
          mIsEquality(inIsEquality) {}

    smart_ptr<I_RowSet> Execute(I_RowSet* inInput, Node_Explain* ioExplain) override;
    smart_ptr<I_RowSet> ExecuteAlong(NumbersAlong& ioAlong, Node_Explain* ioExplain) override;
    bool get_IsIndexed() const override;
    bool get_FindsOneRecord() const override;
    bool get_IsRenewable() const override { return static_cast<bool>(mRenewal); }
    bool Renew() override { return mRenewal && mRenewal(); }

    I_FieldEx& get_Field() const { return mField; }

private:
    smart_ptr<I_RowSet> Run(I_RowSet* inInput, NumbersAlong* ioAlong, Node_Explain* ioExplain);

    I_FieldEx& mField;
    Label mLabel;
    Search mSearch;
    Renewal mRenewal;
    SearchAlong mSearchAlong;
    bool mIsEquality;
};

/// The records that a search of one field does not find, without those where the field is NULL.
class PNode_Not final : public PNode {
public:
    PNode_Not(I_FieldEx& inField, PNodePtr inChild) : mField(inField), mChild(std::move(inChild)) {}

    smart_ptr<I_RowSet> Execute(I_RowSet* inInput, Node_Explain* ioExplain) override;
    bool get_IsIndexed() const override { return mChild->get_IsIndexed(); }
    bool get_IsRenewable() const override { return mChild->get_IsRenewable(); }
    bool Renew() override { return mChild->Renew(); }

private:
    I_FieldEx& mField;
    PNodePtr mChild;
};

/// Searches the table at the end of a chain of links, and answers the records that lead to what it finds.
class PNode_Field_Point final : public PNode {
public:
    PNode_Field_Point(const ENode_Pointed_Field& inOperand, PNodePtr inChild)
        : mOperand(inOperand), mChild(std::move(inChild)) {}

    smart_ptr<I_RowSet> Execute(I_RowSet* inInput, Node_Explain* ioExplain) override;
    bool get_IsIndexed() const override { return mChild->get_IsIndexed(); }

private:
    const ENode_Pointed_Field& mOperand;
    PNodePtr mChild;
};

/// AND and OR run their indexed operands first, and the others only over the records still in question.
class PNode_Pred : public PNode {
public:
    PNode_Pred(I_TableEx& inTable, std::vector<PNodePtr> inChildren);

    bool get_IsRenewable() const override;
    bool Renew() override;

protected:
    std::span<PNodePtr> get_Indexed() { return std::span(mChildren).first(mIndexedCount); }
    std::span<PNodePtr> get_NonIndexed() { return std::span(mChildren).subspan(mIndexedCount); }

    I_TableEx& mTable;

private:
    std::vector<PNodePtr> mChildren;
    std::size_t mIndexedCount = 0;
};

class PNode_Pred_And final : public PNode_Pred {
public:
    using PNode_Pred::PNode_Pred;

    smart_ptr<I_RowSet> Execute(I_RowSet* inInput, Node_Explain* ioExplain) override;

private:
    smart_ptr<I_RowSet> ExecuteIndexed(Node_Explain* ioExplain);
    smart_ptr<I_RowSet> ExecuteNonIndexed(smart_ptr<I_RowSet> inCandidates, Node_Explain* ioExplain);
};

class PNode_Pred_Or final : public PNode_Pred {
public:
    using PNode_Pred::PNode_Pred;

    smart_ptr<I_RowSet> Execute(I_RowSet* inInput, Node_Explain* ioExplain) override;

private:
    smart_ptr<I_RowSet> ExecuteIndexed(Node_Explain* ioExplain);
    void ExecuteNonIndexed(I_RowSet* inInput, smart_ptr<I_RowSet>& ioFound, Node_Explain* ioExplain);
};

}  // namespace ork
