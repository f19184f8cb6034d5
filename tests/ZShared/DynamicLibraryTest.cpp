#include "ZShared/Platform/DynamicLibrary.h"

#include <dlfcn.h>

#include "ZShared/Codecs/Digests.h"
#include "ZShared/Strings/String.h"
#include "ZShared/Unicode/I_Collator.h"
#include "ZShared/Unicode/I_Locale.h"
#include "tests/Support/ExpectError.h"

namespace ork::test {
namespace {

constexpr const char* kLoadedOnDemand[] = {QUILLFERN_CRYPTO_LIBRARY, QUILLFERN_SQLITE_LIBRARY,
                                           QUILLFERN_TIFF_LIBRARY, QUILLFERN_JPEG_LIBRARY,
                                           QUILLFERN_ICUI18N_LIBRARY};

bool IsLoaded(const char* inLibrary) {
    void* const library = ::dlopen(inLibrary, RTLD_LAZY | RTLD_NOLOAD);
    if (library) {
        ::dlclose(library);
    }
    return library != nullptr;
}

/// Taken while the statics are made, before any test has run: what loading our libraries brought in.
const std::vector<bool> kLoadedAtStart = [] {
    std::vector<bool> loaded;
    for (const char* library : kLoadedOnDemand) {
        loaded.push_back(IsLoaded(library));
    }
    return loaded;
}();

TEST(DynamicLibraryTest, ARarelyNeededLibraryIsLoadedAtItsFirstUse) {
    for (std::size_t i = 0; i < std::size(kLoadedOnDemand); ++i) {
        EXPECT_FALSE(kLoadedAtStart[i]) << kLoadedOnDemand[i] << " is loaded with the kernel";
    }
    EXPECT_EQ(GetMD5(String("abc")), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_TRUE(IsLoaded(QUILLFERN_CRYPTO_LIBRARY));
    // The collator's functions carry the version in their names: the library of that version is the one
    // loaded. Texts of ASCII alone are ordered without it.
    EXPECT_LT(CreateLocale("en")->CreateCollator()->Compare(u"é", u"f"), 0);
    EXPECT_TRUE(IsLoaded(QUILLFERN_ICUI18N_LIBRARY));
}

TEST(DynamicLibraryTest, AMissingLibraryOrFunctionIsAnError) {
    EXPECT_ERROR(ERR_EXTERNAL, FindSystemSymbol("libquillfern-missing.so.0", "Anything"));
    EXPECT_ERROR(ERR_EXTERNAL, FindSystemSymbol(QUILLFERN_CRYPTO_LIBRARY, "NoSuchFunction"));
    try {
        FindSystemSymbol("libquillfern-missing.so.0", "Anything");
    } catch (const xException& error) {
        EXPECT_NE(std::string(error.what()).find("libquillfern-missing.so.0 could not be loaded"),
                  std::string::npos)
            << error.what();
    }
    EXPECT_NE(FindSystemSymbol(QUILLFERN_CRYPTO_LIBRARY, "EVP_md5"), nullptr);
}

}  // namespace
}  // namespace ork::test
