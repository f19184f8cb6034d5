#pragma once

#include <cstdint>
#include <vector>

#include "ZShared/Strings/String.h"

namespace ork {

class I_Location;
class I_PropertyContainer;
class I_TableEx;

/// The formats of Export and Import. Only delimited text is served.
inline constexpr std::uint32_t kDelimitedText = 0;

/// What an import did.
struct ImportResult {
    std::uint32_t records = 0;  ///< Added.
    /// One for each value or record that was refused, naming its line and column from 0; the import goes on.
    std::vector<String> warnings;
};

/// Writes every record of the table as a line of delimited text, and answers their number.
///
/// Options, each optional: "FieldDelimiter" (",", also when empty), "RecordDelimiter" ("\r\n"; empty gives
/// "\n"), "Encoding" (empty: UTF-8 without a signature; a name: that encoding after its signature, "UTF-16"
/// being little-endian) and "HasColumnHeader" (false: true writes the field names first).
///
/// NULL is an empty field and the empty text "". Texts are always quoted, other values only when they hold
/// a delimiter, a quote or a line end; a quote inside is doubled. The kind and the encoding are checked
/// before the target is touched (ERR_FEATURE_NOT_SUPPORTED_EXPORT_FORMAT, ERR_INVALID_CHARACTER_SET); the
/// file is written under a name of its own and takes the target's place only when complete, so a failure
/// leaves the target as it was. A character that the encoding lacks fails the export.
std::uint32_t Export(std::uint32_t inKind, I_TableEx& ioTable, const I_Location& inTarget,
                     const I_PropertyContainer* inOptions);

/// Adds a record to the table for each line of the file, storing the values by position; surplus columns are
/// dropped. Reads what Export writes with the same options; "RecordDelimiter" defaults to a line feed, with
/// a carriage return before it taken as part of the line end. An unquoted NULL, or nothing, is NULL; a
/// quoted value is text as it stands, with a doubled quote or a backslash before a quote read as a quote.
/// A signature at the start of the file chooses the encoding. "MaxRecordsToImport" (or inMaxRecords when
/// above 0) bounds the lines imported. No trigger fires meanwhile.
ImportResult Import(std::uint32_t inKind, I_TableEx& ioTable, const I_Location& inSource,
                    const I_PropertyContainer* inOptions, std::int32_t inMaxRecords = 0);

/// The number of columns of the file's first line: 0 for an empty file.
std::uint32_t ImportAnalyse(std::uint32_t inKind, const I_Location& inSource,
                            const I_PropertyContainer* inOptions);

}  // namespace ork
