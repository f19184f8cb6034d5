#pragma once

#include "ORK/publ/Field/ORK_FieldTypes.h"
#include "ORK/publ/Kernel/ORK_Task.h"
#include "ZShared/Values/ValueType.h"

namespace ork {

class I_RowSet;
class I_Value;
class Predicate_Field;

/// What a formula task hands the stored value of each record to. A formula is made for one run, and its
/// creator reads the result from it afterwards.
class Formula : public RefCounted<> {
public:
    /// Clears what an earlier run left behind.
    virtual void Reset() {}

    /// The task that runs the formula links itself here for as long as it lives. Not counted.
    void put_Owner(I_Task* inTask) { mOwner = inTask; }

protected:
    /// Ends the run after the current record: kTaskDone when enough is known, kTaskCancelled when the
    /// formula cannot go on.
    void EndRun(I_Task::EState inState) const;

private:
    I_Task* mOwner = nullptr;
};

/// Changes the value of each record before the task writes it back.
class ModifyFormula : public Formula {
public:
    virtual void Modify(RecID inRecID, I_Value& ioValue) = 0;
};

/// Puts one value in the place of each record's value, converting it to the field's type.
class ReplaceFormula final : public ModifyFormula {
public:
    /// The formula keeps its own copy of the value.
    explicit ReplaceFormula(const I_Value& inReplacement);

    void Modify(RecID inRecID, I_Value& ioValue) override;

private:
    const smart_ptr<I_Value> mReplacement;
};

/// Looks at the value of each record and keeps a result.
class ConstFormula : public Formula {
public:
    /// True when the record counts: for a search, when it matches.
    virtual bool ProcessRecord(RecID inRecID, const I_Value& inValue) = 0;
};

/// The total of the values that are not NULL: integers as a LLONG or ULLONG that wraps around, FLOAT,
/// DOUBLE and MONEY as a DOUBLE. A value of any other kind cancels the run, and leaves no result.
class SumFormula : public ConstFormula {
public:
    void Reset() override;
    bool ProcessRecord(RecID inRecID, const I_Value& inValue) override;

    /// Null when no value was summed.
    virtual smart_ptr<I_Value> get_Result() const;

protected:
    /// The sum as a value of the type that suits the values, divided by inDivisor.
    smart_ptr<I_Value> MakeResult(std::uint64_t inDivisor) const;

private:
    EValueCategory mCategory = EValueCategory{};
    std::uint64_t mIntegerSum = 0;
    double mRealSum = 0;
    bool mHasSum = false;
};

/// The average, which for integers is an integer truncated toward zero.
class AvgFormula final : public SumFormula {
public:
    void Reset() override;
    bool ProcessRecord(RecID inRecID, const I_Value& inValue) override;
    smart_ptr<I_Value> get_Result() const override;

    std::uint32_t get_Count() const { return mCount; }

private:
    std::uint32_t mCount = 0;
};

/// The greatest (kSign 1) or least (-1) value that is not NULL; of equal ones the first visited counts.
/// A BOOLEAN can improve only once, so that ends the run.
template <int kSign>
class ExtremeFormula final : public ConstFormula {
public:
    void Reset() override;
    bool ProcessRecord(RecID inRecID, const I_Value& inValue) override;

    /// Null when no value was seen.
    smart_ptr<I_Value> get_Result() const;
    RecID get_RecID() const { return mRecID; }

private:
    // Kept from run to run, so that a new run copies into it.
    smart_ptr<I_Value> mBest;
    RecID mRecID = 0;
};

using MaxFormula = ExtremeFormula<1>;
using MinFormula = ExtremeFormula<-1>;

/// Tests each value with a predicate, which outlives the formula: searches often keep theirs on the stack.
class FormulaWithPredicate : public ConstFormula {
protected:
    explicit FormulaWithPredicate(Predicate_Field& inPredicate);

    bool Accepts(const I_Value& inValue) const;

private:
    Predicate_Field& mPredicate;
};

/// Collects the records whose value the predicate accepts, NULLs left out on request.
class SearchByFormula final : public FormulaWithPredicate {
public:
    /// ioResult is emptied at the start of each run.
    SearchByFormula(smart_ptr<I_RowSet> ioResult, Predicate_Field& inPredicate, bool inSkipNulls);

    void Reset() override;
    bool ProcessRecord(RecID inRecID, const I_Value& inValue) override;

    /// Null when nothing matched.
    smart_ptr<I_RowSet> get_Result() const;

private:
    const smart_ptr<I_RowSet> mResult;
    const bool mSkipNulls;
};

}  // namespace ork
