#pragma once

#include <mutex>

#include "ZShared/Streams/I_OStream.h"

namespace ork {

/// The file of one log, made at first use. A log never fails its caller: what cannot be written is lost.
class LogFile : noncopyable {
public:
    struct Description {
        const char* name;
        /// What the banner says that the log contains, and which property it names for switching it off.
        const char* contents;
        const char* property;
        /// Called when the file cannot be made.
        void (*switchOff)();
    };

    explicit LogFile(const Description& inDescription) : mDescription(inDescription) {}

    /// Null when the file could not be made; it is not tried again before Close().
    I_OStream* GetStream();

    /// A null message writes the label alone.
    void WriteLine(const char* inLabel, const String* inMessage, bool inFlush);
    void Close();

private:
    void Open();
    void WriteBanner();

    const Description mDescription;
    std::recursive_mutex mMutex;
    smart_ptr<I_OStream> mStream;
    bool mWasTried = false;
};

/// Closes the three logs and forgets the log folder and the stamp of the files.
void ShutDownLogs();

/// The next file will get a new stamp.
void ForgetLogFileStamp();

}  // namespace ork
