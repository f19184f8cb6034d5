#pragma once

#include <unordered_map>

#include "ZShared/Errors/ErrorTable.h"
#include "ZShared/Files/Location.h"

namespace ork {

using MessageTexts = std::unordered_map<ErrorCode, String>;

/// Reads the messages of a table's codes from an XML file, and ignores those of other codes:
///
///     <SQLSTATE code="70503"><MESSAGE>Table "%S" was not found.</MESSAGE></SQLSTATE>
///
/// Malformed XML throws xExternalError with the parser's own error number; what came before it is kept.
void LoadMessageFile(smart_ptr<I_Location> inLocation, ErrorTable inTable, MessageTexts& ioTexts);

}  // namespace ork
