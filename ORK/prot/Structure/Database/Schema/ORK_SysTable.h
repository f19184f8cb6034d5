#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ORK/publ/Field/ORK_FieldTypes.h"
#include "ORK/publ/Link/ORK_LinkTypes.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Unknown.h"
#include "ZShared/Strings/String.h"
#include "ZShared/Values/ValueType.h"

namespace ork {

class I_DatabaseEx;
class I_FieldEx;
class I_TableEx;

/// What the schema's two tables have in common. They are ordinary tables of the database, but defined in
/// code, and with text settings that never follow the database's.
class SysTable : noncopyable {
public:
    /// The longest text of a short text column.
    static constexpr int kShortTextLength = 504;

    I_TableEx& get_Table() const { return mTable; }

    /// Refuses the database as a damaged file, naming the file that holds the schema's records.
    [[noreturn]] void ThrowDamaged() const;

    /// Answers inUse, a read or write of the table's records. The storage finds a page, a list of pages or a
    /// map of segments that cannot be as it stands with an internal error of its own kind; the schema is what
    /// the open must read, so such damage in its files is a damaged database, and is refused as one.
    template <class Use>
    decltype(auto) UseStored(Use&& inUse) const {
        try {
            return inUse();
        } catch (const xInternalError& error) {
            RefuseIfDamaged(error);
            throw;
        }
    }

protected:
    /// Makes the table object, without files. ioDatabase owns it.
    SysTable(I_DatabaseEx& ioDatabase, const String& inName);

    I_FieldEx& AddNumberField(const String& inName, EValueType inType, FieldFlags inFlags);
    I_FieldEx& AddShortTextField(const String& inName, FieldFlags inFlags);
    I_FieldEx& AddLongTextField(const String& inName);
    I_FieldEx& AddPointerField(const String& inName, I_TableEx& inTarget, EOnDeletion inOnDeletion);

    void CreateStorage();
    /// After a crash this also rebuilds the indexes. A unique index that the open must build again and that
    /// meets two records of one key refuses the database as damaged.
    void OpenStorage();

    /// In ascending order.
    std::vector<RecID> AllRecords() const;
    static std::vector<std::int64_t> ReadColumn(I_FieldEx& inField, std::span<const RecID> inRecords);

    I_DatabaseEx& mDatabase;
    I_TableEx& mTable;

private:
    void UseEncodingOfVolume();
    /// Throws the refusal where inError is the storage's finding of damage, and returns otherwise.
    void RefuseIfDamaged(const xInternalError& inError) const;
};

}  // namespace ork
