#pragma once

#include <cstdint>

#include "ORK/publ/Schema/ORK_I_Schema.h"
#include "ORK/publ/Schema/ORK_I_SchemaStorable.h"

namespace ork {

/// Gives a schema object its place in the item tree, and drives its storing and loading. The object
/// supplies its own settings and children by overriding the steps below.
class I_SchemaStorable_Impl : public I_SchemaStorable {
public:
    /// inOwner may be null; otherwise it outlives the object.
    I_SchemaStorable_Impl(I_SchemaStorable* inOwner, ESchemaItem inKind);

    ESchemaItem get_SchemaKind() const final { return mSchemaKind; }
    RecID get_ItemID() const final { return mItemID; }
    void put_ItemID(RecID inItemID) final { mItemID = inItemID; }
    I_SchemaStorable* get_SchemaOwner() const final { return mSchemaOwner; }
    void put_SchemaOwner(I_SchemaStorable* inOwner) override;
    I_Schema* get_Schema() const override { return mSchema.get(); }
    void put_Schema(I_Schema* inSchema) override { mSchema = inSchema; }
    bool get_SkipSchema() const final { return mSkipSchema; }
    void put_SkipSchema(bool inSkip) final { mSkipSchema = inSkip; }
    bool get_InSchemaUpdate() const override;
    void put_InSchemaUpdate(bool inUpdating) override;
    bool get_IsStatic() const override { return mIsStatic; }
    void put_IsStatic(bool inStatic) override { mIsStatic = inStatic; }
    I_PropertyContainer& get_StoredProperties() override;

    void Store(bool inBatch = false, bool inFlush = false) override;
    void Load() override;

protected:
    ~I_SchemaStorable_Impl() override;

    /// The steps of Store and Load, in their order; each runs only when there is a schema. The mixin's own
    /// children are the stored properties, so an override of those two steps calls the mixin's first.
    virtual void StoreOwnValues() {}
    virtual void StoreChildren();
    virtual void LoadOwnValues() {}
    virtual void LoadChildren();
    virtual void FinishLoad() {}

    /// Makes or finds the object for a stored child item; null skips the item.
    virtual smart_ptr<I_SchemaStorable> CreateChildObject(ESchemaItem inKind, RecID inItemID);
    /// Makes, adopts and loads a child for each stored item of the kind, and returns the number of items.
    /// A child that fails is logged and skipped.
    std::uint32_t ReadSchemaItems(ESchemaItem inKind);

    /// Whether a setter must write its change to the schema now: the schema is open and not being loaded.
    /// Throws ERR_DB_READ_ONLY when it must and cannot, so a setter asks before it changes anything.
    bool CheckWriteThrough() const;

private:
    smart_ptr<I_SchemaStorable> CreateStoredProperty(RecID inItemID);

    smart_ptr<I_Schema> mSchema;
    I_SchemaStorable* mSchemaOwner;
    /// Made on first use: most objects have none.
    smart_ptr<I_PropertyContainer> mStoredProperties;
    ESchemaItem mSchemaKind;
    RecID mItemID = 0;
    bool mIsStatic;
    bool mSkipSchema = false;
    bool mInSchemaUpdate = false;
};

/// Keeps setters from writing to the schema for the length of a scope.
class StSchemaUpdate {
public:
    explicit StSchemaUpdate(I_SchemaStorable& ioObject)
        : mObject(ioObject), mWasUpdating(ioObject.get_InSchemaUpdate()) {
        mObject.put_InSchemaUpdate(true);
    }
    ~StSchemaUpdate() { mObject.put_InSchemaUpdate(mWasUpdating); }

    StSchemaUpdate(const StSchemaUpdate&) = delete;
    StSchemaUpdate& operator=(const StSchemaUpdate&) = delete;

private:
    I_SchemaStorable& mObject;
    bool mWasUpdating;
};

}  // namespace ork
