/*
 * Declares the check constraint, which is both a constraint of its table and a consumer of the
 * things its condition depends on.
 */
#pragma once

#include "ORK/prot/Structure/SchemaObjects/ORK_Consumer_Imp.h"
#include "ORK/prot/Structure/Tables/Constraints/ORK_Constraint_Imp.h"

namespace ork {

class I_ENode;

/// Refuses the records for which a condition is false. Its fields are those that the condition reads.
class Constraint_Check final : public RefCounted<Constraint_Imp, Consumer_Imp> {
public:
    Constraint_Check(ConstraintHeading inHeading, I_TableEx& inTable, smart_ptr<I_ENode> inCondition,
                     const String& inText);

    bool IsOnField(const I_FieldEx& inField) const override;
    I_Index* get_Index() const override { return nullptr; }
    String get_ExpressionText() const override { return mText; }

    // There is no record yet, so 0 is passed and the insert takes the same path as an update.
    void CheckInsert() override { CheckUpdate(0); }
    void CheckUpdate(RecID inRecID) override;
    void CheckExistingRecords() override;
    // Ends the registrations made when the constraint was built.
    void Detach() override { RemoveFromAllGoods(); }

    EDependencyKind get_DependencyKind() const override { return EDependencyKind::kConstraint; }
    String get_Description() const override { return "constraint '" + get_Name() + "'"; }

private:
    void Evaluate(RecID inRecID) const;
    void StoreOwnValues() override;

    // Condition and text are both fixed for the life of the object, so neither can change without
    // the other.
    const smart_ptr<I_ENode> mCondition;
    const String mText;
};

}  // namespace ork
