/*
 * Makes a folder under the system's temporary folder, gives out paths in it, reads and writes
 * whole files there, and removes it at the end.
 */
#include "tests/Support/TempFolder.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "ZShared/Platform/Machine.h"

namespace ork::test {

TempFolder::TempFolder() : mPath(FindTempFolder() + "/quillfern-test-XXXXXX") {
    // mkdtemp writes the name it chose over the X's, so mPath then names the real folder.
    if (!::mkdtemp(mPath.data())) {
        throw std::system_error(errno, std::generic_category(), mPath);
    }
}

TempFolder::~TempFolder() {
    std::error_code error;
    // With an error code given, a removal that fails is passed over rather than thrown out of the
    // destructor.
    std::filesystem::remove_all(mPath, error);
}

std::string TempFolder::PathOf(std::string_view inName) const {
    return inName.empty() ? mPath : mPath + "/" + std::string(inName);
}

smart_ptr<I_Disk_Location> TempFolder::LocationOf(std::string_view inName) const {
    return CreateDiskLocation(PathOf(inName));
}

std::string TempFolder::ReadFile(std::string_view inName) const {
    std::ifstream file(PathOf(inName), std::ios::binary);
    // This throws at once if the file did not open.
    file.exceptions(std::ios::failbit);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return std::move(bytes).str();
}

void TempFolder::WriteFile(std::string_view inName, std::string_view inBytes) const {
    const std::filesystem::path path = PathOf(inName);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary);
    file.exceptions(std::ios::failbit | std::ios::badbit);
    file << inBytes << std::flush;
}

}  // namespace ork::test
