#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "ZShared/Objects/Types.h"

namespace ork {

/// The process's idle objects of a type that is costly to make and serves one thread at a time.
/// Nobody ever waits: when none is idle, another is made. The object given back last waits apart, where it
/// is taken and given back without the lock, as it is by one statement after another on one thread.
template <class T>
class ObjectPool : noncopyable {
public:
    static ObjectPool& Instance() {
        static ObjectPool sPool;
        return sPool;
    }

    ObjectPool() = default;
    ~ObjectPool() { const std::unique_ptr<T> spare(mSpare.exchange(nullptr)); }

    std::unique_ptr<T> Take() {
        if (T* const spare = mSpare.exchange(nullptr, std::memory_order_acquire)) {
            return std::unique_ptr<T>(spare);
        }
        const std::scoped_lock lock(mMutex);
        if (mIdle.empty()) {
            // With room for every object, GiveBack cannot fail.
            mIdle.reserve(++mMadeCount);
            return std::make_unique<T>();
        }
        std::unique_ptr<T> object = std::move(mIdle.back());
        mIdle.pop_back();
        return object;
    }

    void GiveBack(std::unique_ptr<T> inObject) {
        T* noSpare = nullptr;
        if (mSpare.compare_exchange_strong(noSpare, inObject.get(), std::memory_order_release,
                                           std::memory_order_relaxed)) {
            inObject.release();
            return;
        }
        const std::scoped_lock lock(mMutex);
        mIdle.push_back(std::move(inObject));
    }

    /// Destroys the idle objects.
    void Clear() {
        const std::unique_ptr<T> spare(mSpare.exchange(nullptr, std::memory_order_acquire));
        const std::scoped_lock lock(mMutex);
        mMadeCount -= mIdle.size() + (spare ? 1 : 0);
        mIdle.clear();
    }

private:
    std::atomic<T*> mSpare = nullptr;
    std::mutex mMutex;
    std::vector<std::unique_ptr<T>> mIdle;
    std::size_t mMadeCount = 0;
};

/// Borrows an object from its pool until the scope ends.
template <class T>
class PoolObjectHolder : noncopyable {
public:
    PoolObjectHolder() : mObject(ObjectPool<T>::Instance().Take()) {}
    ~PoolObjectHolder() { ObjectPool<T>::Instance().GiveBack(std::move(mObject)); }

    T* operator->() const { return mObject.get(); }

private:
    std::unique_ptr<T> mObject;
};

}  // namespace ork
