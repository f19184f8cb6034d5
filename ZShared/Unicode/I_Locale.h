#pragma once

#include <memory>

#include "ZShared/Strings/String.h"
#include "ZShared/Unicode/I_Collator.h"

namespace ork {

/// A language and region, by ICU name. Not reference counted.
class I_Locale {
public:
    virtual ~I_Locale() = default;

    virtual const char* get_Name() const = 0;

    /// An unknown locale collates by the root rules.
    virtual std::unique_ptr<I_Collator> CreateCollator() const = 0;

    virtual String ToLower(std::u16string_view inText) const = 0;
    virtual String ToUpper(std::u16string_view inText) const = 0;
    /// Begins every word with a capital and lowers the rest.
    virtual String ToTitle(std::u16string_view inText) const = 0;
};

/// Null means the default locale.
std::unique_ptr<I_Locale> CreateLocale(const char* inName = nullptr);

/// The locale of the process; "en_US" where the environment names only C or POSIX.
const char* GetDefaultLocaleName();

}  // namespace ork
