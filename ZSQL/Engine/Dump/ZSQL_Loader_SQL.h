#pragma once

#include "ORK/publ/Sql/ORK_I_SqlDatabase.h"
#include "ZShared/Files/Location.h"

namespace ork::zsql {

/// Runs the statements of an SQL script file one after the other against a database. The text is decoded as
/// one stream, whatever the size of the pieces read, from UTF-16LE, UTF-8 or the encoding named, as its
/// signature says when it has one. A statement runs only once its ';' at top level (outside literals,
/// quoted names, comments and BEGIN ... END blocks) or the end of the file has been read, so no part of one
/// ever runs. Each runs once; a statement that fails, or cannot be parsed, is counted, written to the
/// warnings log with its text, and the load goes on after its end. Memory stays bounded by the longest
/// statement.
class Loader_SQL {
public:
    /// An empty encoding means UTF-8 where the file has no signature.
    /// The markers "$(offset,length)" of long values read from inSideFile.
    Loader_SQL(smart_ptr<I_Location> inDump, I_SqlDatabase& ioDatabase, String inEncoding,
               smart_ptr<I_Location> inSideFile = nullptr);

    DumpResult Load();

private:
    void RunStatement(std::string_view inStatement);

    smart_ptr<I_Location> mDump;
    smart_ptr<I_Location> mSideFile;
    I_SqlDatabase& mDatabase;
    String mEncoding;
    DumpResult mResult;
};

}  // namespace ork::zsql
