#pragma once

#include "ORK/prot/Structure/SchemaObjects/ORK_Goods_Imp.h"
#include "ORK/prot/Structure/SchemaObjects/ORK_SchemaStorable_Impl.h"
#include "ORK/prot/Structure/Types/ORK_Type_Imp.h"

namespace ork {

/// A user type: it can be changed, lives in the schema, and knows the fields that use it.
class Type_Imp_Storable : public Type_Imp, public Goods_Imp, public I_SchemaStorable_Impl {
public:
    void* QueryInterface(InterfaceId inId) override;

    void put_Name(const String& inName) override;
    void put_DefaultValue(const String& inValue) override;
    void put_IsInstantiable(bool inInstantiable) override;
    void put_IsFinal(bool inFinal) override;
    void put_BaseType(I_Type* inBase) override;

    EDependencyKind get_DependencyKind() const override { return EDependencyKind::kType; }
    String get_Description() const override;
    void OnConsumerReleased(I_Consumer& ioConsumer) override;

protected:
    Type_Imp_Storable(std::uint32_t inID, I_DatabaseEx& inDatabase);

    void StoreOwnValues() override;
    void LoadOwnValues() override;
    void FinishLoad() override;

private:
    void ChangeFlag(bool& ioFlag, ESchemaItem inItem, bool inValue);
    void CheckCanDeriveFrom(I_Type* inBase) const;

    /// Read from the schema, and resolved once the base type exists.
    std::int32_t mStoredBaseTypeID = 0;
};

}  // namespace ork
