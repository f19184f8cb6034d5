#pragma once

#include <array>

#include "ZSQL/Nodes/Quillfern_nodes/Records/ZSQL_Node_Insert_Action.h"
#include "ZSQL/Nodes/Quillfern_nodes/Records/ZSQL_SetClauseList.h"

namespace ork::zsql {

enum class EMergeActionKind : std::uint32_t {
    kMatched = 1,
    kNotMatchedByTarget = 2,
    kNotMatchedBySource = 3
};

/// The positions of MERGE's two tables in its environment.
inline constexpr std::uint32_t kMergeSource = 1;
inline constexpr std::uint32_t kMergeTarget = 2;

/// A source record and a target record, of which one may be 0.
struct MergeRow {
    std::array<RecID, 2> recIDs{};

    RecID get_Source() const { return recIDs[kMergeSource - 1]; }
    RecID get_Target() const { return recIDs[kMergeTarget - 1]; }
};

/// A WHEN clause of MERGE.
class Node_Merge_Action : public Node {
public:
    explicit Node_Merge_Action(EMergeActionKind inKind) : mKind(inKind) {}

    EMergeActionKind get_Kind() const { return mKind; }
    virtual bool get_Deletes() const { return false; }

    /// The table and the row outlive the clause, which acts on whatever records the row holds at the time.
    void Prepare(SqlEnvironment& ioEnvironment, I_TableEx& ioTarget, const MergeRow& inRow);
    /// A new execution begins, or one has ended.
    virtual void Reset() { mHasBegun = false; }
    /// Acts on the row, and counts the affected records in the environment.
    void ExecuteAction(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain);

protected:
    virtual std::u16string_view get_ExplainLabel() const = 0;
    virtual void Resolve(SqlEnvironment&) {}
    /// Comes before the first row of an execution, and checks the connection's rights.
    virtual void Begin(SqlEnvironment& ioEnvironment) = 0;
    virtual void Act(SqlEnvironment& ioEnvironment) = 0;

    I_TableEx& get_Target() const { return *mTarget; }
    const MergeRow& get_Row() const { return *mRow; }

private:
    EMergeActionKind mKind;
    I_TableEx* mTarget = nullptr;
    const MergeRow* mRow = nullptr;
    bool mHasBegun = false;
};

class Node_Merge_Action_Delete final : public Cloneable<Node_Merge_Action_Delete, Node_Merge_Action> {
public:
    using Cloneable::Cloneable;

    bool get_Deletes() const override { return true; }

private:
    std::u16string_view get_ExplainLabel() const override { return u"Delete record"; }
    void Begin(SqlEnvironment& ioEnvironment) override;
    void Act(SqlEnvironment& ioEnvironment) override;
};

/// The target's columns read as NULL.
class Node_Merge_Action_Insert final : public Cloneable<Node_Merge_Action_Insert, Node_Merge_Action> {
public:
    explicit Node_Merge_Action_Insert(smart_ptr<Node_Insert_Values> inValues)
        : Cloneable(EMergeActionKind::kNotMatchedByTarget), mValues(std::move(inValues)) {}

    void Reset() override;

private:
    std::u16string_view get_ExplainLabel() const override { return u"Insert record"; }
    void Resolve(SqlEnvironment& ioEnvironment) override;
    void Begin(SqlEnvironment& ioEnvironment) override;
    void Act(SqlEnvironment& ioEnvironment) override { mValues->InsertRows(ioEnvironment); }

    Child<Node_Insert_Values> mValues;
};

/// Without a source record the source's columns read as NULL. No statement-level trigger fires.
class Node_Merge_Action_Update final : public Cloneable<Node_Merge_Action_Update, Node_Merge_Action> {
public:
    Node_Merge_Action_Update(EMergeActionKind inKind, SetClauseList inSetClauses)
        : Cloneable(inKind), mSetClauses(std::move(inSetClauses)) {}

    void Reset() override;

private:
    std::u16string_view get_ExplainLabel() const override { return u"Update record"; }
    void Resolve(SqlEnvironment& ioEnvironment) override;
    void Begin(SqlEnvironment& ioEnvironment) override;
    void Act(SqlEnvironment& ioEnvironment) override;

    SetClauseList mSetClauses;
};

}  // namespace ork::zsql
