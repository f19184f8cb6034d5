#pragma once

#include <span>
#include <utility>
#include <vector>

#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ZShared/Objects/Types.h"
#include "ZShared/Strings/String.h"
#include "ZShared/Unicode/I_Collator.h"

namespace ork {

class I_DatabaseEx;
class I_Encryptor;
class I_Location;
class I_TableEx;

/// Rebuilds the schema of a database in another from its public description, object by object, and, with
/// inWithData, copies its records, link pairs and the pairs of its stores. Records get new RecIDs, one after
/// another in the order of the source's, and object pointers, foreign keys to identity fields and link pairs
/// follow them. Temporary objects are left out. The source is not changed, and is open or closed afterwards
/// as it was. No trigger exists in the target until every record is in place, so none fires.

/// Makes a new database at the location and clones into it; the new database is closed at the end. A file
/// that is already there is refused with "Clone to existed db"; a clone that fails removes what it made.
void CloneDatabase(I_DatabaseEx& ioSource, I_Location& inTarget, bool inWithData);
/// The same with ioNew, a database object of no location and no files, as the new database: an SQL database
/// makes one of its own kind, which can hold the triggers that a plain one cannot.
void CloneDatabase(I_DatabaseEx& ioSource, I_DatabaseEx& ioNew, I_Location& inTarget, bool inWithData);

/// Clones into a created database, opened when it is closed and closed again at the end, which must have no
/// table: else ERR_FEATURE_NOT_SUPPORTED "Clone into a database with tables", before anything changes.
void CloneDatabaseInto(I_DatabaseEx& ioSource, I_DatabaseEx& ioTarget, bool inWithData);

/// What a clone makes of one field, read from it at once, so that it outlives the field's table. In a
/// database clone the copy is the field again, in the target's terms. For a query's column (inForQuery) it is
/// a stored field of the column's plain type with the column's values: a calculated column loses its
/// method, an identity its numbering, and the index comes once the records are in (CreateIndex). A column
/// that shows a stored field keeps that field's default, collation, locale, encoding and encryption.
class FieldClone {
public:
    FieldClone(const I_FieldEx& inField, bool inForQuery);

    String get_Name() const;

    /// The field in ioTarget, whose database supplies the objects that the field names.
    I_FieldEx& Create(I_TableEx& ioTarget) const;
    /// For a query's column, the index it had, built over the records now there; nothing otherwise.
    void CreateIndex(I_FieldEx& ioField) const;

private:
    void ReadSettings(I_FieldEx& inStored);
    void ApplySettings(I_FieldEx& ioField) const;

    /// In a database clone, the field itself, which outlives the copy.
    smart_ptr<I_FieldEx> mSource;

    // For a query's column
    String mName;
    EValueType mType = EValueType::kEmpty;
    FieldFlags mFlags = kFieldNoFlags;
    FieldFlags mIndexFlags = kFieldNoFlags;
    smart_ptr<I_PropertyContainer> mProperties;
    smart_ptr<I_Value> mDefaultValue;
    String mDefaultExpression;
    // Empty or null where the field has no setting of its own
    String mLocaleName;
    String mIOEncoding;
    std::vector<std::pair<EColAttribute, EColAttributeValue>> mCollation;
    smart_ptr<I_Encryptor> mEncryptor;
    smart_ptr<I_Encryptor> mDecryptor;
};

/// The copies of the fields of a table, in their order.
std::vector<FieldClone> DescribeFields(const I_TableEx& inSource, bool inForQuery);

/// Makes the described fields in ioTarget, in their order, and answers each one's field, or null for one that
/// could not be made. A field that cannot be made is logged and left out, unless inForQuery: then the error
/// passes on.
std::vector<I_FieldEx*> CreateFields(std::span<const FieldClone> inFields, I_TableEx& ioTarget,
                                     bool inForQuery);

/// Rebuilds the fields of one table in another, pairing nothing by position: DescribeFields, then
/// CreateFields.
void CloneFields(I_TableEx& inSource, I_TableEx& ioTarget, bool inForQuery);

/// Guards a database that is being made as a copy at inTarget's path: refuses a path where any file of the
/// copy exists already with "Clone to existed db", and, unless dismissed once the copy is whole, closes the
/// copy and removes its files when it goes, so that a half-made copy never passes for one. The copy's own
/// error is the one that passes on. ioTarget outlives the guard.
class StNewCopy : noncopyable {
public:
    StNewCopy(I_DatabaseEx& ioTarget, const String& inPath);
    ~StNewCopy();

    void Dismiss() { mArmed = false; }

private:
    I_DatabaseEx& mTarget;
    String mPath;
    bool mArmed = true;
};

}  // namespace ork
