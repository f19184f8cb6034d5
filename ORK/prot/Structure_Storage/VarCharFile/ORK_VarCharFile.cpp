#include "ORK/prot/Structure_Storage/VarCharFile/ORK_VarCharFile.h"

#include <algorithm>
#include <atomic>

#include "ORK/prot/LowLevel/Cache/ORK_StorageLock.h"
#include "ZShared/Errors/Exception.h"

namespace ork {

namespace {

/// The identity of the last var-char file made.
std::atomic<std::uint64_t> sLastIdentity{0};

/// A line of the processor's cache: how far on either side of where a value is guessed to lie it is fetched.
constexpr std::uint32_t kGuessMargin = 64;

class VarChar_ByteSwapper final : public I_Page_ByteSwapper {
public:
    void SwapBytesFromNative(PageBytes ioPage) const override { VarCharPage(ioPage.data()).SwapBytes(true); }
    void SwapBytesToNative(PageBytes ioPage) const override { VarCharPage(ioPage.data()).SwapBytes(false); }
};

}  // namespace

VarCharFile::VarCharFile(smart_ptr<I_File> inFile, smart_ptr<LogicalFile_Imp> inRefFile)
    : PageFile(std::move(inFile)), mRefFile(std::move(inRefFile)), mIdentity(++sLastIdentity), mPage(*this) {
    put_ByteSwapper(MakeRef<VarChar_ByteSwapper>());
}

void VarCharFile::ForgetContent() {
    // The pages' bytes are forgotten with the rest.
    mRoom = 0;
    PageFile::ForgetContent();
    mPage.LeavePage();
    ForgetSearch();
    mFirstRecIDs.clear();
    mAreRefsLoaded = false;
}

void VarCharFile::Flush() {
    CloseRoom();
    PageFile::Flush();
}

bool VarCharFile::Diagnose_CatalogPages(I_OStream* outReport, EVerboseLevel inLevel) {
    CloseRoom();
    return PageFile::Diagnose_CatalogPages(outReport, inLevel);
}

// Finding pages

void VarCharFile::LoadRefs() {
    if (mAreRefsLoaded) {
        return;
    }
    ForgetSearch();
    mFirstRecIDs.resize(get_LogicalPageCount());
    for (std::size_t index = 0; index < mFirstRecIDs.size(); ++index) {
        mFirstRecIDs[index] = mRefFile->Read_ulong(index * sizeof(RecID));
    }
    mAreRefsLoaded = true;
}

void VarCharFile::StoreRefsFrom(std::uint32_t inPage) {
    mRefFile->put_Length(mFirstRecIDs.size() * sizeof(RecID));
    const std::size_t first = inPage - 1;
    // A split in the middle of a large file moves many entries, so they go in one piece where they can.
    if (first < mFirstRecIDs.size() && !mRefFile->get_NeedByteSwap()) {
        const auto entries = std::as_bytes(std::span(mFirstRecIDs).subspan(first));
        mRefFile->Write(entries.data(), first * sizeof(RecID), static_cast<std::uint32_t>(entries.size()));
        return;
    }
    for (std::size_t index = first; index < mFirstRecIDs.size(); ++index) {
        mRefFile->Write_ulong(index * sizeof(RecID), mFirstRecIDs[index]);
    }
}

void VarCharFile::GoToPage(std::uint32_t inPage) {
    CloseRoom();
    if (!mPage.Load(inPage) || !get_CurrentPage().IsSound()) {
        mPage.LeavePage();
        VarCharPage::ThrowCorrupted();
    }
    mFirstRecID = mFirstRecIDs[inPage - 1];
}

/// The page that should hold the RecID; 0 when none can.
std::uint32_t VarCharFile::BinarySearch(RecID inRecID) const {
    if (inRecID != 0 && inRecID == mSoughtRecID) {
        return mFoundPage;
    }
    // By hand, because the entries of a damaged file need not be in order.
    const RecID* const firsts = mFirstRecIDs.data();
    std::size_t low = 0;
    std::size_t count = mFirstRecIDs.size();
    // Values of much the same length spread their records evenly over the pages, so the page where an even
    // spread puts the record is tried first, and taken if it holds it.
    if (count > 2 && firsts[0] <= inRecID && inRecID < firsts[count - 1]) {
        const std::uint64_t guess =
            std::uint64_t{inRecID - firsts[0]} * (count - 1) / (firsts[count - 1] - firsts[0]);
        if (firsts[guess] <= inRecID && inRecID < firsts[guess + 1]) {
            low = guess;
            count = 1;
        }
    }
    while (count > 1) {
        const std::size_t half = count / 2;
        // Each step waits for the entry it compares. The next step compares one of these two, so asking for
        // both now has its wait overlap this one.
        const std::size_t nextHalf = (count - half) / 2;
        __builtin_prefetch(firsts + low + nextHalf);
        __builtin_prefetch(firsts + low + half + nextHalf);
        low += firsts[low + half] <= inRecID ? half : 0;
        count -= half;
    }
    mSoughtRecID = inRecID;
    mFoundPage = count == 0 || mFirstRecIDs[low] > inRecID ? 0 : static_cast<std::uint32_t>(low + 1);
    return mFoundPage;
}

/// Makes the value's page current. False when the RecID is 0 or lies past the last value.
bool VarCharFile::FindValue(RecID inRecID) {
    if (inRecID == 0) {
        return false;
    }
    LoadRefs();
    const bool isPastLastPageStart = IsOnLastPage() && inRecID >= mFirstRecID;
    if (!isPastLastPageStart) {
        GoToPage(BinarySearch(inRecID));
    }
    if (!IsOnCurrentPage(inRecID) && !IsOnLastPage()) {
        VarCharPage::ThrowCorrupted();
    }
    return IsOnCurrentPage(inRecID);
}

bool VarCharFile::IsOnLastPage() const {
    return mPage.get_IsLoaded() && mPage.get_LogicalNumber() == mFirstRecIDs.size();
}

bool VarCharFile::IsNextOnLastPage(RecID inRecID) const {
    return IsOnLastPage() && inRecID - mFirstRecID == get_CurrentPage().get_ItemCount();
}

VarCharPage VarCharFile::EditCurrentPage() {
    mPage.MarkDirty();
    return get_CurrentPage();
}

void VarCharFile::AddPage(std::uint32_t inPage, RecID inFirstRecID) {
    CloseRoom();
    mPage.LeavePage();
    MakeNewLogicalPage(inPage);
    ForgetSearch();
    mFirstRecIDs.insert(mFirstRecIDs.begin() + (inPage - 1), inFirstRecID);
    StoreRefsFrom(inPage);
    GoToPage(inPage);
}

// Values

void VarCharFile::Prefetch(std::span<const RecID> inRecIDs) {
    const PageBatchReader pages = BeginBatch();
    for (const RecID recID : inRecIDs) {
        const std::uint32_t page = BinarySearch(recID);
        if (page == 0 || page == mFirstRecIDs.size()) {
            continue;
        }
        const std::uint64_t start = get_PageOffset(get_InventoryPage().get_PhysicalPage(page));
        const std::uint32_t index = recID - mFirstRecIDs[page - 1];
        const std::uint32_t count = std::max(mFirstRecIDs[page] - mFirstRecIDs[page - 1], 1U);
        const std::uint32_t tableOffset = VarCharPage::EntryOffset(count);
        for (const std::uint32_t place :
             {VarCharPage::kCountOffset, tableOffset, VarCharPage::EntryOffset(index)}) {
            pages.Prefetch(start + place);
        }
        // The value itself is sought where it would lie on a full page of equally long ones, give or take a
        // line: values of unequal lengths drift from there by a few dozen bytes.
        const std::uint32_t guess = index * tableOffset / count;
        for (const std::uint32_t place : {guess > kGuessMargin ? guess - kGuessMargin : 0, guess,
                                          std::min(guess + kGuessMargin, tableOffset)}) {
            pages.Prefetch(start + place);
        }
    }
}

VarCharFile::PinnedValues::~PinnedValues() {
    if (!mPins.empty()) {
        // Each unpinning would take the lock by itself.
        const StStorageLock lock;
        mPins.clear();
    }
}

void VarCharFile::PinnedValues::LetGo() {
    const StStorageLock lock;
    for (PageRef& pin : mPins) {
        pin.ReleaseAsRead();
    }
    mPins.clear();
    mBytes.clear();
    mFirstRecIDs.clear();
    mCounts.clear();
}

std::uint32_t VarCharFile::PinnedValues::FindPage(RecID inRecID) const {
    const auto after = std::ranges::upper_bound(mFirstRecIDs, inRecID);
    if (after == mFirstRecIDs.begin()) {
        VarCharPage::ThrowCorrupted();
    }
    const auto page = static_cast<std::uint32_t>(after - mFirstRecIDs.begin() - 1);
    // Past the last value of the file the last page answers, and gives none.
    if (inRecID - mFirstRecIDs[page] >= mCounts[page] &&
        (page + 1 != mFirstRecIDs.size() || !mHoldsLastPage)) {
        VarCharPage::ThrowCorrupted();
    }
    return page;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> VarCharFile::FindValuePages(RecID inLeast,
                                                                                   RecID inGreatest) {
    CloseRoom();
    if (get_LogicalPageCount() == 0) {
        return std::nullopt;
    }
    LoadRefs();
    const std::uint32_t first = BinarySearch(inLeast);
    const std::uint32_t last = BinarySearch(inGreatest);
    if (first == 0 || last < first) {
        return std::nullopt;
    }
    return std::pair{first, last};
}

std::size_t VarCharFile::CountFramesToPinValues(RecID inLeast, RecID inGreatest) {
    const auto pages = FindValuePages(inLeast, inGreatest);
    return pages ? std::min<std::size_t>(pages->second - pages->first + 1, get_Pages().CountFramesToCome())
                 : 0;
}

bool VarCharFile::PinValues(RecID inLeast, RecID inGreatest, PinnedValues& outValues) {
    const auto pages = FindValuePages(inLeast, inGreatest);
    if (!pages) {
        return false;
    }
    const auto [first, last] = *pages;
    if (!FitsCacheTwice(std::uint64_t{last - first + 1} * kPageSize)) {
        return false;
    }
    PinnedValues values;
    values.mFirstRecIDs.assign(mFirstRecIDs.begin() + first - 1, mFirstRecIDs.begin() + last);
    values.mHoldsLastPage = last == mFirstRecIDs.size();
    const std::size_t count = last - first + 1;
    values.mPins.reserve(count);
    values.mBytes.reserve(count);
    values.mCounts.reserve(count);
    {
        const StStorageLock lock;
        values.mPins.resize(count);
        PinLogicalPages(first, values.mPins);
        for (const PageRef& pin : values.mPins) {
            const VarCharPage view(pin.get_Bytes());
            if (!view.IsSound()) {
                return false;
            }
            values.mBytes.push_back(pin.get_Bytes());
            values.mCounts.push_back(view.get_ItemCount());
        }
    }
    outValues = std::move(values);
    return true;
}

VarCharFile::AsideValues::~AsideValues() {
    if (!mPins.empty()) {
        const StStorageLock lock;
        mPins.clear();
    }
}

std::uint32_t VarCharFile::AsideValues::FindPage(RecID inRecID) const {
    const auto after = std::ranges::upper_bound(mFirstRecIDs, inRecID);
    if (after == mFirstRecIDs.begin()) {
        VarCharPage::ThrowCorrupted();
    }
    return static_cast<std::uint32_t>(after - mFirstRecIDs.begin() - 1);
}

std::uint32_t VarCharFile::AsideValues::ReadRun(std::uint32_t inPage, std::uint32_t inLast,
                                                std::uint8_t* outBytes) const {
    std::uint32_t end = inPage + 1;
    while (end <= inLast && end - inPage < kMostPagesReadAtOnce && !mPinnedBytes[end] &&
           mPositions[end] == mPositions[end - 1] + kPageSize) {
        ++end;
    }
    const std::uint32_t size = (end - inPage) * kPageSize;
    if (mFile->ReadAside(outBytes, mPositions[inPage], size) != size) {
        throw xOSFileError(ERR_OS_FILE_EOF, mFile->get_Path());
    }
    return end;
}

bool VarCharFile::PlaceValuesAside(RecID inLeast, RecID inGreatest, AsideValues& outValues) {
    const auto pages = FindValuePages(inLeast, inGreatest);
    if (!pages) {
        return false;
    }
    const auto [first, last] = *pages;
    AsideValues values;
    const std::size_t count = last - first + 1;
    values.mFirstRecIDs.assign(mFirstRecIDs.begin() + first - 1, mFirstRecIDs.begin() + last);
    values.mHoldsLastPage = last == mFirstRecIDs.size();
    values.mPositions.resize(count);
    values.mPinnedBytes.resize(count);
    {
        const StStorageLock lock;
        if (!PlaceLogicalPagesAside(first, values.mPositions, values.mRead)) {
            return false;
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (values.mPositions[i] != File_Aspect_Cached::kThroughCache) {
                continue;
            }
            PageRef pin = PinLogicalPage(first + static_cast<std::uint32_t>(i));
            if (!VarCharPage(pin.get_Bytes()).IsSound()) {
                return false;
            }
            values.mPinnedBytes[i] = pin.get_Bytes();
            values.mPins.push_back(std::move(pin));
        }
    }
    values.mFile = values.mRead.file.get();
    outValues = std::move(values);
    return true;
}

bool VarCharFile::EndValuesAside(AsideValues& ioValues) {
    const auto read = static_cast<std::uint64_t>(std::ranges::count(ioValues.mPinnedBytes, nullptr));
    const bool isSame = EndPagesAside(ioValues.mRead, read);
    ioValues = AsideValues();
    return isSame;
}

std::uint32_t VarCharFile::ReadValue(RecID inRecID, void* outBytes, std::uint32_t inSize) {
    const VarCharPage::Value value = ViewValue(inRecID);
    const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(value.size(), inSize));
    std::copy_n(value.data(), count, static_cast<std::uint8_t*>(outBytes));
    return count;
}

std::uint32_t VarCharFile::WriteValue(RecID inRecID, const void* inBytes, std::uint32_t inLength) {
    if (inRecID == 0) {
        return 0;
    }
    if (inLength > kMaxValueLength) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Var-char value longer than 4088 bytes");
    }
    const VarCharPage::Value value(static_cast<const std::uint8_t*>(inBytes), inLength);
    if (mRoom != 0 && WriteBeforeRoom(inRecID, value)) {
        return inLength;
    }
    CloseRoom();

    // New records come in RecID order, so the value most often goes right after the last one stored.
    if (IsNextOnLastPage(inRecID) && get_CurrentPage().HasRoomFor(inLength)) {
        EditCurrentPage().AppendValue(value);
        return inLength;
    }
    if (!IsOnCurrentPage(inRecID) && (get_LogicalPageCount() == 0 || !FindValue(inRecID))) {
        AppendValue(inRecID, value);
        return inLength;
    }
    while (!get_CurrentPage().CanReplaceValue(inRecID - mFirstRecID, inLength)) {
        SplitCurrentPage(inRecID, inLength);
    }
    ReplaceOnCurrentPage(inRecID - mFirstRecID, value);
    return inLength;
}

void VarCharFile::WriteEmptyValues(std::span<const RecID> inRecIDs) {
    for (std::size_t at = 0; at < inRecIDs.size();) {
        const std::size_t done = EmptyValuesOfPage(inRecIDs.subspan(at));
        if (done == 0) {
            WriteValue(inRecIDs[at], nullptr, 0);
            ++at;
        }
        at += done;
    }
}

std::size_t VarCharFile::EmptyValuesOfPage(std::span<const RecID> inRecIDs) {
    const RecID first = inRecIDs.front();
    if (first == 0) {
        return 0;
    }
    // The values written one by one would close any room open here first, or else go on filling it, which
    // clears the page's free bytes all the same when it is closed.
    CloseRoom();
    if (!IsOnCurrentPage(first) && (get_LogicalPageCount() == 0 || !FindValue(first))) {
        return 0;
    }
    const VarCharPage page = get_CurrentPage();
    const std::uint32_t count = page.get_ItemCount();
    std::size_t taken = 1;
    while (taken < inRecIDs.size() && inRecIDs[taken] > inRecIDs[taken - 1] &&
           inRecIDs[taken] - mFirstRecID < count) {
        ++taken;
    }
    // One by one, the second value of the page would open a room, whose closing clears the page's free
    // bytes, or else each value's bytes alone would be cleared: the same bytes only where the free ones are
    // clear already, as this code leaves every page. A lone value, as records in descending order give,
    // spares nothing that would repay the look at every free byte.
    if (taken == 1 || !page.AreEntriesInOrder() || !page.IsFreeSpaceClear()) {
        return 0;
    }
    EditCurrentPage().EmptyValues(inRecIDs.first(taken), mFirstRecID);
    mLastWritePage = mPage.get_LogicalNumber();
    mLastWriteIndex = inRecIDs[taken - 1] - mFirstRecID;
    return taken;
}

void VarCharFile::ReplaceOnCurrentPage(std::uint32_t inIndex, VarCharPage::Value inValue) {
    VarCharPage page = EditCurrentPage();
    const std::uint32_t number = mPage.get_LogicalNumber();
    const bool isInOrder = number == mLastWritePage && inIndex > mLastWriteIndex;
    mLastWritePage = number;
    mLastWriteIndex = inIndex;
    if (isInOrder && inValue.size() != page.get_Value(inIndex).size() && page.CanOpenRoomAfter(inIndex)) {
        page.OpenRoomAfter(inIndex);
        mRoomIndex = inIndex;
        mRoom = page.ReplaceValueBeforeRoom(inIndex, inValue);
        return;
    }
    page.ReplaceValue(inIndex, inValue);
}

bool VarCharFile::WriteBeforeRoom(RecID inRecID, VarCharPage::Value inValue) {
    const std::uint32_t index = inRecID - mFirstRecID;
    if (!IsOnCurrentPage(inRecID) || index < mRoomIndex) {
        return false;
    }
    VarCharPage page = EditCurrentPage();
    if (index > mRoomIndex) {
        page.MoveRoom(mRoomIndex, index, mRoom);
        mRoomIndex = index;
    }
    if (!page.FitsBeforeRoom(index, mRoom, static_cast<std::uint32_t>(inValue.size()))) {
        return false;
    }
    mRoom = page.ReplaceValueBeforeRoom(index, inValue);
    mLastWriteIndex = index;
    return true;
}

void VarCharFile::CloseOpenRoom() {
    EditCurrentPage().CloseRoom(mRoomIndex, std::exchange(mRoom, 0));
}

void VarCharFile::AppendValue(RecID inRecID, VarCharPage::Value inValue) {
    put_RecordCount(inRecID - 1);
    if (!IsOnLastPage() || !get_CurrentPage().HasRoomFor(static_cast<std::uint32_t>(inValue.size()))) {
        AddPage(get_LogicalPageCount() + 1, inRecID);
    }
    EditCurrentPage().AppendValue(inValue);
}

void VarCharFile::SplitCurrentPage(RecID inRecID, std::uint32_t inLength) {
    const VarCharPage page = get_CurrentPage();
    if (page.get_ItemCount() < 2 || !page.AreEntriesInOrder()) {
        VarCharPage::ThrowCorrupted();
    }

    // When only empty values follow, the file is being filled in order: leave the page full.
    const std::uint32_t index = inRecID - mFirstRecID;
    const bool isFilling = index > 0 && page.get_Entry(index + 1) == page.get_Entry(page.get_ItemCount()) &&
                           page.get_Value(index).empty();
    if (!isFilling && ShareWithNextPage(index, inLength)) {
        return;
    }
    const std::uint32_t split = isFilling ? index : page.ChooseSplit(index, inLength);

    const std::uint32_t number = mPage.get_LogicalNumber();
    AddPage(number + 1, mFirstRecID + split);
    PageRef source = PinLogicalPage(number);
    source.MarkDirty();
    VarCharPage target = EditCurrentPage();
    VarCharPage(source.get_Bytes()).MoveValuesToFrontOf(target, split);
    if (index < split) {
        GoToPage(number);
    }
}

bool VarCharFile::ShareWithNextPage(std::uint32_t inIndex, std::uint32_t inLength) {
    // Values that grow in the middle of a file, as when freed RecIDs are taken again, would otherwise
    // leave a half-empty page behind at every split.
    const std::uint32_t number = mPage.get_LogicalNumber();
    const VarCharPage page = get_CurrentPage();
    if (number >= mFirstRecIDs.size() || mFirstRecIDs[number] != mFirstRecID + page.get_ItemCount()) {
        return false;
    }
    std::uint32_t first = 0;
    {
        PageRef next = PinLogicalPage(number + 1);
        VarCharPage nextPage(next.get_Bytes());
        if (!nextPage.IsSound() || !nextPage.AreEntriesInOrder()) {
            return false;
        }
        first = page.ChooseShare(nextPage, inIndex, inLength);
        if (first == 0) {
            return false;
        }
        next.MarkDirty();
        EditCurrentPage().MoveValuesToFrontOf(nextPage, first);
    }
    ForgetSearch();
    mFirstRecIDs[number] = mFirstRecID + first;
    mRefFile->Write_ulong(std::uint64_t{number} * sizeof(RecID), mFirstRecIDs[number]);
    if (first <= inIndex) {
        GoToPage(number + 1);
    }
    return true;
}

// The record count

/// Leaves the last page current.
std::uint32_t VarCharFile::get_RecordCount() {
    LoadRefs();
    if (mFirstRecIDs.empty()) {
        return 0;
    }
    if (!IsOnLastPage()) {
        GoToPage(get_LogicalPageCount());
    }
    return mFirstRecID + get_CurrentPage().get_ItemCount() - 1;
}

void VarCharFile::put_RecordCount(std::uint32_t inCount) {
    CloseRoom();
    const std::uint32_t count = get_RecordCount();
    if (inCount < count) {
        return RemoveValuesAfter(inCount);
    }
    std::uint32_t missing = inCount - count;
    if (missing > 0 && IsOnLastPage()) {
        missing = EditCurrentPage().AppendEmptyValues(missing);
    }
    while (missing > 0) {
        AddPage(get_LogicalPageCount() + 1, inCount - missing + 1);
        missing = EditCurrentPage().AppendEmptyValues(missing);
    }
}

void VarCharFile::RemoveValuesAfter(RecID inRecID) {
    mPage.LeavePage();
    while (!mFirstRecIDs.empty() && mFirstRecIDs.back() > inRecID) {
        DeleteLogicalPage(get_LogicalPageCount());
        ForgetSearch();
        mFirstRecIDs.pop_back();
    }
    StoreRefsFrom(get_LogicalPageCount() + 1);
    if (get_RecordCount() > inRecID) {
        const std::uint32_t kept = std::min(inRecID + 1 - mFirstRecID, get_CurrentPage().get_ItemCount());
        EditCurrentPage().KeepFirstValues(kept);
    }
}

}  // namespace ork
