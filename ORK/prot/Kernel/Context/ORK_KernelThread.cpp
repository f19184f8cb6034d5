#include "ORK/prot/Kernel/Context/ORK_KernelThread.h"

#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Kernel/ORK_Logs.h"

namespace ork {

void KernelThreadInit() {
    // Nothing is copied yet: a thread that starts late and finds no work must not read the host's context.
    gIsThisZKernelThread = true;
}

void KernelThreadSynchGTLSVars() {
    gWarningsMode.CopySharedValue();
    gTunesMode.CopySharedValue();
    gReportsMode.CopySharedValue();
    SetClientContext_ForInternal_zKernel_Threads();
}

void KernelThreadShutDown() {
    gIsThisZKernelThread = false;
}

}  // namespace ork
