/*
 * Makes log files on first use and writes time-stamped lines to them. WriteLine gets its stream
 * from GetStream, which has Open create the file and write the banner on the first call. Each
 * LogFile has a lock of its own, while the folder and the file stamp are common to all logs and
 * guarded by gFolderMutex, which is taken inside a log's lock.
 */
#include "ORK/prot/Kernel/Logs/ORK_LogFile.h"

#include <array>
#include <cstdio>

#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Platform/Clock.h"
#include "ZShared/Streams/TextStreams.h"

namespace ork {
namespace {

constexpr int kBannerWidth = 65;

/// Guards pgLogsFolderLocation and the stamp of the files.
std::mutex gFolderMutex;
std::string gFileStamp;

std::string FormatCurrentTime() {
    const LocalTime now = GetLocalTime();
    std::array<char, 80> text;
    // The precisions pad with zeros, so 9:05:02 ends the text with 090502 and names with the same
    // prefix sort by time.
    std::snprintf(text.data(), text.size(), "%.4d%.2d%.2d_%.2d%.2d%.2d", now.year, now.month, now.day,
                  now.hour, now.minute, now.second);
    return text.data();
}

smart_ptr<I_Location> PrepareLogFolder() {
    const std::lock_guard lock(gFolderMutex);
    if (!pgLogsFolderLocation) {
        return I_Disk_Location::GetAppLocation();
    }
    // Outside server mode the prepared location replaces the stored one; in server mode the stored
    // one is used as it stands.
    if (!gKernelInServerMode) {
        pgLogsFolderLocation = PrepareAppRelativeFolderLocation(*pgLogsFolderLocation);
    }
    return pgLogsFolderLocation;
}

}  // namespace

smart_ptr<I_Location> pgLogsFolderLocation;

void SetLogFolder(const String& inPath) {
    const std::lock_guard lock(gFolderMutex);
    // In server mode the path is ignored.
    if (!gKernelInServerMode) {
        pgLogsFolderLocation = CreateDiskLocation(inPath);
    }
}

const char* GetLogTimeStamp(bool inForFileName) {
    // One buffer for each thread keeps the returned pointer valid without a lock, but only until
    // the same thread's next call.
    thread_local std::string sStamp;
    if (inForFileName) {
        const std::lock_guard lock(gFolderMutex);
        // The first file sets the stamp and later ones reuse it, so the logs share it in their
        // names until ForgetLogFileStamp.
        if (gFileStamp.empty()) {
            gFileStamp = FormatCurrentTime();
        }
        sStamp = gFileStamp;
    } else {
        sStamp = FormatCurrentTime() + " : ";
    }
    return sStamp.c_str();
}

void ForgetLogFileStamp() {
    const std::lock_guard lock(gFolderMutex);
    gFileStamp.clear();
}

I_OStream* LogFile::GetStream() {
    const std::lock_guard lock(mMutex);
    // Marked as tried before Open runs, so a failed attempt is not repeated for each message.
    if (!std::exchange(mWasTried, true)) {
        Open();
    }
    return mStream.get();
}

void LogFile::WriteLine(const char* inLabel, const String* inMessage, bool inFlush) {
    const std::lock_guard lock(mMutex);
    // GetStream locks mMutex again on this thread, which is why the mutex is recursive.
    I_OStream* stream = GetStream();
    if (!stream) {
        return;
    }
    try {
        *stream << GetLogTimeStamp(false) << inLabel;
        if (inMessage) {
            *stream << " : " << *inMessage;
        }
        *stream << '\n';
        if (inFlush) {
            stream->Flush();
        }
    } catch (const xOSFileError&) {
        // Callers log while they handle another failure, which this one must not replace.
    }
}

void LogFile::Close() {
    const std::lock_guard lock(mMutex);
    mStream.reset();
    // Lets the next use open a file again.
    mWasTried = false;
}

void LogFile::Open() {
    try {
        const String fileName = String(mDescription.name) + "_" + GetLogTimeStamp(true) + ".log";
        mStream = CreateTextStream(PrepareLogFolder()->get_Child(fileName));
        WriteBanner();
    } catch (const xOSFileError&) {
        // Clears the log's file bit in its mode, so that callers which test the bit stop coming
        // here.
        mDescription.switchOff();
    }
}

void LogFile::WriteBanner() {
    const String rule(kBannerWidth, u'*');
    *mStream << rule << '\n'
             << "This log contains " << mDescription.contents << ".\n"
             << "This log is useful during development and debugging.\n"
             << "To disable it for RELEASE, just after Quillfern.Init() do\n"
             << "Quillfern.SqlQuery(  \"SET PROPERTY " << mDescription.property << " TO FALSE\" );\n"
             << rule << '\n';
    mStream->Flush();
}

}  // namespace ork
