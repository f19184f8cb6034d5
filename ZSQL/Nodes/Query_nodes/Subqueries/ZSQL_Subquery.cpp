/*
 * Runs a query nested in an expression and keeps its result until an outer value in it changes.
 * Prepare has to come first, as it sets the scope whose references the later calls go through.
 * Refresh and HasRows share one test for staleness, and Reset drops the result between executions.
 */
#include "ZSQL/Nodes/Query_nodes/Subqueries/ZSQL_Subquery.h"

#include "ORK/prot/Nodes/Expressions/Fields/ORK_ENode_OuterReference.h"
#include "ZSQL/Nodes/Query_nodes/Select/ZSQL_Node_QuerySelect.h"
#include "ZShared/Objects/Scope.h"

namespace ork::zsql {

void Subquery::Prepare(Environment& ioEnvironment, Children<ENode>& ioArguments) {
    mEnvironment = SqlEnvironment::From(ioEnvironment, "Using subqueries in methods");
    mEnvironment->EnterSubquery();
    mScope = mEnvironment->mOuterScope.get();

    mQuery->PreprocessSql(*mEnvironment);
    mColumns = mQuery->DescribeColumns(mEnvironment->get_Database());
    // The references are read after PreprocessSql, which is what finds the outer columns named in
    // the query.
    for (const auto& reference : mScope->mReferences) {
        ioArguments.emplace_back(reference->get_Source());
    }
}

void Subquery::KeepColumns(std::size_t inCount) {
    mRows = ResultRows(std::span(mColumns).first(inCount));
}

template <class Run>
bool Subquery::RunIfStale(RecID inRecID, Run inRun) {
    for (const auto& reference : mScope->mReferences) {
        // The loop does not stop at the first change: each reference must capture its value for
        // this record before the query runs.
        if (reference->Capture(inRecID)) {
            mIsCurrent = false;
        }
    }
    if (mIsCurrent) {
        return false;
    }
    // While this is set, the Reset of a sub-query nested in this one keeps its result.
    const StValue running(mScope->mIsRunning, true);
    inRun();
    // Set only after the run, so that one which throws leaves the result stale.
    mIsCurrent = true;
    return true;
}

bool Subquery::Refresh(RecID inRecID) {
    return RunIfStale(inRecID, [this] { mRows.Fill(*mQuery->Run(*mEnvironment, nullptr)); });
}

bool Subquery::HasRows(RecID inRecID) {
    // The flag mIsCurrent is shared with Refresh, so after one of the two the other would skip its
    // run and answer from an old result. An owner must keep to one of them.
    RunIfStale(inRecID, [this] { mHasRows = mQuery->HasRows(*mEnvironment); });
    return mHasRows;
}

bool Subquery::Reset() {
    // A sub-query around this one resets its tree for each of its runs, all within one execution.
    if (!mScope || (mScope->mpOuter && mScope->mpOuter->mIsRunning)) {
        // This is also the answer before Prepare, when there is no result to drop.
        return false;
    }
    mIsCurrent = false;
    mRows.Clear();
    mQuery->ResetSql();
    return true;
}

std::optional<std::size_t> CountSelectItems(const Node_QueryExpr& inQuery) {
    const auto* select = dynamic_cast<const Node_QuerySelect*>(&inQuery);
    return select ? std::optional(select->get_SelectList().get_Items().size()) : std::nullopt;
}

bool SelectsStar(const Node_QueryExpr& inQuery) {
    const auto* select = dynamic_cast<const Node_QuerySelect*>(&inQuery);
    return select && select->get_SelectList().get_HasStar();
}

}  // namespace ork::zsql
