#include "ORK/publ/Kernel/ORK_Task_MT.h"

#include <algorithm>

namespace ork {

Task_MT::Task_MT(const String& inName, smart_ptr<ResourceMonitor> inMonitor)
    : Task_Imp(inName), mMonitor(std::move(inMonitor)) {
    mMonitor->Register();
}

Task_MT::~Task_MT() {
    mMonitor->UnRegister();
}

void Task_MT::Cancel() {
    for (const smart_ptr<I_Task_MT>& child : CopyChildren()) {
        child->Cancel();
    }
    Task_Imp::Cancel();
}

smart_ptr<I_Task_MT> Task_MT::get_Child(std::uint32_t inPosition) const {
    const std::lock_guard lock(mTreeMutex);
    return inPosition >= 1 && inPosition <= mChildren.size() ? mChildren[inPosition - 1] : nullptr;
}

std::uint32_t Task_MT::get_ChildCount() const {
    const std::lock_guard lock(mTreeMutex);
    return static_cast<std::uint32_t>(mChildren.size());
}

void Task_MT::put_Parent(smart_ptr<I_Task_MT> inParent) {
    I_Task_MT_Ex* parent = QueryAs<I_Task_MT_Ex>(inParent);
    {
        const std::lock_guard lock(mTreeMutex);
        if (!parent || mParent) {
            return;
        }
        mParent = parent;
    }
    parent->AddChildTask(this);
}

bool Task_MT::TryStart() {
    return TryChangeState(EState::kTaskWaiting, EState::kTaskRunning);
}

void Task_MT::Finish() {
    TryChangeState(EState::kTaskRunning, EState::kTaskDone);
}

void Task_MT::AddChildTask(smart_ptr<I_Task_MT> inChild) {
    const std::lock_guard lock(mTreeMutex);
    mChildren.push_back(std::move(inChild));
}

void Task_MT::RemoveChildTask(const I_Task_MT& inChild) {
    smart_ptr<I_Task_MT> keptUntilUnlocked;
    const std::lock_guard lock(mTreeMutex);
    const auto child = std::find(mChildren.begin(), mChildren.end(), &inChild);
    if (child != mChildren.end()) {
        keptUntilUnlocked = std::move(*child);
        mChildren.erase(child);
    }
}

void Task_MT::OnException(const xException& inError, std::vector<const ResourceMonitor*> inVisited) {
    if (std::ranges::find(inVisited, mMonitor.get()) == inVisited.end()) {
        mMonitor->RegisterError(inError);
        inVisited.push_back(mMonitor.get());
    }

    // Taken first, since a task that is cancelled forgets its parent.
    const smart_ptr<I_Task_MT_Ex> parent = GetParent();
    if (get_ChildCount() > 0) {
        Cancel();
    }
    if (parent) {
        parent->OnException(inError, std::move(inVisited));
    }
}

void Task_MT::OnEnded() {
    smart_ptr<I_Task_MT_Ex> parent;
    {
        const std::lock_guard lock(mTreeMutex);
        parent.swap(mParent);
    }
    if (parent) {
        parent->RemoveChildTask(*this);
    }
}

smart_ptr<I_Task_MT_Ex> Task_MT::GetParent() const {
    const std::lock_guard lock(mTreeMutex);
    return mParent;
}

std::vector<smart_ptr<I_Task_MT>> Task_MT::CopyChildren() const {
    const std::lock_guard lock(mTreeMutex);
    return mChildren;
}

}  // namespace ork
