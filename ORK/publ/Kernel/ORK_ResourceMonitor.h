#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "ZShared/Objects/Unknown.h"

namespace ork {

class xException;

/// Counts the living tasks of one parallel job and the errors that they raised.
class ResourceMonitor final : public RefCounted<> {
public:
    ResourceMonitor();
    ~ResourceMonitor() override;

    void Register();
    void UnRegister();

    /// Returns once every registered task has been destroyed, so drop your references to them first.
    /// A task that waits on its own monitor waits for the others only. A worker that waits
    /// runs the job's queued tasks meanwhile, so that nested jobs finish however few workers there are.
    void Wait();

    void RegisterError(const xException& inError);
    std::uint32_t get_ErrorCount() const;

    /// Throws the first error that was registered, if there is one.
    void RethrowFirstError() const;

    /// The task manager's signal to waiting workers that one more task of the job is queued.
    void OnTaskQueued();

private:
    void NotifyWaiters();

    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    std::uint64_t mChangeCount = 0;
    std::uint32_t mLivingCount = 0;
    std::uint32_t mWaitingMemberCount = 0;
    std::uint32_t mErrorCount = 0;
    std::unique_ptr<xException> mFirstError;
};

}  // namespace ork
