#pragma once

#include <vector>

#include "ORK/prot/Structure/SchemaObjects/ORK_SchemaStorable_Impl.h"
#include "ORK/publ/Constraint/ORK_I_Constraint.h"
#include "ZShared/Strings/String.h"

namespace ork {

/// What every constraint is declared with.
struct ConstraintHeading {
    String name;
    EConstraintLevel level;
    bool isTemporary;
};

/// The base of the constraints: one that allows everything. The table owns the fields and the constraint.
class Constraint_Imp : public RefCounted<I_SchemaStorable_Impl, I_Constraint> {
public:
    const String& get_Name() const override { return mHeading.name; }
    void put_Name(const String& inName) override;
    EConstraintKind get_Kind() const override { return mKind; }
    EConstraintLevel get_Level() const override { return mHeading.level; }
    bool get_IsTemporary() const override { return mHeading.isTemporary; }
    bool get_IsCompound() const override { return false; }
    bool get_IsEnabled() const override { return mIsEnabled; }
    void put_IsEnabled(bool inValue) override;

    I_TableEx& get_Table() const override { return mTable; }
    std::uint16_t get_FieldCount() const override { return static_cast<std::uint16_t>(mFields.size()); }
    I_FieldEx* get_Field(std::uint16_t inPosition) const override;
    bool IsOnField(const I_FieldEx& inField) const override;
    I_Link* get_Link() const override { return nullptr; }
    I_Index* get_Index() const override;
    String get_ExpressionText() const override { return {}; }

    void CheckInsert() override {}
    void CheckUpdate(RecID) override {}
    /// CheckUpdate for each record.
    void CheckUpdateAll(const I_RowSet& inRecords) override;
    void CheckDelete(RecID) override {}
    RecID FindDuplicate() override { return 0; }

    void Attach() override {}
    void CheckExistingRecords() override {}
    void CheckCanDetach() const override {}
    void Detach() override {}

    /// Follows the conversion of a field.
    void ReplaceField(const I_FieldEx& inOld, I_FieldEx& inNew);

protected:
    Constraint_Imp(EConstraintKind inKind, ConstraintHeading inHeading, I_TableEx& inTable,
                   std::vector<I_FieldEx*> inFields);

    /// The first field, of a constraint that has one.
    I_FieldEx& Field() const { return *mFields.front(); }
    const std::vector<I_FieldEx*>& Fields() const { return mFields; }

    /// Makes the current values of the constraint's fields those that the record will have: reads the
    /// unchanged ones from the stored record, which is 0 for a new one, and computes the calculated ones.
    void LoadFieldValues(RecID inRecID) const;

    void StoreOwnValues() override;

private:
    void LoadFieldValue(I_FieldEx& ioField, RecID inRecID, unsigned inDepth) const;

    ConstraintHeading mHeading;
    const EConstraintKind mKind;
    I_TableEx& mTable;
    std::vector<I_FieldEx*> mFields;
    bool mIsEnabled = true;
};

/// Checks nothing: adding it indexes a field, and dropping it drops the index.
class Constraint_Index final : public Constraint_Imp {
public:
    Constraint_Index(ConstraintHeading inHeading, I_FieldEx& inField);

    void CheckUpdateAll(const I_RowSet&) override {}
    void Attach() override;
    void CheckExistingRecords() override;
    void Detach() override;
};

/// The table has no records to check, and no indexes to build: it is closed, or being read from the schema.
bool IsBeingDefined(I_TableEx& inTable);

}  // namespace ork
