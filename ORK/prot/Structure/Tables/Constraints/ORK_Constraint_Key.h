#pragma once

#include "ORK/prot/Structure/Tables/Constraints/ORK_Constraint_Imp.h"

namespace ork {

class I_Value;

/// Keeps a key distinct among the records; the derived class says what the key is and where to look it up.
/// Any number of records may have a NULL key, unless it is a primary one.
class Constraint_Key : public Constraint_Imp {
public:
    void CheckInsert() override;
    void CheckUpdate(RecID inRecID) override;
    /// Refuses only a real duplicate: within the set, or with a record outside it.
    void CheckUpdateAll(const I_RowSet& inRecords) override;
    RecID FindDuplicate() override;

protected:
    using Constraint_Imp::Constraint_Imp;

    /// The key that the fields' current values make.
    virtual const I_Value& ComposeKey() = 0;
    /// A stored record that has the key, or 0.
    virtual RecID FindHolder(const I_Value& inKey) = 0;
    [[noreturn]] virtual void ThrowViolation() const = 0;
    /// The record is about to give up its key.
    virtual void CheckKeyChange(RecID) {}

private:
    /// A key that contains the RecID needs no check.
    bool HasIdentityField() const;
    /// The record's new key; throws when it must not be NULL and is.
    const I_Value& LoadKey(RecID inRecID);
};

/// A key of one field, which foreign keys may reference. It keeps the field unique and indexed.
class Constraint_FieldKey : public Constraint_Key {
public:
    /// The links are not counted: each foreign key enrols its link for as long as it is attached.
    void AddDependentLink(I_Link& inLink) { mDependentLinks.push_back(&inLink); }
    void RemoveDependentLink(I_Link& inLink) { std::erase(mDependentLinks, &inLink); }

    /// Disabling drops the field's index, and enabling rebuilds it.
    void put_IsEnabled(bool inValue) override;
    void CheckDelete(RecID inRecID) override;
    void Attach() override;
    void CheckExistingRecords() override;
    void CheckCanDetach() const override;
    void Detach() override;

protected:
    Constraint_FieldKey(EConstraintKind inKind, ConstraintHeading inHeading, I_FieldEx& inField);

private:
    const I_Value& ComposeKey() override;
    RecID FindHolder(const I_Value& inKey) override;
    void CheckKeyChange(RecID inRecID) override;
    [[noreturn]] void ThrowReferenced(const I_Link& inLink) const;

    std::vector<I_Link*> mDependentLinks;
};

class Constraint_Unique final : public Constraint_FieldKey {
public:
    Constraint_Unique(ConstraintHeading inHeading, I_FieldEx& inField)
        : Constraint_FieldKey(EConstraintKind::kUnique, std::move(inHeading), inField) {}

private:
    [[noreturn]] void ThrowViolation() const override;
};

/// Also keeps its field from being nullable.
class Constraint_PrimaryKey final : public Constraint_FieldKey {
public:
    Constraint_PrimaryKey(ConstraintHeading inHeading, I_FieldEx& inField)
        : Constraint_FieldKey(EConstraintKind::kPrimaryKey, std::move(inHeading), inField) {}

    void Attach() override;
    void CheckExistingRecords() override;

private:
    [[noreturn]] void ThrowViolation() const override;
};

/// Whether two records have the same value, other than NULL. For a field that has no index to ask.
bool HoldsDuplicates(I_FieldEx& inField);

}  // namespace ork
