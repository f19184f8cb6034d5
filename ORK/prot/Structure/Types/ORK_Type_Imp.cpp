/*
 * Links types with the types derived from them and renews the stamp that marks a change. Both ends
 * of a link are plain pointers, entered together by AddDerivedType and taken out together by
 * RemoveDerivedType. The destructor clears the remaining links from both sides, so no partner
 * keeps a pointer to a destroyed type.
 */
#include "ORK/prot/Structure/Types/ORK_Type_Imp.h"

#include <algorithm>

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ZShared/Errors/Exception.h"

namespace ork {

Type_Imp::Type_Imp(std::uint32_t inID, I_DatabaseEx& inDatabase, const String& inName)
    : mID(inID), mDatabase(inDatabase), mName(inName), mModifyStamp(GetTimeStamp()) {}

Type_Imp::~Type_Imp() {
    for (Type_Imp* base : mListedBy) {
        std::erase(base->mDerivedTypes, this);
    }
    for (Type_Imp* derived : mDerivedTypes) {
        std::erase(derived->mListedBy, this);
    }
}

smart_ptr<I_Database> Type_Imp::get_Database() const {
    return &mDatabase;
}

void Type_Imp::AddDerivedType(I_Type& inType) {
    // A type not built on Type_Imp throws std::bad_cast here, before either list has changed.
    auto& derived = dynamic_cast<Type_Imp&>(inType);
    mDerivedTypes.push_back(&derived);
    derived.mListedBy.push_back(this);
    RenewStamp();
}

void Type_Imp::RemoveDerivedType(I_Type& inType) {
    const auto entry = std::ranges::find(mDerivedTypes, dynamic_cast<Type_Imp*>(&inType));
    if (entry == mDerivedTypes.end()) {
        throw xTypeError(ERR_TYPE_WRONG_BASETYPE, inType.get_Name(), mName);
    }
    std::vector<Type_Imp*>& listedBy = (*entry)->mListedBy;
    // Relies on both lists holding the link equally often, as erasing at end() would be undefined.
    // A type listed twice loses one entry at each end.
    listedBy.erase(std::ranges::find(listedBy, this));
    mDerivedTypes.erase(entry);
    RenewStamp();
}

std::uint16_t Type_Imp::get_DerivedTypeCount() const {
    return static_cast<std::uint16_t>(mDerivedTypes.size());
}

smart_ptr<I_Type> Type_Imp::get_DerivedType(std::uint16_t inPosition) const {
    // Positions count from 1: with three derived types, 3 reads element 2, while 0 and 4 give
    // null.
    const bool isListed = inPosition >= 1 && inPosition <= mDerivedTypes.size();
    return isListed ? mDerivedTypes[inPosition - 1] : nullptr;
}

void Type_Imp::RenewStamp() {
    mModifyStamp = GetTimeStamp();
}

void Type_Imp::RefuseChange() const {
    throw xTypeError(ERR_TYPE_HAS_INTERNAL_CATEGORY, mName);
}

}  // namespace ork
