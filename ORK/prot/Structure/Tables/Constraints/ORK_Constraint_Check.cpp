/*
 * Tests a condition on the records of a table and throws a violation when it is not true. A record
 * being written is tested through CheckUpdate, while CheckExistingRecords goes through those
 * already stored; both end in Evaluate.
 */
#include "ORK/prot/Structure/Tables/Constraints/ORK_Constraint_Check.h"

#include "ORK/publ/Expressions/ORK_I_ENode.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Schema/ORK_I_Schema.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/RowSets/RowSetIterator.h"

namespace ork {

namespace {

std::vector<I_FieldEx*> FieldsReadBy(const I_ENode& inCondition, const I_TableEx& inTable) {
    std::vector<I_FieldEx*> fields;
    for (const auto& field : inTable.get_Fields()) {
        if (inCondition.UsesField(*field)) {
            fields.push_back(field.get());
        }
    }
    return fields;
}

}  // namespace

// The condition must not be null. The base is initialized first, so FieldsReadBy can still use
// inCondition before mCondition takes it over.
Constraint_Check::Constraint_Check(ConstraintHeading inHeading, I_TableEx& inTable,
                                   smart_ptr<I_ENode> inCondition, const String& inText)
    : RefCounted(EConstraintKind::kCheck, std::move(inHeading), inTable, FieldsReadBy(*inCondition, inTable)),
      mCondition(std::move(inCondition)),
      mText(inText) {}

bool Constraint_Check::IsOnField(const I_FieldEx& inField) const {
    // A condition that reads no field of the table counts as being on every field.
    return Fields().empty() || Constraint_Imp::IsOnField(inField);
}

void Constraint_Check::CheckUpdate(RecID inRecID) {
    LoadFieldValues(inRecID);
    // The condition may read the clock or other tables, which have moved on since the last record.
    mCondition->Reset();
    // Zero, not inRecID, so that the condition is tested on the values loaded above.
    Evaluate(0);
}

void Constraint_Check::CheckExistingRecords() {
    const smart_ptr<I_RowSet> records = get_Table().SelectAllRecords();
    for (const RecID recID : *records) {
        Evaluate(recID);
    }
}

void Constraint_Check::Evaluate(RecID inRecID) const {
    if (!mCondition->IsTrue(inRecID)) {
        throw xConstraintError(ERR_CONSTRAINT_CHECK_VIOLATION, get_Table().get_Name(), get_Name());
    }
}

void Constraint_Check::StoreOwnValues() {
    Constraint_Imp::StoreOwnValues();
    // The compiled condition is not written, only the text it came from.
    get_Schema()->PutStringValue(*this, ESchemaItem::kConstraintExpression, mText);
}

}  // namespace ork
