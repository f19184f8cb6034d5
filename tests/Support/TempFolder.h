#pragma once

#include <string>
#include <string_view>

#include "ZShared/Files/Location.h"

namespace ork::test {

/// A new, empty folder that is removed with all it holds when the object dies.
class TempFolder : noncopyable {
public:
    TempFolder();
    ~TempFolder();

    /// The path or location of an entry in the folder; of the folder itself for an empty name.
    std::string PathOf(std::string_view inName = {}) const;
    smart_ptr<I_Disk_Location> LocationOf(std::string_view inName = {}) const;

    /// Whole files, past any disk that a test has put in place. Writing makes missing folders.
    std::string ReadFile(std::string_view inName) const;
    void WriteFile(std::string_view inName, std::string_view inBytes) const;

private:
    std::string mPath;
};

}  // namespace ork::test
