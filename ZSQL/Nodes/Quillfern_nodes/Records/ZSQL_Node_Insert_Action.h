#pragma once

#include <vector>

#include "ORK/prot/Nodes/Expressions/Fields/ORK_ENode_Field_Desc.h"
#include "ZSQL/Nodes/Quillfern_nodes/Records/ZSQL_RecordBuffer.h"

namespace ork::zsql {

struct SqlEnvironment;

/// Takes the row that stands in a table's record buffer in place of the table, if it wants it.
class InsertInterceptor {
public:
    /// False when the row is to be added after all.
    virtual bool TakeRow() = 0;

protected:
    ~InsertInterceptor() = default;
};

/// The source of an INSERT: the columns that it names, and the rows for them.
class Node_Insert_Action : public Node {
public:
    /// No columns mean all of them.
    explicit Node_Insert_Action(const std::vector<String>& inColumnNames = {});

    virtual std::u16string_view get_ExplainLabel() const;
    virtual bool get_IsReusable() const { return true; }
    /// See I_SqlNode::get_ReadsBindsInPlace.
    virtual bool get_ReadsBindsInPlace() const { return false; }

    /// The table outlives the node. Its columns are not visible to the source.
    void BindToTable(SqlEnvironment& ioEnvironment, I_TableEx& ioTable);
    /// The interceptor outlives the node.
    void put_Interceptor(InsertInterceptor& ioInterceptor) { mInterceptor = &ioInterceptor; }

    virtual void Reset() = 0;
    /// Adds the rows, and counts them in the environment.
    virtual void Insert(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) = 0;

protected:
    virtual void PrepareSource(SqlEnvironment& ioEnvironment) = 0;

    I_TableEx& get_Table() const { return *mTable; }
    const std::vector<I_FieldEx*>& get_Targets() const { return mTargets; }

    /// Throws unless a row has a value for each target.
    void CheckRowLength(std::size_t inValueCount) const;
    /// Adds the row in the record buffer, firing the row-level triggers.
    void AddRow();

private:
    Children<ENode_Field_Desc> mColumns;
    I_TableEx* mTable = nullptr;
    std::vector<I_FieldEx*> mTargets;
    InsertInterceptor* mInterceptor = nullptr;
};

/// VALUES (...), (...): the values are evaluated straight into the fields. The statement-level triggers fire
/// once, around all the rows.
class Node_Insert_Values : public Cloneable<Node_Insert_Values, Node_Insert_Action> {
public:
    using ValueList = Children<ENode>;

    Node_Insert_Values(const std::vector<String>& inColumnNames, std::vector<ValueList> inRows)
        : Cloneable(inColumnNames), mRows(std::move(inRows)) {}

    void Reset() override;
    void Insert(SqlEnvironment& ioEnvironment, Node_Explain*) override;
    bool get_ReadsBindsInPlace() const override { return mHasOnlyMarkers; }

    // The steps of Insert, for a statement that inserts the same values for each row of a join

    /// See ENode::put_RecIDs.
    void put_RecIDs(std::span<const RecID> inRow);
    /// Checks that the table can be written, and looks its triggers up.
    void BeginInserting();
    void InsertRows(SqlEnvironment& ioEnvironment);

protected:
    void PrepareSource(SqlEnvironment& ioEnvironment) override;

    /// Whether a row leaves some field unassigned, which then needs its default.
    bool mNeedsBlankRecord = true;
    /// Whether every value is a marker or DEFAULT, which the fields take as they stand.
    bool mHasOnlyMarkers = false;

private:
    void FillRecord(const ValueList& inRow);

    std::vector<ValueList> mRows;
    std::vector<FieldWriter> mWriters;
    StatementTriggers mTriggers;
};

/// DEFAULT VALUES: one row that assigns nothing.
class Node_Insert_Default final : public Cloneable<Node_Insert_Default, Node_Insert_Values> {
public:
    Node_Insert_Default() : Cloneable(std::vector<String>(), std::vector<ValueList>(1)) {}

    std::u16string_view get_ExplainLabel() const override { return u"Insert default values"; }

private:
    void PrepareSource(SqlEnvironment&) override {}
};

}  // namespace ork::zsql
