#pragma once

#include <cstdint>

#include "ZShared/Objects/Types.h"

namespace ork {

// The values of the kinds and rules are stored in the schema.

enum class ELinkKind : std::uint32_t {
    kObjectPtr = 0,
    kObjectsPtr = 1,
    kBinary = 2,
    kOnValues = 3,
    kOnPredicate = 4,
    kBinaryWithOrder = 5,  ///< Only asked of the factory: such a link answers kBinary.
};

/// What happens to the linked records when a record is deleted.
enum class EOnDeletion : std::uint32_t { kSetNull = 1, kCascade = 2, kRestrict = 3, kDefault = 4 };

/// What happens to the linked records when a key changes.
enum class EOnUpdate : std::uint32_t { kSetNull = 1, kCascade = 2, kRestrict = 3, kDefault = 4 };

/// How many records of a side may be linked to one record of the other.
enum class ELinkType : std::uint16_t { kMany = 0, kOne = 1 };

enum class ELinkStorageKind : std::uint32_t { kPermanent = 0, kSystem = 1 };

/// Chooses the side of a link from a table to itself: the left records are the parents.
enum class ERecursionDirection : std::uint32_t { kToChild = 0, kToParent = 1 };

/// Where two tables A and B stand in a link.
enum class ELinkDirection : std::uint32_t {
    kLeftToRight = 1,
    kRightToLeft = 2,
    kRecursive = 4,
    kNotLinked = 5,
};

struct RecordPair {
    RecID left;
    RecID right;
};

/// How far a walk over a link from a table to itself goes, and what it answers.
struct LinkWalk {
    static constexpr std::uint32_t kAllLevels = 0xFFFFFFFF;

    std::uint32_t levels = kAllLevels;
    bool lastLevelOnly = false;
    bool includeStart = false;
};

}  // namespace ork
