#pragma once

#include "ZShared/Objects/Unknown.h"
#include "ZShared/Strings/String.h"

#include <cstdint>

namespace ork {

class I_DatabaseEx;

/// A named set of options for string indexes, owned by a database.
///
/// The options are the properties of its I_PropertyContainer face: "bywords" makes an index key each word
/// of a text, and then "IgnoreLength" and "IgnoreWords" name the words to leave out. An index reads them
/// when it is made. The style also answers for I_SchemaStorable.
class I_IndexStyle : public Interface<I_IndexStyle, 901> {
public:
    /// 0 for a temporary style.
    virtual std::uint32_t get_ID() const = 0;
    virtual const String& get_Name() const = 0;
    virtual void put_Name(const String& inName) = 0;
    /// A temporary style is never written to the schema.
    virtual bool get_IsTemporary() const = 0;
};

/// Makes a style without options. It is the database that lists and stores it, and that outlives it.
smart_ptr<I_IndexStyle> MakeIndexStyle(I_DatabaseEx& inDatabase, const String& inName, bool inIsTemporary,
                                       std::uint32_t inID);

}  // namespace ork
