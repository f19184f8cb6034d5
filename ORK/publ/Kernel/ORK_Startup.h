#pragma once

#include <cstdint>

namespace ork {

/// Starts the kernel with a main page cache of about inCacheSize bytes (at least 1 MiB) and answers
/// the size that the cache has. A second start fails with ERR_QUILLFERN_ALREADY_INITIALIZED.
/// A size of 0 starts nothing and only answers the size, 0 when the kernel is not started.
///
/// Sets the numeric locale of the C library to "C". The texts are accepted and not read.
/// Call it, like QuillfernShutDown, while no other thread uses the kernel.
std::uint32_t QuillfernInit(std::uint32_t inCacheSize, const char* = nullptr, const char* = nullptr,
                            const char* = nullptr);
std::uint32_t QuillfernInitL(std::uint32_t inCacheSize, const char* = nullptr, const char* = nullptr);

/// The start-up of a server: it leaves gKernelInServerMode and the log folder alone.
std::uint32_t QuillfernInit_imp(std::uint32_t inCacheSize, const char* = nullptr, const char* = nullptr,
                                const char* = nullptr);

/// Waits for all tasks, closes every database and frees what start-up made; the kernel may then be started
/// again. Does nothing when it is not started. When a database fails to close, the kernel is shut down
/// all the same and the failure is thrown at the end.
void QuillfernShutDown();
void QuillfernShutDownL();

/// The version of the library, such as "1.0.0".
const char* GetKernelVersionString();

}  // namespace ork
