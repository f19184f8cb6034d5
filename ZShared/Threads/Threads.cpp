/*
 * Defines two flags that each thread has for itself, initially false, and one process-wide lock.
 */
#include "ZShared/Threads/Threads.h"

namespace ork {

thread_local constinit bool gIsThisZKernelThread = false;
thread_local constinit bool gIsThisDiagnoseMTThread = false;

std::recursive_mutex& GetDiagnoseMTLock() {
    static std::recursive_mutex sLock;
    return sLock;
}

}  // namespace ork
