#pragma once

#include <span>
#include <vector>

#include "ORK/publ/Database/ORK_RecordCopier.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Schema/ORK_I_Trigger.h"
#include "ZShared/Values/I_Value.h"

// How data statements fill a table's record buffer. Nothing here allocates for each record.
namespace ork {
class ENode;
class I_FldBlob;
}  // namespace ork

namespace ork::zsql {

/// Makes the table forget which fields were assigned, so that no later update stores them.
void ClearChangedMarks(const I_TableEx& inTable);

/// Keeps a table's current record and the values, old values and marks of its fields across a statement
/// that a trigger's body runs on the table: the change that fired the trigger may be amid writing a record of
/// that table from those fields, which the inner statement fills with its own records.
class StKeptRecordBuffer : noncopyable {
public:
    explicit StKeptRecordBuffer(I_TableEx& ioTable);
    ~StKeptRecordBuffer();

private:
    struct KeptField {
        I_FieldEx* field;
        smart_ptr<I_Value> value;
        smart_ptr<I_Value> old;
        bool isChanged;
    };

    I_TableEx& mTable;
    RecID mRecID;
    std::vector<KeptField> mFields;
};

/// The statement-level triggers of a table for one event, looked up once.
class StatementTriggers {
public:
    StatementTriggers() = default;
    StatementTriggers(I_TableEx& ioTable, TriggerEvents inEvent);
    /// Those of an update of the fields, without one whose UPDATE OF names none of them.
    StatementTriggers(I_TableEx& ioTable, std::span<I_FieldEx* const> inAssigned);

    void FireBefore() const { Fire(mBefore); }
    void FireAfter() const { Fire(mAfter); }

private:
    /// A row's trigger may have closed the database or dropped the table, and their triggers with them: the
    /// table's check then ends the statement before the trigger fires.
    void Fire(I_Trigger* ioTrigger) const {
        if (ioTrigger) {
            FireChecked(*ioTrigger);
        }
    }
    void FireChecked(I_Trigger& ioTrigger) const;

    I_TableEx* mTable = nullptr;
    I_Trigger* mBefore = nullptr;
    I_Trigger* mAfter = nullptr;
};

/// Evaluates expressions into the current value of one field, which outlives it, and marks it as changed.
class FieldWriter {
public:
    /// In an update the expression may read the very field that it is assigned to.
    FieldWriter(I_FieldEx& ioField, EUpdateMode inMode);

    I_FieldEx& get_Field() const { return *mField; }

    /// A calculated field ignores the value.
    void Write(ENode& ioValue);
    /// The default, or NULL without one.
    void WriteDefault();
    /// Changes the item of an ARRAY field at a position from 1.
    void WriteItem(std::int64_t inPosition, ENode& ioValue);

private:
    void WriteData(ENode& ioValue);

    I_FieldEx* mField;
    I_FldBlob* mBlob;
    smart_ptr<I_Value> mScratch;  ///< Only in an update, or for a primary key.
    EUpdateMode mMode;
    bool mIsCalculated;
    /// Set for a primary key that is no identity field, whose NULL is refused instead of stored as blank.
    bool mRefusesNull;
};

}  // namespace ork::zsql
