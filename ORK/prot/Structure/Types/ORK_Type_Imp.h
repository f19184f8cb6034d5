/*
 * Holds the state common to built-in and user types: identity, name, default value, flags, base
 * type and links to derived types. Setters throw here, and a changeable type overrides them,
 * writes the protected fields itself and then calls RenewStamp.
 */
#pragma once

#include <vector>

#include "ORK/publ/Type/ORK_I_Type.h"
#include "ZShared/Objects/ForeignPlugin.h"
#include "ZShared/Objects/Types.h"

namespace ork {

class I_DatabaseEx;

/// What all types share. Its setters refuse, as those of a built-in type must.
class Type_Imp : public RefCounted<I_Type, ForeignPlugin_imp>, noncopyable {
public:
    ~Type_Imp() override;

    std::uint32_t get_ID() const override { return mID; }
    smart_ptr<I_Database> get_Database() const override;
    std::uint32_t get_ModifyStamp() const override { return mModifyStamp; }

    const String& get_Name() const override { return mName; }
    const String& get_DefaultValue() const override { return mDefaultValue; }
    bool get_IsInstantiable() const override { return mIsInstantiable; }
    bool get_IsFinal() const override { return mIsFinal; }
    smart_ptr<I_Type> get_BaseType() const override { return mBaseType; }

    void put_Name(const String&) override { RefuseChange(); }
    void put_DefaultValue(const String&) override { RefuseChange(); }
    void put_IsInstantiable(bool) override { RefuseChange(); }
    void put_IsFinal(bool) override { RefuseChange(); }
    void put_BaseType(I_Type*) override { RefuseChange(); }

    void AddDerivedType(I_Type& inType) override;
    void RemoveDerivedType(I_Type& inType) override;
    std::uint16_t get_DerivedTypeCount() const override;
    smart_ptr<I_Type> get_DerivedType(std::uint16_t inPosition) const override;

protected:
    Type_Imp(std::uint32_t inID, I_DatabaseEx& inDatabase, const String& inName = {});

    void RenewStamp();

    std::uint32_t mID;
    // Held by reference, so the database must outlive its types.
    I_DatabaseEx& mDatabase;
    String mName;
    String mDefaultValue;
    bool mIsInstantiable = true;
    bool mIsFinal = false;
    // Set apart from the lists of derived types: put_BaseType in Type_Imp_Storable changes this
    // field but enters no link, which takes a call to AddDerivedType on the base.
    smart_ptr<I_Type> mBaseType;

private:
    [[noreturn]] void RefuseChange() const;

    // Private, so that derived classes can change it only through RenewStamp.
    std::uint32_t mModifyStamp;
    /// The two ends of AddDerivedType. A type that is destroyed leaves the lists of its partners.
    std::vector<Type_Imp*> mDerivedTypes;
    std::vector<Type_Imp*> mListedBy;
};

}  // namespace ork
