#pragma once

#include <cstdint>
#include <span>

#include "ORK/publ/Kernel/ORK_VerboseLevel.h"
#include "ORK/publ/KeyValue/ORK_I_KeyValue.h"
#include "ORK/publ/Table/ORK_TableTypes.h"
#include "ZShared/DateTime/DTFormat.h"
#include "ZShared/Files/I_Storage.h"
#include "ZShared/Objects/Types.h"
#include "ZShared/Objects/Unknown.h"
#include "ZShared/Strings/String.h"

namespace ork {

class I_IndexStyle;
class I_Link;
class I_Location;
class I_OStream;
class I_PropertyContainer;
class I_Table;
class I_TableEx;
class I_Type;
enum class DbMode : std::uint16_t;
enum class ELinkKind : std::uint32_t;
enum class ETypeCategory : std::uint32_t;

/// A database's own list of the objects of one kind; valid until one of them is created or dropped.
template <class T>
using ObjectList = std::span<const smart_ptr<T>>;

/// One database, closed or open, and the root of the object model: it owns its tables, links and other
/// schema objects, which must not be used once it is gone. Callers that share it between threads take turns.
///
/// Set the location, then Create or Open. Flush commits: after a crash the database opens as it was at the
/// last one. It also answers I_DatabaseEx, I_Encryptable, I_Localizable and I_ForeignPlugin.
class I_Database : public Interface<I_Database, 401> {
public:
    // Life cycle

    virtual void Create() = 0;
    virtual void Open() = 0;
    virtual void Flush() = 0;
    virtual void Close() = 0;
    /// Closes the database and deletes its files.
    virtual void Drop() = 0;
    /// Whether the next Open would undo an unfinished write.
    virtual bool HasPendingRollback() = 0;

    // Files

    /// The name of the main file; empty without one.
    virtual String get_Name() const = 0;
    virtual smart_ptr<I_Location> get_Location() const = 0;
    /// Names the main file; the other files lie beside it.
    virtual void put_Location(I_Location* inLocation) = 0;
    virtual EStorageType get_StorageType() const = 0;
    virtual bool get_Exists() const = 0;
    virtual bool get_IsOpen() const = 0;
    virtual std::uint64_t get_Size() const = 0;
    virtual bool get_IsReadOnly() const = 0;
    virtual void put_IsReadOnly(bool inReadOnly) = 0;
    virtual bool get_Journaled() const = 0;
    virtual void put_Journaled(bool inJournaled) = 0;

    /// These three matter only to Create. The storage flag asks for the other byte order than the machine's.
    virtual DbMode get_Mode() const = 0;
    virtual void put_Mode(DbMode inMode) = 0;
    virtual std::uint32_t get_SegmentSize() const = 0;
    virtual void put_SegmentSize(std::uint32_t inSize) = 0;
    virtual bool get_StorageFlag() const = 0;
    virtual void put_StorageFlag(bool inOtherByteOrder) = 0;

    // Settings

    /// The host's own version number for its schema.
    virtual std::uint16_t get_SchemaVersion() const = 0;
    virtual void put_SchemaVersion(std::uint16_t inVersion) = 0;
    /// Separates the parts of a structured key in its text.
    virtual char16_t get_KeyDelimiter() const = 0;
    virtual void put_KeyDelimiter(char16_t inDelimiter) = 0;
    /// A monitored database records the times of its statements in a table.
    virtual bool get_IsMonitored() const = 0;
    virtual void put_IsMonitored(bool inMonitored) = 0;

    /// The date and time settings are not stored, and a connection may have its own.
    virtual const DTFormat* get_DateTimeSettings() const = 0;
    virtual EDateFormat get_DateFormat() const = 0;
    virtual void put_DateFormat(EDateFormat inFormat) = 0;
    virtual char16_t get_DateSeparator() const = 0;
    virtual void put_DateSeparator(char16_t inSeparator) = 0;
    virtual char16_t get_TimeSeparator() const = 0;
    virtual void put_TimeSeparator(char16_t inSeparator) = 0;
    virtual std::uint16_t get_CenturyBound() const = 0;
    virtual void put_CenturyBound(std::uint16_t inBound) = 0;
    virtual std::int32_t get_Century1() const = 0;
    virtual void put_Century1(std::int32_t inCentury) = 0;
    virtual std::int32_t get_Century2() const = 0;
    virtual void put_Century2(std::int32_t inCentury) = 0;

    /// The record that the calling client added last.
    virtual RecID get_LastRecID() const = 0;

    // Schema objects. Positions count from 1. A lookup that finds nothing answers null and logs a warning;
    // a drop of null does nothing.

    virtual std::uint32_t get_TableCount() const = 0;
    virtual smart_ptr<I_Table> get_Table(const String& inName) const = 0;
    virtual smart_ptr<I_Table> get_Table(std::uint32_t inPosition) const = 0;
    virtual smart_ptr<I_Table> get_TableByID(std::int32_t inID) const = 0;
    /// An empty name is made up. A name that begins with '#' makes a temporary table of the calling client.
    virtual smart_ptr<I_Table> CreateTable(const String& inName, ETableKind inKind = ETableKind::kPermanent,
                                           EStorageType inStorageType = EStorageType::kDefault,
                                           ETableLayout inLayout = ETableLayout::kSeparate) = 0;
    virtual void DropTable(smart_ptr<I_Table> inTable) = 0;

    virtual std::uint32_t get_LinkCount() const = 0;
    virtual ObjectList<I_Link> get_Links() const = 0;
    virtual smart_ptr<I_Link> get_Link(const String& inName) const = 0;
    virtual smart_ptr<I_Link> get_Link(std::uint32_t inPosition) const = 0;
    virtual smart_ptr<I_Link> get_LinkByID(std::int32_t inID) const = 0;
    virtual smart_ptr<I_Link> CreateLink(const String& inName, ELinkKind inKind,
                                         I_PropertyContainer* inProperties, bool inTemporary = false,
                                         bool inRegisterName = true) = 0;
    virtual void DropLink(smart_ptr<I_Link> inLink) = 0;

    virtual std::uint32_t get_KeyValueCount() const = 0;
    virtual ObjectList<I_KeyValueEx> get_KeyValues() const = 0;
    virtual smart_ptr<I_KeyValue> get_KeyValue(const String& inName) const = 0;
    virtual smart_ptr<I_KeyValue> get_KeyValue(std::uint32_t inPosition) const = 0;
    virtual smart_ptr<I_KeyValue> get_KeyValueByID(std::int32_t inID) const = 0;
    virtual smart_ptr<I_KeyValue> CreateKeyValue(const String& inName, KeyValueOptions inOptions = {}) = 0;
    virtual smart_ptr<I_KeyValue> CreateKeyValueWithKeyText(const String& inName, const String& inStructure,
                                                            KeyValueOptions inOptions = {}) = 0;
    virtual smart_ptr<I_KeyValue> CreateKeyValueWithKeyStructure(const String& inName,
                                                                 const KeyStructure& inStructure,
                                                                 KeyValueOptions inOptions = {}) = 0;
    virtual void DropKeyValue(smart_ptr<I_KeyValue> inStore) = 0;

    /// The built-in types come first.
    virtual std::uint32_t get_TypeCount() const = 0;
    virtual ObjectList<I_Type> get_Types() const = 0;
    virtual smart_ptr<I_Type> get_Type(const String& inName) const = 0;
    virtual smart_ptr<I_Type> get_Type(std::uint32_t inPosition) const = 0;
    virtual smart_ptr<I_Type> get_TypeByID(std::int32_t inID) const = 0;
    virtual smart_ptr<I_Type> CreateType(const String& inName, ETypeCategory inCategory) = 0;
    virtual void DropType(smart_ptr<I_Type> inType) = 0;

    virtual std::uint32_t get_IndexCount() const = 0;
    virtual std::uint32_t get_IndexStyleCount() const = 0;
    virtual ObjectList<I_IndexStyle> get_IndexStyles() const = 0;
    virtual smart_ptr<I_IndexStyle> get_IndexStyle(const String& inName) const = 0;
    virtual smart_ptr<I_IndexStyle> get_IndexStyle(std::uint32_t inPosition) const = 0;
    virtual smart_ptr<I_IndexStyle> get_IndexStyleByID(std::uint32_t inID) const = 0;
    virtual smart_ptr<I_IndexStyle> CreateIndexStyle(const String& inName, bool inTemporary = false) = 0;
    virtual void DropIndexStyle(smart_ptr<I_IndexStyle> inStyle) = 0;

    // Maintenance

    /// True when everything is sound. Without a report the diagnosis stops at its first finding, and may
    /// run on several threads.
    virtual bool Diagnose(I_OStream* ioReport = nullptr, EVerboseLevel inLevel = {}) = 0;
    virtual bool DiagnoseToFile(I_Location* inReportFile, EVerboseLevel inLevel) = 0;
    virtual void Reindex() = 0;
    virtual void Repair() = 0;
    virtual void Compact() = 0;
    virtual void Defragment() = 0;
};

/// A new, closed database object. With inOwnCaches it does not share the process-wide page caches.
smart_ptr<I_Database> CreateDatabase(EStorageType inStorageType = EStorageType::kDefault,
                                     bool inOwnCaches = false);

}  // namespace ork
