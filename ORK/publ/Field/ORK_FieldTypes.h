#pragma once

#include <cstdint>

namespace ork {

/// The attributes of a field, a bit each.
using FieldFlags = std::uint16_t;

inline constexpr FieldFlags kFieldNoFlags = 0;
inline constexpr FieldFlags kFieldNullable = 0x1;
inline constexpr FieldFlags kFieldIndexed = 0x2;
inline constexpr FieldFlags kFieldUnique = 0x4;
inline constexpr FieldFlags kFieldIndexByWords = 0x8;
inline constexpr FieldFlags kFieldCompressed = 0x10;
/// Calculated: the value comes from a method and nothing is stored.
inline constexpr FieldFlags kFieldMethod = 0x20;
/// The value is the record's RecID.
inline constexpr FieldFlags kFieldIdentity = 0x40;
/// A column that shows, or was copied from, a RecID or OID pseudo-field.
inline constexpr FieldFlags kFieldFromRecID = 0x80;
/// Added by the engine for its own use: kept in the temporary volume.
inline constexpr FieldFlags kFieldTemporary = 0x100;
inline constexpr FieldFlags kFieldIndexHashed = 0x200;

/// Whether a change of the current value keeps the record's old value, which index maintenance needs.
enum class EUpdateMode : std::int32_t { kForAdd = 1, kForUpdate = 2 };

/// How the current value stands to the record's stored value.
enum class EChangeState : std::int32_t { kUnchanged = 0, kChanged = 1, kChangedOldKept = 2 };

/// Whether a search may use the field's index.
enum class ESearch : std::uint32_t { kPreferIndexed = 0, kPreferNotIndexed = 1 };

/// As a record count: do not stop early.
inline constexpr std::uint32_t kNoRecordLimit = 0xFFFFFFFF;

/// The ID of a working field that belongs to no table's field list.
inline constexpr std::uint16_t kTemporaryFieldID = 0xFFFF;
/// The most columns that a new table can take: field IDs count from 1 up to kTemporaryFieldID, and its two
/// hidden fields take the first two.
inline constexpr std::uint16_t kMaxNewTableColumns = kTemporaryFieldID - 3;

/// The longest VARCHAR value in characters, and the longest VARBINARY value in bytes.
inline constexpr std::uint32_t kMaxVarCharLength = 2044;

/// The segment size of a BLOB-like field for which none was asked.
inline constexpr std::uint32_t kDefaultFieldSegmentSize = 1024;

}  // namespace ork
