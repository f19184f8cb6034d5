#include "ZShared/Files/DatabaseFileNames.h"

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

}  // namespace

DbFileNames MakeDbFileNames(const String& inPath) {
    const String stem = ExtractFileName(inPath) + ".";
    const String givenExtension = ExtractFileExt(inPath);
    const String mainExtension = givenExtension.isEmpty() ? gExtensions.main : givenExtension;
    const String main = stem + mainExtension;

    // The data file of a database called "sales.dat" must not be the database's main file.
    const auto companion = [&](const String& inExtension) {
        return inExtension.caseCompare(mainExtension) == 0 ? main + "." + inExtension : stem + inExtension;
    };
    return {main,
            companion(gExtensions.data),
            companion(gExtensions.blob),
            companion(gExtensions.index),
            companion(kTemporaryExtension),
            main + ".journal"};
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
