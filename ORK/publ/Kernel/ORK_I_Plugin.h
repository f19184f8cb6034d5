#pragma once

#include <cstdint>

#include "ZShared/Files/Location.h"
#include "ZShared/Values/ValueFactory.h"

namespace ork {

enum class EPluginKind : std::uint32_t { kUnknown = 0, kValue = 2 };

/// An object that a plug-in library offers. The host takes value types only.
class I_Plugin : public RefCounted<> {
public:
    virtual EPluginKind get_Kind() const = 0;
};

/// Adds a type to those that CreateValue serves.
class I_Plugin_Value : public Interface<I_Plugin_Value, 3005, I_Plugin> {
public:
    virtual EValueType get_ValueType() const = 0;
    virtual ValueMaker get_ValueFactory() const = 0;
};

/// Loads plug-in libraries and keeps what they register. The kernel itself loads none.
/// One thread at a time may use it.
///
/// A library's name ends in "plugin", in any letter case and before its extension if it has one. It exports
///
///     extern "C" void Initialize(ork::smart_ptr<ork::I_PluginHost> inHost);
///
/// in which it calls RegisterPlugin.
class I_PluginHost : public Interface<I_PluginHost, 1654> {
public:
    virtual std::uint32_t get_PluginCount() const = 0;

    /// Positions count from 1 in order of registration; null outside them.
    virtual smart_ptr<I_Plugin> get_Plugin(std::uint32_t inPosition) const = 0;

    /// Walks the folder and those below it, skipping whatever cannot be read or loaded.
    /// What a library's Initialize throws is passed on, and that library stays loaded.
    virtual void LoadPlugins(const I_Location& inFolder) = 0;

    /// False for anything but a value type whose code is free.
    virtual bool RegisterPlugin(smart_ptr<I_Plugin> inPlugin) = 0;

    /// Also frees the plug-in's type code.
    virtual void UnregisterPlugin(const I_Plugin& inPlugin) = 0;

    /// Unregisters every plug-in and unloads every library. Release the objects that they made first.
    virtual void UnloadPlugins() = 0;
};

/// The one host of the process; never null.
I_PluginHost* GetPluginHost();

}  // namespace ork
