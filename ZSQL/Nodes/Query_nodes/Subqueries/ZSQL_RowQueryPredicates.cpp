/*
 * Evaluates the predicates that set a row against the rows of a sub-query, and UNIQUE, which sets
 * those rows against each other. A test first brings the rows up to date for the record, then
 * moves a reader over them or searches for an equal row, and folds the answers into one truth
 * value. Work that depends on the rows alone, such as the deciding rows of a quantified comparison
 * or the answer of UNIQUE, is kept and done again when the rows change.
 */
#include "ZSQL/Nodes/Query_nodes/Subqueries/ZSQL_RowQueryPredicates.h"

#include <ranges>

#include "ZSQL/Nodes/Query_nodes/Subqueries/ZSQL_RowPredicates.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {
namespace {

constexpr FunctionDescriptor kCompare{"Row_Cmp", EFuncCategory::kPredicates, 0, kAnyArgCount};
constexpr FunctionDescriptor kIn{"Row_In_Subq", EFuncCategory::kPredicates, 0, kAnyArgCount};
constexpr FunctionDescriptor kMatch{"MATCH", EFuncCategory::kPredicates, 0, kAnyArgCount};
constexpr FunctionDescriptor kUnique{"Row_Pred_Uniq", EFuncCategory::kPredicates, 0, 0};

/// Compares the rows of a result with each other.
class RowPairs {
public:
    // Two readers over the same columns let two rows be seen at once. The comparer is built from
    // their cells, so it has to be declared after both.
    RowPairs(const ResultRows& inRows, const I_Collator* inCollator)
        : mLeft(inRows), mRight(inRows), mComparer(mLeft.get_Cells(), mRight.get_Cells(), inCollator) {}

    Truth Holds(std::uint32_t inLeft, EPredKind inKind, std::uint32_t inRight) {
        mLeft.MoveTo(inLeft);
        mRight.MoveTo(inRight);
        // The record is 0 as a mere filler, because the cells go by the row they were moved to.
        return Satisfies(mComparer.Compare(0), inKind);
    }

    bool BeginsWithNull(std::uint32_t inRow) {
        mLeft.MoveTo(inRow);
        return mLeft.get_Cells().front()->EvaluatesToNull(0);
    }

    bool HasEqualRows(std::uint32_t inCount) {
        return mComparer.get_HasKeys() ? HasEqualKeys(inCount) : HasEqualPair(inCount);
    }

private:
    bool HasEqualKeys(std::uint32_t inCount) {
        DistinctValues seen;
        for (std::uint32_t row = 1; row <= inCount; ++row) {
            mLeft.MoveTo(row);
            const auto key = mComparer.MakeKey(RowComparer::ESide::kLeft, 0);
            const std::uint32_t known = seen.get_Count();
            // A row without a key equals none and is skipped. Add answers with the value's place:
            // with 2 values known, a new one gets place 2, while a repeated one gets 0 or 1, which
            // is below the earlier count.
            if (key && seen.Add(*key) < known) {
                return true;
            }
        }
        return false;
    }

    bool HasEqualPair(std::uint32_t inCount) {
        // Each pair is tested once: 3 rows give (1, 2), (1, 3) and (2, 3). An unknown comparison
        // does not count as equal.
        for (std::uint32_t row = 2; row <= inCount; ++row) {
            for (std::uint32_t earlier = 1; earlier < row; ++earlier) {
                if (Holds(earlier, EPredKind::kEqual, row) == true) {
                    return true;
                }
            }
        }
        return false;
    }

    RowReader mLeft;
    RowReader mRight;
    RowComparer mComparer;
};

}  // namespace

// Comparisons

ENode_Pred_Row_Cmp_imp::ENode_Pred_Row_Cmp_imp(Row inRow, smart_ptr<Node_QueryExpr> inQuery, EPredKind inKind)
    : ENode_Pred_Primary_Sql(kCompare, std::move(inRow), std::move(inQuery)), mKind(inKind) {}

void ENode_Pred_Row_Cmp_imp::OnResolved(Environment& ioEnvironment) {
    CheckHasNoQueryItem(get_Row());
    ENode_Pred_Primary_Sql::OnResolved(ioEnvironment);
    // The types can be compared only now that the base has resolved the row and the query.
    CheckSameTypes(get_Row(), mReader.get_Cells());
}

void ENode_Pred_Row_Cmp_imp::CheckColumns() const {
    const auto itemCount = CountSelectItems(mSubquery.get_Query());
    // The order of the checks decides the error. A star counts as one item, so against a row of
    // two values it fails here with ERR_FIELD_COUNT, and against a single value it passes on to
    // ERR_CARDINALITY_VIOLATION below. A query that is no simple SELECT has no count and ends
    // there too.
    if (itemCount && *itemCount != get_Row().size()) {
        throw xCardinalitySQLError(ERR_FIELD_COUNT);
    }
    if (!itemCount || SelectsStar(mSubquery.get_Query())) {
        throw xCardinalitySQLError(ERR_CARDINALITY_VIOLATION);
    }
    ENode_Pred_Primary_Sql::CheckColumns();
}

Truth ENode_Pred_Row_Cmp_imp::HoldsFor(std::uint32_t inRow, RecID inRecID) {
    mReader.MoveTo(inRow);
    return RowsSatisfy(get_Comparer().Compare(inRecID), mKind);
}

Truth ENode_Pred_Row_Cmp_Subq::Test(RecID inRecID) {
    const std::uint32_t count = LoadRows(inRecID);
    if (count != 1) {
        throw xCardinalitySQLError(count == 0 ? ERR_SUBQUERY_RETURN_NO_CURSOR
                                              : ERR_SUBQUERY_RETURN_TOO_MUCH_ROWS);
    }
    return HoldsFor(1, inRecID);
}

template <class Rows>
Truth ENode_Pred_Row_QuantCmp::Quantify(const Rows& inRows, RecID inRecID) {
    // One false settles ALL, and one true settles SOME and ANY. The start value is the opposite,
    // so with no rows ALL is true and the others are false.
    const bool decisive = !mIsAll;
    Truth result = !decisive;
    for (const std::uint32_t row : inRows) {
        const Truth truth = HoldsFor(row, inRecID);
        if (truth == decisive) {
            return decisive;
        }
        // An unknown row spoils the start value for good, but a decisive row after it still wins.
        if (!truth) {
            result.reset();
        }
    }
    return result;
}

Truth ENode_Pred_Row_QuantCmp::Test(RecID inRecID) {
    const std::uint32_t count = LoadRows(inRecID);
    if (mSubquery.get_IsCorrelated()) {
        // The upper end of iota is left out, so a count of 3 gives rows 1, 2 and 3.
        return Quantify(std::views::iota(1U, count + 1), inRecID);
    }
    if (mKind == (mIsAll ? EPredKind::kNotEqual : EPredKind::kEqual)) {
        // The forms = ANY and <> ALL both look for an equal row, and the latter negates the
        // answer. Unknown is judged by Compare and not by Equals, so that (NULL, 1) against (5, 2)
        // is unknown, as it is in Quantify.
        return Negate(HasEqualRow(inRecID, [&] { return !get_Comparer().Compare(inRecID); }), mIsAll);
    }
    if (!mDecidingRows) {
        mDecidingRows = FindDecidingRows();
    }
    return Quantify(*mDecidingRows, inRecID);
}

// For rows (1, 5), (3, 2) and (3, 9), the first and the last decide: x < ALL holds if x is below
// (1, 5), x > ALL if it is above (3, 9), and x = ALL if it equals both. ANY works the same way
// with the ends exchanged. Equality with ANY and inequality with ALL may hang on a row in the
// middle, so Test answers them before it comes here.
std::vector<std::uint32_t> ENode_Pred_Row_QuantCmp::FindDecidingRows() const {
    RowPairs pairs(mSubquery.get_Rows(), get_Collator());
    std::vector<std::uint32_t> deciding;
    std::uint32_t least = 0;
    std::uint32_t greatest = 0;
    std::uint32_t alwaysUnknown = 0;
    for (std::uint32_t row = 1; row <= mSubquery.get_Rows().get_Count(); ++row) {
        if (pairs.BeginsWithNull(row)) {
            // A NULL in the first value makes the comparison unknown for each tested row, so one
            // such row can stand for all of them.
            alwaysUnknown = row;
        } else if (pairs.Holds(row, EPredKind::kEqual, row) != true) {
            // A row that does not equal itself has a NULL or NaN further on. For instance, (3,
            // NULL) is less than (4, 0) but unknown against (3, 0), so it has to be tested by
            // itself.
            deciding.push_back(row);
        } else if (least == 0) {
            least = greatest = row;
        } else if (pairs.Holds(row, EPredKind::kLess, least) == true) {
            least = row;
        } else if (pairs.Holds(row, EPredKind::kGreater, greatest) == true) {
            greatest = row;
        }
    }
    deciding.insert(deciding.begin(), {least, greatest, alwaysUnknown});
    // Rows count from 1, so 0 marks a kind that was not found. If least and greatest are the same
    // row it is listed twice, which repeats a test without changing the answer.
    std::erase(deciding, 0U);
    return deciding;
}

// IN, MATCH and UNIQUE

ENode_Pred_Row_In_Subq::ENode_Pred_Row_In_Subq(Row inRow, smart_ptr<Node_QueryExpr> inQuery, bool inIsNot)
    : Cloneable(kIn, std::move(inRow), std::move(inQuery)), mIsNot(inIsNot) {}

Truth ENode_Pred_Row_In_Subq::Test(RecID inRecID) {
    LoadRows(inRecID);
    // Equals is used here, so one differing pair rules a row out even when another pair has a
    // NULL.
    return Negate(HasEqualRow(inRecID, [&] { return !get_Comparer().Equals(inRecID); }), mIsNot);
}

ENode_Pred_Match::ENode_Pred_Match(Row inRow, smart_ptr<Node_QueryExpr> inQuery, bool inUnique,
                                   EMatchKind inMatch)
    : Cloneable(kMatch, std::move(inRow), std::move(inQuery)), mUnique(inUnique), mMatch(inMatch) {}

Truth ENode_Pred_Match::Test(RecID inRecID) {
    const std::size_t nullCount = CountNulls(get_Row(), inRecID);
    // This comes before LoadRows, so a row of NULLs matches without the query being run, even if
    // it would give no rows.
    if (nullCount == get_Row().size()) {
        return true;
    }
    if (nullCount != 0 && mMatch != EMatchKind::kPartial) {
        // With some NULLs, the simple kind is true and the full kind false, again without the
        // query.
        return mMatch == EMatchKind::kSimple;
    }
    LoadRows(inRecID);
    // UNIQUE must tell one match from several, so it needs to find up to 2; otherwise the first
    // match settles the answer.
    const std::uint32_t enough = mUnique ? 2 : 1;
    const std::uint32_t count =
        nullCount == 0 ? CountEqualRows(inRecID, enough)
                       : CountRowsWhere(enough, [&] { return get_Comparer().MatchesPartly(inRecID); });
    return mUnique ? count == 1 : count != 0;
}

ENode_Pred_Unique::ENode_Pred_Unique(smart_ptr<Node_QueryExpr> inQuery)
    : Cloneable(kUnique), mSubquery(std::move(inQuery)) {}

void ENode_Pred_Unique::OnResolved(Environment& ioEnvironment) {
    mSubquery.Prepare(ioEnvironment, mArgs);
    // Every column takes part in the test. Their number is known only after Prepare has described
    // them.
    mSubquery.KeepColumns(mSubquery.get_Columns().size());
}

void ENode_Pred_Unique::Reset() {
    ENode_Pred::Reset();
    mSubquery.Reset();
}

Truth ENode_Pred_Unique::Test(RecID inRecID) {
    if (mSubquery.Refresh(inRecID)) {
        const ResultRows& rows = mSubquery.get_Rows();
        // The rows are compared only when they are new; for other records the last answer stands.
        // No rows, or a single one, count as unique.
        mIsUnique = !RowPairs(rows, get_Collator()).HasEqualRows(rows.get_Count());
    }
    return mIsUnique;
}

}  // namespace ork::zsql
