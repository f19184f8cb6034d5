/*
 * Checks how an error code and its arguments become text, first for the codes of the kernel and
 * SQL tables, then with language files. LanguagesTest writes small XML files into a temporary
 * folder and starts the kernel on it, so the expected texts come from those entries. The chosen
 * language outlives a shutdown, which the fixture has to undo.
 */
#include "ORK/publ/Quillfern.h"
#include "ZShared/Errors/ErrorTable.h"
#include "ZShared/Objects/Scope.h"
#include "tests/Support/KernelTest.h"
#include "tests/Support/TestClientHandler.h"

namespace ork::test {
namespace {

// Elements the caller leaves out are null, and a null argument leaves its %S standing, so a bare
// call returns the text with its placeholders.
String Format(ErrorCode inCode, std::array<const char16_t*, kMaxErrorArguments> inArguments = {}) {
    return FormatErrorMessageU(inCode, inArguments.data());
}

TEST(MessagesTest, EveryCodeHasAMessageThatReadsWellWithoutArguments) {
    const StartedKernel kernel;
    for (const ErrorTable table : {GetKernelErrorTable(), GetSqlErrorTable()}) {
        for (const ErrorCodeInfo& row : table) {
            EXPECT_FALSE(Format(row.code).isEmpty()) << row.name;
            const xException bareError(row.code);
            const std::string bare = bareError.what();
            for (const char* leftover : {"%S", "\"\"", "()", "  ", " .", ":.", ",)"}) {
                EXPECT_EQ(bare.find(leftover), bare.npos) << bare;
            }
            // The host's text is the message, whether places were dropped from it or none was.
            EXPECT_EQ(bare, bareError.get_ErrorString().toUtf8());
            const xException fullError(row.code, "a", u"\u00E9", "c", "d");
            EXPECT_EQ(std::string(fullError.what()), fullError.get_ErrorString().toUtf8());
        }
    }
    EXPECT_EQ(xTableError(ERR_TABLE_IN_USE, "T", u"view V").get_ErrorString(),
              R"(The table "T" is in use: view V.)");
    // An argument that ends a sentence, as the message of an error that caused this one does, ends the
    // message with its own full stop.
    EXPECT_EQ(xDBError(ERR_DB_ERROR, u"REPAIR stops: The file \"a.b\" is not open.").get_ErrorString(),
              R"(Database error: REPAIR stops: The file "a.b" is not open.)");
    EXPECT_EQ(xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "LoadDump for XML dump.").get_ErrorString(),
              "This feature is not supported: LoadDump for XML dump.");
    EXPECT_EQ(xException(0x07003, "x").get_ErrorString(), "Error 0x7003: x");
    // The bytes C3 A9 form é, while FF cannot occur in UTF-8 and becomes U+FFFD instead of making
    // the message fail.
    EXPECT_EQ(xException(0x07003, std::string("\xC3\xA9\xFF")).get_ErrorString(),
              u"Error 0x7003: \u00E9\uFFFD");
    // An internal error names the place that threw it after its detail.
    for (const char* detail : {"bad page", ""}) {
        try {
            ThrowInternalError(ERR_INTERNAL_INVALID_PARAMETER, detail,
                               SourcePlace("/a/b/Pages.cpp", "ReadPage", 42));
        } catch (const xException& error) {
            // Only the file name is kept from the path, and an empty detail adds no leading space:
            // [ReadPage, Pages.cpp:42].
            EXPECT_EQ(String(error.get_Argument(1)),
                      String(detail) + (*detail ? " " : "") + "[ReadPage, Pages.cpp:42]");
        }
    }
    EXPECT_EQ(FindErrorByName(GetKernelErrorTable(), "err_db_version")->code, ERR_DB_VERSION);
}

class LanguagesTest : public ::testing::Test {
protected:
    LanguagesTest() {
        WriteLanguage("en", Entry("70503", "x %S y %S z %S %S %S %d") + Entry("0x70501", "old") +
                                Entry("70501", "empty") + Entry("22012", "in the wrong file"));
        WriteLanguage("fr", Entry("70501", "vidé") + Entry("70502", "seul"));
        Start();
    }

    ~LanguagesTest() override {
        // Must precede the shutdown: the language survives a restart, so French could otherwise
        // carry over into the next test.
        GetGlobalProperties()->put_Language("en");
        QuillfernShutDown();
    }

    void Start() {
        I_Disk_Location::SetAppLocation(mFolder.LocationOf());
        QuillfernInit(1);
    }

    static std::string Entry(const std::string& inCode, const std::string& inText) {
        return "<SQLSTATE any='" + inCode + "'><MESSAGE>" + inText + "</MESSAGE></SQLSTATE>";
    }

    void WriteLanguage(const std::string& inName, const std::string& inEntries) {
        mFolder.WriteFile("zresources/" + inName + "/kernel_errors.xml", "<GROUP>" + inEntries + "</GROUP>");
        mFolder.WriteFile("zresources/" + inName + "/sql_errors.xml", "");
    }

    TempFolder mFolder;
};

TEST_F(LanguagesTest, FillsPlaceholdersInOrder) {
    // The text is filled once from left to right: a%S goes in without being scanned again, null
    // keeps its %S, c follows, the empty string leaves two spaces in a row, and the fifth %S and
    // the %d stay as they are.
    EXPECT_EQ(Format(ERR_TABLE_NOT_FOUND, {u"a%S", nullptr, u"c", u""}), "x a%S y %S z c  %S %d");
    EXPECT_EQ(Format(ERR_TABLE_NOT_FOUND, {String(2000, u'a').c_str()}).length(), 1024);
    // The cut at the longest message does not split a pair of surrogates.
    const String pairAtTheCut = String(1021, u'a') + u"\U0001F600";
    // The x and its space plus 1021 letters make 1023 units; the pair would need units 1024 and
    // 1025, so it is dropped whole.
    EXPECT_EQ(Format(ERR_TABLE_NOT_FOUND, {pairAtTheCut.c_str()}).length(), 1023);
    EXPECT_EQ(Format(ERR_TABLE_EMPTY), "empty");
    EXPECT_EQ(Format(ERR_DIVISION_BY_ZERO), "");
}

TEST_F(LanguagesTest, FollowsTheConnectionThenTheGlobalLanguageAlsoAfterARestart) {
    GetGlobalProperties()->put_Language("fr");
    const std::uint32_t french = GetGlobalProperties()->get_LanguageID();
    EXPECT_EQ(Format(ERR_TABLE_EMPTY), u"vidé");
    // The French file has no entry for this code, so the English text serves.
    EXPECT_TRUE(Format(ERR_TABLE_NOT_FOUND).startsWith(u"x "));
    EXPECT_EQ(Format(ERR_TABLE_BAD_NAME), "");

    QuillfernShutDown();
    Start();
    EXPECT_EQ(Format(ERR_TABLE_EMPTY), u"vidé");
    // FR finds the same language as fr, and its ID is unchanged by the restart.
    EXPECT_EQ(CreateGlobalProperties()->get_LanguageIDFor("FR"), french);

    TestClientHandler handler;
    const StValue connection(GetClientContext()->mClientHandler, &handler);
    // With a handler present its ID decides, not the global French, and even 99 ends in English.
    for (const std::uint32_t id : {0, 1, 99}) {
        handler.mLanguageID = id;
        EXPECT_EQ(Format(ERR_TABLE_EMPTY), "empty");
    }
}

TEST_F(LanguagesTest, ALanguageThatCannotBeLoadedChangesNothing) {
    constexpr ErrorCode kMismatchedTag = 7;
    // Both files are written here, so the refusal below comes from the name and not from a missing
    // file.
    WriteLanguage("../outside", "");
    WriteLanguage("broken", "<a>");
    // Without sql_errors.xml this language is still listed as available but cannot be loaded.
    mFolder.WriteFile("zresources/half/kernel_errors.xml", "<a/>");
    mFolder.WriteFile("zresources/XSL/sheet", "");
    mFolder.WriteFile("zresources/readme.txt", "");
    const auto properties = GetGlobalProperties();
    const std::uint32_t loadedCount = GetGlobalLanguageArray()->get_Count();

    for (const char* name : {"missing", "half", "../outside", "fr/", ""}) {
        EXPECT_ERROR(ERR_OS_FILE_NOT_FOUND, properties->put_Language(name)) << name;
    }
    // The a element is still open when GROUP closes, so the parser's error arrives here instead of
    // the one for a missing file.
    EXPECT_ERROR(kMismatchedTag, properties->put_Language("broken"));
    EXPECT_EQ(properties->get_Language(), "en");
    EXPECT_EQ(GetGlobalLanguageArray()->get_Count(), loadedCount);
    // XSL has no kernel_errors.xml and readme.txt is not a folder, so neither counts as a
    // language.
    EXPECT_EQ(properties->get_AvailableLanguages()->get_Items(),
              (std::vector<String>{"broken", "en", "fr", "half"}));
}

}  // namespace
}  // namespace ork::test
