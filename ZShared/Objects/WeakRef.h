#pragma once

#include <memory>

namespace ork {

template <class T>
class WeakRef;

/// The base of a class T whose objects can be pointed at by a WeakRef<T>. A copy is another object:
/// references to the original do not follow it.
template <class T>
class WeakTarget {
protected:
    WeakTarget() = default;
    WeakTarget(const WeakTarget&) {}
    WeakTarget& operator=(const WeakTarget&) { return *this; }
    ~WeakTarget() { *mIsAlive = false; }

private:
    friend class WeakRef<T>;

    std::shared_ptr<bool> mIsAlive = std::make_shared<bool>(true);
};

/// A pointer that does not keep its target alive and turns null when the target is destroyed.
/// It does not guard against a destruction that runs on another thread at the same time.
template <class T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(const T* inTarget)
        : mTarget(inTarget), mIsAlive(inTarget ? inTarget->WeakTarget<T>::mIsAlive : nullptr) {}

    const T* get() const { return mTarget && *mIsAlive ? mTarget : nullptr; }

private:
    const T* mTarget = nullptr;
    std::shared_ptr<bool> mIsAlive;
};

}  // namespace ork
