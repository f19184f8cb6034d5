/*
 * Keeps an ordered list of counted property references. The lookups by position and by name are
 * built on get_Properties alone, so another container class gets them by supplying that span.
 * PropertyContainer holds its list either in the slots of mRoom or in mMore: whether mMore is
 * empty decides which one counts, and a change must leave the other one empty. The free functions
 * at the end accept a null container and read through FindProperty.
 */
#include "ZShared/Properties/PropertyContainer.h"

#include <algorithm>

namespace ork {

// Drops only the first match; a later property of the same name is then the one found. The local
// reference keeps the property alive while Remove works on it.
void I_PropertyContainer::RemoveByName(const String& inName) {
    if (const smart_ptr<I_Property> property = get_Property(inName)) {
        Remove(*property);
    }
}

smart_ptr<I_Property> I_PropertyContainer::get_Property(std::uint32_t inPosition) const {
    return inPosition >= 1 && inPosition <= get_Count() ? get_Properties()[inPosition - 1] : nullptr;
}

namespace {

smart_ptr<I_Property> FindByName(const I_PropertyContainer& inContainer, std::u16string_view inName) {
    for (const smart_ptr<I_Property>& property : inContainer.get_Properties()) {
        if (property->get_Name().caseCompare(inName) == 0) {
            return property;
        }
    }
    return nullptr;
}

// inDefault stands in only for an absent property: one that is there but holds an object gives its
// own 0.
template <class Name>
std::int32_t LongOf(const I_PropertyContainer* inContainer, Name inName, std::int32_t inDefault) {
    const smart_ptr<I_Property> property = FindProperty(inContainer, inName);
    return property ? property->get_Long() : inDefault;
}

template <class Name>
String StringOf(const I_PropertyContainer* inContainer, Name inName) {
    const smart_ptr<I_Property> property = FindProperty(inContainer, inName);
    return property ? property->get_String() : String();
}

}  // namespace

smart_ptr<I_Property> I_PropertyContainer::get_Property(const String& inName) const {
    return FindByName(*this, inName);
}

smart_ptr<I_Property> I_PropertyContainer::get_Property(const char16_t* inName) const {
    // A string view may not be made from a null pointer.
    return FindByName(*this, inName ? inName : u"");
}

void PropertyContainer::Add(smart_ptr<I_Property> inProperty) {
    if (!inProperty) {
        return;
    }
    if (mMore.empty()) {
        if (mRoomUsed < kRoom) {
            mRoom[mRoomUsed++] = std::move(inProperty);
            return;
        }
        mMore.reserve(std::size_t{kRoom} * 2);
        for (smart_ptr<I_Property>& property : std::span(mRoom).first(mRoomUsed)) {
            mMore.push_back(std::move(property));
        }
        // The slots have been moved from. Left at 2, this count would bring them back into view as
        // soon as mMore ran empty.
        mRoomUsed = 0;
    }
    mMore.push_back(std::move(inProperty));
}

// Matches by address, so another property with the same name and value stays.
void PropertyContainer::Remove(const I_Property& inProperty) {
    if (!mMore.empty()) {
        const auto found = std::find(mMore.begin(), mMore.end(), &inProperty);
        if (found != mMore.end()) {
            mMore.erase(found);
        }
        return;
    }
    const auto used = std::span(mRoom).first(mRoomUsed);
    const auto found = std::find(used.begin(), used.end(), &inProperty);
    if (found != used.end()) {
        // With A and B held, removing A moves B into slot 0, then empties slot 1 and leaves a
        // count of 1.
        std::move(found + 1, used.end(), found);
        mRoom[--mRoomUsed] = nullptr;
    }
}

void PropertyContainer::Clear() {
    mMore.clear();
    for (smart_ptr<I_Property>& property : std::span(mRoom).first(mRoomUsed)) {
        property = nullptr;
    }
    mRoomUsed = 0;
}

smart_ptr<I_PropertyContainer> MakeProperties(std::initializer_list<smart_ptr<I_Property>> inProperties) {
    auto container = MakeRef<PropertyContainer>();
    for (const smart_ptr<I_Property>& property : inProperties) {
        container->Add(property);
    }
    return container;
}

smart_ptr<I_Property> FindProperty(const I_PropertyContainer* inContainer, const String& inName) {
    return inContainer ? inContainer->get_Property(inName) : nullptr;
}

smart_ptr<I_Property> FindProperty(const I_PropertyContainer* inContainer, const char16_t* inName) {
    return inContainer ? inContainer->get_Property(inName) : nullptr;
}

std::int32_t GetLongProperty(const I_PropertyContainer* inContainer, const String& inName,
                             std::int32_t inDefault) {
    return LongOf(inContainer, inName, inDefault);
}

std::int32_t GetLongProperty(const I_PropertyContainer* inContainer, const char16_t* inName,
                             std::int32_t inDefault) {
    return LongOf(inContainer, inName, inDefault);
}

String GetStringProperty(const I_PropertyContainer* inContainer, const String& inName) {
    return StringOf(inContainer, inName);
}

String GetStringProperty(const I_PropertyContainer* inContainer, const char16_t* inName) {
    return StringOf(inContainer, inName);
}

}  // namespace ork
