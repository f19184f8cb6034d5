/*
 * Runs a formula over the stored values of a field's records, either rewriting each value or only
 * reading it. Both runs set the state to running, walk the records with one reused work value,
 * count each record and stop early once the task's state ends the run. Done is set only if the
 * state is still running, so an end chosen by the formula stands.
 */
#include "ORK/prot/Structure/Fields/Search/ORK_FormulaTasks.h"

#include "ORK/publ/Field/ORK_I_FldStorage.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Values/I_Value.h"

namespace ork {
namespace {

using EState = I_Task::EState;

/// A key that is missing from an index without uniqueness does not stand in the way of its replacement.
void RemoveKey(const I_FieldEx& inField, I_Index& ioIndex, const I_Value& inKey, RecID inRecID) {
    try {
        ioIndex.DeleteRecord(inKey, inRecID);
    } catch (const xException& error) {
        if (error.get_ErrorCode() != ERR_INDEX_CORRUPTED) {
            throw;
        }
        if (ioIndex.get_IsUnique()) {
            LogWarning("ERR_INDEX_CORRUPTED caught. Check the field data to be really unique.",
                       "." + inField.get_Name() + ". RecID: " + ToString(inRecID) +
                           ". Msg: " + error.get_ErrorString());
            throw;
        }
    }
}

}  // namespace

smart_ptr<const I_RowSet> InStorageOrder(const I_FieldEx& inField, const I_RowSet* inRecords) {
    if (!inRecords) {
        return inField.get_BaseField()->get_TablePtr()->SelectAllRecords();
    }
    // A bit set has neither repeats nor an order of its own, so it needs no sorting.
    if (inRecords->AsBitSet()) {
        return inRecords->Clone();
    }
    const auto sorted = MakeRef<ArraySet>(*inRecords);
    sorted->SortUnique();
    sorted->Remove(0);
    return sorted;
}

// Changing

ApplyFormula::ApplyFormula(I_FieldEx& ioField, ModifyFormula& ioFormula, const I_RowSet* inRecords,
                           const String& inName)
    : FormulaTask(inName.isEmpty() ? String(u"ApplyFormula") : inName, ioField, ioFormula, inRecords) {}

void ApplyFormula::Execute() {
    put_State(EState::kTaskRunning);
    mProcessed = 0;
    // A null record set also gives a total of 0, so the loop below never dereferences a null
    // mRecords.
    if (mTotal != 0 && !mField->get_IsMethod()) {
        I_Index* index = mField->get_FldStorage()->get_Index(true);
        const smart_ptr<I_Value> value = mField->get_Value()->Clone(false);
        const smart_ptr<I_Value> oldValue = index ? value->Clone(false) : nullptr;
        for (const RecID recID : *mRecords) {
            if (index) {
                ChangeIndexedRecord(*index, recID, *value, *oldValue);
            } else {
                ChangeRecord(recID, *value);
            }
            ++mProcessed;
            if (IsDone()) {
                break;
            }
        }
    }
    TryChangeState(EState::kTaskRunning, EState::kTaskDone);
}

void ApplyFormula::ChangeRecord(RecID inRecID, I_Value& ioValue) {
    mField->ReadValue(inRecID, ioValue);
    mFormula->Modify(inRecID, ioValue);
    mField->WriteValue(inRecID, ioValue);
}

void ApplyFormula::ChangeIndexedRecord(I_Index& ioIndex, RecID inRecID, I_Value& ioValue,
                                       I_Value& ioOldValue) {
    mField->ReadValue(inRecID, ioOldValue);
    // The removal stands outside the try block: if it throws, the stored value has not been
    // changed yet and the error leaves without the restoring steps.
    RemoveKey(*mField, ioIndex, ioOldValue, inRecID);
    ioValue.Assign(ioOldValue);
    try {
        mFormula->Modify(inRecID, ioValue);
        mField->WriteValue(inRecID, ioValue);
        ioIndex.AddRecord(ioValue, inRecID);
    } catch (const std::exception&) {
        // ioOldValue was never handed to the formula, so it still holds what was read. It restores
        // the record and puts back the key that RemoveKey took out.
        mField->WriteValue(inRecID, ioOldValue);
        ioIndex.AddRecord(ioOldValue, inRecID);
        throw;
    }
}

// Reading

UseFormula::UseFormula(I_FieldEx& inField, ConstFormula& ioFormula, const I_RowSet* inRecords,
                       std::uint32_t inLimit, const String& inName)
    : FormulaTask(inName, inField, ioFormula, inLimit == 0 ? nullptr : InStorageOrder(inField, inRecords)),
      mLimit(inLimit) {}

void UseFormula::Execute() {
    put_State(EState::kTaskRunning);
    mProcessed = 0;
    // Runs even when there are no records to visit, so that a result left by an earlier run is not
    // taken for this one's.
    mFormula->Reset();
    if (mTotal != 0) {
        Run();
    }
    TryChangeState(EState::kTaskRunning, EState::kTaskDone);
}

void UseFormula::Run() {
    const smart_ptr<I_Value> value = mField->get_Value()->Clone(false);
    std::uint32_t accepted = 0;
    for (const RecID recID : *mRecords) {
        mField->ReadValue(recID, *value);
        accepted += mFormula->ProcessRecord(recID, *value);
        ++mProcessed;
        // accepted grows by at most 1 per record, and a limit of 0 never gets here because it
        // leaves no records, so equality is enough. With a limit of 2 and the answers true, false,
        // true, the run ends with three records processed.
        if (accepted == mLimit || IsDone()) {
            return;
        }
    }
}

}  // namespace ork
