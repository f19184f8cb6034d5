#pragma once

#include <functional>
#include <memory>

#include "ZShared/Objects/Types.h"

namespace ork {

/// A job that one of the kernel's threads runs while its owner goes on, one at a time. When no thread has
/// begun it by the time the owner waits for it, the owner takes it back and runs it itself, so that it never
/// waits for a busy pool; without a pool, it always does.
///
/// Owned and used by one thread. What the job touches, the owner leaves alone until Finish returns.
class AheadJob : noncopyable {
public:
    AheadJob() = default;
    /// Waits for a job that runs; one that no thread has begun is dropped.
    ~AheadJob();

    /// Hands inWork on. The job before must have been finished.
    void Start(std::function<void()> inWork);

    /// The same on a thread of its own rather than the kernel's, for work that mostly waits for the disk and
    /// must not keep one of the kernel's threads from the owner's other jobs meanwhile.
    void StartOnOwnThread(std::function<void()> inWork);

    /// Waits for the job to end, or runs it here when no thread has begun it, and throws its failure. Does
    /// nothing when no job was started.
    void Finish();

private:
    struct State;

    std::shared_ptr<State> mState;
};

}  // namespace ork
