#include "ZShared/Files/DatabaseFileNames.h"

#include <initializer_list>
#include <string_view>

#include "ZShared/Files/Location.h"

namespace ork {
namespace {

struct Extensions {
    String main = gServer_ZDB_Ext;
    String data = u"dat";
    String blob = u"blb";
    String index = u"ind";
};

constexpr char16_t kTemporaryExtension[] = u"tmp";

Extensions gExtensions;

/// The parts one after another, in a text that takes one block of the heap: every open and every new database
/// object names its files.
String Joined(std::initializer_list<std::u16string_view> inParts) {
    std::size_t length = 0;
    for (const std::u16string_view part : inParts) {
        length += part.size();
    }
    String joined;
    joined.reserve(static_cast<int>(length));
    for (const std::u16string_view part : inParts) {
        joined += part;
    }
    return joined;
}

}  // namespace

DbFileNames MakeDbFileNames(const String& inPath) {
    const String stem = ExtractFileName(inPath);
    const String givenExtension = ExtractFileExt(inPath);
    const std::u16string_view mainExtension =
        givenExtension.isEmpty() ? gExtensions.main.view() : givenExtension.view();
    DbFileNames names;
    names.main = Joined({stem.view(), u".", mainExtension});

    // The data file of a database called "sales.dat" must not be the database's main file.
    const auto companion = [&](const String& inExtension) {
        return inExtension.caseCompare(mainExtension) == 0
                   ? Joined({names.main.view(), u".", inExtension.view()})
                   : Joined({stem.view(), u".", inExtension.view()});
    };
    names.data = companion(gExtensions.data);
    names.blob = companion(gExtensions.blob);
    names.index = companion(gExtensions.index);
    names.temporary = companion(String(kTemporaryExtension));
    names.journal = Joined({names.main.view(), u".journal"});
    return names;
}

void SetExtensions(const String& inMain, const String& inData, const String& inBlob, const String& inIndex) {
    const Extensions defaults;
    gExtensions.main = inMain.isEmpty() ? defaults.main : inMain;
    gExtensions.data = inData.isEmpty() ? defaults.data : inData;
    gExtensions.blob = inBlob.isEmpty() ? defaults.blob : inBlob;
    gExtensions.index = inIndex.isEmpty() ? defaults.index : inIndex;
}

void SetDefaultExtentions() {
    gExtensions = {};
}

}  // namespace ork
