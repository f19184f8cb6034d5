/*
 * Makes types changeable and carries their values to and from the schema. Each setter asks
 * CheckWriteThrough first, runs its checks, writes the schema if told to, and only then changes
 * the field and renews the stamp; a failed check or write thus leaves the field as it was. Loading
 * takes two steps: LoadOwnValues reads the plain values and the base type's ID, and FinishLoad
 * turns that ID into a link once the types can be looked up.
 */
#include "ORK/prot/Structure/Types/ORK_Type_Imp_Storable.h"

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Schema/ORK_I_Schema.h"
#include "ORK/publ/Schema/ORK_NameRules.h"
#include "ORK/publ/Type/ORK_TypeRules.h"
#include "ZShared/Errors/Exception.h"

namespace ork {

Type_Imp_Storable::Type_Imp_Storable(std::uint32_t inID, I_DatabaseEx& inDatabase)
    : Type_Imp(inID, inDatabase),
      I_SchemaStorable_Impl(QueryAs<I_SchemaStorable>(&inDatabase), ESchemaItem::kType) {}

void* Type_Imp_Storable::QueryInterface(InterfaceId inId) {
    // Three bases can answer, and the first that knows the interface wins, so the order decides
    // which one serves an interface known to several.
    if (void* face = Type_Imp::QueryInterface(inId)) {
        return face;
    }
    void* face = Goods_Imp::QueryInterface(inId);
    return face ? face : I_SchemaStorable_Impl::QueryInterface(inId);
}

void Type_Imp_Storable::put_Name(const String& inName) {
    const bool isStoring = CheckWriteThrough();
    if (!IsIdentifierName(inName)) {
        throw xTypeError(ERR_TYPE_BAD_NAME, inName);
    }
    // Uniqueness is checked only when the name goes to the schema; the form of the name is checked
    // in either case.
    if (isStoring) {
        CheckTypeNameIsUnique(mDatabase, inName);
        get_Schema()->PutStringValue(*this, ESchemaItem::kTypeName, inName);
        // Runs before mName changes, so during this call get_Name still gives the old name while
        // the new one comes as the argument.
        mDatabase.OnTypeRenamed(*this, inName);
    }
    mName = inName;
    RenewStamp();
}

void Type_Imp_Storable::put_DefaultValue(const String& inValue) {
    if (CheckWriteThrough()) {
        get_Schema()->PutStringValue(*this, ESchemaItem::kTypeDefaultValue, inValue);
    }
    mDefaultValue = inValue;
    RenewStamp();
}

void Type_Imp_Storable::put_IsInstantiable(bool inInstantiable) {
    ChangeFlag(mIsInstantiable, ESchemaItem::kTypeInstantiable, inInstantiable);
}

void Type_Imp_Storable::put_IsFinal(bool inFinal) {
    ChangeFlag(mIsFinal, ESchemaItem::kTypeFinal, inFinal);
}

void Type_Imp_Storable::ChangeFlag(bool& ioFlag, ESchemaItem inItem, bool inValue) {
    const bool isStoring = CheckWriteThrough();
    // Flags and the base type can change only while this check passes; the name and the default
    // value are not bound by it.
    CheckTypeIsNotUsed(*this);
    if (isStoring) {
        get_Schema()->PutIntValue(*this, inItem, inValue);
    }
    ioFlag = inValue;
    RenewStamp();
}

void Type_Imp_Storable::put_BaseType(I_Type* inBase) {
    const bool isStoring = CheckWriteThrough();
    CheckTypeIsNotUsed(*this);
    CheckCanDeriveFrom(inBase);
    if (isStoring) {
        // An ID of 0 stands for no base type, and FinishLoad reads it the same way.
        get_Schema()->PutIntValue(*this, ESchemaItem::kTypeBaseTypeID, inBase ? inBase->get_ID() : 0);
    }
    mBaseType = inBase;
    RenewStamp();
}

void Type_Imp_Storable::CheckCanDeriveFrom(I_Type* inBase) const {
    // Every walk over the hierarchy relies on its having no cycle.
    for (smart_ptr<I_Type> ancestor = inBase; ancestor; ancestor = ancestor->get_BaseType()) {
        if (ancestor.get() == this) {
            throw xTypeError(ERR_TYPE_WRONG_BASETYPE, mName, inBase->get_Name());
        }
    }
}

String Type_Imp_Storable::get_Description() const {
    return "type '" + mName + "'";
}

void Type_Imp_Storable::OnConsumerReleased(I_Consumer& ioConsumer) {
    ioConsumer.RemoveGoods(*this);
}

void Type_Imp_Storable::StoreOwnValues() {
    I_Schema& schema = *get_Schema();
    schema.PutIntValue(*this, ESchemaItem::kTypeID, mID);
    schema.PutStringValue(*this, ESchemaItem::kTypeName, mName);
    schema.PutIntValue(*this, ESchemaItem::kTypeCategory, static_cast<std::int64_t>(get_Category()));
    schema.PutIntValue(*this, ESchemaItem::kTypeInstantiable, mIsInstantiable);
    schema.PutIntValue(*this, ESchemaItem::kTypeFinal, mIsFinal);
    schema.PutStringValue(*this, ESchemaItem::kTypeDefaultValue, mDefaultValue);
    schema.PutIntValue(*this, ESchemaItem::kTypeBaseTypeID, mBaseType ? mBaseType->get_ID() : 0);
}

void Type_Imp_Storable::LoadOwnValues() {
    const I_Schema& schema = *get_Schema();
    mID = schema.GetIntValue(*this, ESchemaItem::kTypeID);
    mIsInstantiable = schema.GetIntValue(*this, ESchemaItem::kTypeInstantiable) != 0;
    mIsFinal = schema.GetIntValue(*this, ESchemaItem::kTypeFinal) != 0;
    mDefaultValue = schema.GetStringValue(*this, ESchemaItem::kTypeDefaultValue);
    mStoredBaseTypeID = schema.GetIntValue(*this, ESchemaItem::kTypeBaseTypeID);
}

void Type_Imp_Storable::FinishLoad() {
    if (mStoredBaseTypeID == 0) {
        return;
    }
    const smart_ptr<I_Type> base = mDatabase.get_TypeByID(mStoredBaseTypeID);
    if (!base) {
        throw xTypeError(ERR_TYPE_BASETYPE_NOT_FOUND, mName);
    }
    // The link already exists, and a second AddDerivedType would list this type twice under its
    // base.
    if (base == mBaseType) {
        return;
    }
    // Stored IDs could form a cycle too, so the check comes before the link is made.
    CheckCanDeriveFrom(base.get());
    mBaseType = base;
    base->AddDerivedType(*this);
}

}  // namespace ork
