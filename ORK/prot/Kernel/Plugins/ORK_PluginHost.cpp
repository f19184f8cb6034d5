#include <algorithm>
#include <list>

#include "ORK/publ/Kernel/ORK_I_Plugin.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Platform/DynamicLibrary.h"

namespace ork {
namespace {

constexpr char16_t kNameSuffix[] = u"plugin";
constexpr char kEntryPointName[] = "Initialize";

/// Symbolic links can lead a walk in a circle.
constexpr int kMaxFolderDepth = 16;

using EntryPoint = void (*)(smart_ptr<I_PluginHost>);

bool IsPluginName(const String& inName) {
    const int suffixLength = String(kNameSuffix).length();
    return inName.right(suffixLength).caseCompare(kNameSuffix) == 0 ||
           ExtractFileName(inName).right(suffixLength).caseCompare(kNameSuffix) == 0;
}

std::vector<smart_ptr<I_Location>> ListIfReadable(const I_Location& inFolder) {
    try {
        return ListDirectory(inFolder);
    } catch (const xOSFileError&) {
        return {};
    }
}

class PluginHost final : public I_PluginHost {
public:
    std::uint32_t get_PluginCount() const override { return static_cast<std::uint32_t>(mPlugins.size()); }

    smart_ptr<I_Plugin> get_Plugin(std::uint32_t inPosition) const override {
        return inPosition >= 1 && inPosition <= mPlugins.size() ? mPlugins[inPosition - 1] : nullptr;
    }

    void LoadPlugins(const I_Location& inFolder) override { Walk(inFolder, kMaxFolderDepth); }

    bool RegisterPlugin(smart_ptr<I_Plugin> inPlugin) override {
        I_Plugin_Value* plugin = QueryAs<I_Plugin_Value>(inPlugin);
        if (!plugin || plugin->get_Kind() != EPluginKind::kValue ||
            !RegisterValue(plugin->get_ValueType(), plugin->get_ValueFactory())) {
            return false;
        }
        mPlugins.emplace_back(plugin);
        return true;
    }

    void UnregisterPlugin(const I_Plugin& inPlugin) override {
        const auto plugin = std::ranges::find(mPlugins, &inPlugin, &smart_ptr<I_Plugin_Value>::get);
        if (plugin != mPlugins.end()) {
            UnregisterValue((*plugin)->get_ValueType());
            mPlugins.erase(plugin);
        }
    }

    void UnloadPlugins() override {
        // Nothing may be left that points into the code of a library.
        while (!mPlugins.empty()) {
            UnregisterPlugin(*mPlugins.back());
        }
        mLibraries.clear();
    }

private:
    void Walk(const I_Location& inFolder, int inLevelsLeft) {
        for (const smart_ptr<I_Location>& entry : ListIfReadable(inFolder)) {
            const String name = entry->get_Name();
            if (name.view().ends_with(u'.')) {
                continue;
            }
            if (!entry->get_IsDirectory()) {
                LoadIfPlugin(*entry);
            } else if (inLevelsLeft > 0) {
                Walk(*entry, inLevelsLeft - 1);
            }
        }
    }

    void LoadIfPlugin(const I_Location& inFile) {
        if (!IsPluginName(inFile.get_Name())) {
            return;
        }
        DynamicLibrary& library = mLibraries.emplace_back();
        library.Load(inFile.get_Path().toUtf8());
        if (void* entryPoint = library.GetSymbol(kEntryPointName)) {
            reinterpret_cast<EntryPoint>(entryPoint)(this);
        } else {
            mLibraries.pop_back();
        }
    }

    std::list<DynamicLibrary> mLibraries;
    std::vector<smart_ptr<I_Plugin_Value>> mPlugins;
};

}  // namespace

I_PluginHost* GetPluginHost() {
    // Its reference is never given up: objects of a library may live until the process ends.
    static I_PluginHost* const sHost = [] {
        const smart_ptr<I_PluginHost> host = MakeRef<PluginHost>();
        host->AddRef();
        return host.get();
    }();
    return sHost;
}

}  // namespace ork
