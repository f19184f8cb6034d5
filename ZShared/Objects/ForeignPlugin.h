#pragma once

#include "ZShared/Objects/Unknown.h"

namespace ork {

/// Room for a host's own data on an object that the kernel hands out, as a language binding needs it.
class I_ForeignPlugin : public Interface<I_ForeignPlugin, 608> {
public:
    using Finalizer = void (*)(void* inXtra);

    virtual void* get_Xtra() const = 0;
    virtual void put_Xtra(void* inXtra) = 0;

    /// The host's wrapper of this object.
    virtual void* get_BackRef() const = 0;
    virtual void put_BackRef(void* inBackRef) = 0;

    /// inFinalizer is called with the host's data when the object is destroyed.
    virtual void put_Finalize(Finalizer inFinalizer) = 0;
};

/// The host's data stays with the object that it was put on: a copy starts without any.
class ForeignPlugin_imp : public I_ForeignPlugin {
public:
    ForeignPlugin_imp() = default;
    ForeignPlugin_imp(const ForeignPlugin_imp&) : I_Unknown(), I_ForeignPlugin() {}
    ForeignPlugin_imp& operator=(const ForeignPlugin_imp&) = delete;

    ~ForeignPlugin_imp() override {
        if (mFinalizer) {
            mFinalizer(mXtra);
        }
    }

    void* get_Xtra() const override { return mXtra; }
    void put_Xtra(void* inXtra) override { mXtra = inXtra; }
    void* get_BackRef() const override { return mBackRef; }
    void put_BackRef(void* inBackRef) override { mBackRef = inBackRef; }
    void put_Finalize(Finalizer inFinalizer) override { mFinalizer = inFinalizer; }

    /// Whether the host has put anything on the object.
    bool get_HasHostData() const { return mXtra || mBackRef || mFinalizer; }

private:
    void* mXtra = nullptr;
    void* mBackRef = nullptr;
    Finalizer mFinalizer = nullptr;
};

}  // namespace ork
