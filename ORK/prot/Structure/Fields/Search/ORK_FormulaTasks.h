#pragma once

#include <atomic>
#include <utility>

#include "ORK/prot/Structure/Fields/Search/ORK_Formulas.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ZShared/RowSets/I_RowSet.h"

namespace ork {

class I_Index;

/// The records in ascending order and without repeats, so that files are read from front to back.
/// Null stands for all records of the table that holds the field's values.
smart_ptr<const I_RowSet> InStorageOrder(const I_FieldEx& inField, const I_RowSet* inRecords);

/// What both formula tasks hold: the field, the formula, which knows the task as its owner while the task
/// lives, and the records with the count of those handled so far.
template <class TFormula>
class FormulaTask : public Task {
public:
    /// The share of the records handled; 0 when there is nothing to handle.
    double get_Completion() const override {
        return mTotal == 0 ? 0.0 : static_cast<double>(mProcessed) / mTotal;
    }
    std::uint32_t get_ProcessedCount() const { return mProcessed; }

protected:
    FormulaTask(const String& inName, I_FieldEx& ioField, TFormula& ioFormula,
                smart_ptr<const I_RowSet> inRecords)
        : Task(inName),
          mField(&ioField),
          mFormula(&ioFormula),
          mRecords(std::move(inRecords)),
          mTotal(mRecords ? mRecords->get_Count() : 0) {
        mFormula->put_Owner(this);
    }
    ~FormulaTask() override { mFormula->put_Owner(nullptr); }

    const smart_ptr<I_FieldEx> mField;
    const smart_ptr<TFormula> mFormula;
    const smart_ptr<const I_RowSet> mRecords;
    const std::uint32_t mTotal;
    std::atomic<std::uint32_t> mProcessed = 0;
};

/// Gives each record of a set the value that a formula makes of its stored one, and keeps the field's own
/// index in step; no constraint, link or trigger is asked. It changes nothing in a calculated field.
/// The records are visited in the set's own order. When a record fails, it gets its old value and key
/// back, the records before it keep their new ones, and the error leaves Execute with the task running.
///
/// The maker runs it at once, on its own thread. Setting the state to done or cancelled from elsewhere
/// ends the run after the current record; Cancel does not.
class ApplyFormula final : public FormulaTask<ModifyFormula> {
public:
    /// An empty name gives "ApplyFormula". inRecords may be null, which changes nothing.
    ApplyFormula(I_FieldEx& ioField, ModifyFormula& ioFormula, const I_RowSet* inRecords,
                 const String& inName = {});

    void Execute() override;

private:
    void ChangeRecord(RecID inRecID, I_Value& ioValue);
    void ChangeIndexedRecord(I_Index& ioIndex, RecID inRecID, I_Value& ioValue, I_Value& ioOldValue);
};

/// Hands the stored value of each record of a set to a formula, in ascending RecID order, until the formula
/// has accepted inLimit records or ends the run itself. What a formula throws leaves Execute with the task
/// running. Run like ApplyFormula.
class UseFormula final : public FormulaTask<ConstFormula> {
public:
    /// inRecords null stands for all records; a limit of 0 does no work at all.
    UseFormula(I_FieldEx& inField, ConstFormula& ioFormula, const I_RowSet* inRecords,
               std::uint32_t inLimit = kNoRecordLimit, const String& inName = u"UseFormula");

    void Execute() override;

private:
    void Run();

    const std::uint32_t mLimit;
};

}  // namespace ork
