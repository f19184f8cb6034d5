/*
 * Finds how many rows of a sub-query equal a row of values, for the predicates built on it. A
 * derived class calls LoadRows for the record and then one of the counting functions, which look
 * in a hash of the rows or move mReader over them one by one. The hash and whatever a derived
 * class has worked out stand only as long as the rows, so both are dropped wherever the rows may
 * change.
 */
#include "ZSQL/Nodes/Query_nodes/Subqueries/ZSQL_ENode_Pred_Primary_Sql.h"

#include <algorithm>

#include "ZShared/Errors/Exception.h"

namespace ork::zsql {

// The degree is taken before Prepare adds the outer columns to mArgs. With two values and three
// outer columns mArgs grows to five, and get_Row still gives the first two.
ENode_Pred_Primary_Sql::ENode_Pred_Primary_Sql(const FunctionDescriptor& inDescriptor, Row inRow,
                                               smart_ptr<Node_QueryExpr> inQuery)
    : ENode_Pred(inDescriptor, std::move(inRow)), mSubquery(std::move(inQuery)), mDegree(mArgs.size()) {}

void ENode_Pred_Primary_Sql::OnResolved(Environment& ioEnvironment) {
    mSubquery.Prepare(ioEnvironment, mArgs);
    CheckColumns();
    // The columns are checked before they are cut to the degree, and the reader is made last, over
    // the columns that remain.
    mSubquery.KeepColumns(mDegree);
    mReader = RowReader(mSubquery.get_Rows());
}

void ENode_Pred_Primary_Sql::CheckColumns() const {
    if (mSubquery.get_Columns().size() != mDegree) {
        throw xCardinalitySQLError(ERR_FIELD_COUNT);
    }
}

void ENode_Pred_Primary_Sql::Reset() {
    ENode_Pred::Reset();
    mComparer.reset();
    // The comparer goes at every reset, but the hash only when the sub-query says that its rows
    // went too, so that unchanged rows need not be hashed again.
    if (mSubquery.Reset()) {
        mHashedRows.reset();
        OnRowsChanged();
    }
}

std::uint32_t ENode_Pred_Primary_Sql::LoadRows(RecID inRecID) {
    if (mSubquery.Refresh(inRecID)) {
        mHashedRows.reset();
        OnRowsChanged();
    }
    return mSubquery.get_Rows().get_Count();
}

RowComparer& ENode_Pred_Primary_Sql::get_Comparer() {
    if (!mComparer) {
        mComparer.emplace(get_Row(), mReader.get_Cells(), get_Collator());
    }
    return *mComparer;
}

auto ENode_Pred_Primary_Sql::GetHashedRows(RecID inRecID) -> const HashedRows* {
    if (!mHashedRows && !mSubquery.get_IsCorrelated() && get_Comparer().get_HasKeys()) {
        // Filled apart and moved in at the end, so that an exception on the way leaves no partial
        // hash behind. Rows 7, 7, NULL give one key with count 2, and row 3 in keyless.
        HashedRows hashed;
        for (std::uint32_t row = 1; row <= mSubquery.get_Rows().get_Count(); ++row) {
            mReader.MoveTo(row);
            if (const auto key = mComparer->MakeKey(RowComparer::ESide::kRight, inRecID)) {
                const std::uint32_t number = hashed.keys.Add(*key);
                hashed.counts.resize(hashed.keys.get_Count());
                ++hashed.counts[number];
            } else {
                hashed.keyless.push_back(row);
            }
        }
        mHashedRows = std::move(hashed);
    }
    return mHashedRows ? &*mHashedRows : nullptr;
}

std::uint32_t ENode_Pred_Primary_Sql::CountEqualRows(RecID inRecID, std::uint32_t inEnough) {
    RowComparer& comparer = get_Comparer();
    const HashedRows* hashed = GetHashedRows(inRecID);
    if (!hashed) {
        // Equals may be unknown, which does not count as equal.
        return CountRowsWhere(inEnough, [&] { return comparer.Equals(inRecID) == true; });
    }
    const auto key = comparer.MakeKey(RowComparer::ESide::kLeft, inRecID);
    const auto number = key ? hashed->keys.Find(*key) : std::nullopt;
    // The hash gives the full count, which may exceed inEnough. A row that yields no key equals
    // nothing.
    return number ? hashed->counts[*number] : 0;
}

std::uint32_t ENode_Pred_Primary_Sql::CountRowsWhere(std::uint32_t inEnough,
                                                     const std::function<bool()>& inHolds) {
    std::uint32_t count = 0;
    for (std::uint32_t row = 1; row <= mSubquery.get_Rows().get_Count() && count < inEnough; ++row) {
        mReader.MoveTo(row);
        count += inHolds();
    }
    return count;
}

Truth ENode_Pred_Primary_Sql::HasEqualRow(RecID inRecID, const std::function<bool()>& inIsUnknown) {
    if (CountEqualRows(inRecID, 1) != 0) {
        return true;
    }
    const auto isUnknownFor = [&](std::uint32_t inRow) {
        mReader.MoveTo(inRow);
        return inIsUnknown();
    };
    // CountEqualRows has just made the hash if there can be one. When the row has no NULL, only
    // rows with a NULL can leave the answer unknown, so the keyless ones suffice; otherwise all
    // are scanned up to the first unknown. Without rows the answer is false, even for a NULL.
    const bool isUnknown = mHashedRows && CountNulls(get_Row(), inRecID) == 0
                               ? std::ranges::any_of(mHashedRows->keyless, isUnknownFor)
                               : CountRowsWhere(1, inIsUnknown) != 0;
    return isUnknown ? std::nullopt : Truth(false);
}

}  // namespace ork::zsql
