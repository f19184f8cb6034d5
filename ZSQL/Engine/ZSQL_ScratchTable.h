#pragma once

#include <vector>

#include "ORK/publ/Field/ORK_FieldTypes.h"
#include "ORK/publ/Table/ORK_TableTypes.h"
#include "ZShared/Objects/Unknown.h"
#include "ZShared/Values/ValueType.h"

namespace ork {
class I_DatabaseEx;
class I_TableEx;
class I_Value;
class String;
struct ValueOptions;
class TableOnValues;
class ValueField;
enum class EStorageType : std::uint32_t;
}  // namespace ork

namespace ork::zsql {

/// The columns of results in memory that went, kept on each thread for the next results: a statement that
/// lists things makes and drops its columns at every run, and making and dropping a column costs more than
/// its rows. A column is kept only when nothing but its table held it, nor changed it, and is found again by
/// its type, flags and length and by its name: a name that lasts (LastingName) by its address, a column's own
/// name, kept only where the table's maker asks for it, by its text.
class SpareColumns {
public:
    ~SpareColumns();

    /// Null once the thread's spares are gone, as they are when it ends. Each call costs a look-up of the
    /// thread's own data.
    static SpareColumns* OfThisThread();

    /// A column that a table gave back, of that name, type, flags and reported length, to be restarted
    /// (ValueField::Restart) before it is added; null when none is kept.
    smart_ptr<ValueField> Take(const String& inName, EValueType inType, FieldFlags inFlags,
                               std::uint32_t inMaxLength);
    /// The same for a column that bears a name of its own, of that text.
    smart_ptr<ValueField> TakeOwnNamed(std::u16string_view inName, EValueType inType, FieldFlags inFlags,
                                       std::uint32_t inMaxLength);
    /// Keeps the columns of a table in memory that has left its database and that only the caller holds;
    /// those of a name of their own only when inWithOwnNames, for a maker that takes them by TakeOwnNamed.
    void Keep(const TableOnValues& inRows, bool inWithOwnNames = false);
    /// Lets go of the columns kept, for a caller whose next results must find none of the last ones'.
    void LetGo() { mColumns.clear(); }

    /// A value as CreateValue makes it of inType and inOptions, which name no format nor enumeration, but
    /// without a localizable: what a kept column's value is set back to (I_Value::ResetLike), made once.
    const I_Value& ModelOf(EValueType inType, const ValueOptions& inOptions);

private:
    template <class IsNamed>
    smart_ptr<ValueField> TakeWhere(const IsNamed& inIsNamed, EValueType inType, FieldFlags inFlags,
                                    std::uint32_t inMaxLength);

    /// So many columns at most: those of a few results.
    static constexpr std::size_t kMostKept = 64;

    struct Model {
        EValueType type;
        bool isNullable;
        std::uint32_t maxLength;
        smart_ptr<I_Value> value;
    };

    std::vector<Model> mModels;
    /// The oldest first; the columns of one table last first.
    std::vector<smart_ptr<ValueField>> mColumns;
};

/// Holds a table in memory of a statement's result that is in no list of its database, as a cursor over it
/// holds this object, and gives the table's columns to the thread's spares, those of names of their own too,
/// when this object goes as the last holder of the table.
class SparesOnRelease final : public RefCounted<> {
public:
    explicit SparesOnRelease(TableOnValues& ioRows);
    ~SparesOnRelease() override;

private:
    const smart_ptr<TableOnValues> mRows;
};

/// A table of the database's own list that holds a statement's result, and leaves the list when this object
/// goes. A cursor over the table holds this object, so that the table lives as long as the cursor does.
///
/// The table takes a "tmp_table_" name of its own and is an internal temporary table. inDatabase outlives
/// this object.
class ScratchTable final : public RefCounted<> {
public:
    /// A stored table, with fields that the maker creates and records that it adds: for results that may
    /// be larger than memory.
    ScratchTable(I_DatabaseEx& ioDatabase, EStorageType inStorageType);
    /// Rows in memory, which the maker writes column by column: a table in memory that costs little to
    /// make and to drop. Its columns are kept for the next such table when it goes (SpareColumns).
    explicit ScratchTable(I_DatabaseEx& ioDatabase);
    ~ScratchTable() override;

    I_TableEx& get_Table() const { return *mTable; }
    /// Only of rows in memory.
    TableOnValues& get_Rows() const { return *mRows; }

private:
    I_DatabaseEx& mDatabase;
    const smart_ptr<I_TableEx> mTable;
    TableOnValues* const mRows = nullptr;
};

}  // namespace ork::zsql
