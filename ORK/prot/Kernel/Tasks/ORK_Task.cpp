#include "ORK/publ/Kernel/ORK_Task.h"

#include "ORK/publ/Kernel/ORK_Task_MT.h"

namespace ork {

template <class Face>
Task_Imp<Face>::Task_Imp(const String& inName) : mName(inName) {}

template <class Face>
smart_ptr<I_RowSet> Task_Imp<Face>::get_AffectedRecords() const {
    const std::lock_guard lock(mMutex);
    return mAffectedRecords;
}

template <class Face>
void Task_Imp<Face>::put_AffectedRecords(smart_ptr<I_RowSet> inRecords) {
    const std::lock_guard lock(mMutex);
    mAffectedRecords.swap(inRecords);
}

template <class Face>
String Task_Imp<Face>::get_Name() const {
    const std::lock_guard lock(mMutex);
    return mName;
}

template <class Face>
void Task_Imp<Face>::put_Name(const String& inName) {
    const std::lock_guard lock(mMutex);
    mName = inName;
}

template <class Face>
void Task_Imp<Face>::put_State(EState inState) {
    mState = inState;
    if (IsDone()) {
        OnEnded();
    }
}

template <class Face>
void Task_Imp<Face>::Cancel() {
    TryChangeState(EState::kTaskWaiting, EState::kTaskCancelled);
}

template <class Face>
bool Task_Imp<Face>::IsDone() const {
    const EState state = mState;
    return state == EState::kTaskDone || state == EState::kTaskCancelled;
}

template <class Face>
bool Task_Imp<Face>::TryChangeState(EState inFrom, EState inTo) {
    if (!mState.compare_exchange_strong(inFrom, inTo)) {
        return false;
    }
    if (IsDone()) {
        OnEnded();
    }
    return true;
}

template class Task_Imp<I_Task>;
template class Task_Imp<I_Task_MT_Ex>;

}  // namespace ork
