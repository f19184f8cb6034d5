#pragma once

#include <vector>

#include "ZSQL/Nodes/Quillfern_nodes/Properties/ZSQL_PropertyValue.h"

namespace ork {
class ENode;
class I_Encryptable;
class I_Localizable;
}  // namespace ork

namespace ork::zsql {

/// The properties that databases, tables and fields share: how their texts are compared and encoded, and
/// whether they are encrypted. A group without its face holds nothing.
class PropertyGroups {
public:
    PropertyGroups() = default;
    PropertyGroups(I_Localizable* inLocalizable, I_Encryptable* inEncryptable)
        : mLocalizable(inLocalizable), mEncryptable(inEncryptable) {}

    bool Holds(const String& inName) const;

    /// False when no group holds the name.
    bool Get(const String& inName, PropertyValue& outValue) const;
    bool Set(const String& inName, ENode& ioValue) const;

    /// The collation rows, then the encryption rows.
    void List(std::vector<PropertyRow>& ioRows) const;

private:
    I_Localizable* mLocalizable = nullptr;
    I_Encryptable* mEncryptable = nullptr;
};

}  // namespace ork::zsql
