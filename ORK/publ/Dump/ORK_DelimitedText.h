#pragma once

#include <cstdint>

#include "ZShared/Containers/Array.h"
#include "ZShared/Strings/String.h"

namespace ork {

class I_Location;
class I_PropertyContainer;
class I_TableEx;

/// The format kinds of Export and Import, entered in the exporter and importer registries (ORK_I_Exporter.h,
/// ORK_I_Importer.h). Only delimited text has an exporter and an importer; kinds 1 and 2 are entered and
/// refused like any other.
inline constexpr std::uint32_t kDelimitedText = 0;

/// What an import through a table or a cursor did: the number of records it added, and the warnings and
/// outputs that it gave meanwhile.
class ImportResult final : public RefCounted<> {
public:
    using Messages = smart_ptr<ArrayOfClasses<String>>;

    /// inKind is the caller's own, handed back by get_Kind.
    explicit ImportResult(std::uint16_t inKind = 0) : mKind(inKind) {}

    std::uint16_t get_Kind() const { return mKind; }

    /// The records added.
    std::uint32_t get_AsULong() const { return mRecords; }
    void put_AsULong(std::uint32_t inCount) { mRecords = inCount; }

    /// Each refused value or record, as "Value was not imported. LINE : L. COLUMN: C. Reason: ..." or
    /// "Exception caught during import of the record at line : L. Reason: ...", lines and columns from 0.
    const Messages& get_Warnings() const { return mWarnings; }
    const Messages& get_Outputs() const { return mOutputs; }

private:
    std::uint16_t mKind;
    std::uint32_t mRecords = 0;
    Messages mWarnings = MakeRef<ArrayOfClasses<String>>();
    Messages mOutputs = MakeRef<ArrayOfClasses<String>>();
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

/// Adds a record to the table for each line of the file, storing the values by position, and answers their
/// number; surplus columns are dropped. Reads what Export writes with the same options; "RecordDelimiter"
/// defaults to a line feed, with a carriage return before it taken as part of the line end. An unquoted
/// NULL, or nothing, is NULL; a quoted value is text as it stands, with a doubled quote or a backslash
/// before a quote read as a quote. A signature at the start of the file chooses the encoding.
/// "MaxRecordsToImport" above 0 bounds the lines imported.
///
/// No trigger fires meanwhile. A value or record that the table refuses is logged as a warning, and the
/// import goes on; an error of reading the file, or of the flush at the end, is thrown once the table is
/// whole again.
std::uint32_t Import(std::uint32_t inKind, I_TableEx& ioTable, const I_Location& inSource,
                     const I_PropertyContainer* inOptions);

/// The number of columns of the file's first line: 0 for an empty file.
std::uint32_t ImportAnalyse(std::uint32_t inKind, const I_Location& inSource,
                            const I_PropertyContainer* inOptions);

}  // namespace ork
