/*
 * Computes, for each group of rows, its least or greatest value, the value in its first or last
 * row, or its texts joined. Each Accumulate appends one result per group to ioResults, in the
 * order of the group numbers. MIN and MAX first try the ends of an index, then fold the values in
 * a form chosen by the argument's type. Typed folds and joining go through FoldValues, which drops
 * NULLs, while an empty std::optional marks a group that had no value and becomes NULL.
 */
#include "ZSQL/Nodes/Query_nodes/Aggregates/ZSQL_ValueAggregates.h"

#include "ORK/prot/Nodes/Expressions/Results/ORK_ExpressionField.h"
#include "ORK/prot/Structure/Indexes/Keys/ORK_Ordinals.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_I_FldStorage.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Index/ORK_I_IndexIterator.h"
#include "ZSQL/Nodes/Query_nodes/Aggregates/ZSQL_ValueBatch.h"
#include "ZShared/Unicode/I_Collator.h"
#include "ZShared/Unicode/I_Localizable.h"
#include "ZShared/Values/ValueFactory.h"

namespace ork::zsql {
namespace {

/// The index whose two ends are the least and the greatest value of a field, or null.
I_Index* FindOrderedIndex(ENode& ioArgument) {
    // The argument must be a bare field that reads stored records, since an index orders those and
    // not the results of an expression. Keys that are not whole values are refused, because their
    // order need not settle which full value is the extreme.
    const ENode_Field* node = AsFieldNode(ioArgument);
    I_FieldEx* field = node && node->ReadsStoredRecords() ? node->get_Field() : nullptr;
    if (!field || !field->get_Indexed() || !field->get_FldStorage()) {
        return nullptr;
    }
    I_Index* index = field->get_FldStorage()->get_Index(false);
    return index && index->get_KeysAreWholeValues() ? index : nullptr;
}

// Record 0 stands for no record, so it gives NULL without a read of the argument.
void AppendValueAt(ENode& ioArgument, RecID inRecID, ValueField& ioResults) {
    inRecID == 0 ? ioResults.AppendNull() : ioResults.Append(ioArgument.GetValue(inRecID));
}

}  // namespace

ColumnType ENode_Func_MinMax::DeduceResultType(I_DatabaseEx& ioDatabase) {
    return ColumnTypeOf(Arg(0), ioDatabase);
}

// True for the same types that Accumulate folds as integers or reals.
bool ENode_Func_MinMax::get_FoldsNumbers() const {
    const EExprType type = get_Args().front()->get_Type();
    return IsIntegral(type) || IsReal(type);
}

void ENode_Func_MinMax::Accumulate(const GroupedRows& inRows, I_Value& ioValue, ValueField& ioResults) {
    if (AnswerFromIndex(inRows, ioResults)) {
        return;
    }
    const EExprType type = Arg(0).get_Type();
    // Unsigned values arrive as std::int64_t but are compared and kept as std::uint64_t. The bits
    // of -1 thus count as 18446744073709551615, above 1, where a signed comparison would put them
    // below.
    if (IsIntegral(type) && Arg(0).get_IsUnsigned()) {
        AccumulateAs<std::int64_t, std::uint64_t>(inRows, std::less<std::uint64_t>(), &I_Value::put_ULLong,
                                                  ioValue, ioResults);
    } else if (IsIntegral(type)) {
        AccumulateAs<std::int64_t, std::int64_t>(inRows, std::less(), &I_Value::put_LLong, ioValue,
                                                 ioResults);
    } else if (IsReal(type)) {
        // A plain < is false whenever one side is NaN, so a NaN met first would stay the best
        // whatever followed. Ordinals are compared instead.
        const auto isLess = [](double inLeft, double inRight) {
            return OrdinalOfReal(inLeft) < OrdinalOfReal(inRight);
        };
        AccumulateAs<double, double>(inRows, isLess, &I_Value::put_Double, ioValue, ioResults);
    } else if (type == EExprType::kString && !Arg(0).get_IsBinary()) {
        const auto isLess = [collator = get_Collator()](std::u16string_view inLeft,
                                                        std::u16string_view inRight) {
            return CollateText(inLeft, inRight, collator) < 0;
        };
        // The best is kept as an owned string, since a view points into a batch that the next read
        // refills.
        AccumulateAs<std::u16string_view, std::u16string>(inRows, isLess, &I_Value::put_String, ioValue,
                                                          ioResults);
    } else {
        AccumulateValues(inRows, ioResults);
    }
}

bool ENode_Func_MinMax::AnswerFromIndex(const GroupedRows& inRows, ValueField& ioResults) {
    // The index knows nothing of filters or groups, so its ends answer just for the whole table as
    // a single group.
    const bool takesWholeColumn = inRows.rows.get_IsWholeTable() && inRows.groups.count == 1;
    I_Index* index = takesWholeColumn ? FindOrderedIndex(Arg(0)) : nullptr;
    if (index) {
        const smart_ptr<I_IndexIterator> iterator = index->CreateIterator();
        AppendValueAt(Arg(0), get_IsMax() ? iterator->LastRecord() : iterator->FirstRecord(), ioResults);
    }
    return index != nullptr;
}

template <class T, class Kept, class Less, class Put>
void ENode_Func_MinMax::AccumulateAs(const GroupedRows& inRows, Less inLess, Put inPut, I_Value& ioValue,
                                     ValueField& ioResults) {
    const auto keepBetter = [&, isMax = get_IsMax()](std::optional<Kept>& ioBest, T inValue) {
        // The comparison is strict, so among equals the first met stays, which shows where a
        // collator treats different texts as equal.
        if (!ioBest || (isMax ? inLess(*ioBest, inValue) : inLess(inValue, *ioBest))) {
            ioBest = inValue;
        }
    };
    for (const std::optional<Kept>& best : FoldValues<T>(inRows, Arg(0), std::optional<Kept>(), keepBetter)) {
        best ? (ioValue.*inPut)(*best) : ioValue.put_IsNull(true);
        ioResults.Append(ioValue);
    }
}

void ENode_Func_MinMax::AccumulateValues(const GroupedRows& inRows, ValueField& ioResults) {
    std::vector<smart_ptr<I_Value>> bests(inRows.groups.count);
    // Compare must return exactly 1 or -1 here, as the result is tested for equality and not for
    // its sign.
    const int better = get_IsMax() ? 1 : -1;
    inRows.ForEachRow([&](std::uint32_t inGroup, RecID inRecID) {
        const I_Value& value = Arg(0).GetValue(inRecID);
        if (!value.get_IsNull() && (!bests[inGroup] || value.Compare(*bests[inGroup]) == better)) {
            bests[inGroup] = value.Clone();
        }
    });
    for (const auto& best : bests) {
        best ? ioResults.Append(*best) : ioResults.AppendNull();
    }
}

ColumnType ENode_Func_Group_FirstLast::DeduceResultType(I_DatabaseEx& ioDatabase) {
    return ColumnTypeOf(Arg(0), ioDatabase);
}

void ENode_Func_Group_FirstLast::Accumulate(const GroupedRows& inRows, I_Value&, ValueField& ioResults) {
    const bool isLast = get_AggregateKind() == EAggregateKind::kLast;
    // Starts at 0, meaning no row seen yet. For rows 4, 9, 2 of a group, FIRST keeps 4 and LAST,
    // overwriting each time, ends with 2.
    std::vector<RecID> chosen(inRows.groups.count);
    inRows.ForEachRow([&](std::uint32_t inGroup, RecID inRecID) {
        if (isLast || chosen[inGroup] == 0) {
            chosen[inGroup] = inRecID;
        }
    });
    for (const RecID recID : chosen) {
        AppendValueAt(Arg(0), recID, ioResults);
    }
}

ColumnType ENode_Func_Group_Concat::DeduceResultType(I_DatabaseEx& ioDatabase) {
    return {EValueType::kText,
            CreateValue(EValueType::kString, {.localizable = QueryAs<I_Localizable>(&ioDatabase)})};
}

void ENode_Func_Group_Concat::Accumulate(const GroupedRows& inRows, I_Value& ioValue, ValueField& ioResults) {
    // The separator goes in front of each text but the first. With a comma, "a", NULL, "b" gives
    // "a,b", and an empty first text still counts, so "" and "b" give ",b".
    const auto join = [this](std::optional<String>& ioJoined, std::u16string_view inText) {
        (ioJoined ? ioJoined->append(mSeparator) : ioJoined.emplace()).append(inText);
    };
    for (const auto& joined :
         FoldValues<std::u16string_view>(inRows, Arg(0), std::optional<String>(), join)) {
        joined ? ioValue.put_String(*joined) : ioValue.put_IsNull(true);
        ioResults.Append(ioValue);
    }
}

}  // namespace ork::zsql
