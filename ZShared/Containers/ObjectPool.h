#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "ZShared/Objects/Types.h"

namespace ork {

/// The process's idle objects of a type that is costly to make and serves one thread at a time.
/// Nobody ever waits: when none is idle, another is made.
template <class T>
class ObjectPool : noncopyable {
public:
    static ObjectPool& Instance() {
        static ObjectPool sPool;
        return sPool;
    }

    std::unique_ptr<T> Take() {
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
        const std::scoped_lock lock(mMutex);
        mIdle.push_back(std::move(inObject));
    }

    /// Destroys the idle objects.
    void Clear() {
        const std::scoped_lock lock(mMutex);
        mMadeCount -= mIdle.size();
        mIdle.clear();
    }

private:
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
