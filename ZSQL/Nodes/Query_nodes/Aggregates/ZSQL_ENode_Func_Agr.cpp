/*
 * Takes an aggregate call from its written text to a result for each group. Resolve checks the
 * arguments and fixes the result type; Calculate then settles which rows count and in what order,
 * and leaves the folding to the subclass's Accumulate. Once put_CurrentResult has chosen a result,
 * Load reads it into mResultType.value, which Accumulate also works with, so a reference that Load
 * returned changes with the next load.
 */
#include "ZSQL/Nodes/Query_nodes/Aggregates/ZSQL_ENode_Func_Agr.h"

#include "ORK/prot/Nodes/Expressions/ORK_Environment.h"
#include "ORK/prot/Nodes/Expressions/ORK_ExprTypes.h"
#include "ZSQL/Nodes/Query_nodes/Grouping/ZSQL_GroupedRows.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Strings/Characters.h"
#include "ZShared/Values/I_Value.h"

namespace ork::zsql {
namespace {

// Only single quotes delimit a literal, whose blanks and case are kept: with inToUpper, "max( 'a
// b' )" becomes "MAX('a b')". A backslash keeps the quote after it from closing the literal, and a
// second backslash cancels the first.
String CompactCall(std::u16string_view inCall, bool inToUpper) {
    String compact;
    bool isInLiteral = false;
    bool isEscaped = false;
    for (const char16_t unit : inCall) {
        if (isInLiteral) {
            compact += unit;
        } else if (!IsSpace(unit)) {
            compact += inToUpper ? static_cast<char16_t>(ToUpper(unit)) : unit;
        }
        isInLiteral = isInLiteral != (unit == u'\'' && !isEscaped);
        isEscaped = isInLiteral && unit == u'\\' && !isEscaped;
    }
    return compact;
}

}  // namespace

ENode_Func_Agr::ENode_Func_Agr(AggregateCall inCall)
    : ENode_OnValue(EExprType::kNull, std::move(inCall.arguments)),
      mKind(inCall.kind),
      mIsDistinct(inCall.isDistinct),
      mText(std::move(inCall.text)),
      mOrderBy(std::move(inCall.orderBy)) {}

String ENode_Func_Agr::get_CompactText() const {
    return CompactCall(mText, false);
}

String ENode_Func_Agr::get_Signature() const {
    return CompactCall(mText, true);
}

smart_ptr<ENode> ENode_Func_Agr::Resolve(Environment& ioEnvironment) {
    ENode::Resolve(ioEnvironment);
    // The base's answer is asked for by name, since the override here is true for every aggregate
    // and would refuse them all. SUM(MAX(a)) fails here.
    if (ENode::get_HasAggregate()) {
        throw xSyntaxOrAccessSQLError(ERR_AGGR_FUNC_WITH_AGGR_PARAM);
    }
    if (!ioEnvironment.mpDatabase) {
        throw xDBError(ERR_DB_NO_ACTIVE_DB);
    }
    ResolveOrderBy(ioEnvironment);

    mResultType = DeduceResultType(*ioEnvironment.mpDatabase);
    // A result can be NULL even where the column holds none, as a standard deviation over no rows
    // is.
    mResultType.value->put_IsNullable(true);
    DescribeAs(*mResultType.value);
    mValueType = mResultType.type;
    mType = ExprTypeOf(mValueType);
    return nullptr;
}

void ENode_Func_Agr::ResolveOrderBy(const Environment& inEnvironment) {
    if (mIsDistinct && !mOrderBy.empty()) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "ORDER_BY mixed with DISTINCT");
    }
    for (const auto& item : mOrderBy) {
        item->CheckKey();
        if (Arg(0).get_TableIndex() == 0) {
            throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "ORDER_BY for mixed-table expression");
        }
        const ENode_Field_Desc& key = item->get_Key();
        // A key without a table name is sought in the argument's own table. Positions count from
        // 1, so position 2 is mTables[1] and 0 means not found.
        const std::uint32_t position = key.mTableName.isEmpty()
                                           ? Arg(0).get_TableIndex()
                                           : FindTableOrAlias(inEnvironment.mTables, key.mTableName);
        I_FieldEx* field =
            position == 0 ? nullptr : inEnvironment.mTables[position - 1].table->FindField(key.mFieldName);
        if (!field) {
            item->ThrowKeyNotFound();
        }
        mArgs.emplace_back(CreateENodeField(*field, position));
    }
}

ColumnType ENode_Func_Agr::get_ColumnType() const {
    ColumnType type = mResultType;
    // Load and Accumulate overwrite mResultType.value, so others get a clone.
    type.value = type.value->Clone(false);
    return type;
}

const I_Collator* ENode_Func_Agr::get_Collator() const {
    return mResultType.value ? mResultType.value->get_Collator() : nullptr;
}

void ENode_Func_Agr::Reset() {
    ENode::Reset();
    mResults.reset();
    mCurrentResult = 0;
}

const I_Value& ENode_Func_Agr::Load(RecID) {
    if (mCurrentResult == 0) {
        throw xSyntaxOrAccessSQLError(ERR_AGGR_FUNC_IMPROPER_USAGE);
    }
    mResults->ReadValue(mCurrentResult, *mResultType.value);
    return *mResultType.value;
}

void ENode_Func_Agr::Calculate(const GroupedRows& inRows) {
    if (!inRows.groups.byteRanks.empty() && !get_TakesByteRanks()) {
        const Ranking widened = inRows.groups.Widened();
        Calculate({inRows.rows, widened});
        return;
    }
    // Later calls append to the same column: after calls with 3 and 2 groups, the first group of
    // the second call is result 4.
    if (!mResults) {
        mResults = MakeRef<ValueField>(String(), get_ColumnType());
    }
    mResults->Reserve(inRows.groups.count);
    // get_KeepsConstant is asked first because COUNT(*) has no Arg(0). No row is read here, so a
    // group without rows gets the constant too.
    if (get_KeepsConstant() && Arg(0).get_IsConstant()) {
        const I_Value& constant = Arg(0).GetValue(0);
        for (std::uint32_t group = 0; group < inRows.groups.count; ++group) {
            mResults->Append(constant);
        }
    } else if (mIsDistinct && get_HeedsDistinct()) {
        AccumulateDistinct(inRows);
    } else if (!mOrderBy.empty()) {
        AccumulateInOrder(inRows);
    } else {
        Accumulate(inRows, *mResultType.value, *mResults);
    }
}

void ENode_Func_Agr::AccumulateDistinct(const GroupedRows& inRows) {
    // Rows share a combined rank when both group and value agree, and the first of each stays.
    // Groups 0, 0, 1, 0 with values 5, 5, 5, 7 keep places 0, 2 and 3.
    AccumulatePlaces(inRows, CombineRankings(inRows.groups, RankRows(inRows.rows, Arg(0))).FindFirstPlaces());
}

/// Each group meets its own rows in order when all rows are in order, so the groups need not be sorted apart.
void ENode_Func_Agr::AccumulateInOrder(const GroupedRows& inRows) {
    Ranking order;
    for (std::size_t index = 0; index < mOrderBy.size(); ++index) {
        // Arg(0) is the aggregated value, so the key of mOrderBy[0] is Arg(1).
        Ranking byKey = RankRows(inRows.rows, Arg(index + 1));
        if (!mOrderBy[index]->get_IsAscending()) {
            byKey.Reverse();
        }
        // The earlier keys go first, so a later one only decides between rows that tie on them.
        order = CombineRankings(order, std::move(byKey));
    }
    AccumulatePlaces(inRows, order.SortPlaces());
}

void ENode_Func_Agr::AccumulatePlaces(const GroupedRows& inRows, std::span<const std::uint32_t> inPlaces) {
    const std::span<const RecID> all = inRows.rows.get_List();
    const auto records = MakeRef<ArraySet>(static_cast<std::uint32_t>(inPlaces.size()));
    // The count stays that of all groups, so each still gets its result under its own number.
    Ranking groups{.count = inRows.groups.count};
    groups.ranks.reserve(inPlaces.size());
    // Places index the list of rows and are not RecIDs. Both lists grow together: from records 10,
    // 11, 12 in groups 0, 1, 1, places 2, 0 give records 12, 10 and ranks 1, 0.
    for (const std::uint32_t place : inPlaces) {
        records->Append(all[place]);
        groups.ranks.push_back(inRows.groups[place]);
    }
    Accumulate({SourceRows(inRows.rows.get_Table(), records), groups}, *mResultType.value, *mResults);
}

}  // namespace ork::zsql
