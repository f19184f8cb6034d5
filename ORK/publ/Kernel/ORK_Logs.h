#pragma once

#include <cstdint>

#include "ORK/publ/Kernel/ORK_GTLS_Var.h"
#include "ZShared/Containers/Array.h"
#include "ZShared/Strings/String.h"

namespace ork {

class I_Location;
class I_OStream;

// Three text logs for developers: warnings, tuning hints and reports. Each is a file in the log folder,
// made when its first line is written. Any thread may log.

inline constexpr char gWarningLogName[] = "Warnings";
inline constexpr char gTuneLogName[] = "Tunes";
inline constexpr char gReportsLogName[] = "Reports";

/// The bits of a log's mode; all are clear when the library is loaded.
inline constexpr std::uint16_t kLogToFile = 0x1;
inline constexpr std::uint16_t kLogToQueryResult = 0x2;

extern GTLS_Var<std::uint16_t, struct WarningsModeTag> gWarningsMode;
extern GTLS_Var<std::uint16_t, struct TunesModeTag> gTunesMode;
extern GTLS_Var<std::uint16_t, struct ReportsModeTag> gReportsMode;

/// The lists that collect the messages of the running query; null unless InitQueryOptions set them.
extern smart_ptr<ArrayOfClasses<String>> gWarnings;
extern smart_ptr<ArrayOfClasses<String>> gTunes;
extern smart_ptr<ArrayOfClasses<String>> gOutputs;

/// Null means the application's folder.
extern smart_ptr<I_Location> pgLogsFolderLocation;

/// A null message writes the label alone.
void LogWarning(const char* inLabel, const char* inMessage = nullptr, bool inFlush = true);
void LogWarning(const char* inLabel, const String& inMessage, bool inFlush = true);
void LogTuneMessage(const char* inLabel, const String& inMessage, bool inFlush = true);
void LogReportMessage(const char* inLabel, const String& inMessage, bool inFlush = true);

/// What a query prints: the message goes to gOutputs, the whole line to the warnings log.
void LogOutputMessage(const char* inLabel, const String& inMessage, bool inFlush = true);

/// The stream of a log, valid until shutdown; null when its file could not be made.
I_OStream* GetWarningsLog();
I_OStream* GetTunesLog();
I_OStream* GetReportsLog();

/// The stamp in the names of this run's log files, or the stamp of a line written now.
/// The text lives until the calling thread's next call.
const char* GetLogTimeStamp(bool inForFileName);

/// A logical clock: every call answers one more than the call before, starting at 1.
std::uint32_t GetTimeStamp();

/// Installs the lists, any of which may be null, and sets kLogToQueryResult to match.
void InitQueryOptions(smart_ptr<ArrayOfClasses<String>> inWarnings, smart_ptr<ArrayOfClasses<String>> inTunes,
                      smart_ptr<ArrayOfClasses<String>> inOutputs);

/// A relative path starts at the application's folder. Logs that are open stay where they are.
/// Does nothing in server mode.
void SetLogFolder(const String& inPath);

/// Keeps the calling thread's warnings out of the log file for its lifetime, around lookups for which
/// finding nothing is normal. It leaves gWarningsMode and the other threads alone.
class StWarningsMuter : noncopyable {
public:
    StWarningsMuter();
    ~StWarningsMuter();
};

}  // namespace ork
