#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "ZShared/Objects/Unknown.h"
#include "ZShared/Strings/String.h"

namespace ork {

class I_RowSet;

/// A named unit of work with a state, an error code and the records that it affected.
class I_Task : public Interface<I_Task, 2002> {
public:
    enum class EState : std::uint32_t {
        kTaskWaiting = 0,
        kTaskRunning = 1,
        kTaskDone = 2,
        kTaskCancelled = 3
    };

    virtual smart_ptr<I_RowSet> get_AffectedRecords() const = 0;
    virtual void put_AffectedRecords(smart_ptr<I_RowSet> inRecords) = 0;

    /// The share of the work that is done, from 0 to 1.
    virtual double get_Completion() const = 0;

    /// Whatever the task's own work stored; exceptions do not set it.
    virtual std::int32_t get_Error() const = 0;
    virtual void put_Error(std::int32_t inError) = 0;

    virtual String get_Name() const = 0;
    virtual void put_Name(const String& inName) = 0;

    virtual EState get_State() const = 0;
    virtual void put_State(EState inState) = 0;

    virtual void Execute() = 0;

    /// Keeps a waiting task from running. Nothing stops work that is under way.
    virtual void Cancel() = 0;
};

/// The data of a task, safe to use from any thread. Face is I_Task or an interface that extends it.
template <class Face>
class Task_Imp : public Face {
public:
    using EState = I_Task::EState;

    explicit Task_Imp(const String& inName);

    smart_ptr<I_RowSet> get_AffectedRecords() const override;
    void put_AffectedRecords(smart_ptr<I_RowSet> inRecords) override;
    double get_Completion() const override { return 0.0; }
    std::int32_t get_Error() const override { return mError; }
    void put_Error(std::int32_t inError) override { mError = inError; }
    String get_Name() const override;
    void put_Name(const String& inName) override;
    EState get_State() const override { return mState; }
    void put_State(EState inState) override;
    void Cancel() override;

    /// Done or cancelled.
    bool IsDone() const;
    bool IsRunning() const { return mState == EState::kTaskRunning; }

protected:
    /// Changes the state in one step, provided that it is inFrom.
    bool TryChangeState(EState inFrom, EState inTo);

    /// Called, with no lock held, when the task has become done or cancelled.
    virtual void OnEnded() {}

private:
    mutable std::mutex mMutex;
    String mName;
    smart_ptr<I_RowSet> mAffectedRecords;
    std::atomic<EState> mState = EState::kTaskWaiting;
    std::atomic<std::int32_t> mError = 0;
};

/// The base of tasks that their maker executes on its own thread.
extern template class Task_Imp<I_Task>;
using Task = Task_Imp<I_Task>;

}  // namespace ork
