#include "ORK/prot/Nodes/Predicates/ORK_Query.h"

#include "ORK/prot/Nodes/Expressions/Fields/ORK_ENode_Field.h"
#include "ORK/prot/Nodes/Predicates/ORK_Comparer.h"
#include "ORK/prot/Nodes/Predicates/Planner/ORK_PNode.h"
#include "ORK/prot/Nodes/Predicates/Planner/ORK_Planer.h"
#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Values/ValueFactory.h"

namespace ork {
namespace {

/// FindsAny tests this many RecIDs first, and then goes on to a multiple of those that it has been through.
constexpr std::uint32_t kFirstStretch = 16;
constexpr std::uint32_t kStretchGrowth = 8;

/// A whole column is searched about this many times faster, record for record, than records are tested.
constexpr std::uint32_t kWholeColumnGain = 64;

/// Up to which RecID testing for an early match is worth it, before all matches are searched for.
RecID LastWorthTesting(const I_TableEx& inTable, const ENode_Pred& inPredicate) {
    std::vector<I_FieldEx*> fields;
    inPredicate.CollectFields(fields);
    const auto searchesWords = [](const I_FieldEx* inField) { return inField->HasFlags(kFieldIndexByWords); };
    if (inTable.get_IsIndirect() || std::ranges::any_of(fields, searchesWords)) {
        return 0;
    }
    const RecID last = inTable.get_PhysicalRecordCount() / kWholeColumnGain;
    const auto isSearchedQuickly = [](const I_FieldEx* inField) {
        return inField->get_Indexed() || inField->get_Type() == EValueType::kRecID;
    };
    if (std::ranges::none_of(fields, isSearchedQuickly)) {
        return last;
    }
    return inPredicate.get_PredKind() == EPredKind::kEqual ? 0 : std::min(last, kFirstStretch);
}

}  // namespace

/// A kept plan that looks a whole number up in a unique field: `field = constant`, where the constant is read
/// as a signed integer. Such a plan, renewed, searches the field for that number as a BIGINT value; a run may
/// then do just that, and skip the renewal and the plan's own steps. What it refers to is the plan's.
class SettledKeySearch {
public:
    /// Null unless inPlan, made for inPredicate on inTable, is such a search.
    static std::unique_ptr<SettledKeySearch> For(const I_TableEx& inTable, ENode_Pred& inPredicate,
                                                 const PNode& inPlan);

    /// The records, or nothing when the constant is NULL, for which the plan gives way to a new one.
    std::optional<smart_ptr<I_RowSet>> Find();

private:
    SettledKeySearch(I_FieldEx& inField, ENode& inConstant) : mField(inField), mConstant(inConstant) {}

    I_FieldEx& mField;
    ENode& mConstant;
    smart_ptr<I_Value> mSought;  ///< The last run's, which takes the next number when nothing else holds it.
};

std::unique_ptr<SettledKeySearch> SettledKeySearch::For(const I_TableEx& inTable, ENode_Pred& inPredicate,
                                                        const PNode& inPlan) {
    const auto* search = dynamic_cast<const PNode_Field*>(&inPlan);
    if (!search || !search->get_FindsOneRecord() || search->get_Field().get_Type() == EValueType::kRecID ||
        inPredicate.get_PredKind() != EPredKind::kEqual || inPredicate.get_ArgCount() != 2) {
        return nullptr;
    }
    const bool isMirrored = inPredicate.Arg(0).get_IsConstant();
    ENode& operand = inPredicate.Arg(isMirrored ? 1 : 0);
    ENode& constant = inPredicate.Arg(isMirrored ? 0 : 1);
    const auto* field =
        operand.get_Kind() == EExprKind::kField ? dynamic_cast<const ENode_Field*>(&operand) : nullptr;
    if (!field || !field->ReadsStoredRecords() || operand.get_Field() != &search->get_Field() ||
        operand.get_Field()->get_TablePtr() != &inTable || !constant.get_IsConstant()) {
        return nullptr;
    }
    // The types hold while the plan is kept, and with them the way the constant is read.
    Comparer comparer(operand, constant, inPredicate.get_Collator());
    const bool readsSigned = comparer.get_Form() == Comparer::EForm::kNumber &&
                             comparer.get_Right().get_Reading() == Comparer::Operand::EReading::kSigned;
    const bool isNumber = IsNumeric(GetTypeCategory(operand.get_ValueType())) &&
                          !(IsTemporal(operand.get_Type()) && operand.get_Type() == constant.get_Type());
    if (!readsSigned || !isNumber) {
        return nullptr;
    }
    return std::unique_ptr<SettledKeySearch>(new SettledKeySearch(search->get_Field(), constant));
}

std::optional<smart_ptr<I_RowSet>> SettledKeySearch::Find() {
    if (!mConstant.get_IsConstant()) {
        return std::nullopt;
    }
    const std::int64_t number = mConstant.GetLLong(0);
    if (mConstant.get_IsNull()) {
        return std::nullopt;
    }
    if (mSought && mSought->get_RefCount() == 1) {
        mSought->put_LLong(number);
    } else {
        mSought = CreateValueLLong(number);
    }
    smart_ptr<I_RowSet> found = mField.FindValue(*mSought, nullptr);
    return CountOf(found) == 0 ? nullptr : std::move(found);
}

KeptPlan::KeptPlan() = default;

KeptPlan::KeptPlan(const KeptPlan&) {}

KeptPlan::~KeptPlan() = default;

void KeptPlan::Drop() {
    mRoot.reset();
    mKeySearch.reset();
    mTable = nullptr;
}

smart_ptr<I_RowSet> Query::Resolve(Node_Explain* ioExplain, NumbersAlong* ioAlong) {
    StExplainItem item(ioExplain, u"Table", mTable.get_Name(), u"resolve WHERE statement");
    std::optional<smart_ptr<I_RowSet>> found = SearchByKeptKey(ioExplain);
    if (!found) {
        PNodePtr plan = TakeKeptPlan(ioExplain);
        if (!plan) {
            plan = Planer(mTable, ioExplain != nullptr).MakeNode(mPredicate);
        }
        found = ioAlong ? plan->ExecuteAlong(*ioAlong, item.get()) : plan->Execute(nullptr, item.get());
        if (mKept && !ioExplain && plan->get_IsRenewable()) {
            mKept->mTable = &mTable;
            mKept->mKeySearch = SettledKeySearch::For(mTable, mPredicate, *plan);
            mKept->mRoot = std::move(plan);
        }
    }
    smart_ptr<I_RowSet>& records = *found;
    item.put_Rows(CountOf(records));
    if (CountOf(records) == 0) {
        return nullptr;
    }
    if (!mTable.get_IsIndirect()) {
        records->Sort();
    }
    return std::move(records);
}

std::optional<smart_ptr<I_RowSet>> Query::SearchByKeptKey(const Node_Explain* inExplain) {
    if (!mKept || !mKept->mKeySearch || inExplain || mKept->mTable != &mTable) {
        return std::nullopt;
    }
    try {
        return mKept->mKeySearch->Find();
    } catch (...) {
        // As a renewal that fails, which lets go of the plan.
        mKept->Drop();
        throw;
    }
}

PNodePtr Query::TakeKeptPlan(const Node_Explain* inExplain) {
    if (!mKept) {
        return nullptr;
    }
    mKept->mKeySearch.reset();
    PNodePtr plan = std::move(mKept->mRoot);
    // A report shows how the plan is made; and a plan that fails to renew may be half renewed.
    const bool fits = plan && !inExplain && mKept->mTable == &mTable && plan->Renew();
    return fits ? std::move(plan) : nullptr;
}

bool Query::FindsAny() {
    const RecID lastToTest = LastWorthTesting(mTable, mPredicate);
    RecID next = 1;
    for (RecID last = kFirstStretch; last <= lastToTest; last *= kStretchGrowth) {
        ArraySet stretch;
        for (; next <= last; ++next) {
            if (mTable.get_RecordExists(next)) {
                stretch.Append(next);
            }
        }
        if (!ScanRecords(mPredicate, stretch)->get_IsEmpty()) {
            return true;
        }
    }
    return Resolve() != nullptr;
}

smart_ptr<I_RowSet> ScanRecords(ENode_Pred& ioPredicate, const I_RowSet& inRecords) {
    std::vector<RecID> matches;
    if (!inRecords.AsBitSet()) {
        ForEachBatch(inRecords, [&](auto inBatch) { ioPredicate.Filter(inBatch, matches); });
        return MakeRef<ArraySet>(std::move(matches));
    }
    if (smart_ptr<I_RowSet> found = ioPredicate.FilterAll(*inRecords.AsBitSet())) {
        return found;
    }
    auto result = inRecords.Clone(false);
    ForEachBatch(inRecords, [&](auto inBatch) {
        matches.clear();
        ioPredicate.Filter(inBatch, matches);
        result->AppendItems(matches);
    });
    return result;
}

smart_ptr<I_RowSet> ScanJoinRows(ENode_Pred& ioPredicate, I_TableEx& inJoinResult, Node_Explain* ioExplain) {
    return PNode_Scan(inJoinResult, &ioPredicate, PNode_Scan::EScanned::kJoinRows)
        .Execute(nullptr, ioExplain);
}

}  // namespace ork
