#pragma once

#include <span>

#include "ZShared/Objects/Unknown.h"
#include "ZShared/Strings/String.h"

namespace ork {

class I_TableEx;

/// A table as a FROM clause lists it.
struct TableOrAlias {
    smart_ptr<I_TableEx> table;
    String alias = {};  ///< Empty when the table goes by its own name.

    const String& get_Name() const;
};

/// The position from 1 of the first item that goes by the name, or 0. An alias hides its table's own name.
std::uint32_t FindTableOrAlias(std::span<const TableOrAlias> inItems, const String& inName);

}  // namespace ork
