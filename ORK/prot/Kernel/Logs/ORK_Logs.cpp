/*
 * Sends warnings, tune messages, report messages and output messages to lists in memory, to log
 * files, or to both. InitQueryOptions installs the lists, which all threads share under
 * gListsMutex, and the mode variables decide whether a file is written. The list and the file are
 * independent: a message can be collected while its file is off. Report messages go to their file
 * alone.
 */
#include "ORK/publ/Kernel/ORK_Logs.h"

#include <limits>

#include "ORK/prot/Kernel/Logs/ORK_LogFile.h"
#include "ORK/publ/Kernel/ORK_Statistics.h"

namespace ork {

GTLS_Var<std::uint16_t, WarningsModeTag> gWarningsMode;
GTLS_Var<std::uint16_t, TunesModeTag> gTunesMode;
GTLS_Var<std::uint16_t, ReportsModeTag> gReportsMode;

// A null list means that nobody collects that kind of message.
smart_ptr<ArrayOfClasses<String>> gWarnings;
smart_ptr<ArrayOfClasses<String>> gTunes;
smart_ptr<ArrayOfClasses<String>> gOutputs;

namespace {

using MessageList = smart_ptr<ArrayOfClasses<String>>;

/// A statement may warn once for each record, with texts from the data.
constexpr std::uint32_t kMaxCollectedWarnings = 40'000;
constexpr std::uint32_t kNoLimit = std::numeric_limits<std::uint32_t>::max();

template <class Mode>
void SetModeBit(Mode& ioMode, std::uint16_t inBit, bool inIsSet) {
    // The other bits stay as they are: clearing 0b100 in 0b101 leaves 0b001. The cast is needed
    // because the bit operators widen to int.
    ioMode.put(static_cast<std::uint16_t>(inIsSet ? ioMode.get() | inBit : ioMode.get() & ~inBit));
}

// Taking the variable as a template argument yields a plain function without parameters, as
// Description::switchOff requires.
template <auto& kMode>
void SwitchFileOff() {
    SetModeBit(kMode, kLogToFile, false);
}

LogFile gWarningsFile({gWarningLogName, "warnings from Quillfern engine", "WarningMode",
                       SwitchFileOff<gWarningsMode>});
LogFile gTunesFile({gTuneLogName, "tune info from Quillfern engine", "TuneMode", SwitchFileOff<gTunesMode>});
LogFile gReportsFile({gReportsLogName, "warnings from Quillfern reports", "ReportLogMode",
                      SwitchFileOff<gReportsMode>});

/// Guards the three lists.
std::mutex gListsMutex;

// A count rather than a flag, so that muters can nest; being per thread, it leaves the warnings of
// other threads alone.
thread_local unsigned gMuterCount = 0;

bool AreWarningsWritten() {
    return gMuterCount == 0 && (gWarningsMode.get() & kLogToFile) != 0;
}

void Collect(const MessageList& ioList, const char* inLabel, const String& inMessage, std::uint32_t inLimit) {
    const std::lock_guard lock(gListsMutex);
    // The count is tested under the same lock as the adding, so threads cannot overshoot the limit
    // together. At a limit of 40,000 the 40,001st message is dropped from the list, though it may
    // still reach the file.
    if (ioList && ioList->get_Count() < inLimit) {
        ioList->AddItem(String(inLabel) + " : " + inMessage);
    }
}

void Warn(const char* inLabel, const String* inMessage, bool inFlush, std::uint32_t inListLimit) {
    gKernelStatistics.Increment(Kernel_Statistics::kWarnings);
    // Runs before the muter is consulted, so muted warnings are still counted and collected. A
    // null message is collected as an empty text after the label.
    Collect(gWarnings, inLabel, inMessage ? *inMessage : String::sEmpty, inListLimit);
    if (AreWarningsWritten()) {
        gWarningsFile.WriteLine(inLabel, inMessage, inFlush);
    }
}

}  // namespace

void LogWarning(const char* inLabel, const char* inMessage, bool inFlush) {
    const String message(inMessage);
    // Only the String overload is capped; warnings given as plain characters are collected without
    // limit.
    Warn(inLabel, inMessage ? &message : nullptr, inFlush, kNoLimit);
}

void LogWarning(const char* inLabel, const String& inMessage, bool inFlush) {
    Warn(inLabel, &inMessage, inFlush, kMaxCollectedWarnings);
}

void LogTuneMessage(const char* inLabel, const String& inMessage, bool inFlush) {
    // Tune messages raise the same counter as warnings.
    gKernelStatistics.Increment(Kernel_Statistics::kWarnings);
    Collect(gTunes, inLabel, inMessage, kNoLimit);
    if ((gTunesMode.get() & kLogToFile) != 0) {
        gTunesFile.WriteLine(inLabel, &inMessage, inFlush);
    }
}

void LogReportMessage(const char* inLabel, const String& inMessage, bool inFlush) {
    if ((gReportsMode.get() & kLogToFile) != 0) {
        gReportsFile.WriteLine(inLabel, &inMessage, inFlush);
    }
}

void LogOutputMessage(const char* inLabel, const String& inMessage, bool inFlush) {
    // The lock lasts to the end of this if statement, so it is released before the file is
    // written. The text is collected without its label.
    if (const std::lock_guard lock(gListsMutex); gOutputs) {
        gOutputs->AddItem(inMessage);
    }
    // Unlike in Warn, the counter rises only when the message is due for the file.
    if (AreWarningsWritten()) {
        gKernelStatistics.Increment(Kernel_Statistics::kWarnings);
        gWarningsFile.WriteLine(inLabel, &inMessage, inFlush);
    }
}

I_OStream* GetWarningsLog() {
    // Opens the file if need be, whatever the mode bit says.
    return gWarningsFile.GetStream();
}

I_OStream* GetTunesLog() {
    return gTunesFile.GetStream();
}

I_OStream* GetReportsLog() {
    return gReportsFile.GetStream();
}

std::uint32_t GetTimeStamp() {
    static std::atomic<std::uint32_t> sLogicalClock = 0;
    // A logical clock, not a time of day: the first call gives 1, and concurrent calls get
    // different numbers until 32 bits wrap round.
    return ++sLogicalClock;
}

void InitQueryOptions(MessageList inWarnings, MessageList inTunes, MessageList inOutputs) {
    const std::lock_guard lock(gListsMutex);
    gWarnings = std::move(inWarnings);
    gTunes = std::move(inTunes);
    gOutputs = std::move(inOutputs);
    // The bit follows whether a list was given, so passing null also turns it off. Outputs have no
    // such bit.
    SetModeBit(gWarningsMode, kLogToQueryResult, static_cast<bool>(gWarnings));
    SetModeBit(gTunesMode, kLogToQueryResult, static_cast<bool>(gTunes));
}

void ShutDownLogs() {
    gTunesFile.Close();
    gWarningsFile.Close();
    gReportsFile.Close();
    // Comes after the files are closed, so that a log used again gets a new stamp; with the folder
    // reset too, it goes to the application's location unless a folder is set first.
    ForgetLogFileStamp();
    pgLogsFolderLocation.reset();
}

StWarningsMuter::StWarningsMuter() {
    ++gMuterCount;
}

StWarningsMuter::~StWarningsMuter() {
    --gMuterCount;
}

}  // namespace ork
