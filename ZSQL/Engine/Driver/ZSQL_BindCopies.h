#pragma once

#include <span>
#include <vector>

#include "ORK/publ/Sql/ORK_SqlTypes.h"
#include "ZShared/Values/ValueType.h"

// A statement is prepared against its own copies of the caller's bind values. So an open cursor is safe from
// what the caller binds next, and running the statement again only takes refilling the copies.

namespace ork {
struct DTFormat;
}

namespace ork::zsql {

/// Copies, or null for no values. That of a text or binary value is limited to its length, which is what the
/// statement is prepared for; but it gets no less room than its predecessor in inEarlier had, so that values
/// of varying length soon stop causing preparations.
smart_ptr<BindValues> CopyBinds(const BindValues* inValues, const BindValues* inEarlier);

/// What a value must be like to stand in for a copy. Read from the copies once, since a copy keeps its type,
/// its room and its date format for as long as it lives.
struct BindShape {
    bool isMissing = true;  ///< The position holds no value at all.
    EValueType type = {};
    EValueCategory category = {};
    std::uint32_t room = 0;  ///< For a text or binary value: how long another may be.
    const DTFormat* format = nullptr;
};
using BindShapes = std::vector<BindShape>;

BindShapes ShapesOf(const BindValues* inCopies);

/// Whether other values could stand in for the copies of these shapes: as many, each of the same type as its
/// copy and no longer than it has room for. Null stands for no values.
bool BindsFit(const BindShapes& inShapes, const BindValues* inValues);

/// Names one arrangement of a row of bind values: while the row keeps its stamp, it holds the same value
/// objects, so their number, types, rooms and date formats stay the same and only contents and lengths
/// change. No two calls answer the same number, and 0 names no arrangement.
std::uint64_t NewShapeStamp();

/// The positions, from 0, of the shapes of text and binary values, whose lengths vary.
std::vector<std::uint32_t> VaryingPositionsOf(const BindShapes& inShapes);

/// What BindsFit answers for values that fitted these shapes before and have kept their stamp since.
/// inVarying is VaryingPositionsOf(inShapes).
bool LengthsFit(const BindShapes& inShapes, std::span<const std::uint32_t> inVarying,
                const BindValues* inValues);

/// Gives the copies the contents of values that fit them.
void RefillBinds(BindValues* ioCopies, const BindValues* inValues);

}  // namespace ork::zsql
