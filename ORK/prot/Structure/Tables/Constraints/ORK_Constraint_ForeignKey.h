#pragma once

#include "ORK/prot/Structure/Tables/Constraints/ORK_Constraint_Key.h"

namespace ork {

/// Ties a pointer field to a key of the same or another table. Its link on values does the comparing and the
/// cascading, and is what the schema keeps of it.
class Constraint_ForeignKey final : public Constraint_Imp {
public:
    /// inKey cannot be dropped while the foreign key is attached.
    Constraint_ForeignKey(ConstraintHeading inHeading, I_FieldEx& inPointer, smart_ptr<I_Link> inLink,
                          Constraint_FieldKey& inKey);

    I_Link* get_Link() const override { return mLink.get(); }
    void put_Name(const String& inName) override;

    void CheckInsert() override { CheckUpdate(0); }
    void CheckUpdate(RecID inRecID) override;
    void Attach() override { mKey.AddDependentLink(*mLink); }
    void Detach() override { mKey.RemoveDependentLink(*mLink); }

    void Store(bool inBatch, bool inFlush) override;

private:
    const smart_ptr<I_Link> mLink;
    Constraint_FieldKey& mKey;
};

}  // namespace ork
