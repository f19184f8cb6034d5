#pragma once

#include <mutex>
#include <optional>
#include <vector>

#include "ORK/prot/Kernel/Errors/ORK_MessageFile.h"
#include "ORK/publ/Kernel/ORK_I_GlobalProperties.h"

namespace ork {

inline constexpr char16_t kResourcesFolderName[] = u"zresources";
inline constexpr char16_t kDefaultLanguage[] = u"en";
inline constexpr std::uint32_t kDefaultLanguageID = 1;

/// The languages of the process and their error messages. Any thread may use it.
class MessageCatalog : noncopyable {
public:
    static MessageCatalog& Get();

    /// Has what can be loaded of the default language loaded when a message is first asked for; the kernel
    /// can do without its texts, and that load is tried again until it succeeds.
    void LoadErrorMessages();

    /// The languages keep their ids, and each is loaded again when it is next used.
    void FreeErrorMessages();

    /// The id of the language of that name in any letter case, which is added and loaded when needed.
    std::uint32_t LoadLanguage(const String& inName);

    std::vector<LanguageEntry> ListLanguages() const;

    /// The default language stands in for an unknown id, and unless inFallBack is false for a missing text;
    /// without a text there, nothing.
    std::optional<String> FindMessage(ErrorCode inCode, std::uint32_t inLanguageID, bool inFallBack = true);
    /// As FindMessage with the fall-back, into a text whose room is kept: answers false where there is none.
    bool CopyMessage(ErrorCode inCode, std::uint32_t inLanguageID, String& outText);

private:
    struct Language {
        String name;
        std::optional<MessageTexts> texts;
    };

    MessageCatalog() = default;

    /// False when some of the texts could not be loaded.
    static bool LoadAsFarAsPossible(Language& ioLanguage);
    /// FindMessage's answer, with the lock held; it lives while the lock is.
    const String* FindLocked(ErrorCode inCode, std::uint32_t inLanguageID, bool inFallBack);

    mutable std::mutex mMutex;
    std::vector<Language> mLanguages{{kDefaultLanguage, std::nullopt}};
    bool mIsDefaultPending = false;
};

/// The language of the calling thread's connection, else that of the process.
std::uint32_t GetCurrentLanguageID();

/// An entry below the components folder; ERR_OS_FILE_NOT_FOUND when it does not exist.
smart_ptr<I_Location> ResolveResourcePath(const String& inRelativePath);

}  // namespace ork
