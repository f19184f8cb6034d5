/*
 * Keeps the chosen message language as a number counted from 1 into the list of MessageCatalog,
 * which loads the texts and turns names into numbers. The catalog only appends languages, so a
 * number once given stays valid.
 */
#include "ORK/prot/Kernel/Errors/ORK_MessageCatalog.h"
#include "ZShared/Objects/ForeignPlugin.h"

namespace ork {
namespace {

/// Lies among the languages, and holds style sheets.
constexpr char16_t kStyleSheetFolderName[] = u"xsl";

class GlobalProperties final : public RefCounted<I_GlobalPropertiesEx, ForeignPlugin_imp> {
public:
    String get_Language() const override {
        return MessageCatalog::Get().ListLanguages()[mLanguageID - 1].name;
    }
    std::uint32_t get_LanguageID() const override { return mLanguageID; }
    // When loading the language throws, the assignment is not reached and the previous language
    // stays chosen.
    void put_Language(const String& inName) override { mLanguageID = get_LanguageIDFor(inName); }

    std::uint32_t get_LanguageIDFor(const String& inName) override {
        return MessageCatalog::Get().LoadLanguage(inName);
    }

    // Reads the folders on disk, so it also names languages that the catalog has not loaded;
    // throws when the resources folder is not found.
    smart_ptr<ArrayOfClasses<String>> get_AvailableLanguages() const override {
        auto names = MakeRef<ArrayOfClasses<String>>();
        for (const smart_ptr<I_Location>& entry : ListDirectory(*ResolveResourcePath(kResourcesFolderName))) {
            const String name = entry->get_Name();
            if (entry->get_IsDirectory() && !name.view().ends_with(u'.') &&
                name.caseCompare(kStyleSheetFolderName) != 0) {
                names->AddItem(name);
            }
        }
        return names;
    }

private:
    std::atomic<std::uint32_t> mLanguageID = kDefaultLanguageID;
};

}  // namespace

smart_ptr<I_GlobalPropertiesEx> GetGlobalProperties() {
    // Made once, on the first call, and shared by all callers, while CreateGlobalProperties gives
    // each caller an object with a language number of its own.
    static const smart_ptr<I_GlobalPropertiesEx> sProperties = CreateGlobalProperties();
    return sProperties;
}

smart_ptr<I_GlobalPropertiesEx> CreateGlobalProperties() {
    return MakeRef<GlobalProperties>();
}

smart_ptr<ArrayOfClasses<LanguageEntry>> GetGlobalLanguageArray() {
    return MakeRef<ArrayOfClasses<LanguageEntry>>(MessageCatalog::Get().ListLanguages());
}

}  // namespace ork
