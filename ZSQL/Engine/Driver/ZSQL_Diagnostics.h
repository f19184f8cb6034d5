#pragma once

#include "ZShared/Errors/ErrorCodes.h"
#include "ZShared/Objects/Types.h"

namespace ork {
class Node_Explain;
class String;
class xException;
}  // namespace ork

// What the engine tells the logs and the host about the statements that it runs. No text leaves here with a
// password or a key in it.

namespace ork::zsql {

class QueryResult;
struct SqlEnvironment;

/// The text with '***' in the place of every password and encryption key.
String MaskSecrets(const String& inSqlText);

/// Both do nothing while the tunes are off.
void LogSqlToTunes(const String& inSqlText, bool inFoundInPool);
void LogExplainToTunes(const Node_Explain& inExplain);

/// Warns, while warnings are on, of the bind values that no marker of the statement names.
void WarnOfUnusedBinds(const SqlEnvironment& inEnvironment);

/// Sets @@LastException, @@LastErrorNumber, @@LastErrorMessage and @@LastErrorQuery, and keeps a copy of the
/// error for the calling client.
void SetErrorVariables(const String& inSqlText, const xException& inError);

/// Throws again the calling client's last error, as it was, when its code is inCode; else does nothing.
void RaiseLastError(ErrorCode inCode);

/// Forgets the last error of every client, as if none had run a statement yet.
void ForgetLastErrors();

/// Collects the log messages of the scope in the lists of a result.
class StMessageCollector : noncopyable {
public:
    explicit StMessageCollector(const QueryResult& inResult);
    ~StMessageCollector();
};

}  // namespace ork::zsql
