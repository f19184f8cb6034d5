/*
 * Keeps an index style, made of an ID, a name and option properties, in step with the schema. A
 * change alters the copy in memory and then asks BeginStoring for the schema to write to, which is
 * null for a temporary style or when there is no schema. Loading runs the other way and calls
 * PropertyContainer's own Add and Remove, so that what was just read is not written back.
 */
#include "ORK/prot/Structure/SchemaObjects/ORK_SchemaStorable_Impl.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Index/ORK_I_IndexStyle.h"
#include "ZShared/Objects/ForeignPlugin.h"
#include "ZShared/Properties/PropertyContainer.h"
#include "ZShared/Properties/StandardProperties.h"

namespace ork {
namespace {

class IndexStyle final
    : public RefCounted<I_SchemaStorable_Impl, I_IndexStyle, PropertyContainer, ForeignPlugin_imp> {
public:
    IndexStyle(I_SchemaStorable* inOwner, const String& inName, bool inIsTemporary, std::uint32_t inID)
        : RefCounted(inOwner, ESchemaItem::kIndexStyle),
          mID(inID),
          mName(inName),
          mIsTemporary(inIsTemporary) {}

    std::uint32_t get_ID() const override { return mID; }
    const String& get_Name() const override { return mName; }
    bool get_IsTemporary() const override { return mIsTemporary; }

    void put_Name(const String& inName) override {
        // A temporary style skips CheckWriteThrough but must still reach BeginStoring, which
        // counts its change. If the check says no, the new name stays in memory only.
        const bool writesThrough = mIsTemporary || CheckWriteThrough();
        mName = inName;
        if (I_Schema* schema = writesThrough ? BeginStoring() : nullptr) {
            schema->PutStringValue(*this, ESchemaItem::kIndexStyleName, mName);
        }
    }

    void Add(smart_ptr<I_Property> inProperty) override {
        PropertyContainer::Add(inProperty);
        // A null property reaches the container but causes no write, and neither does an option
        // added during a schema update.
        if (inProperty && !get_InSchemaUpdate()) {
            StoreOptions();
        }
    }

    void Remove(const I_Property& inProperty) override {
        PropertyContainer::Remove(inProperty);
        StoreOptions();
    }

    void Clear() override {
        PropertyContainer::Clear();
        StoreOptions();
    }

private:
    /// The schema to write a change to. For a temporary style the change is only counted.
    I_Schema* BeginStoring() {
        I_Schema* schema = get_Schema();
        // Without a schema nothing is counted either. Callers see the same null in both cases and
        // leave the change in memory.
        if (schema && mIsTemporary) {
            schema->IncrementChangesCounter();
            return nullptr;
        }
        return schema;
    }

    void StoreOptions() {
        if (I_Schema* schema = BeginStoring()) {
            // Both options are written whichever one changed, so Add, Remove and Clear can share
            // this method.
            schema->PutIntValue(*this, ESchemaItem::kIndexStyleIgnoreLength,
                                GetLongProperty(this, u"IgnoreLength"));
            schema->PutStringValue(*this, ESchemaItem::kIndexStyleIgnoreWords,
                                   GetStringProperty(this, u"IgnoreWords"));
        }
    }

    void StoreOwnValues() override {
        // StoreOptions calls BeginStoring again. That does not count a temporary style twice,
        // because null here already keeps it from getting that far.
        if (I_Schema* schema = BeginStoring()) {
            schema->PutIntValue(*this, ESchemaItem::kIndexStyleID, mID);
            schema->PutStringValue(*this, ESchemaItem::kIndexStyleName, mName);
            // Options that were set before the style had an item could not be written then.
            if (get_Count() != 0) {
                StoreOptions();
            }
        }
    }

    void LoadOwnValues() override {
        // Loading needs a schema, since the pointer is used without a test.
        const I_Schema& schema = *get_Schema();
        mID = static_cast<std::uint32_t>(schema.GetIntValue(*this, ESchemaItem::kIndexStyleID));
        // A stored length of 0 or an empty text means that the option is absent and adds nothing
        // below. Without this removal a reload would leave the old option in place.
        RemoveLoadedOptions();
        if (const std::int32_t length = schema.GetIntValue(*this, ESchemaItem::kIndexStyleIgnoreLength)) {
            PropertyContainer::Add(MakeRef<Prop_IgnoreLength>(length));
        }
        if (const String words = schema.GetStringValue(*this, ESchemaItem::kIndexStyleIgnoreWords);
            !words.isEmpty()) {
            PropertyContainer::Add(MakeRef<Prop_IgnoreWords>(words));
        }
    }

    void RemoveLoadedOptions() {
        for (const char* name : {"IgnoreLength", "IgnoreWords"}) {
            // The smart pointer keeps the property alive while the container lets go of it.
            if (const smart_ptr<I_Property> option = get_Property(name)) {
                PropertyContainer::Remove(*option);
            }
        }
    }

    // Not const, because loading replaces it with the stored ID.
    std::uint32_t mID;
    String mName;
    // Set by the constructor alone. It is neither stored nor loaded.
    const bool mIsTemporary;
};

}  // namespace

smart_ptr<I_IndexStyle> MakeIndexStyle(I_DatabaseEx& inDatabase, const String& inName, bool inIsTemporary,
                                       std::uint32_t inID) {
    return MakeRef<IndexStyle>(QueryAs<I_SchemaStorable>(&inDatabase), inName, inIsTemporary, inID);
}

}  // namespace ork
