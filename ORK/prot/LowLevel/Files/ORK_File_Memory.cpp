#include "ORK/prot/LowLevel/Files/ORK_File_Paged.h"
#include "ORK/publ/Storage/ORK_I_LogicalFile.h"
#include "ZShared/Errors/Exception.h"

namespace ork {

namespace {

/// A file that consists of its pages. It keeps them while closed.
class File_Memory final : public File_Paged {
public:
    bool get_Exists() const override { return mExists; }
    bool get_IsOpen() const override { return mIsOpen; }
    bool get_IsReadOnly() const override { return false; }
    std::uint64_t get_Length() const override { return mPages.get_Length(); }

    void put_IsReadOnly(bool inReadOnly) override {
        if (inReadOnly) {
            throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Read-only access for memory file");
        }
    }

    void Create() override {
        mPages.Reset(0);
        mExists = true;
        mIsOpen = true;
    }

    void Open() override {
        if (!mExists) {
            throw xOSFileError(ERR_OS_FILE_NOT_FOUND, get_Path());
        }
        mIsOpen = true;
    }

    void Close() override { mIsOpen = false; }

    void ThrowOut() override {
        mPages.Reset(0);
        mExists = false;
        mIsOpen = false;
    }

private:
    bool mExists = false;
    bool mIsOpen = false;
};

}  // namespace

smart_ptr<I_File> CreateMemoryFile() {
    return MakeRef<File_Memory>();
}

}  // namespace ork
