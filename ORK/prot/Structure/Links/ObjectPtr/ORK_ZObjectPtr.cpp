/*
 * Implements the field whose values are RecIDs of a target table, and leaves targets, rules and
 * diagnosis to an ObjectPtrLink that it owns. The link is made when properties are applied and
 * given up when the storage is released or the field destroyed. Outside that span Link() throws,
 * while get_Target and QueryInterface still answer without it.
 */
#include "ORK/prot/Structure/Fields/ORK_ZField_Numeric.h"
#include "ORK/prot/Structure/Links/ObjectPtr/ORK_ObjectPtrLink.h"
#include "ORK/publ/Field/ORK_I_FldObjectPtr.h"
#include "ORK/publ/Link/ORK_LinkConversion.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Properties/StandardProperties.h"

namespace ork {
namespace {

/// An always indexed column of RecIDs. What they refer to is the business of its link, which it has from the
/// moment that it knows its table.
class ZObjectPtr final : public RefCounted<ZField_Numeric_imp, I_FldObjectPtr> {
public:
    explicit ZObjectPtr(const String& inName) : RefCounted(inName, EValueType::kObjectPtr) {}
    // A host may still hold the link, which must not keep a pointer to a destroyed field.
    ~ZObjectPtr() override { LeaveLink(); }

    void* QueryInterface(InterfaceId inId) override {
        const bool isOfLink =
            inId == I_Link::kInterfaceId || inId == I_Link2::kInterfaceId || inId == I_Link2Ex::kInterfaceId;
        return isOfLink && mLink ? mLink->QueryInterface(inId) : RefCounted::QueryInterface(inId);
    }

    // The link finds partners by looking up values of this field, and its right-side iterator
    // walks the index.
    FieldFlags get_RequiredFlags() const override { return kFieldIndexed; }
    FieldFlags get_ForbiddenFlags() const override {
        return kFieldMethod | kFieldIdentity | kFieldIndexHashed;
    }

    smart_ptr<I_PropertyContainer> get_Properties() const override {
        const smart_ptr<I_PropertyContainer> properties = Field_Imp::get_Properties();
        properties->Add(MakeRef<Prop_OnUpdate>(Link().get_OnUpdate()));
        properties->Add(MakeRef<Prop_OnDeletion>(get_OnDeletion()));
        if (const smart_ptr<I_Table> target = get_Target()) {
            properties->Add(MakeRef<Prop_Target>(target));
        }
        return properties;
    }

    void ReleaseStorage() override {
        // The link lets go of the field first, so that it can no longer reach storage that is
        // being released.
        LeaveLink();
        Field_Imp::ReleaseStorage();
    }

    void Register() override { Link().Register(); }
    // Table 1 is the link's left table, which is null while no target is set.
    smart_ptr<I_Table> get_Target() const override { return mLink ? mLink->GetTable(1) : nullptr; }
    void put_Target(I_Table* inTarget) override { Link().put_Target(QueryAs<I_TableEx>(inTarget)); }
    EOnDeletion get_OnDeletion() const override { return Link().get_OnDeletion(); }
    void put_OnDeletion(EOnDeletion inRule) override { Link().put_OnDeletion(inRule); }

    RecID get_TargetRecID() const override { return mValue ? mValue->get_ULong() : 0; }

    void put_TargetRecID(RecID inRecID) override {
        const I_Table* target = Link().GetTable(1);
        // Checked before the value is touched, so a refused RecID leaves the field as it was.
        // Without a target each RecID is refused.
        if (!target || !target->get_RecordExists(inRecID)) {
            throw xLinkError(ERR_LINK_RESTRICT_VIOLATION, Link().get_Name());
        }
        get_ValueForUpdate()->put_ULong(inRecID);
    }

    void BuildFromKeyFields(I_FieldEx& inKey, I_FieldEx& inForeign) override {
        FillObjectPtrFromKeys(*this, inKey, inForeign);
    }

    using Field_Imp::Diagnose;
    bool Diagnose(I_OStream* ioReport, EVerboseLevel inLevel) override {
        return Link().Diagnose(ioReport, inLevel);
    }

private:
    void ApplyProperties(const I_PropertyContainer* inProperties) override {
        // The field's own properties come first, because the link asks the field whether it is
        // hidden when it checks the target. The link cannot be made earlier than this, in the
        // constructor, since it needs the field's table.
        ZField_Numeric_imp::ApplyProperties(inProperties);
        mLink = MakeRef<ObjectPtrLink>(*this);
        mLink->ApplyProperties(inProperties);
    }

    ObjectPtrLink& Link() const {
        if (!mLink) {
            throw xLinkError(ERR_LINK_NOT_FOUND, get_Name());
        }
        return *mLink;
    }

    void LeaveLink() {
        // The member is emptied before the link is told, so a second call, as from the destructor
        // after ReleaseStorage, does nothing. The local reference keeps the link alive during the
        // call.
        if (const smart_ptr<ObjectPtrLink> link = std::exchange(mLink, nullptr)) {
            link->ForgetField();
        }
    }

    smart_ptr<ObjectPtrLink> mLink;
};

}  // namespace

// The field has no link yet. It must know its table before properties are applied to it.
smart_ptr<I_FieldEx> CreateBareObjectPtrField(const String& inName) {
    return MakeRef<ZObjectPtr>(inName);
}

}  // namespace ork
