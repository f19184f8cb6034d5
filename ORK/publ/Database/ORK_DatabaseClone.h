#pragma once

#include "ZShared/Objects/Types.h"
#include "ZShared/Strings/String.h"

namespace ork {

class I_DatabaseEx;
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

/// Clones into a created database, opened when it is closed and closed again at the end, which must have no
/// table: else ERR_FEATURE_NOT_SUPPORTED "Clone into a database with tables", before anything changes.
void CloneDatabaseInto(I_DatabaseEx& ioSource, I_DatabaseEx& ioTarget, bool inWithData);

/// Rebuilds the fields of one table in another, pairing nothing by position. A field that cannot be made
/// is logged and left out, unless inForQuery: then the error passes on. For a query the calculated fields
/// become stored ones.
void CloneFields(I_TableEx& inSource, I_TableEx& ioTarget, bool inForQuery);

/// Guards a database that is being made as a copy at inTarget's path: refuses a path whose main file exists
/// already with "Clone to existed db", and, unless dismissed once the copy is whole, closes the copy and
/// removes its files when it goes, so that a half-made copy never passes for one. The copy's own error is the
/// one that passes on. ioTarget outlives the guard.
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
