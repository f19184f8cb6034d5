#pragma once

#include "ORK/publ/Schema/ORK_SchemaItem.h"
#include "ZShared/Objects/Types.h"
#include "ZShared/Objects/Unknown.h"

namespace ork {

class I_PropertyContainer;
class I_Schema;

/// An object that keeps itself in the schema of its database.
class I_SchemaStorable : public Interface<I_SchemaStorable, 1952> {
public:
    virtual ESchemaItem get_SchemaKind() const = 0;

    /// The object's item; 0 until it is first stored.
    virtual RecID get_ItemID() const = 0;
    virtual void put_ItemID(RecID inItemID) = 0;

    /// The object under whose item this one's goes. Not counted. A new owner also brings its schema.
    virtual I_SchemaStorable* get_SchemaOwner() const = 0;
    virtual void put_SchemaOwner(I_SchemaStorable* inOwner) = 0;

    /// Null for an object that belongs to no database.
    virtual I_Schema* get_Schema() const = 0;
    virtual void put_Schema(I_Schema* inSchema) = 0;

    /// An object that skips the schema is neither stored nor loaded.
    virtual bool get_SkipSchema() const = 0;
    virtual void put_SkipSchema(bool inSkip) = 0;

    /// True while the database loads its schema: setters then write nothing back. An object with an owner
    /// shares the owner's flag.
    virtual bool get_InSchemaUpdate() const = 0;
    virtual void put_InSchemaUpdate(bool inUpdating) = 0;

    /// A static object was defined by the host before its database was opened, and the load matches the
    /// stored items with it instead of building it from them. A new object takes its owner's flag.
    virtual bool get_IsStatic() const = 0;
    virtual void put_IsStatic(bool inStatic) = 0;

    /// The custom properties that are stored with the object.
    virtual I_PropertyContainer& get_StoredProperties() = 0;

    /// Writes the object and its children, making its item when it has none. Does nothing in a read-only
    /// database. inBatch counts the whole as one schema change; inFlush flushes the schema afterwards.
    virtual void Store(bool inBatch = false, bool inFlush = false) = 0;
    /// Reads the object and its children back from its item.
    virtual void Load() = 0;
};

}  // namespace ork
