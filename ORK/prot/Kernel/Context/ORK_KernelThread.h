#pragma once

namespace ork {

// What a thread of the kernel does when it starts, before each piece of work, and when it ends.

void KernelThreadInit();

/// Copies the log modes of the host, and the client context of the thread that last set a transaction.
void KernelThreadSynchGTLSVars();

void KernelThreadShutDown();

}  // namespace ork
