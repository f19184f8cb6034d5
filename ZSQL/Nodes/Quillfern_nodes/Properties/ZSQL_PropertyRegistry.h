#pragma once

#include <algorithm>

#include "ORK/prot/Nodes/Expressions/ORK_ENode.h"
#include "ZSQL/Nodes/Quillfern_nodes/Properties/ZSQL_PropertyKind.h"
#include "ZSQL/Nodes/Quillfern_nodes/Properties/ZSQL_PropertyNames.h"
#include "ZShared/Errors/Exception.h"

// For the sources that define kinds: a kind is a target, which finds itself, and a table of its built-in
// properties.

namespace ork::zsql {

/// A kind's built-in properties in the order of their names, letters folded: built once, then shared.
template <class Target>
class PropertyRegistry {
public:
    struct Item {
        String name;
        const PropertyEntry<Target>* entry;
    };

    explicit PropertyRegistry(std::span<const PropertyEntry<Target>> inEntries) {
        for (const PropertyEntry<Target>& entry : inEntries) {
            mItems.push_back({String(entry.name), &entry});
        }
        std::ranges::sort(mItems, [](const Item& inLeft, const Item& inRight) {
            return inLeft.name.caseCompare(inRight.name) < 0;
        });
        std::vector<String> names;
        for (const Item& item : mItems) {
            names.push_back(item.name);
        }
        mNames = PropertyNames(std::move(names));
    }

    const PropertyEntry<Target>* Find(std::u16string_view inName) const {
        const std::size_t position = mNames.Find(inName);
        return position == PropertyNames::kNone ? nullptr : mItems[position].entry;
    }

    std::span<const Item> get_Items() const { return mItems; }

private:
    std::vector<Item> mItems;
    PropertyNames mNames;
};

/// Throws ERR_COMMAND_NOT_ALLOWED "Assignment".
[[noreturn]] void RefuseAssignment();

/// A kind made of a target and its table. Target has a default constructor, copies without what it found,
/// and offers:
///
///     static std::span<const PropertyEntry<Target>> Entries();
///     void Find(SqlEnvironment&, const PropertyTargetNames&[, EPropertyLookup]);
///     I_SchemaStorable* get_Storable() const;
template <class Target>
class RegistryKind : public PropertyKind {
public:
    explicit RegistryKind(PropertyTargetNames inNames) : mNames(std::move(inNames)) {}

    std::unique_ptr<PropertyKind> Clone() const override {
        return std::make_unique<RegistryKind>(PropertyTargetNames(mNames));
    }

    const PropertyTargetNames* get_Target() const override { return &mNames; }

    void Find(SqlEnvironment& ioEnvironment, EPropertyLookup inLookup) override {
        mTarget = Target();
        if constexpr (requires { mTarget.Find(ioEnvironment, mNames, inLookup); }) {
            mTarget.Find(ioEnvironment, mNames, inLookup);
        } else {
            mTarget.Find(ioEnvironment, mNames);
        }
        mStorable = mTarget.get_Storable();
        if constexpr (requires { mTarget.get_Groups(); }) {
            mGroups = mTarget.get_Groups();
        }
    }

    bool IsBuiltIn(const String& inName) const override {
        return Registry().Find(inName) != nullptr || mGroups.Holds(inName);
    }

    /// Neither the registry nor the groups hold the name, so Set would come to SetOther.
    void SetNotBuiltIn(const String& inName, ENode& ioValue) override { this->SetOther(inName, ioValue); }

protected:
    static const PropertyRegistry<Target>& Registry() {
        static const PropertyRegistry<Target> sRegistry(Target::Entries());
        return sRegistry;
    }

    bool GetBuiltIn(const String& inName, PropertyValue& outValue) override {
        const PropertyEntry<Target>* entry = Registry().Find(inName);
        if (!entry) {
            return false;
        }
        outValue = entry->get(mTarget);
        return true;
    }

    bool SetBuiltIn(const String& inName, ENode& ioValue) override {
        const PropertyEntry<Target>* entry = Registry().Find(inName);
        if (!entry) {
            return false;
        }
        if ((entry->flags & kPropertyReadOnly) != 0 || !entry->set) {
            RefuseAssignment();
        }
        entry->set(mTarget, ioValue);
        return true;
    }

    void ListBuiltIn(std::vector<PropertyRow>& ioRows) override {
        for (const auto& [name, entry] : Registry().get_Items()) {
            if (!entry->isShown || entry->isShown(mTarget)) {
                ioRows.emplace_back(PropertyRowText::Lasting(name), entry->get(mTarget), entry->flags);
            }
        }
    }

    PropertyTargetNames mNames;
    Target mTarget;
};

/// Flags of the usual entries.
inline constexpr std::uint16_t kSystemProperty = kPropertySystem;
inline constexpr std::uint16_t kReadOnlyProperty = kPropertySystem | kPropertyReadOnly;
inline constexpr std::uint16_t kTemporaryProperty = kPropertySystem | kPropertyTemporary;

inline PropertyValue Count(std::uint64_t inCount) {
    return static_cast<std::int64_t>(inCount);
}

inline PropertyValue Flag(bool inValue) {
    return std::int64_t{inValue ? 1 : 0};
}

/// The value of a SET PROPERTY as a switch: any number but 0 is on.
inline bool IsOn(ENode& ioValue) {
    return ioValue.GetLLong(0) != 0;
}

}  // namespace ork::zsql
