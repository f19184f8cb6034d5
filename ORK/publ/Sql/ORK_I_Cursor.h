#pragma once

#include "ORK/publ/Dump/ORK_DelimitedText.h"
#include "ORK/publ/Sql/ORK_SqlTypes.h"
#include "ORK/publ/Table/ORK_I_Table.h"
#include "ZShared/Errors/ErrorCodes.h"

namespace ork {
class ArraySet;
}

namespace ork::zsql {

/// The rows of a query, as a table. The fields are the columns: look them up once, and read them after each
/// move, for as long as the cursor lives.
///
///     const auto name = cursor->get_Field(1);
///     while (cursor->NextRecord()) {
///         Print(name->GetValue()->get_String());
///     }
///
/// A new cursor stands before its first row (get_BOF), though its fields already hold that row. NextRecord
/// past the last row makes get_EOF true. When its database closes, the cursor becomes empty.
class I_Cursor : public Interface<I_Cursor, 1907, I_Table> {
public:
    virtual const String& get_QueryText() const = 0;
    /// As they are in force: a client-side cursor is never read-write.
    virtual CursorOptions get_Options() const = 0;
    /// True under ELockType::kReadOnly and over a join, whose single rows may still be updated.
    virtual bool get_IsReadOnly() const = 0;

    bool CanBookmark() const { return false; }
    bool CanResync() const { return false; }
    bool CanSeek() const { return false; }

    /// The row's number from 1; 0 before the first row, and after a move to a row that does not exist.
    virtual std::uint32_t get_Position() const = 0;
    virtual void put_Position(std::uint32_t inPosition) = 0;

    /// The result table, which serves as long as the cursor lives.
    virtual smart_ptr<I_Table> get_Table() const = 0;
    /// Shows another table instead, and moves the locks to its records.
    virtual void put_Table(smart_ptr<I_Table> inTable) = 0;

    /// The stored record behind the current row.
    virtual RecID get_PrimaryRecID() const = 0;
    /// 1 unless the result is a join.
    virtual std::uint32_t get_JoinedTableCount() const = 0;
    /// The current row's record in a joined table, which is counted from 1.
    virtual RecID get_JoinedRecID(std::uint32_t inTable) const = 0;
    /// A copy of the RecIDs that the rows show; null unless they are a selection from one table.
    virtual smart_ptr<ArraySet> ToArraySet() const = 0;

    /// Locks the current record for this cursor alone, ahead of a change.
    virtual void EditRecord() = 0;

    /// Drops the rows and parses another query for Execute. These two answer a failure's code, else 0, and
    /// get_ErrorCode keeps it until the next Requery.
    virtual ErrorCode Requery(const String& inSqlText) = 0;
    /// Runs the query of the last Requery, if there was one, and loads the first row.
    virtual ErrorCode Execute() = 0;
    virtual ErrorCode get_ErrorCode() const = 0;

    /// The rows as delimited text, as ork::Export writes a table's; answers their number. The cursor's
    /// position stays where it was.
    std::uint32_t Export(std::uint32_t inKind, const I_Location& inTarget,
                         const I_PropertyContainer* inOptions);
    /// Adds a record for each line of the file to the table that the rows are of, as I_TableEx::Import does.
    smart_ptr<ImportResult> Import(std::uint16_t inResultKind, std::uint32_t inKind,
                                   const I_Location& inSource, I_PropertyContainer& ioOptions,
                                   std::int32_t inMaxRecords);
    std::uint32_t Import(std::uint32_t inKind, const I_Location& inSource, I_PropertyContainer& ioOptions,
                         std::int32_t inMaxRecords = 0);
};

}  // namespace ork::zsql
