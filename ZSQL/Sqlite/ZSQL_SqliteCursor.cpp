/*
 * Reads the result rows of an SQLite statement in two ways. The client cursor steps through all
 * rows in its constructor, keeps their cells in SqliteCells and makes values from them once a row
 * is read; the server cursor steps once for each NextRecord and reads the current row at its first
 * get_Value. Both fill one slot per column through Refill, which overwrites a value only while
 * nobody else holds it. The statement pointer is plain and can be cleared, so get_Value and
 * NextRecord pass through CheckValid before they go on. Row numbers count from 1 and columns from
 * 0.
 */
#include "ZSQL/Sqlite/ZSQL_SqliteCursor.h"

#include "ZSQL/Sqlite/ZSQL_SqliteDatabase.h"
#include "ZSQL/Sqlite/ZSQL_SqliteLibrary.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Values/Value_Numeric.h"
#include "ZShared/Values/Value_Raw.h"
#include "ZShared/Values/Value_string.h"

namespace ork::zsql {
namespace {

// Has static lifetime because ItemOr returns a reference, which must not point at a temporary.
const String sEmpty;

// Positions count from 0. With 3 items, position 2 gives the last one and position 3 gives the
// shared string instead of reading past the end.
const String& ItemOr(const std::vector<String>& inItems, std::uint32_t inPosition) {
    return inPosition < inItems.size() ? inItems[inPosition] : sEmpty;
}

/// The value in the slot when nobody else holds it and it is of the type wanted, else a new one there.
template <class Value, class... Arguments>
I_Value& Refill(smart_ptr<I_Value>& ioSlot, EValueType inType, Arguments... inArguments) {
    // The slot itself accounts for one reference, so a count of 2 or more means that a caller kept
    // the value; overwriting it would change what that caller sees. The arguments go only to a new
    // value. A reused one keeps its old state until the caller of Refill overwrites it.
    if (!ioSlot || ioSlot->get_RefCount() != 1 || ioSlot->get_Type() != inType) {
        ioSlot = MakeRef<Value>(inArguments...);
    }
    return *ioSlot;
}

}  // namespace

// Follows SQLite's affinity rules, where the first match wins, so the order of the tests matters.
// "FLOATING POINT" gives INTEGER, because "POINT" contains "INT" and that test comes before the
// one for "FLOA".
String GetSqliteAffinityTypeByName(std::string_view inDeclaredType) {
    String type{std::string(inDeclaredType)};
    type.toUpper();
    if (type.find(u"INT") >= 0) {
        return u"INTEGER";
    }
    if (type.find(u"CHAR") >= 0 || type.find(u"CLOB") >= 0 || type.find(u"TEXT") >= 0) {
        return u"TEXT";
    }
    // A column declared without a type lands here too, as SQLite gives it BLOB affinity and not
    // NUMERIC.
    if (type.isEmpty() || type.find(u"BLOB") >= 0) {
        return u"BLOB";
    }
    if (type.find(u"REAL") >= 0 || type.find(u"FLOA") >= 0 || type.find(u"DOUB") >= 0) {
        return u"REAL";
    }
    // Whatever matched nothing above ends here, for example "DECIMAL(10,2)", "DATE" or "BOOLEAN".
    return u"NUMERIC";
}

SqliteCursor_imp::SqliteCursor_imp(SqliteStatement& inStatement)
    : mStatement(&inStatement), mColumns(inStatement.get_Columns()) {}

std::uint32_t SqliteCursor_imp::get_ColumnCount() const {
    return static_cast<std::uint32_t>(mColumns->mNames.size());
}

const String& SqliteCursor_imp::get_ColumnName(std::uint32_t inColumn) const {
    return ItemOr(mColumns->mNames, inColumn);
}

const String& SqliteCursor_imp::get_ColumnType(std::uint32_t inColumn) const {
    return ItemOr(mColumns->mTypes, inColumn);
}

const String& SqliteCursor_imp::get_ColumnDeclType(std::uint32_t inColumn) const {
    return ItemOr(mColumns->mDeclaredTypes, inColumn);
}

const String& SqliteCursor_imp::get_ColumnTableName(std::uint32_t inColumn) const {
    return ItemOr(mColumns->mTableNames, inColumn);
}

// Unlike the other column names, this one is not in mColumns but is asked of the live handle, so
// it throws once the statement has been detached.
String SqliteCursor_imp::get_ColumnOriginName(std::uint32_t inColumn) const {
    const SqliteStatement& statement = CheckValid();
    return String(Sqlite().sqlite3_column_origin_name(statement.get_Handle(), static_cast<int>(inColumn)));
}

// Gives null after DetachStatement instead of throwing, so a caller can use it to find out whether
// the cursor still has its statement.
smart_ptr<I_SqliteStatement> SqliteCursor_imp::get_Statement() const {
    return mStatement;
}

// DetachStatement sets the pointer to null, so this has to run before mStatement is dereferenced.
// The place is given as "unknown" because the SQL text went with the statement.
SqliteStatement& SqliteCursor_imp::CheckValid() const {
    if (!mStatement) {
        ThrowSqlite(u"unknown", u"SqliteCursor is invalid");
    }
    return *mStatement;
}

// On a detached cursor CheckValid throws first, so the caller gets the "invalid" error and not
// inText.
void SqliteCursor_imp::ThrowHere(const String& inText) const {
    ThrowSqlite(CheckValid().get_CurrentSqlString(), inText);
}

// Uses mStatement unchecked: the caller must have called CheckValid, and the handle must stand on
// a row. The number of slots decides how many columns are read.
void SqliteCursor_imp::ReadRow(std::span<smart_ptr<I_Value>> ioSlots) const {
    const SqliteLibrary& sqlite = Sqlite();
    sqlite3_stmt* handle = mStatement->get_Handle();
    // One hold of the connection's lock for the row, under which its cells are read without a lock each.
    sqlite3_mutex* lock = sqlite.sqlite3_db_mutex(sqlite.sqlite3_db_handle(handle));
    // SQLite gives a null mutex when the connection is not serialized, and entering or leaving a
    // null mutex does nothing. The guard below releases the lock also when making a value throws.
    sqlite.sqlite3_mutex_enter(lock);
    const StOnExit unlock([&] { sqlite.sqlite3_mutex_leave(lock); });
    for (std::size_t column = 0; column < ioSlots.size(); ++column) {
        FillValue(sqlite.sqlite3_column_value(handle, static_cast<int>(column)), ioSlots[column]);
    }
}

void SqliteCursor_imp::FillValue(sqlite3_value* inCell, smart_ptr<I_Value>& ioSlot) {
    const SqliteLibrary& sqlite = Sqlite();
    // The storage class of this cell decides, not the declared type of the column, since SQLite
    // lets them differ from row to row. It is asked before any accessor runs because a text
    // conversion can change what sqlite3_value_type answers.
    switch (sqlite.sqlite3_value_type(inCell)) {
        case SQLITE_INTEGER:
            Refill<Value_llong>(ioSlot, EValueType::kLLong, true)
                .put_LLong(sqlite.sqlite3_value_int64(inCell));
            return;
        case SQLITE_FLOAT:
            Refill<Value_double>(ioSlot, EValueType::kDouble, true)
                .put_Double(sqlite.sqlite3_value_double(inCell));
            return;
        case SQLITE_BLOB: {
            I_Value& value =
                Refill<Value_Raw>(ioSlot, EValueType::kFixedBinary, true, 0u, EValueType::kFixedBinary);
            // The pointer is fetched before the length, the order in which SQLite keeps the two
            // consistent with each other.
            const auto* bytes = static_cast<const std::uint8_t*>(sqlite.sqlite3_value_blob(inCell));
            const int count = sqlite.sqlite3_value_bytes(inCell);
            // An empty BLOB has no bytes, and is no NULL all the same.
            value.put_Data(bytes ? I_Value::Bytes(bytes, static_cast<std::size_t>(count)) : I_Value::Bytes());
            value.put_IsNull(false);
            return;
        }
        case SQLITE_NULL:
            // A NULL cell has no type of its own, so it becomes a null boolean whatever the column
            // declares. In a column that goes 5, NULL, 7 the slot therefore gets a new value
            // object at each change of type.
            Refill<Value_byte>(ioSlot, EValueType::kBoolean, EValueType::kBoolean, true).put_IsNull(true);
            return;
        default: {
            auto& value = static_cast<Value_string&>(Refill<Value_string>(ioSlot, EValueType::kString, true));
            // Most texts are ASCII, which is widened in place; SQLite's own conversion takes a buffer of its
            // own for each cell.
            if (const auto* bytes = reinterpret_cast<const char*>(sqlite.sqlite3_value_text(inCell))) {
                // This counts UTF-8 bytes. For pure ASCII it is also the number of UTF-16 units,
                // which is why the value can be sized with it before the text is widened.
                const auto count = static_cast<std::uint32_t>(sqlite.sqlite3_value_bytes(inCell));
                if (WidenAscii(std::string_view(bytes, count), value.Resize(count).data())) {
                    return;
                }
            }
            // Reached when WidenAscii refuses the text. The conversion to UTF-16 may invalidate
            // the UTF-8 pointer from above, so that one must not be used from here on.
            const auto* text = static_cast<const char16_t*>(sqlite.sqlite3_value_text16(inCell));
            if (text) {
                const int bytes = sqlite.sqlite3_value_bytes16(inCell);
                // The length comes in bytes and the view wants 16-bit units: "né" takes 4 bytes
                // and gives 2 units.
                value.put_String(std::u16string_view(text, static_cast<std::size_t>(bytes) / 2));
                value.put_IsNull(false);
            } else {
                value.put_IsNull(true);
            }
            return;
        }
    }
}

// Runs the whole query before the object exists, so a failing step leaves no cursor with part of
// the rows. Afterwards mCurrent is still 0, and a value can be read only after a move to a row.
SqliteCursor_client::SqliteCursor_client(SqliteStatement& inStatement) : SqliteCursor_imp(inStatement) {
    const SqliteLibrary& sqlite = Sqlite();
    sqlite3_stmt* handle = inStatement.get_Handle();
    const std::uint32_t columns = get_ColumnCount();
    mSlots.resize(columns);
    sqlite3_mutex* lock = sqlite.sqlite3_db_mutex(sqlite.sqlite3_db_handle(handle));
    int result = sqlite.sqlite3_step(handle);
    for (; result == SQLITE_ROW; result = sqlite.sqlite3_step(handle)) {
        // The lock is held for the cells of one row and not across the steps, so other threads
        // that use the connection get in between rows.
        sqlite.sqlite3_mutex_enter(lock);
        const StOnExit unlock([&] { sqlite.sqlite3_mutex_leave(lock); });
        for (std::uint32_t column = 0; column < columns; ++column) {
            // Cells are appended row by row without gaps. LoadSlots and get_Rows rely on this when
            // they compute a cell's index from its row and column.
            mCells.Keep(sqlite.sqlite3_column_value(handle, static_cast<int>(column)));
        }
        ++mRowCount;
    }
    if (result != SQLITE_DONE) {
        // A busy, locked, corrupt or failing step must not pass for the end of the rows.
        const String where(sqlite.sqlite3_sql(handle));
        const String message(sqlite.sqlite3_errmsg(sqlite.sqlite3_db_handle(handle)));
        // The message is copied before the reset, which may change the connection's error state.
        // The reset ends the failed run, so that the statement does not go on holding its locks.
        sqlite.sqlite3_reset(handle);
        ThrowSqlite(where, message);
    }
}

// Sorts cells by type as FillValue does, but copies them into flat buffers instead of making a
// value object for each cell.
void SqliteCells::Keep(sqlite3_value* inCell) {
    const SqliteLibrary& sqlite = Sqlite();
    Cell cell;
    cell.type = sqlite.sqlite3_value_type(inCell);
    // The number and the offset share a union, so the stored type tells which member may be read
    // later. For text and BLOB cells that is the offset.
    switch (cell.type) {
        case SQLITE_INTEGER: cell.integer = sqlite.sqlite3_value_int64(inCell); break;
        case SQLITE_FLOAT: cell.real = sqlite.sqlite3_value_double(inCell); break;
        case SQLITE_BLOB: {
            const auto* bytes = static_cast<const std::uint8_t*>(sqlite.sqlite3_value_blob(inCell));
            const auto count = static_cast<std::uint32_t>(sqlite.sqlite3_value_bytes(inCell));
            cell.offset = mBytes.size();
            // SQLite gives a null pointer for an empty BLOB; the length of 0 then makes the insert
            // below an empty range.
            cell.length = bytes ? count : 0;
            mBytes.insert(mBytes.end(), bytes, bytes + cell.length);
            break;
        }
        case SQLITE_NULL: break;
        default: {
            // Counts UTF-16 units, not bytes. After "ab" and "cde" the buffer holds "abcde", with
            // offsets 0 and 2 and lengths 2 and 3.
            cell.offset = mTexts.size();
            if (const auto* bytes = reinterpret_cast<const char*>(sqlite.sqlite3_value_text(inCell))) {
                const auto count = static_cast<std::uint32_t>(sqlite.sqlite3_value_bytes(inCell));
                mTexts.resize(cell.offset + count);
                if (WidenAscii(std::string_view(bytes, count), mTexts.data() + cell.offset)) {
                    cell.length = count;
                    break;
                }
                // Gives back the room taken for the attempt, so that the append below starts at
                // cell.offset. For "é" 2 units were reserved, one per UTF-8 byte, but only 1 is
                // appended.
                mTexts.resize(cell.offset);
            }
            if (const auto* text = static_cast<const char16_t*>(sqlite.sqlite3_value_text16(inCell))) {
                cell.length = static_cast<std::uint32_t>(sqlite.sqlite3_value_bytes16(inCell)) / 2;
                mTexts.append(text, cell.length);
            } else {
                // With no text to be had the cell is kept as NULL, so Fill and ViewOf do not look
                // at its offset.
                cell.type = SQLITE_NULL;
            }
            break;
        }
    }
    // NULL cells are added as well; leaving one out would shift the index of every cell after it.
    mCells.push_back(cell);
}

// Needs neither the statement nor a lock, because it reads only the copies. The index is not
// checked, so it must be below get_Count().
void SqliteCells::Fill(std::size_t inCell, smart_ptr<I_Value>& ioSlot) const {
    const Cell& cell = mCells[inCell];
    switch (cell.type) {
        case SQLITE_INTEGER:
            Refill<Value_llong>(ioSlot, EValueType::kLLong, true).put_LLong(cell.integer);
            return;
        case SQLITE_FLOAT:
            Refill<Value_double>(ioSlot, EValueType::kDouble, true).put_Double(cell.real);
            return;
        case SQLITE_BLOB: {
            I_Value& value =
                Refill<Value_Raw>(ioSlot, EValueType::kFixedBinary, true, 0u, EValueType::kFixedBinary);
            value.put_Data(I_Value::Bytes(mBytes.data() + cell.offset, cell.length));
            value.put_IsNull(false);
            return;
        }
        case SQLITE_NULL:
            Refill<Value_byte>(ioSlot, EValueType::kBoolean, EValueType::kBoolean, true).put_IsNull(true);
            return;
        default:
            // An empty text kept last has an offset equal to the buffer's size, which substr still
            // accepts.
            Refill<Value_string>(ioSlot, EValueType::kString, true)
                .put_String(std::u16string_view(mTexts).substr(cell.offset, cell.length));
            return;
    }
}

// The text view points into mTexts and holds only until the next Keep or Clear. A BLOB is reported
// by its type alone, without its bytes.
SqliteCells::View SqliteCells::ViewOf(std::size_t inCell) const {
    const Cell& cell = mCells[inCell];
    switch (cell.type) {
        case SQLITE_INTEGER: return {cell.type, cell.integer, 0, {}};
        case SQLITE_FLOAT: return {cell.type, 0, cell.real, {}};
        case SQLITE_TEXT:
            return {cell.type, 0, 0, std::u16string_view(mTexts).substr(cell.offset, cell.length)};
        default: return {cell.type, 0, 0, {}};
    }
}

// All three go together, since the offsets in the cells refer to the two buffers.
void SqliteCells::Clear() {
    mCells.clear();
    mTexts.clear();
    mBytes.clear();
}

// Moves the slots from row mSlotRow to row mCurrent. If the host keeps the value of row 2, column
// 0 and moves to row 3 and back, the value waits in mHeld under {2, 0} and returns to its slot, so
// the host meets the same object again.
void SqliteCursor_client::LoadSlots() {
    const std::uint32_t columns = get_ColumnCount();
    for (std::uint32_t column = 0; column < columns; ++column) {
        smart_ptr<I_Value>& slot = mSlots[column];
        // A value that the host still holds stays the value of its cell.
        if (slot && slot->get_RefCount() > 1) {
            mHeld[{mSlotRow, column}] = std::move(slot);
        }
        if (const auto held = mHeld.find({mCurrent, column}); held != mHeld.end()) {
            slot = std::move(held->second);
            mHeld.erase(held);
        } else {
            // Rows count from 1 and cells from 0: with 4 columns, row 3 and column 1 give cell (3
            // - 1) * 4 + 1 = 9. Widening to size_t keeps the product from wrapping at 32 bits.
            mCells.Fill((mCurrent - 1) * std::size_t{columns} + column, slot);
        }
    }
    // Set last, because the loop still needs the old row number as the key for the values that it
    // parks.
    mSlotRow = mCurrent;
}

const smart_ptr<SqliteRows>& SqliteCursor_client::get_Rows() {
    if (mRows) {
        return mRows;
    }
    // Made once asked for, of the values that the host may hold already, and served from then on.
    const std::uint32_t columns = get_ColumnCount();
    auto rows = MakeRef<SqliteRows>();
    rows->get_Items().reserve(mRowCount);
    for (std::uint32_t row = 1; row <= mRowCount; ++row) {
        auto values = MakeRef<SqliteValues>();
        values->get_Items().resize(columns);
        for (std::uint32_t column = 0; column < columns; ++column) {
            smart_ptr<I_Value>& value = values->get_Items()[column];
            // Before the first LoadSlots mSlotRow is 0, which matches no row here. Sharing the
            // slot's object means that a value the host already holds is the same one that it
            // finds in the rows.
            if (row == mSlotRow && mSlots[column]) {
                value = mSlots[column];
            } else if (const auto held = mHeld.find({row, column}); held != mHeld.end()) {
                value = held->second;
            } else {
                mCells.Fill((row - 1) * std::size_t{columns} + column, value);
            }
        }
        rows->AddItem(std::move(values));
    }
    // Assigned once all rows are complete, so an exception on the way leaves the cells, slots and
    // held values as they were. From here on get_Value reads mRows, and the cells are not needed
    // again.
    mRows = std::move(rows);
    mHeld.clear();
    mCells = {};
    return mRows;
}

std::uint32_t SqliteCursor_client::get_RecordCount() const {
    CheckValid();
    return mRowCount;
}

std::uint32_t SqliteCursor_client::get_CurrentRecord() const {
    CheckValid();
    return mCurrent;
}

// A number outside 1 to mRowCount is refused and leaves the current row where it was.
bool SqliteCursor_client::put_CurrentRecord(std::uint32_t inRecord) {
    CheckValid();
    if (inRecord < 1 || inRecord > mRowCount) {
        return false;
    }
    mCurrent = inRecord;
    return true;
}

bool SqliteCursor_client::FirstRecord() {
    CheckValid();
    if (mRowCount == 0) {
        return false;
    }
    mCurrent = 1;
    return true;
}

// On an empty result this sets the current row to 0 and answers false.
bool SqliteCursor_client::LastRecord() {
    CheckValid();
    mCurrent = mRowCount;
    return mCurrent != 0;
}

// Starting from 0 the first call goes to row 1, so a loop on NextRecord alone visits all rows. At
// the last row it answers false and stays there.
bool SqliteCursor_client::NextRecord() {
    CheckValid();
    if (mCurrent >= mRowCount) {
        return false;
    }
    ++mCurrent;
    return true;
}

// Stops at row 1; it does not go back to the position before the first row.
bool SqliteCursor_client::PrevRecord() {
    CheckValid();
    if (mCurrent <= 1) {
        return false;
    }
    --mCurrent;
    return true;
}

smart_ptr<I_Value> SqliteCursor_client::get_Value(std::uint32_t inColumn) {
    CheckValid();
    if (inColumn >= get_ColumnCount()) {
        ThrowHere(u"inColumnIndex is out of bound");
    }
    if (mCurrent == 0) {
        ThrowHere(u"No current record.");
    }
    if (mRows) {
        // Both lists count from 1, while inColumn counts from 0.
        return mRows->get_ItemAt(mCurrent)->get_ItemAt(inColumn + 1);
    }
    // Moving the cursor only changes a number; the values are made here, once one of the row is
    // asked for.
    if (mSlotRow != mCurrent) {
        LoadSlots();
    }
    return mSlots[inColumn];
}

SqliteCursor_server::SqliteCursor_server(SqliteStatement& inStatement)
    : SqliteCursor_imp(inStatement), mSlots(get_ColumnCount()) {}

// Resets the cursor's own state and leaves the handle alone. The columns are fetched again and the
// slots follow their count, while values already in the slots stay there for Refill to reuse.
bool SqliteCursor_server::Restart() {
    mColumns = CheckValid().get_Columns();
    mSlots.resize(get_ColumnCount());
    mPosition = EPosition::kBeforeFirst;
    mIsRowRead = false;
    return true;
}

void SqliteCursor_server::Refuse(const char* inOperation) const {
    ThrowHere(String(inOperation).append(u" is not supported for server-side cursors"));
}

// Refuse does not return, so this method and the other refused ones need no return value.
std::uint32_t SqliteCursor_server::get_RecordCount() const {
    Refuse("get_RecordCount()");
}

std::uint32_t SqliteCursor_server::get_CurrentRecord() const {
    Refuse("get_CurrentRecord()");
}

bool SqliteCursor_server::put_CurrentRecord(std::uint32_t /*inRecord*/) {
    Refuse("put_CurrentRecord()");
}

bool SqliteCursor_server::FirstRecord() {
    Refuse("FirstRecord()");
}

bool SqliteCursor_server::LastRecord() {
    Refuse("LastRecord()");
}

bool SqliteCursor_server::PrevRecord() {
    Refuse("PrevRecord()");
}

bool SqliteCursor_server::NextRecord() {
    SqliteStatement& statement = CheckValid();
    // Stepping past the end would run the query again from its start.
    if (mPosition == EPosition::kAfterLast) {
        return false;
    }
    const SqliteLibrary& sqlite = Sqlite();
    sqlite3_stmt* handle = statement.get_Handle();
    const int result = sqlite.sqlite3_step(handle);
    if (result == SQLITE_ROW) {
        mPosition = EPosition::kOnRow;
        mIsRowRead = false;
        return true;
    }
    // Set before the error is thrown, so that after a failed step the next call answers false and
    // does not run the query again.
    mPosition = EPosition::kAfterLast;
    if (result != SQLITE_DONE) {
        SqliteDatabase* database = statement.get_SqliteDatabase();
        const String message(sqlite.sqlite3_errmsg(sqlite.sqlite3_db_handle(handle)));
        sqlite.sqlite3_reset(handle);
        ThrowSqlite(database ? database->get_Name() : String(u"unknown"), message);
    }
    return false;
}

smart_ptr<I_Value> SqliteCursor_server::get_Value(std::uint32_t inColumn) {
    SqliteStatement& statement = CheckValid();
    if (inColumn >= get_ColumnCount()) {
        statement.ThrowSqliteError();
    }
    if (mPosition != EPosition::kOnRow) {
        ThrowHere(u"No current record.");
    }
    // The whole row is read at its first value.
    if (!mIsRowRead) {
        ReadRow(mSlots);
        // Set after the read, so that a row whose reading threw is read again at the next call.
        mIsRowRead = true;
    }
    return mSlots[inColumn];
}

// Gives null for a server cursor, which keeps no rows, and for a null pointer.
smart_ptr<SqliteRows> GetSqliteClientCursorStorage(smart_ptr<I_SqliteCursor> inCursor) {
    auto* client = dynamic_cast<SqliteCursor_client*>(inCursor.get());
    return client ? client->get_Rows() : nullptr;
}

}  // namespace ork::zsql
