#pragma once

#include <atomic>
#include <concepts>
#include <utility>

#include "ZShared/Objects/Types.h"

namespace ork {

/// Base of every counted object. It is always a virtual base, so all faces of an object share one count.
///
/// A new object, also a copy, has no references: the first smart_ptr takes the first. A constructor must
/// therefore not put `this` into a smart_ptr that may go away again; a destructor may.
class I_Unknown {
public:
    static constexpr InterfaceId kInterfaceId = 1;

    virtual ~I_Unknown() = default;

    std::uint32_t AddRef() const noexcept { return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }

    /// Destroys the object when this was the last reference, unless it keeps itself past it
    /// (put_TakesLastRelease).
    std::uint32_t Release() const noexcept {
        const std::uint32_t remaining = mRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (remaining == 0) {
            Destroy();
        }
        return remaining;
    }

    std::uint32_t get_RefCount() const noexcept { return mRefCount.load(std::memory_order_relaxed); }

    /// The face with that id, or null. No reference is added. QueryAs is the typed form.
    virtual void* QueryInterface(InterfaceId inId) { return inId == kInterfaceId ? this : nullptr; }

protected:
    I_Unknown() = default;
    I_Unknown(const I_Unknown&) noexcept {}
    I_Unknown& operator=(const I_Unknown&) noexcept { return *this; }

    /// While set, the last release hands the object to its LastReleaseTaker face instead of destroying it.
    /// A copy starts without it.
    void put_TakesLastRelease(bool inValue) const noexcept { mTakesLastRelease = inValue; }

    /// Makes an object that its LastReleaseTaker kept countable again, with no reference, as a new one is.
    void RestartCount() const noexcept { mRefCount.store(0, std::memory_order_relaxed); }

private:
    void Destroy() const noexcept;

    mutable std::atomic<std::uint32_t> mRefCount{0};
    mutable bool mTakesLastRelease = false;  ///< Lies in the padding after the count.
};

/// The face through which an object that put_TakesLastRelease learns of its last release. Not counted itself:
/// it is one more face of the counted object.
class LastReleaseTaker {
public:
    static constexpr InterfaceId kInterfaceId = 3101;

    /// Called with no reference left. Answers false to be destroyed as any object is; true once the object
    /// is kept by whoever owns it now, which may destroy it before this returns, so that true must be the
    /// last thing the object does.
    virtual bool TakeLastRelease() noexcept = 0;

protected:
    ~LastReleaseTaker() = default;
};

/// Base of every counted class. Bases are the interfaces, mixins and base classes that it is made of:
///
///     class Table : public RefCounted<I_TableEx, Localizable_Imp> { ... };
///
/// A class with a single counted base simply derives from it. Constructors of the bases are inherited.
template <class... Bases>
class RefCounted;

template <>
class RefCounted<> : public virtual I_Unknown {};

template <class First, class... Others>
class RefCounted<First, Others...> : public virtual I_Unknown, public First, public Others... {
public:
    using First::First;

    void* QueryInterface(InterfaceId inId) override {
        void* face = QueryBase<First>(inId);
        ((face = face ? face : QueryBase<Others>(inId)), ...);
        return face ? face : I_Unknown::QueryInterface(inId);
    }

private:
    template <class Base>
    void* QueryBase([[maybe_unused]] InterfaceId inId) {
        if constexpr (std::derived_from<Base, I_Unknown>) {
            return Base::QueryInterface(inId);
        } else {
            return nullptr;
        }
    }
};

/// Base of every interface that has an id. Parents are the interfaces that it extends:
///
///     class I_TableEx : public Interface<I_TableEx, 2051, I_Table> { ... };
template <class Self, InterfaceId Id, class... Parents>
class Interface : public RefCounted<Parents...> {
public:
    static constexpr InterfaceId kInterfaceId = Id;
    using InterfaceType = Self;

    void* QueryInterface(InterfaceId inId) override {
        return inId == Id ? static_cast<Self*>(this) : RefCounted<Parents...>::QueryInterface(inId);
    }
};

/// Holds one reference to a counted object, or nothing.
///
/// T may be incomplete wherever the pointer is only copied, moved, destroyed or compared, so headers can
/// get by with forward declarations.
template <class T>
class smart_ptr {
public:
    smart_ptr() noexcept = default;
    smart_ptr(std::nullptr_t) noexcept {}
    smart_ptr(T* inObject) noexcept : smart_ptr(inObject, inObject) {}
    smart_ptr(const smart_ptr& inOther) noexcept : smart_ptr(inOther.mObject, inOther.mCounter) {}
    smart_ptr(smart_ptr&& ioOther) noexcept { swap(ioOther); }

    /// Up-casts are implicit. For the other directions see DynamicCast and QueryAs.
    template <class U>
    requires(!std::same_as<U, T> && std::convertible_to<U*, T*>) smart_ptr(smart_ptr<U> inOther)
    noexcept
        : mObject(std::exchange(inOther.mObject, nullptr)),
          mCounter(std::exchange(inOther.mCounter, nullptr)) {}

    ~smart_ptr() {
        if (mCounter) {
            mCounter->Release();
        }
    }

    /// The old object is released last, so it may be what keeps the new one alive.
    smart_ptr& operator=(smart_ptr inOther) noexcept {
        swap(inOther);
        return *this;
    }

    void reset() noexcept { *this = nullptr; }
    void swap(smart_ptr& ioOther) noexcept {
        std::swap(mObject, ioOther.mObject);
        std::swap(mCounter, ioOther.mCounter);
    }

    T* get() const noexcept { return mObject; }
    T* operator->() const noexcept { return mObject; }
    T& operator*() const noexcept { return *mObject; }
    explicit operator bool() const noexcept { return mObject != nullptr; }

    template <class U>
    bool operator==(const smart_ptr<U>& inOther) const noexcept {
        return mCounter == inOther.mCounter;
    }
    bool operator==(const T* inObject) const noexcept { return mObject == inObject; }

private:
    template <class>
    friend class smart_ptr;

    smart_ptr(T* inObject, const I_Unknown* inCounter) noexcept : mObject(inObject), mCounter(inCounter) {
        if (mCounter) {
            mCounter->AddRef();
        }
    }

    T* mObject = nullptr;
    const I_Unknown* mCounter = nullptr;
};

/// Makes a counted object and takes the first reference to it.
template <class T, class... Arguments>
smart_ptr<T> MakeRef(Arguments&&... inArguments) {
    return smart_ptr<T>(new T(std::forward<Arguments>(inArguments)...));
}

/// The object's face I, or null when it has none or is null itself. No reference is added.
template <class I>
I* QueryAs(I_Unknown* inObject) {
    static_assert(std::same_as<typename I::InterfaceType, I>, "I has no interface id of its own");
    return inObject ? static_cast<I*>(inObject->QueryInterface(I::kInterfaceId)) : nullptr;
}

template <class I, class T>
I* QueryAs(const smart_ptr<T>& inObject) {
    return QueryAs<I>(inObject.get());
}

/// The object as a T, or null when it is none.
template <class T, class U>
smart_ptr<T> DynamicCast(const smart_ptr<U>& inObject) {
    return dynamic_cast<T*>(inObject.get());
}

}  // namespace ork
