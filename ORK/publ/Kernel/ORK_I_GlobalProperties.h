#pragma once

#include <cstdint>

#include "ZShared/Containers/Array.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Strings/String.h"

namespace ork {

class I_Location;

/// A language whose messages have been loaded. Its id is its position in the list of such languages.
struct LanguageEntry {
    String name;
    std::uint32_t id = 0;
};

/// The language of error messages for callers without a connection; "en", with id 1, at first.
///
/// A language is a folder in "zresources", named in any letter case once it is loaded. Loading one whose
/// files are missing fails with ERR_OS_FILE_NOT_FOUND, one with malformed files with xExternalError.
class I_GlobalPropertiesEx : public Interface<I_GlobalPropertiesEx, 752> {
public:
    virtual String get_Language() const = 0;
    virtual std::uint32_t get_LanguageID() const = 0;

    /// Both load the language when needed; a failure changes nothing.
    virtual void put_Language(const String& inName) = 0;
    virtual std::uint32_t get_LanguageIDFor(const String& inName) = 0;

    /// The languages that have a folder, loaded or not.
    virtual smart_ptr<ArrayOfClasses<String>> get_AvailableLanguages() const = 0;
};

/// The process-wide instance, whose language error messages follow.
smart_ptr<I_GlobalPropertiesEx> GetGlobalProperties();

/// An instance with a current language of its own.
smart_ptr<I_GlobalPropertiesEx> CreateGlobalProperties();

/// A copy of the list of loaded languages. They keep their ids for the life of the process.
smart_ptr<ArrayOfClasses<LanguageEntry>> GetGlobalLanguageArray();

/// The message of a code in the language of the calling thread's connection, else in the global one, else
/// in the first; null when the first language has none. The arguments replace each "%S" in turn, and a null
/// one leaves it standing. The text lives until the calling thread's next call.
const char16_t* FormatErrorMessageU(ErrorCode inCode, const char16_t* const inArguments[kMaxErrorArguments]);

/// The folder that holds "zresources". Start-up finds it unless the host has set it; shutdown clears it.
extern smart_ptr<I_Location> gComponentsPath;

}  // namespace ork
