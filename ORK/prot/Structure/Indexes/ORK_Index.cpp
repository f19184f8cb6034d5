/*
 * Runs the life of an index file and answers questions about its fields, counts and keys. Opening
 * is cheap: the header is checked and the key format and page object are set up by Prepare, at the
 * first call of get_Page. Create writes a fresh header and the service pages, then prepares at
 * once. Discarding or forgetting the content makes the page object leave its page before the file
 * changes beneath it. The sort map is derived from the index, so whatever changes the index must
 * drop it.
 */
#include "ORK/prot/Structure/Indexes/ORK_Index.h"

#include <algorithm>

#include "ORK/publ/Index/ORK_IndexFactory.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Threads/Threads.h"

namespace ork {

bool gIndex_Opt1_Allowed = true;
bool gIndex_Opt2_Allowed = true;
bool gIndex_Opt3_Allowed = true;
bool gIndex_Opt4_Allowed = true;

Index_Imp::Index_Imp(const IndexDefinition& inDefinition, std::unique_ptr<KeyFormat> inFormat)
    : RefCounted(inDefinition.file, inDefinition.name),
      mFormat(std::move(inFormat)),
      mID(inDefinition.id),
      mIsUnique(inDefinition.isUnique),
      mSourceValue(inDefinition.value.Clone(false)),
      mFields(inDefinition.fields.begin(), inDefinition.fields.end()) {}

void Index_Imp::put_IsReadOnly(bool /*inReadOnly*/) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Read-only access for particular index");
}

// Counts the sort map only while it is held in memory.
std::uint64_t Index_Imp::get_Size() const {
    return IndexFile::get_Size() + (mSortMap ? mSortMap->get_Size() : 0);
}

void Index_Imp::Create() {
    const StDiagnoseLock lock;
    mPage->Leave();
    ThrowOutSortMap();
    // The header is cleared first and the key form set after it, since Prepare later takes the
    // form from the header.
    EditHeader() = {};
    EditHeader().keyForm = static_cast<std::uint32_t>(mFormat->get_NewForm());
    IndexFile::Create();
    // Service pages take the logical numbers from 1 on, so they are made before any data page.
    for (std::uint32_t page = 1; page <= mPage->get_ServicePageCount(); ++page) {
        MakeNewLogicalPage(page);
    }
    EditHeader().servicePageCount = mPage->get_ServicePageCount();
    Prepare();
    Flush();
}

void Index_Imp::Open() {
    IndexFile::Open();
    mMayHaveSortMap = true;
}

// The map in memory goes even if the file is not open; a stored one is left alone, unlike in
// ThrowOutSortMap.
void Index_Imp::Close() {
    mSortMap.reset();
    if (get_IsOpen()) {
        IndexFile::Close();
    }
}

void Index_Imp::Flush() {
    const StDiagnoseLock lock;
    // The page object is flushed before the file, so that what it hands over is still part of the
    // file's flush.
    if (mIsPrepared) {
        mPage->Flush();
    }
    IndexFile::Flush();
}

void Index_Imp::ThrowOut() {
    mPage->Leave();
    ThrowOutSortMap();
    IndexFile::ThrowOut();
}

void Index_Imp::Prepare() {
    InitOnOpen();
    const std::uint32_t servicePages = get_Header().servicePageCount;
    // The count in the header must match the page layout of this kind, and the file must really
    // have that many pages.
    if (servicePages != mPage->get_ServicePageCount() || servicePages > get_LogicalPageCount()) {
        Fail(ERR_INDEX_CORRUPTED);
    }
    mFormat->Bind(get_NeedByteSwap());
    if (!mFormat->UseForm(static_cast<EKeyForm>(get_Header().keyForm))) {
        Fail(ERR_INDEX_CORRUPTED);
    }
    mPage->Reset();
    // Set last, so that if a step above throws, the next get_Page prepares again.
    mIsPrepared = true;
}

void Index_Imp::ForgetContent() {
    mPage->Leave();
    // The next get_Page reads the header anew and resets the page object.
    mIsPrepared = false;
    IndexFile::ForgetContent();
}

// Positions start at 1. With three fields in a compound index, 3 gives the last and 4 gives null;
// an index that is not compound gives its first field for any position but 0.
I_FieldEx* Index_Imp::get_Field(std::uint16_t inPosition) const {
    if (inPosition == 0 || mFields.empty()) {
        return nullptr;
    }
    if (!get_IsCompound()) {
        return mFields.front();
    }
    return inPosition <= mFields.size() ? mFields[inPosition - 1] : nullptr;
}

bool Index_Imp::get_DependsOn(const I_FieldEx& inField) const {
    return std::ranges::find(mFields, &inField) != mFields.end();
}

std::uint32_t Index_Imp::get_RecordCount() {
    // The counts stand in the header, so the page object need not be prepared for them.
    InitOnOpen();
    return get_Header().recordCount;
}

std::uint32_t Index_Imp::get_ValueCount() {
    InitOnOpen();
    return get_Header().valueCount;
}

std::uint32_t Index_Imp::get_DataPageCount() {
    const EntryRange all = get_AllEntries();
    // The end lies on the page number after the last data page: from page 2 to page 5 makes 3
    // pages.
    return all.to.page - all.from.page;
}

// Where keys can be cut and records can be read, every key is looked at until one may be cut, so a
// true answer can cost a pass over all data pages. An empty index answers true.
bool Index_Imp::get_KeysAreWholeValues() {
    if (get_IsHashed() || get_IsByWords()) {
        return false;
    }
    const EntryRange all = get_AllEntries();
    if (!mFormat->get_CanCut() || !CanConfirm()) {
        return true;
    }
    for (std::uint32_t page = all.from.page; page < all.to.page; ++page) {
        mPage->Load(page);
        for (std::uint32_t entry = 0; entry < mPage->get_ValueCount(); ++entry) {
            if (mFormat->MayBeCut(mPage->get_Key(entry))) {
                return false;
            }
        }
    }
    return true;
}

const I_Value& Index_Imp::ReadRecordValue(RecID inRecID) {
    if (!mRecordReader) {
        mRecordReader.emplace(mFields, *mSourceValue);
    }
    return mRecordReader->Read(inRecID);
}

void Index_Imp::LoadPages() {
    const EntryRange all = get_AllEntries();
    for (std::uint32_t page = all.from.page; page < all.to.page; ++page) {
        mPage->Load(page);
    }
}

void Index_Imp::put_SortMap(std::unique_ptr<SM_Imp> inSortMap) {
    mSortMap = std::move(inSortMap);
    // Makes the next BeginChange drop the map.
    mMayHaveSortMap = true;
}

void Index_Imp::ThrowOutSortMap() {
    mSortMap.reset();
    // A stored map is looked for only under the field of an index that is not compound. Clearing
    // the flag at the end spares later changes this work until a map is set or the index is opened
    // again.
    if (!mFields.empty() && !get_IsCompound()) {
        ThrowOutStoredSortMap(*mFields.front());
    }
    mMayHaveSortMap = false;
}

}  // namespace ork
