#include "ORK/prot/Kernel/Errors/ORK_MessageCatalog.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "ORK/publ/Kernel/ORK_ClientContext.h"

namespace ork {
namespace {

constexpr std::size_t kMaxMessageLength = 1024;
constexpr std::u16string_view kPlaceholder = u"%S";

/// SQL can choose the name, so it must not be able to lead out of the resources folder.
bool IsPlainFolderName(std::u16string_view inName) {
    using namespace std::string_view_literals;
    return !inName.empty() && inName != u"." && inName.find(u"..") == inName.npos &&
           inName.find_first_of(u"/\\\0"sv) == inName.npos;
}

void LoadTexts(const String& inLanguage, MessageTexts& ioTexts) {
    const String folder = String(kResourcesFolderName) + "/" + inLanguage + "/";
    if (!IsPlainFolderName(inLanguage)) {
        throw xOSFileError(ERR_OS_FILE_NOT_FOUND, folder);
    }
    LoadMessageFile(ResolveResourcePath(folder + "kernel_errors.xml"), GetKernelErrorTable(), ioTexts);
    LoadMessageFile(ResolveResourcePath(folder + "sql_errors.xml"), GetSqlErrorTable(), ioTexts);
}

MessageTexts LoadTexts(const String& inLanguage) {
    MessageTexts texts;
    LoadTexts(inLanguage, texts);
    return texts;
}

/// The template with its places filled by the arguments, written into outMessage and cut to the longest
/// message as CutText cuts it; answers its length. The cut looks at one unit past the longest, and no further
/// unit is written, so that a message takes no block of the heap whatever its arguments.
std::size_t FormatMessageArgs(std::u16string_view inTemplate, std::span<const char16_t* const> inArguments,
                              std::span<char16_t, kMaxMessageLength + 1> outMessage) {
    std::size_t length = 0;
    const auto put = [&](std::u16string_view inText) {
        const std::size_t count = std::min(inText.size(), outMessage.size() - length);
        std::ranges::copy(inText.substr(0, count), outMessage.begin() + static_cast<std::ptrdiff_t>(length));
        length += count;
    };
    for (const char16_t* argument : inArguments) {
        const std::size_t place = inTemplate.find(kPlaceholder);
        if (place == inTemplate.npos) {
            break;
        }
        put(inTemplate.substr(0, place));
        const std::u16string_view text = argument ? std::u16string_view(argument) : kPlaceholder;
        put(text);
        inTemplate.remove_prefix(place + kPlaceholder.size());
        // An argument that is itself a sentence, such as the message of the error that caused this one,
        // brings its own full stop to a place that the template ends with one.
        if (text.ends_with(u'.') && inTemplate.starts_with(u'.')) {
            inTemplate.remove_prefix(1);
        }
    }
    put(inTemplate);
    return CutText({outMessage.data(), length}, kMaxMessageLength).size();
}

}  // namespace

std::uint32_t GetCurrentLanguageID() {
    const I_ClientHandler* handler = GetClientHandler();
    return handler ? handler->get_LanguageID() : GetGlobalProperties()->get_LanguageID();
}

smart_ptr<I_Location> gComponentsPath;

MessageCatalog& MessageCatalog::Get() {
    static MessageCatalog sCatalog;
    return sCatalog;
}

void MessageCatalog::LoadErrorMessages() {
    const std::lock_guard lock(mMutex);
    gpFormatErrorMessage = FormatErrorMessageU;
    // Most runs report no error, so the texts are read when the first one is.
    mLanguages.front().texts.reset();
    mIsDefaultPending = true;
}

void MessageCatalog::FreeErrorMessages() {
    const std::lock_guard lock(mMutex);
    mIsDefaultPending = false;
    for (Language& language : mLanguages) {
        language.texts.reset();
    }
}

std::uint32_t MessageCatalog::LoadLanguage(const String& inName) {
    const std::lock_guard lock(mMutex);
    auto language = std::ranges::find_if(
        mLanguages, [&](const Language& inKnown) { return inKnown.name.caseCompare(inName) == 0; });
    if (language == mLanguages.end()) {
        language = mLanguages.insert(language, {inName, LoadTexts(inName)});
    } else if (!language->texts && language != mLanguages.begin()) {
        language->texts = LoadTexts(language->name);
    }
    return static_cast<std::uint32_t>(language - mLanguages.begin()) + 1;
}

std::vector<LanguageEntry> MessageCatalog::ListLanguages() const {
    const std::lock_guard lock(mMutex);
    std::vector<LanguageEntry> entries;
    for (const Language& language : mLanguages) {
        entries.push_back({language.name, static_cast<std::uint32_t>(entries.size()) + 1});
    }
    return entries;
}

std::optional<String> MessageCatalog::FindMessage(ErrorCode inCode, std::uint32_t inLanguageID,
                                                  bool inFallBack) {
    const std::lock_guard lock(mMutex);
    const String* text = FindLocked(inCode, inLanguageID, inFallBack);
    return text ? std::optional(*text) : std::nullopt;
}

bool MessageCatalog::CopyMessage(ErrorCode inCode, std::uint32_t inLanguageID, String& outText) {
    const std::lock_guard lock(mMutex);
    const String* text = FindLocked(inCode, inLanguageID, /*inFallBack=*/true);
    if (text) {
        outText.setTo(text->view());
    }
    return text != nullptr;
}

const String* MessageCatalog::FindLocked(ErrorCode inCode, std::uint32_t inLanguageID, bool inFallBack) {
    if (mIsDefaultPending) {
        mIsDefaultPending = !LoadAsFarAsPossible(mLanguages.front());
    }
    const std::optional<MessageTexts>& defaults = mLanguages.front().texts;
    const bool hasDefault = defaults && defaults->contains(inCode);
    if (inFallBack && !hasDefault) {
        return nullptr;
    }
    if (inLanguageID <= kDefaultLanguageID || inLanguageID > mLanguages.size()) {
        return hasDefault ? &defaults->at(inCode) : nullptr;
    }
    Language& language = mLanguages[inLanguageID - 1];
    if (!language.texts) {
        LoadAsFarAsPossible(language);
    }
    if (language.texts->contains(inCode)) {
        return &language.texts->at(inCode);
    }
    return hasDefault && inFallBack ? &defaults->at(inCode) : nullptr;
}

bool MessageCatalog::LoadAsFarAsPossible(Language& ioLanguage) {
    try {
        LoadTexts(ioLanguage.name, ioLanguage.texts.emplace());
        return true;
    } catch (const xException&) {
        // Errors whose texts are missing fall back to the default language, or to the names of their codes.
        return false;
    }
}

smart_ptr<I_Location> ResolveResourcePath(const String& inRelativePath) {
    smart_ptr<I_Location> location = gComponentsPath ? gComponentsPath->get_Child(inRelativePath) : nullptr;
    if (!location || !location->get_Exists()) {
        throw xOSFileError(ERR_OS_FILE_NOT_FOUND, location ? location->get_Path() : inRelativePath);
    }
    return location;
}

const char16_t* FormatErrorMessageU(ErrorCode inCode, const char16_t* const inArguments[kMaxErrorArguments]) {
    // The template is copied into room that the thread keeps, so that an error takes no block of the heap for
    // it: the room of the longest template, which no statement's values can lengthen.
    thread_local String sTemplate;
    if (!MessageCatalog::Get().CopyMessage(inCode, GetCurrentLanguageID(), sTemplate)) {
        return nullptr;
    }
    // A place of its own for each thread, made with the thread, whose size bounds every message: a text kept
    // on the heap until the next error would outlive the statement that failed.
    thread_local std::array<char16_t, kMaxMessageLength + 1> sMessage;
    const std::size_t length =
        FormatMessageArgs(sTemplate, {inArguments, inArguments ? kMaxErrorArguments : 0}, sMessage);
    sMessage[length] = u'\0';
    return sMessage.data();
}

}  // namespace ork
