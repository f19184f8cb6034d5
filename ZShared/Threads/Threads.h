#pragma once

#include <mutex>

namespace ork {

/// True on the threads that the kernel starts for its own work, false on the host's.
extern thread_local constinit bool gIsThisZKernelThread;

/// True while a thread takes part in a parallel diagnosis. Tested on every page access.
[[gnu::tls_model("initial-exec")]] extern thread_local constinit bool gIsThisDiagnoseMTThread;

/// Guards what the threads of a parallel diagnosis share.
std::recursive_mutex& GetDiagnoseMTLock();

/// Holds a lock for its lifetime on the threads of a parallel diagnosis, and nothing on any other.
class StDiagnoseLock {
public:
    StDiagnoseLock() {
        if (gIsThisDiagnoseMTThread) {
            mLock = std::unique_lock(GetDiagnoseMTLock());
        }
    }

private:
    std::unique_lock<std::recursive_mutex> mLock;
};

}  // namespace ork
