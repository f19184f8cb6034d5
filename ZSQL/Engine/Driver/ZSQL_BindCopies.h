#pragma once

#include "ORK/publ/Sql/ORK_SqlTypes.h"

// A statement is prepared against its own copies of the caller's bind values. So an open cursor is safe from
// what the caller binds next, and running the statement again only takes refilling the copies.

namespace ork::zsql {

/// Copies, or null for no values. That of a text or binary value is limited to its length, which is what the
/// statement is prepared for; but it gets no less room than its predecessor in inEarlier had, so that values
/// of varying length soon stop causing preparations.
smart_ptr<BindValues> CopyBinds(const BindValues* inValues, const BindValues* inEarlier);

/// Whether other values could stand in for the copies: as many, each of the same type as its copy and no
/// longer than it has room for. Null stands for no values.
bool BindsFit(const BindValues* inCopies, const BindValues* inValues);

/// Gives the copies the contents of other values, when those fit them; else false, with the copies as they
/// were.
bool RefillBinds(BindValues* ioCopies, const BindValues* inValues);

}  // namespace ork::zsql
