/*
 * Reads the values that one side of a link holds, or is about to hold, and finds the records that
 * hold given values. Stored, pending and candidate values have separate buffers, so a stored and a
 * pending value can be compared without copying either. A search takes its candidates from the
 * first field alone and tests the remaining fields record by record. A NULL among the values
 * sought ends a search without a result.
 */
#include "ORK/prot/Structure/Links/LinkOnValues/ORK_LinkFields.h"

#include <algorithm>

#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/RowSets/I_RowSet.h"
#include "ZShared/Values/ValueConversion.h"
#include "ZShared/Values/Value_Numeric.h"

namespace ork {
namespace {

bool IsLike(const I_Value& inBuffer, const I_Value& inModel) {
    return inBuffer.get_MaxChars() == inModel.get_MaxChars() &&
           inBuffer.get_Collator() == inModel.get_Collator();
}

}  // namespace

bool IsRecordNumber(const I_FieldEx& inField) {
    return inField.get_Identity() || inField.get_Type() == EValueType::kRecID;
}

bool HasNull(const LinkValues& inValues) {
    return std::ranges::any_of(inValues, &I_Value::get_IsNull);
}

// Lists of different lengths are unequal.
bool AreEqual(const LinkValues& inLeft, const LinkValues& inRight) {
    return std::ranges::equal(inLeft, inRight, [](const auto& inOne, const auto& inOther) {
        return SmartCompare(*inOne, *inOther) == 0;
    });
}

LinkFields::LinkFields(std::span<I_FieldEx* const> inFields) : mFields(inFields.begin(), inFields.end()) {}

void LinkFields::Replace(const I_FieldEx& inOld, I_FieldEx& inNew) {
    std::ranges::replace(mFields, &inOld, &inNew);
    // RefreshBuffers compares just length and collation, so a new field of another type could pass
    // for the old one. An empty mStored matches no field list and forces new buffers.
    mStored.clear();
}

LinkValues LinkFields::MakeNulls() const {
    LinkValues values;
    for (const I_FieldEx* field : mFields) {
        I_Value& value = *values.emplace_back(field->get_Value()->Clone(false));
        // Made nullable before it is set to NULL, as the field itself may be NOT NULL.
        value.put_IsNullable(true);
        value.put_IsNull(true);
    }
    return values;
}

void LinkFields::RefreshBuffers() {
    const auto fits = [](const smart_ptr<I_Value>& inBuffer, const I_FieldEx* inField) {
        return IsLike(*inBuffer, *inField->get_Value());
    };
    // The three buffers are always made together, so testing mStored answers for the others.
    if (!std::ranges::equal(mStored, mFields, fits)) {
        mStored = MakeNulls();
        mPending = MakeNulls();
        mCandidate = MakeNulls();
    }
}

const LinkValues& LinkFields::ReadStored(RecID inRecID) {
    RefreshBuffers();
    for (std::size_t i = 0; i < mFields.size(); ++i) {
        mFields[i]->ReadValue(inRecID, *mStored[i]);
    }
    return mStored;
}

// Each field is settled by itself. If an update changes just the second of two fields, the first
// comes from the stored record and the second from the field's current value. A record number
// comes from inRecID, or on an insert from the RecID that the field reports as current.
const LinkValues& LinkFields::ReadPending(RecID inRecID) {
    RefreshBuffers();
    for (std::size_t i = 0; i < mFields.size(); ++i) {
        I_FieldEx& field = *mFields[i];
        if (IsRecordNumber(field)) {
            mPending[i]->put_LLong(inRecID != 0 ? inRecID : field.get_CurrentRecID());
        } else if (inRecID == 0 || field.get_IsValueChanged()) {
            mPending[i]->Assign(*field.get_Value());
        } else {
            field.ReadValue(inRecID, *mPending[i]);
        }
    }
    return mPending;
}

// The changed flags are a cheap first test. Assigning the value that a record already has sets out
// no change, so the values themselves decide.
bool LinkFields::WillChange(RecID inRecID) {
    return std::ranges::any_of(mFields, &I_FieldEx::get_IsValueChanged) &&
           !AreEqual(ReadStored(inRecID), ReadPending(inRecID));
}

void LinkFields::AppendHolders(const LinkValues& inValues, std::vector<RecID>& ioRecords) {
    if (HasNull(inValues)) {
        return;
    }
    // Entries that the caller already had in the list must survive the filter below.
    const std::size_t formerCount = ioRecords.size();
    if (!IsRecordNumber(*mFields.front())) {
        // A value that does not convert exactly to a 32-bit RecID, such as -1, has no holder.
        mFields.front()->AppendRecordsOfValue(*inValues.front(), ioRecords);
    } else if (Value_ulong recID; TryAssign(recID, *inValues.front()) == EConversion::kExact &&
                                  get_Table().get_RecordExists(recID.Get())) {
        ioRecords.push_back(recID.Get());
    }
    if (mFields.size() > 1) {
        // HoldsLaterValues reads into mCandidate, which no earlier step here has brought up to
        // date.
        RefreshBuffers();
        const auto differs = [&](RecID inRecID) { return !HoldsLaterValues(inRecID, inValues); };
        ioRecords.erase(std::remove_if(ioRecords.begin() + formerCount, ioRecords.end(), differs),
                        ioRecords.end());
    }
}

bool LinkFields::HoldsLaterValues(RecID inRecID, const LinkValues& inValues) {
    for (std::size_t i = 1; i < mFields.size(); ++i) {
        mFields[i]->ReadValue(inRecID, *mCandidate[i]);
        if (SmartCompare(*mCandidate[i], *inValues[i]) != 0) {
            return false;
        }
    }
    return true;
}

bool LinkFields::HasHolder(const LinkValues& inValues, RecID inExcept) {
    I_FieldEx& first = *mFields.front();
    // One indexed field and no record to leave out: the index can answer without listing the
    // holders.
    const bool isPlainProbe =
        mFields.size() == 1 && inExcept == 0 && !IsRecordNumber(first) && !first.HasFlags(kFieldIndexByWords);
    if (isPlainProbe) {
        return !HasNull(inValues) && first.ValueExists(*inValues.front());
    }
    mHolders.clear();
    AppendHolders(inValues, mHolders);
    return std::ranges::any_of(mHolders, [&](RecID inHolder) { return inHolder != inExcept; });
}

smart_ptr<I_RowSet> LinkFields::FindNotNulls() const {
    smart_ptr<I_RowSet> records = get_Table().SelectAllRecords();
    for (I_FieldEx* field : mFields) {
        // Each field searches just the records that the fields before it have left; once the set
        // is null, no further field is asked.
        records = records ? field->FindNotNulls(records.get()) : nullptr;
    }
    return records;
}

}  // namespace ork
