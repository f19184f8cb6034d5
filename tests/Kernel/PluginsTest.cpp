/*
 * Lets the plug-in host search a folder tree and checks which libraries stay loaded, which value
 * type becomes available, and that unloading takes both away again.
 */
#include <dlfcn.h>

#include <filesystem>

#include "ORK/publ/Kernel/ORK_I_Plugin.h"
#include "tests/Support/KernelTest.h"

namespace ork::test {
namespace {

using PluginsTest = KernelTest;

// RTLD_NOLOAD yields a handle only if the library is already resident, but that handle adds a
// reference. Without the dlclose the library would stay in memory and the check after
// UnloadPlugins would fail.
bool IsLoaded(const std::string& inPath) {
    void* library = ::dlopen(inPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
    return library && ::dlclose(library) == 0;
}

TEST_F(PluginsTest, ALibraryInTheTreeRegistersATypeUntilItIsUnloaded) {
    constexpr EValueType kSampleType{SAMPLE_TYPE_CODE};
    const std::string plugin = mFolder.PathOf("a/b/SamplePlugin.so");
    const std::string misnamed = mFolder.PathOf("a/other.so");
    mFolder.WriteFile("a/b/broken_plugin", "no library");
    std::filesystem::copy_file(SAMPLE_PLUGIN_PATH, plugin);
    std::filesystem::copy_file(SAMPLE_PLUGIN_PATH, misnamed);
    // Points back at the root, so a search that followed it blindly would not end.
    std::filesystem::create_directory_symlink(mFolder.PathOf(), mFolder.PathOf("a/circle"));

    I_PluginHost& host = *GetPluginHost();
    host.LoadPlugins(*mFolder.LocationOf("missing"));
    host.LoadPlugins(*mFolder.LocationOf());
    EXPECT_TRUE(IsLoaded(plugin));
    EXPECT_FALSE(IsLoaded(misnamed));
    ASSERT_EQ(host.get_PluginCount(), 1u);
    EXPECT_EQ(QueryAs<I_Plugin_Value>(host.get_Plugin(1))->get_ValueType(), kSampleType);
    EXPECT_EQ(CreateValue(kSampleType)->get_String(), "from the plug-in");

    host.UnloadPlugins();
    EXPECT_EQ(host.get_PluginCount(), 0u);
    EXPECT_FALSE(IsLoaded(plugin));
    EXPECT_FALSE(CreateValue(kSampleType));
}

}  // namespace
}  // namespace ork::test
