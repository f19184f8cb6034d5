#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "ZShared/Properties/Property.h"

namespace ork {

/// Properties in the order of their addition. Names match in any letter case; the first match wins.
class I_PropertyContainer : public Interface<I_PropertyContainer, 1602> {
public:
    virtual std::span<const smart_ptr<I_Property>> get_Properties() const = 0;

    /// Appends without looking for a property of the same name. Null is ignored.
    virtual void Add(smart_ptr<I_Property> inProperty) = 0;

    /// Removing a property that is not there does nothing.
    virtual void Remove(const I_Property& inProperty) = 0;
    virtual void Clear() = 0;

    void RemoveByName(const String& inName);

    std::uint32_t get_Count() const { return static_cast<std::uint32_t>(get_Properties().size()); }

    /// Null when there is none; positions count from 1.
    smart_ptr<I_Property> get_Property(std::uint32_t inPosition) const;
    smart_ptr<I_Property> get_Property(const String& inName) const;
    /// The same for a name that is a constant, which needs no text of its own to be looked for.
    smart_ptr<I_Property> get_Property(const char16_t* inName) const;

    auto begin() const { return get_Properties().begin(); }
    auto end() const { return get_Properties().end(); }
};

/// Also a base for objects that are containers themselves. The first properties stand in the container
/// itself: most containers hold one or two, and a block of the heap for their list was most of what the
/// first one cost.
class PropertyContainer : public I_PropertyContainer {
public:
    std::span<const smart_ptr<I_Property>> get_Properties() const override {
        if (!mMore.empty()) {
            return mMore;
        }
        return std::span(mRoom).first(mRoomUsed);
    }
    void Add(smart_ptr<I_Property> inProperty) override;
    void Remove(const I_Property& inProperty) override;
    void Clear() override;

private:
    static constexpr std::uint32_t kRoom = 2;

    /// The properties while they fit, mMore being empty.
    std::array<smart_ptr<I_Property>, kRoom> mRoom;
    std::uint32_t mRoomUsed = 0;
    /// All of them, in order, once there were more than fit in mRoom, which is then empty.
    std::vector<smart_ptr<I_Property>> mMore;
};

/// A new container with these properties.
smart_ptr<I_PropertyContainer> MakeProperties(std::initializer_list<smart_ptr<I_Property>> inProperties = {});

/// Reading options from a container that may be null: an absent option gives null, empty or the default.
smart_ptr<I_Property> FindProperty(const I_PropertyContainer* inContainer, const String& inName);
std::int32_t GetLongProperty(const I_PropertyContainer* inContainer, const String& inName,
                             std::int32_t inDefault = 0);
String GetStringProperty(const I_PropertyContainer* inContainer, const String& inName);
/// The same for a name that is a constant: asking for an option of a field made without any then costs
/// nothing.
smart_ptr<I_Property> FindProperty(const I_PropertyContainer* inContainer, const char16_t* inName);
std::int32_t GetLongProperty(const I_PropertyContainer* inContainer, const char16_t* inName,
                             std::int32_t inDefault = 0);
String GetStringProperty(const I_PropertyContainer* inContainer, const char16_t* inName);

/// Null also when the property holds an object of another class. The name is a String or a constant.
template <class Object, class Name>
smart_ptr<Object> GetObjectProperty(const I_PropertyContainer* inContainer, const Name& inName) {
    const smart_ptr<I_Property> property = FindProperty(inContainer, inName);
    return property ? dynamic_cast<Object*>(property->get_I_Unknown().get()) : nullptr;
}

}  // namespace ork
