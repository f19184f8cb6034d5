/*
 * Takes one record's value per call and either replaces it or builds up a total, an average, an
 * extreme or a set of matching records. A reading formula is reset at the start of a run, and what
 * its ProcessRecord returns is what the task counts against its limit. A formula can also end the
 * run itself by setting the state of its owner.
 */
#include "ORK/prot/Structure/Fields/Search/ORK_Formulas.h"

#include "ORK/publ/Field/ORK_Predicate_Field.h"
#include "ZShared/RowSets/I_RowSet.h"
#include "ZShared/Values/I_Value.h"
#include "ZShared/Values/ValueFactory.h"

namespace ork {

void Formula::EndRun(I_Task::EState inState) const {
    if (mOwner) {
        mOwner->put_State(inState);
    }
}

// Replacing

ReplaceFormula::ReplaceFormula(const I_Value& inReplacement) : mReplacement(inReplacement.Clone()) {}

void ReplaceFormula::Modify(RecID, I_Value& ioValue) {
    ioValue.Assign(*mReplacement);
}

// Sums and averages

void SumFormula::Reset() {
    mCategory = EValueCategory{};
    mIntegerSum = 0;
    mRealSum = 0;
    mHasSum = false;
}

bool SumFormula::ProcessRecord(RecID, const I_Value& inValue) {
    if (inValue.get_IsNull()) {
        return false;
    }
    // The first value that is not NULL fixes the category for the whole run; later ones are not
    // checked again. If it is not numeric, mHasSum stays false and the result is null.
    if (!mHasSum) {
        if (!IsNumeric(inValue.get_Category())) {
            EndRun(I_Task::EState::kTaskCancelled);
            return false;
        }
        mCategory = inValue.get_Category();
        mHasSum = true;
    }
    if (IsReal(mCategory)) {
        mRealSum += inValue.get_Double();
    } else {
        // Two's complement makes one sum serve both signs.
        mIntegerSum += inValue.get_ULLong();
    }
    return true;
}

smart_ptr<I_Value> SumFormula::get_Result() const {
    return MakeResult(1);
}

smart_ptr<I_Value> SumFormula::MakeResult(std::uint64_t inDivisor) const {
    if (!mHasSum || inDivisor == 0) {
        return nullptr;
    }
    if (IsReal(mCategory)) {
        return CreateValueDouble(mRealSum / static_cast<double>(inDivisor));
    }
    // Both operands are cast, since an unsigned divisor would turn a negative sum into a huge
    // positive one. The values 3 and -10 sum to -7, and divided by a count of 2 they give -3.
    if (mCategory == EValueCategory::kSigned) {
        return CreateValueLLong(static_cast<std::int64_t>(mIntegerSum) /
                                static_cast<std::int64_t>(inDivisor));
    }
    smart_ptr<I_Value> total = CreateValue(EValueType::kULLong);
    total->put_ULLong(mIntegerSum / inDivisor);
    return total;
}

void AvgFormula::Reset() {
    SumFormula::Reset();
    mCount = 0;
}

bool AvgFormula::ProcessRecord(RecID inRecID, const I_Value& inValue) {
    const bool isSummed = SumFormula::ProcessRecord(inRecID, inValue);
    mCount += isSummed;
    return isSummed;
}

// When nothing was summed the count is 0, which MakeResult answers with null instead of dividing.
smart_ptr<I_Value> AvgFormula::get_Result() const {
    return MakeResult(mCount);
}

// Extremes

template <int kSign>
void ExtremeFormula<kSign>::Reset() {
    mRecID = 0;
}

template <int kSign>
bool ExtremeFormula<kSign>::ProcessRecord(RecID inRecID, const I_Value& inValue) {
    if (inValue.get_IsNull()) {
        return false;
    }
    // An mRecID of 0 means that this run has seen no value yet. With kSign 1, the values 3, 5, 4,
    // 5 in records 1 to 4 return true, true, false, false and leave mRecID at 2, so a limit would
    // count improvements, not values seen.
    if (mRecID == 0) {
        mBest = inValue.Clone();
    } else if (inValue.Compare(*mBest) * kSign > 0) {
        mBest->Assign(inValue);
        if (mBest->get_Type() == EValueType::kBoolean) {
            EndRun(I_Task::EState::kTaskDone);
        }
    } else {
        return false;
    }
    mRecID = inRecID;
    return true;
}

template <int kSign>
smart_ptr<I_Value> ExtremeFormula<kSign>::get_Result() const {
    return mRecID == 0 ? nullptr : mBest;
}

// The member bodies are defined in this source and not in the header, so both signs must be
// instantiated here for other sources to link.
template class ExtremeFormula<1>;
template class ExtremeFormula<-1>;

// Searches

FormulaWithPredicate::FormulaWithPredicate(Predicate_Field& inPredicate) : mPredicate(inPredicate) {}

bool FormulaWithPredicate::Accepts(const I_Value& inValue) const {
    return mPredicate.TestValue(inValue);
}

SearchByFormula::SearchByFormula(smart_ptr<I_RowSet> ioResult, Predicate_Field& inPredicate, bool inSkipNulls)
    : FormulaWithPredicate(inPredicate), mResult(std::move(ioResult)), mSkipNulls(inSkipNulls) {}

void SearchByFormula::Reset() {
    mResult->Clear();
}

bool SearchByFormula::ProcessRecord(RecID inRecID, const I_Value& inValue) {
    // With mSkipNulls a NULL never reaches the predicate; without it, the predicate decides about
    // NULLs too.
    if ((mSkipNulls && inValue.get_IsNull()) || !Accepts(inValue)) {
        return false;
    }
    mResult->Append(inRecID);
    return true;
}

smart_ptr<I_RowSet> SearchByFormula::get_Result() const {
    return mResult->get_IsEmpty() ? nullptr : mResult;
}

}  // namespace ork
