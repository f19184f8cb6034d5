#pragma once

#include <cstdint>
#include <span>

#include "ORK/publ/Link/ORK_I_Link.h"
#include "ZShared/Strings/String.h"

namespace ork {

class I_DatabaseEx;
class I_ENode;
class I_FieldEx;
class I_PropertyContainer;
class I_TableEx;

/// What every new link is given.
struct LinkIdentity {
    I_DatabaseEx* database = nullptr;
    std::int32_t id = 0;
    String name;
    /// The link enters its tables' lists, and so enforces its rules. The links of a join do not.
    bool registered = true;
    bool temporary = false;
};

struct LinkRules {
    EOnDeletion onDeletion = EOnDeletion::kRestrict;
    EOnUpdate onUpdate = EOnUpdate::kRestrict;
};

/// Checks the request and makes the link; null for a request that no kind of link serves.
/// The database lists and stores the result.
smart_ptr<I_Link> CreateLink(const LinkIdentity& inIdentity, ELinkKind inKind,
                             const I_PropertyContainer& inProperties);

smart_ptr<I_Link> CreateLinkOnValues(const LinkIdentity& inIdentity, I_FieldEx& inKey, I_FieldEx& inPointer,
                                     LinkRules inRules = {});

smart_ptr<I_Link> CreateLinkOnValuesN(const LinkIdentity& inIdentity, std::span<I_FieldEx* const> inKeys,
                                      std::span<I_FieldEx* const> inPointers, LinkRules inRules = {});

/// Matches several fields of two tables through compound indexes that live as long as the link.
smart_ptr<I_Link> CreateLinkOnValues2(const LinkIdentity& inIdentity, std::span<I_FieldEx* const> inLeft,
                                      std::span<I_FieldEx* const> inRight);

smart_ptr<I_Link> CreateLinkOnPredicate(const LinkIdentity& inIdentity, I_TableEx& inLeft, I_TableEx& inRight,
                                        I_ENode& inPredicate);

}  // namespace ork
