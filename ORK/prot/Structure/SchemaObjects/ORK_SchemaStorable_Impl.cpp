#include "ORK/prot/Structure/SchemaObjects/ORK_SchemaStorable_Impl.h"

#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Schema/ORK_StoredProperty.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Properties/PropertyContainer.h"

namespace ork {

I_SchemaStorable_Impl::I_SchemaStorable_Impl(I_SchemaStorable* inOwner, ESchemaItem inKind)
    : mSchema(inOwner ? inOwner->get_Schema() : nullptr),
      mSchemaOwner(inOwner),
      mSchemaKind(inKind),
      mIsStatic(!inOwner || inOwner->get_IsStatic()) {}

I_SchemaStorable_Impl::~I_SchemaStorable_Impl() = default;

void I_SchemaStorable_Impl::put_SchemaOwner(I_SchemaStorable* inOwner) {
    mSchemaOwner = inOwner;
    if (inOwner) {
        mSchema = inOwner->get_Schema();
    }
}

bool I_SchemaStorable_Impl::get_InSchemaUpdate() const {
    return mSchemaOwner ? mSchemaOwner->get_InSchemaUpdate() : mInSchemaUpdate;
}

void I_SchemaStorable_Impl::put_InSchemaUpdate(bool inUpdating) {
    if (mSchemaOwner) {
        mSchemaOwner->put_InSchemaUpdate(inUpdating);
    } else {
        mInSchemaUpdate = inUpdating;
    }
}

I_PropertyContainer& I_SchemaStorable_Impl::get_StoredProperties() {
    if (!mStoredProperties) {
        mStoredProperties = MakeRef<PropertyContainer>();
    }
    return *mStoredProperties;
}

bool I_SchemaStorable_Impl::CheckWriteThrough() const {
    if (!mSchema || !mSchema->get_IsOpen() || get_InSchemaUpdate()) {
        return false;
    }
    if (mSchema->get_IsReadOnly()) {
        throw xDBError(ERR_DB_READ_ONLY);
    }
    return true;
}

void I_SchemaStorable_Impl::Store(bool inBatch, bool inFlush) {
    if (!mSchema || mSkipSchema || !mSchema->get_IsOpen() || mSchema->get_IsReadOnly()) {
        return;
    }
    {
        // An object stores many settings, each a change: their count is written once.
        StSchemaChangesGathered gathered(*mSchema);
        if (mItemID == 0) {
            mSchema->CreateItem(*this);
        }
        {
            const bool wasInBatch = mSchema->get_BatchMode();
            const StOnExit endBatch([&] { mSchema->put_BatchMode(wasInBatch); });
            mSchema->put_BatchMode(wasInBatch || inBatch);
            StoreOwnValues();
            StoreChildren();
        }
        gathered.End();
    }
    if (inFlush) {
        mSchema->Flush();
    }
}

void I_SchemaStorable_Impl::StoreChildren() {
    if (!mStoredProperties) {
        return;
    }
    for (std::uint32_t position = 1; position <= mStoredProperties->get_Count(); ++position) {
        if (auto* property = QueryAs<I_SchemaStorable>(mStoredProperties->get_Property(position))) {
            property->put_SchemaOwner(this);
            property->Store();
        }
    }
}

void I_SchemaStorable_Impl::Load() {
    if (!mSchema || mSkipSchema) {
        return;
    }
    const StValue updating(mInSchemaUpdate, true);
    LoadOwnValues();
    LoadChildren();
    FinishLoad();
}

void I_SchemaStorable_Impl::LoadChildren() {
    if (mStoredProperties) {
        mStoredProperties->Clear();
    }
    ReadSchemaItems(ESchemaItem::kProperty);
}

smart_ptr<I_SchemaStorable> I_SchemaStorable_Impl::CreateChildObject(ESchemaItem, RecID) {
    return nullptr;
}

smart_ptr<I_SchemaStorable> I_SchemaStorable_Impl::CreateStoredProperty(RecID inItemID) {
    const smart_ptr<I_Property> property =
        MakeStoredProperty(mSchema->GetStringValue(inItemID, ESchemaItem::kPropertyName));
    get_StoredProperties().Add(property);
    return QueryAs<I_SchemaStorable>(property);
}

std::uint32_t I_SchemaStorable_Impl::ReadSchemaItems(ESchemaItem inKind) {
    const std::vector<RecID> items = mSchema->FindItems(*this, inKind);
    for (const RecID item : items) {
        try {
            const smart_ptr<I_SchemaStorable> child = inKind == ESchemaItem::kProperty
                                                          ? CreateStoredProperty(item)
                                                          : CreateChildObject(inKind, item);
            if (child) {
                child->put_SchemaOwner(this);
                child->put_ItemID(item);
                child->Load();
            }
        } catch (const xException& error) {
            LogWarning("Exception caught during read of system tables.\n", error.get_ErrorString());
        }
    }
    return static_cast<std::uint32_t>(items.size());
}

}  // namespace ork
