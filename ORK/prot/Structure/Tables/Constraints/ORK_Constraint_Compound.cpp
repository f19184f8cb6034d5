/*
 * Presents a compound index as a constraint of its table. The definition of the index supplies the
 * kind, fields and temporary state, and the index composes and looks up the keys that
 * Constraint_Key asks for. Renaming and detaching reach through to the index as well.
 */
#include "ORK/prot/Structure/Tables/Constraints/ORK_Constraint_Compound.h"

#include "ORK/prot/Structure/Tables/Constraints/ORK_Constraint_Key.h"
#include "ORK/prot/Structure/Tables/ORK_CompoundIndex.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"

namespace ork {

namespace {

class Constraint_Compound final : public Constraint_Key {
public:
    Constraint_Compound(CompoundIndex& inIndex, const String& inName)
        : Constraint_Key(
              inIndex.get_Definition().isUnique ? EConstraintKind::kUnique : EConstraintKind::kIndex,
              {inName, EConstraintLevel::kTable, inIndex.get_Definition().isTemporary}, inIndex.get_Table(),
              inIndex.get_Definition().fields),
          mIndex(&inIndex) {
        put_SkipSchema(true);
    }

    const CompoundIndex* get_CompoundIndex() const { return mIndex.get(); }
    bool get_IsCompound() const override { return true; }

    // Asks the index to build itself first, so this getter can do real work.
    I_Index* get_Index() const override {
        mIndex->TryToBuild();
        return mIndex->get_Index();
    }

    void put_Name(const String& inName) override {
        // Compared before the base changes the constraint's name. The index follows only while the
        // two names agree: renaming A to B renames an index called A too, but leaves one called X
        // alone.
        if (get_Name() == mIndex->get_Definition().name) {
            mIndex->Rename(inName);
        }
        Constraint_Key::put_Name(inName);
    }

    // Zero means no duplicate; a disabled or non-unique constraint reports that without searching.
    RecID FindDuplicate() override { return Checks() ? Constraint_Key::FindDuplicate() : 0; }

    void CheckUpdate(RecID inRecID) override {
        if (Checks()) {
            Constraint_Key::CheckUpdate(inRecID);
        }
    }

    void CheckUpdateAll(const I_RowSet& inRecords) override {
        if (Checks()) {
            Constraint_Key::CheckUpdateAll(inRecords);
        }
    }

    void Detach() override { get_Table().DropCompoundIndexObject(*mIndex->get_Index()); }

private:
    // Guards all three checks, since a plain index constraint allows equal keys.
    bool Checks() const { return get_IsEnabled() && get_Kind() == EConstraintKind::kUnique; }

    const I_Value& ComposeKey() override { return mIndex->ComposeKey(); }
    RecID FindHolder(const I_Value& inKey) override { return mIndex->GetBuiltIndex().FindFirstRecID(inKey); }

    [[noreturn]] void ThrowViolation() const override {
        throw xConstraintError(ERR_CONSTRAINT_UNIQUE_VIOLATION,
                               get_Table().get_Name() + "." + mIndex->get_Definition().name, get_Name());
    }

    // Shared ownership keeps the index object alive as long as the constraint.
    const smart_ptr<CompoundIndex> mIndex;
};

}  // namespace

smart_ptr<I_Constraint> MakeCompoundConstraint(CompoundIndex& inIndex, const String& inName) {
    return MakeRef<Constraint_Compound>(inIndex, inName);
}

// Compares the index by identity, not by name; constraints of other classes give false.
bool StandsFor(const I_Constraint& inConstraint, const CompoundIndex& inIndex) {
    const auto* compound = dynamic_cast<const Constraint_Compound*>(&inConstraint);
    return compound && compound->get_CompoundIndex() == &inIndex;
}

}  // namespace ork
