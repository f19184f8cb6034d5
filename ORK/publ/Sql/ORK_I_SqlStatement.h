#pragma once

#include <string_view>

#include "ORK/publ/Sql/ORK_QueryResult.h"

namespace ork::zsql {

class I_SqlDatabase;

/// A text that is parsed once and run many times. Each run sees the current data and the values bound by
/// then. It is prepared again, by itself, when the schema or the types of the values have changed.
///
/// When its database closes the statement becomes invalid, and running it fails.
class I_SqlStatement : public Interface<I_SqlStatement, 1910> {
public:
    virtual const String& get_SqlString() const = 0;
    /// Null once the statement is invalid.
    virtual smart_ptr<I_SqlDatabase> get_SqlDatabase() const = 0;

    // Binding works on the last row. Positions count from 0, and a value keeps the type it was bound with.

    virtual void BindNull(std::uint32_t inPosition) = 0;
    virtual void BindBoolean(std::uint32_t inPosition, bool inValue) = 0;
    virtual void BindByte(std::uint32_t inPosition, std::uint8_t inValue) = 0;
    virtual void BindUShort(std::uint32_t inPosition, std::uint16_t inValue) = 0;
    virtual void BindShort(std::uint32_t inPosition, std::int16_t inValue) = 0;
    virtual void BindULong(std::uint32_t inPosition, std::uint32_t inValue) = 0;
    virtual void BindLong(std::uint32_t inPosition, std::int32_t inValue) = 0;
    virtual void BindULLong(std::uint32_t inPosition, std::uint64_t inValue) = 0;
    virtual void BindLLong(std::uint32_t inPosition, std::int64_t inValue) = 0;
    virtual void BindFloat(std::uint32_t inPosition, float inValue) = 0;
    virtual void BindDouble(std::uint32_t inPosition, double inValue) = 0;
    virtual void BindString(std::uint32_t inPosition, std::u16string_view inText) = 0;
    virtual void BindBinary(std::uint32_t inPosition, const void* inBytes, std::uint32_t inLength) = 0;
    /// Takes a copy; null binds NULL.
    virtual void BindValue(std::uint32_t inPosition, const smart_ptr<I_Value>& inValue) = 0;
    /// Binds each value at its position.
    virtual void BindRow(const smart_ptr<BindValues>& inValues) = 0;

    /// Makes a batch, or a longer one: the new row starts as a copy of the first.
    virtual void AddBindingRow() = 0;
    /// Replaces all rows. The statement shares them with the caller.
    virtual void put_Bindings(smart_ptr<BindRows> inRows) = 0;
    virtual void ClearBindings() = 0;

    /// Runs the text once for each row, and answers the number of affected records.
    virtual std::uint32_t SqlExecute() = 0;

    // These refuse a batch. See I_SqlDatabase.

    virtual smart_ptr<I_Cursor> SqlSelect(CursorOptions inCursor = {}) = 0;
    virtual smart_ptr<QueryResult> SqlQuery(CursorOptions inCursor = {}) = 0;
    virtual smart_ptr<QueryResult> SqlQueryEx(std::uint16_t inOptions, CursorOptions inCursor = {}) = 0;
};

}  // namespace ork::zsql
