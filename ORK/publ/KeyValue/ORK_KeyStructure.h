#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "ZShared/Objects/Unknown.h"
#include "ZShared/Strings/String.h"
#include "ZShared/Values/ValueType.h"

namespace ork {

class I_ValueCompound;

/// The types of the parts of a structured key: integers, VARCHAR and VARBINARY.
using KeyStructure = std::vector<EValueType>;

/// Reads a comma-separated list of type names, or of type codes. inCheck refuses types unfit for a key.
KeyStructure ParseKeyStructure(const String& inText, bool inByName, bool inCheck);
String KeyStructureToString(const KeyStructure& inStructure, bool inByName);

/// A compound key whose parts are all NULL. Throws ERR_FEATURE_NOT_SUPPORTED for a type unfit for a key.
smart_ptr<I_ValueCompound> MakeKeyTemplate(const KeyStructure& inStructure);

struct KeyPieces {
    /// Also those for which the key has no part.
    std::uint32_t count = 0;
    /// False when the piece for an integer part is no number of that type.
    bool areValid = true;
};

/// Cuts the text at each delimiter and puts the trimmed pieces into the key's first parts.
/// A VARBINARY part takes its piece as UTF-8.
KeyPieces SplitKeyString(std::u16string_view inText, I_ValueCompound& ioKey, char16_t inDelimiter);

/// The texts of the key's parts, with the separator between them.
String JoinStrings(const I_ValueCompound& inKey, char16_t inSeparator);

}  // namespace ork
