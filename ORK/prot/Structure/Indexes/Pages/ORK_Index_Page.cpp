#include "ORK/prot/Structure/Indexes/Pages/ORK_Index_Page.h"

#include <algorithm>
#include <array>

#include "ORK/publ/Index/ORK_IndexFactory.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Streams/I_OStream.h"

namespace ork {
namespace {

using PageImage = std::array<std::byte, kPageSize>;

/// An underfull page is merged into a predecessor that has at least 40% free.
constexpr std::size_t kMergeTargetFreeSpace = kPageSize * 4 / 10 + 1;

/// The least number of entries on each side of where an even spread puts a key that a search reads first.
constexpr std::uint32_t kInterpolationMargin = 8;

/// The number of pages on each side of where an even spread puts a key that a search of the pages tests
/// first.
constexpr std::uint32_t kPageGuessMargin = 2;

/// The pages of an index are learnt in blocks of this many, as they lie in logical order.
constexpr std::uint32_t kPagesLearntAlong = 16;

/// How many doubling steps forward from where the last search of the page ended a search takes before it
/// searches the page as a whole.
constexpr std::uint32_t kFingerSteps = 4;

/// The first number from inFirst, and below inEnd, that does not come before what is sought; else inEnd.
/// inPrefetch is told, before each step, of the first number that is left and how many are.
template <class IsBefore, class Prefetch = void (*)(std::uint32_t, std::uint32_t)>
std::uint32_t Bisect(
    std::uint32_t inFirst, std::uint32_t inEnd, IsBefore inIsBefore,
    Prefetch inPrefetch = [](std::uint32_t, std::uint32_t) {}) {
    if (inFirst >= inEnd) {
        return inFirst;
    }
    // The outcome of a comparison cannot be predicted, so no branch depends on it.
    for (std::uint32_t count = inEnd - inFirst; count > 1; count -= count / 2) {
        inPrefetch(inFirst, count);
        const std::uint32_t half = count / 2;
        inFirst += half * static_cast<std::uint32_t>(inIsBefore(inFirst + half - 1));
    }
    return inFirst + static_cast<std::uint32_t>(inIsBefore(inFirst));
}

/// Calls inVisit with each number that the step of Bisect after the one on inCount numbers from inFirst
/// may test.
template <class Visit>
void ForEachNextProbe(std::uint32_t inFirst, std::uint32_t inCount, Visit inVisit) {
    const std::uint32_t half = inCount / 2;
    const std::uint32_t rest = inCount - half;
    const std::uint32_t nextProbe = rest > 1 ? rest / 2 - 1 : 0;
    inVisit(inFirst + nextProbe);
    inVisit(inFirst + half + nextProbe);
}

/// inComparison is a KeySearch or what its WithSettledComparison gives.
template <class Comparison>
bool IsBeforeBound(const std::byte* inKey, const Comparison& inComparison, EBound inBound) {
    return inComparison.CompareWith(inKey) >= (inBound == EBound::kLower ? 1 : 0);
}

}  // namespace

Index_Page_imp::Index_Page_imp(IndexFile& inFile, const KeyFormat& inFormat)
    : mFile(inFile),
      mFormat(inFormat),
      mCachePage(inFile),
      mKeyPoints(inFormat.get_MaxSize()),
      mSamples(inFormat.get_IsFixed() ? inFormat.get_MaxSize() : 0) {}

void Index_Page_imp::Reset() {
    Leave();
    mFinger = {};
    mKeyPoints.Clear();
    mSamples.Clear();
    mStepped.ForgetAll();
    mLearnsBlocks = false;
    mSwap = mFile.get_NeedByteSwap();
}

void Index_Page_imp::Leave() {
    mNumber = 0;
    mBytes = nullptr;
    if (std::exchange(mIsLoadedStepped, false)) {
        mCachePage.LeavePageAsRead();
    } else {
        mCachePage.LeavePage();
    }
}

std::byte* Index_Page_imp::LoadBytes(std::uint32_t inPage) {
    if (mIsLoadedStepped && inPage != mNumber) {
        Leave();
    }
    mNumber = 0;
    if (!mCachePage.Load(inPage, mRead)) {
        throw xIndexError(ERR_INDEX_PAGE_INVENTORY_CORRUPTED);
    }
    return mBytes = reinterpret_cast<std::byte*>(mCachePage.get_Buffer());
}

bool Index_Page_imp::LoadLastPage() {
    if (get_Begin() == get_End()) {
        return false;
    }
    Load(mFile.get_LogicalPageCount());
    return true;
}

void Index_Page_imp::LoadOther(std::uint32_t inPage) {
    if (!TryAttach(inPage) || mValueCount == 0 || mRecIDCount == 0) {
        mNumber = 0;
        mFile.Fail(ERR_INDEX_PAGE_CORRUPTED);
    }
}

bool Index_Page_imp::TryAttach(std::uint32_t inPage) {
    LoadBytes(inPage);
    mNumber = inPage;
    if (!Attach()) {
        mNumber = 0;
    }
    return mNumber != 0;
}

std::uint32_t Index_Page_imp::LastOfChain(std::uint32_t inPage) const {
    while (inPage < mFile.get_LogicalPageCount() && ContinuesKey(inPage + 1)) {
        ++inPage;
    }
    return inPage;
}

const std::byte* Index_Page_imp::ReadFirstKey(std::uint32_t inPage) {
    Load(inPage);
    if (gIndex_Opt2_Allowed) {
        AddKeyPointOfLoaded();
    }
    return get_Key(0);
}

void Index_Page_imp::AddKeyPointOfLoaded() {
    mKeyPoints.AddKeyPoint(mNumber, {mCachePage.get_PhysicalNumber(), mValueCount, mKeys},
                           mFormat.KeyAt(get_Key(0)));
}

std::uint32_t Index_Page_imp::SearchPages(const KeySearch& inSearch, EBound inBound) {
    const StOnExit restore([this, before = std::exchange(mRead, ERead::kAlone)] { mRead = before; });
    return inSearch.WithSettledComparison(
        [&](const auto& inComparison) { return SearchPagesWith(inSearch, inComparison, inBound); });
}

template <class Comparison>
std::uint32_t Index_Page_imp::SearchPagesWith(const KeySearch& inSearch, const Comparison& inComparison,
                                              EBound inBound) {
    const bool usesKeyPoints = gIndex_Opt2_Allowed;
    const auto findKeyPoint = [&](std::uint32_t inPage) {
        const std::byte* known = usesKeyPoints ? mKeyPoints.Find(inPage) : nullptr;
        if (!known && mLearnsAlong) {
            ReadUnknownBlock(inPage);
            known = mKeyPoints.Find(inPage);
        }
        return known ? known : ReadFirstKey(inPage);
    };
    const auto startsBefore = [&](std::uint32_t inPage) {
        return IsBeforeBound(findKeyPoint(inPage), inComparison, inBound);
    };
    // The key points of a large index lie beyond the processor's nearest caches, and so does the entry of
    // the page in the inventory, which loading the page that is found reads unless its key point says where
    // it lies. Each step fetches what the one after it may read, until the key points that are left fit in
    // a few lines: those are fetched at once, so that the last steps wait for memory once instead of once
    // each.
    const InventoryPage& inventory = mFile.get_InventoryPage();
    const bool needsInventory = !get_IsSampled();
    // The hints of the page found, which come after, are fetched along with them.
    const std::uint32_t fetchedAtOnce = mKeyPoints.get_PagesInFewLines();
    bool isFetched = false;
    const auto prefetch = [&](std::uint32_t inFirst, std::uint32_t inCount) {
        if (inCount > fetchedAtOnce) {
            ForEachNextProbe(inFirst, inCount, [&](std::uint32_t inPage) {
                mKeyPoints.Prefetch(inPage);
                if (needsInventory) {
                    inventory.Prefetch(inPage);
                }
            });
        } else if (!std::exchange(isFetched, true)) {
            mKeyPoints.Prefetch(inFirst, inFirst + inCount);
            // The page before the first is the answer when the search lies below them all.
            mKeyPoints.PrefetchHints(inFirst - 1, inFirst + inCount);
        }
    };
    const std::uint32_t first = mFile.get_FirstDataPage() + 1;
    const std::uint32_t end = get_End().page;
    // The pages bisected where no guess bounds the search, in one call for all such cases.
    std::uint32_t from = first;
    std::uint32_t to = end;
    // A search that learns the pages it reads learns first where the keys begin and end, so that it and
    // those after it guess their pages instead of bisecting all of them.
    if (mLearnsAlong && end > first + fetchedAtOnce && inSearch.get_IsOrdinal()) {
        findKeyPoint(first);
        findKeyPoint(end - 1);
    }
    if (PageGuess pageGuess{};
        usesKeyPoints && end > first + fetchedAtOnce && GuessPages(inSearch, first, end, pageGuess)) {
        // The page that the guess names is the one that a search reads next when it is right, so it is
        // tried first: its own keys tell whether it is, without the key points of the pages about it, which
        // the first searches of an index would otherwise have to read each.
        if (IsLastPageBefore(pageGuess.page, end, inComparison, inBound, startsBefore)) {
            return pageGuess.page;
        }
        const PageSamples::Stretch guess = pageGuess.stretch;
        // The pages next to the guess bound the search when the keys spread evenly over the pages; where they
        // do not, the side of the guess that the sought key lies on is searched as before.
        mKeyPoints.Prefetch(guess.first - 1, guess.end + 1);
        mKeyPoints.PrefetchHints(guess.first - 1, guess.end + 1);
        if (guess.first > first && !startsBefore(guess.first - 1)) {
            to = guess.first - 1;
        } else if (guess.end < end && startsBefore(guess.end)) {
            from = guess.end + 1;
        } else {
            return Bisect(guess.first, guess.end, startsBefore) - 1;
        }
    }
    return Bisect(from, to, startsBefore, prefetch) - 1;
}

template <class Comparison, class StartsBefore>
bool Index_Page_imp::IsLastPageBefore(std::uint32_t inPage, std::uint32_t inEnd,
                                      const Comparison& inComparison, EBound inBound,
                                      const StartsBefore& inStartsBefore) {
    if (!inStartsBefore(inPage)) {
        return false;
    }
    if (inPage + 1 == inEnd) {
        return true;
    }
    if (const std::byte* next = mKeyPoints.Find(inPage + 1)) {
        return !IsBeforeBound(next, inComparison, inBound);
    }
    // No key of a later page lies below the last key of this one, so a last key that does not come before the
    // bound stands for the next page's first.
    return inPage == mNumber && !IsBeforeBound(get_Key(mValueCount - 1), inComparison, inBound);
}

bool Index_Page_imp::GuessPages(const KeySearch& inSearch, std::uint32_t inFirst, std::uint32_t inEnd,
                                PageGuess& outGuess) const {
    // Only the key points at hand: the guess is worth no page read.
    const std::byte* firstKey = inSearch.get_IsOrdinal() ? mKeyPoints.Find(inFirst) : nullptr;
    const std::byte* lastKey = firstKey ? mKeyPoints.Find(inEnd - 1) : nullptr;
    if (!lastKey) {
        return false;
    }
    const std::uint64_t low = mFormat.OrdinalOfOne(firstKey);
    const std::uint64_t high = mFormat.OrdinalOfOne(lastKey);
    const std::uint64_t sought = inSearch.get_Ordinal();
    if (low >= high || sought <= low || sought > high) {
        return false;
    }
    // The first page that does not start before the key, if the pages' first keys spread evenly.
    const auto spread = static_cast<double>(sought - low) / static_cast<double>(high - low);
    const std::uint32_t guess =
        inFirst + 1 + static_cast<std::uint32_t>(spread * static_cast<double>(inEnd - 1 - inFirst));
    outGuess = {guess - 1,
                {std::max(guess, inFirst + kPageGuessMargin) - kPageGuessMargin,
                 std::min(guess + kPageGuessMargin, inEnd)}};
    return true;
}

void Index_Page_imp::Approach(std::uint32_t inPage, const KeySearch& inSearch, EBound inBound,
                              EPurpose inPurpose) {
    const StOnExit restore([this, before = std::exchange(mRead, ERead::kAlone)] { mRead = before; });
    if (inPage == mNumber || !get_IsSampled()) {
        Load(inPage);
        return;
    }
    // What the key point says of the page is at hand once the bisection has read it, while the inventory,
    // which the load reads, is seldom in the processor's nearest caches: the fetches start from there, and
    // the load corrects it. An even spread of the keys places most keys without the samples, which lie
    // further away.
    const InventoryPage& inventory = mFile.get_InventoryPage();
    const KeyPoints::Hints hints = mKeyPoints.FindHints(inPage);
    // In a large index the first touch of a page's memory waits for the processor to find where the page
    // lies, which the fetches of its stretch then share, so that comes before all else.
    if (hints.keys) {
        __builtin_prefetch(hints.keys);
        __builtin_prefetch(FindPinPlace(hints.keys));
    }
    if (hints.physicalPage != 0) {
        inventory.Prefetch(inPage);
    }
    const std::uint32_t physicalPage =
        hints.physicalPage != 0 ? hints.physicalPage : inventory.get_PhysicalPage(inPage);
    mCachePage.Prefetch(physicalPage);
    const bool isChange = inPurpose == EPurpose::kChange;
    const auto isBefore = [&](const std::byte* inKey) { return IsBeforeBound(inKey, inSearch, inBound); };
    if (Guess guess{}; Interpolate(inSearch, inPage, hints.entryCount, guess)) {
        // A change of the page moves its samples along.
        if (isChange) {
            mSamples.PrefetchSlot(physicalPage);
        }
        PageSamples::PrefetchStretch(hints.keys, mKeyStride, hints.entryCount, guess.stretch, isChange);
    } else {
        mSamples.Prefetch(physicalPage, mKeyStride, isBefore, isChange);
    }
    Load(inPage);
    if (hints.physicalPage != 0 && hints.physicalPage != mCachePage.get_PhysicalNumber()) {
        mKeyPoints.MovePhysicalPage(inPage, mCachePage.get_PhysicalNumber());
    }
}

bool Index_Page_imp::Interpolate(const KeySearch& inSearch, std::uint32_t inPage, std::uint32_t inEntryCount,
                                 Guess& outGuess) const {
    const std::byte* firstKey = mKeyPoints.Find(inPage);
    const std::byte* nextKey = mKeyPoints.Find(inPage + 1);
    if (!inSearch.get_IsOrdinal() || !firstKey || !nextKey || inEntryCount == 0) {
        return false;
    }
    const std::uint64_t low = mFormat.OrdinalOfOne(firstKey);
    const std::uint64_t high = mFormat.OrdinalOfOne(nextKey);
    if (low >= high) {
        return false;
    }
    const std::uint64_t sought = std::clamp(inSearch.get_Ordinal(), low, high);
    const auto guess = static_cast<std::uint32_t>(static_cast<double>(sought - low) /
                                                  static_cast<double>(high - low) * inEntryCount);
    // Keys drawn at random lie off the even spread by about half the square root of the entry count, which
    // the margin covers three times over.
    const std::uint32_t margin = kInterpolationMargin + inEntryCount / 16;
    outGuess = {guess, {guess > margin ? guess - margin : 0, std::min(guess + margin, inEntryCount)}};
    return true;
}

std::uint32_t Index_Page_imp::BoundOnPage(const KeySearch& inSearch, EBound inBound) {
    if (!get_IsSampled()) {
        return BisectPage(inSearch, inBound);
    }
    return inSearch.WithSettledComparison(
        [&](const auto& inComparison) { return BoundOnSampledPage(inSearch, inComparison, inBound); });
}

template <class Comparison>
std::uint32_t Index_Page_imp::BoundOnSampledPage(const KeySearch& inSearch, const Comparison& inComparison,
                                                 EBound inBound) {
    // The keys of a sampled page lie at equal distances.
    const auto isBefore = [&](std::uint32_t inEntry) {
        return IsBeforeBound(mKeys + inEntry * mKeyStride, inComparison, inBound);
    };
    // The samples and the spread of the keys are only hints: the page itself must bound the stretch.
    const auto bounds = [&](PageSamples::Stretch inStretch) {
        return (inStretch.first == 0 || isBefore(inStretch.first - 1)) &&
               (inStretch.end == mValueCount || !isBefore(inStretch.end));
    };
    mKeyPoints.UpdateHints(mNumber, mValueCount, mKeys);
    const auto found = [&](std::uint32_t inEntry) {
        mFinger = {mNumber, inEntry};
        return inEntry;
    };
    // Keys that come in ascending order, as a batch of changes filed in key order does, mostly lie a few
    // entries past where the one before them was found on the same page: a few steps forward from there,
    // each twice as long as the one before, settle them.
    if (mFinger.page == mNumber && mFinger.entry <= mValueCount &&
        (mFinger.entry == 0 || isBefore(mFinger.entry - 1))) {
        std::uint32_t first = mFinger.entry;
        for (std::uint32_t step = 1, count = 0; count < kFingerSteps; step *= 2, ++count) {
            const std::uint32_t probe = first + step - 1;
            if (probe >= mValueCount) {
                return found(Bisect(first, mValueCount, isBefore));
            }
            if (!isBefore(probe)) {
                return found(Bisect(first, probe, isBefore));
            }
            first = probe + 1;
        }
    }
    const std::uint32_t physicalPage = mCachePage.get_PhysicalNumber();
    if (Guess guess{}; Interpolate(inSearch, mNumber, mValueCount, guess)) {
        // Keys that spread evenly, as numbers handed out in turn do, lie at the guess or next to it, where
        // the rounding of the spread may put them: the entries on either side settle that in a few
        // comparisons.
        const PageSamples::Stretch near = {guess.entry > 0 ? guess.entry - 1 : 0,
                                           std::min(guess.entry + 1, mValueCount)};
        if (bounds(near)) {
            return found(Bisect(near.first, near.end, isBefore));
        }
        if (bounds(guess.stretch)) {
            return found(Bisect(guess.stretch.first, guess.stretch.end, isBefore));
        }
    }
    PageSamples::Stretch stretch{};
    const bool isNarrowed = mSamples.Narrow(
        physicalPage, mValueCount,
        [&](const std::byte* inKey) { return IsBeforeBound(inKey, inComparison, inBound); }, stretch);
    if (isNarrowed && bounds(stretch)) {
        return found(Bisect(stretch.first, stretch.end, isBefore));
    }
    const std::uint32_t bound = BisectPage(inSearch, inBound);
    mSamples.Record(physicalPage, mKeys, mKeyStride, mValueCount);
    return found(bound);
}

std::uint32_t Index_Page_imp::BisectPage(const KeySearch& inSearch, EBound inBound) const {
    const auto isBefore = [&](std::uint32_t inEntry) {
        return IsBeforeBound(get_Key(inEntry), inSearch, inBound);
    };
    // The page is seldom in the processor's cache, so the keys of the next three steps are fetched at once.
    constexpr std::uint32_t kParts = 8;
    std::uint32_t first = 0;
    std::uint32_t end = mValueCount;
    while (const std::uint32_t partSize = (end - first) / kParts) {
        const auto startOf = [first, partSize](std::uint32_t inPart) { return first + inPart * partSize; };
        for (std::uint32_t part = 1; part < kParts; ++part) {
            __builtin_prefetch(get_Key(startOf(part)));
        }
        const std::uint32_t after =
            Bisect(1, kParts, [&](std::uint32_t inPart) { return isBefore(startOf(inPart)); });
        end = after < kParts ? startOf(after) : end;
        first = after > 1 ? startOf(after - 1) + 1 : first;
    }
    return Bisect(first, end, isBefore);
}

BookMark Index_Page_imp::FindBound(const KeySearch& inSearch, EBound inBound) {
    if (get_Begin() == get_End()) {
        return get_End();
    }
    Approach(SearchPages(inSearch, inBound), inSearch, inBound, EPurpose::kRead);
    const std::uint32_t entry = BoundOnPage(inSearch, inBound);
    return entry < mValueCount ? BookMark{mNumber, entry} : BookMark{mNumber + 1, 0};
}

bool Index_Page_imp::LoadedPageHolds(const KeySearch& inSearch) const {
    if (!gIndex_Opt1_Allowed || mNumber == 0 || mRecIDCount == 0 || inSearch.CompareOne(get_Key(0)) < 0) {
        return false;
    }
    if (mNumber == mFile.get_LogicalPageCount()) {
        return true;
    }
    // The first key of the next page is at hand more often than the last key of this one.
    if (const std::byte* next = gIndex_Opt2_Allowed ? mKeyPoints.Find(mNumber + 1) : nullptr) {
        return inSearch.CompareOne(next) < 0;
    }
    return inSearch.CompareOne(get_Key(mValueCount - 1)) <= 0 && !ContinuesKey(mNumber + 1);
}

Index_Page_imp::KeyPlace Index_Page_imp::LocateKey(const KeySearch& inSearch, EPurpose inPurpose) {
    Approach(PageOfKey(inSearch), inSearch, EBound::kLower, inPurpose);
    return PlaceOnPage(inSearch);
}

bool Index_Page_imp::MoveToPageOfKey(const KeySearch& inSearch) {
    if (LoadedPageHolds(inSearch)) {
        return false;
    }
    Approach(SearchPagesFromLoaded(inSearch, EBound::kUpper), inSearch, EBound::kLower, EPurpose::kChange);
    return true;
}

std::uint32_t Index_Page_imp::SearchPagesFromLoaded(const KeySearch& inSearch, EBound inBound) {
    // A batch in key order mostly goes on at the page after the loaded one, which the key points of that
    // page and the one after it settle, as the search itself settles a page that it guessed.
    const std::uint32_t next = mNumber + 1;
    const std::uint32_t last = mFile.get_LogicalPageCount();
    const std::byte* first = gIndex_Opt2_Allowed && inBound == EBound::kUpper &&
                                     mNumber >= mFile.get_FirstDataPage() && next <= last
                                 ? mKeyPoints.Find(next)
                                 : nullptr;
    if (first && inSearch.CompareOne(first) >= 0) {
        if (next == last) {
            return next;
        }
        if (const std::byte* after = mKeyPoints.Find(next + 1); after && inSearch.CompareOne(after) < 0) {
            return next;
        }
    }
    return SearchPages(inSearch, inBound);
}

Index_Page_imp::KeyPlace Index_Page_imp::PlaceOnPage(const KeySearch& inSearch) {
    // Keys often arrive in ascending order, and then the last page need not be searched, nor when records of
    // its last key arrive together. Elsewhere the last key would only cost a search another fetch.
    if (mNumber == mFile.get_LogicalPageCount()) {
        const int toLast = inSearch.CompareOne(get_Key(mValueCount - 1));
        if (toLast >= 0) {
            return {toLast == 0 ? mValueCount - 1 : mValueCount, toLast == 0};
        }
    }
    const std::uint32_t entry = BoundOnPage(inSearch, EBound::kLower);
    return {entry, entry < mValueCount && inSearch.CompareOne(get_Key(entry)) == 0};
}

bool Index_Page_imp::IsAboveAllKeys(const KeySearch& inSearch) {
    // The loaded page answers when it holds a key that is not below the one sought, or is the last page:
    // loading the last page instead would send the next change of a batch in key order to search all the
    // pages again.
    if (mNumber != 0 && mValueCount != 0) {
        const int toLast = inSearch.CompareOne(get_Key(mValueCount - 1));
        if (toLast <= 0 || mNumber == mFile.get_LogicalPageCount()) {
            return toLast > 0;
        }
    }
    return !LoadLastPage() || inSearch.CompareOne(get_Key(mValueCount - 1)) > 0;
}

EntryRange Index_Page_imp::FindKey(const KeySearch& inSearch) {
    if (get_Begin() == get_End()) {
        return {};
    }
    return EntriesAt(inSearch, LocateKey(inSearch));
}

EntryRange Index_Page_imp::FindWholeKey(const KeySearch& inSearch, std::optional<RecID>& outRecord) {
    outRecord.reset();
    if (get_Begin() == get_End()) {
        return {};
    }
    const bool isStepped = gIndex_Opt2_Allowed && inSearch.get_IsPlainInteger();
    // Where the page learnt last was stepped, its neighbours most likely are too: a page that the search
    // has to read comes with the pages about it that have not been looked at, read together and all learnt.
    const StOnExit restore(
        [this, before = std::exchange(mLearnsAlong, isStepped && mLearnsBlocks)] { mLearnsAlong = before; });
    const std::uint32_t page = PageOfKey(inSearch);
    if (mLearnsAlong && page != mNumber) {
        ReadUnknownBlock(page);
    }
    if (const SteppedPages::Steps* steps = isStepped && page != mNumber ? mStepped.Find(page) : nullptr) {
        // Counted as the load that it spares.
        mFile.Count(Index_Statistics::kLoadPage);
        if (RecID recID = 0; steps->FindRecord(inSearch.get_PlainInteger(), recID)) {
            outRecord = recID;
        }
        return {};
    }
    Approach(page, inSearch, EBound::kLower, EPurpose::kRead);
    if (isStepped && !mStepped.IsKnown(mNumber)) {
        LearnLoadedSteps();
    }
    return EntriesAt(inSearch, PlaceOnPage(inSearch));
}

Index_Page_imp::PageRun Index_Page_imp::FindUnknownBlock(std::uint32_t inPage) const {
    const std::uint32_t blockStart = std::max(inPage - inPage % kPagesLearntAlong, mFile.get_FirstDataPage());
    const std::uint32_t blockEnd =
        std::min(inPage - inPage % kPagesLearntAlong + kPagesLearntAlong, mFile.get_LogicalPageCount() + 1);
    std::uint32_t first = inPage;
    std::uint32_t end = inPage + 1;
    while (first > blockStart && !mStepped.IsKnown(first - 1)) {
        --first;
    }
    while (end < blockEnd && !mStepped.IsKnown(end)) {
        ++end;
    }
    return {first, end - first};
}

void Index_Page_imp::ReadUnknownBlock(std::uint32_t inPage) {
    if (mStepped.IsKnown(inPage)) {
        return;
    }
    const PageRun run = FindUnknownBlock(inPage);
    if (run.count == 1) {
        return;
    }
    mCachePage.ReadIntoMemory(run.first, run.count);
    for (std::uint32_t page = run.first; page < run.first + run.count; ++page) {
        // A page that the read could not bring, or that does not attach, is left to the search that needs
        // it, which reads it and reports what is wrong with it.
        if (!mCachePage.IsInMemory(page)) {
            continue;
        }
        mFile.Count(Index_Statistics::kLoadPage);
        if (!TryAttach(page) || mValueCount == 0 || mRecIDCount == 0) {
            mNumber = 0;
            continue;
        }
        AddKeyPointOfLoaded();
        LearnLoadedSteps();
    }
}

void Index_Page_imp::LearnSteps() {
    const KeyFormat::PlainInteger integer = mFormat.get_PlainInteger();
    // Each key must have one record and the keys lie at equal distances; a key that goes on from the page
    // before or into the next one has records there too.
    const bool isSteppable = integer.width != 0 && mValueCount == mRecIDCount &&
                             mKeyStride >= integer.width && mKeyOffsets.empty() && !ContinuesKey(mNumber) &&
                             (mNumber == mFile.get_LogicalPageCount() || !ContinuesKey(mNumber + 1));
    mStepped.Learn(mNumber, mKeys, mKeyStride, isSteppable ? integer.width : 0, integer.flip, RecIDAddress(0),
                   mRecIDStride, mSwap, mValueCount);
}

void Index_Page_imp::LearnLoadedSteps() {
    LearnSteps();
    mIsLoadedStepped = mStepped.Find(mNumber) != nullptr;
    mLearnsBlocks = mIsLoadedStepped;
}

EntryRange Index_Page_imp::EntriesAt(const KeySearch& inSearch, KeyPlace inPlace) {
    if (!inPlace.isFound) {
        return {};
    }
    const bool isLast = inPlace.entry + 1 == mValueCount;
    return {{FindFirstPageOfKey(inSearch), inPlace.entry},
            isLast ? BookMark{mNumber + 1, 0} : BookMark{mNumber, inPlace.entry + 1}};
}

std::uint32_t Index_Page_imp::FindFirstPageOfKey(const KeySearch& inSearch) {
    const std::uint32_t loaded = mNumber;
    if (loaded == mFile.get_FirstDataPage() || !ContinuesKey(loaded)) {
        return loaded;
    }
    // That is the page before the chain, unless the chain opens the index.
    const std::uint32_t page = SearchPages(inSearch, EBound::kLower);
    Load(loaded);
    return ContinuesKey(page + 1) ? page : page + 1;
}

bool Index_Page_imp::HoldsRecord(const KeySearch& inSearch, RecID inRecID) {
    const EntryRange entries = FindKey(inSearch);
    if (entries.get_IsEmpty()) {
        return false;
    }
    if (entries.from.page != mNumber) {
        LoadPageOfRecID(entries.from.page, mNumber, inRecID);
    }
    const std::uint32_t entry = mNumber == entries.from.page ? entries.from.entry : 0;
    const std::uint32_t first = get_ListOffset(entry);
    const std::uint32_t end = get_ListEnd(entry, first);
    const std::uint32_t place = LowerBoundOfRecID(first, end, inRecID);
    return place < end && get_RecID(place) == inRecID;
}

void Index_Page_imp::LoadPageOfRecID(std::uint32_t inFirstPage, std::uint32_t inLastPage, RecID inRecID) {
    const auto startsAtOrBelow = [&](std::uint32_t inPage) {
        Load(inPage);
        return get_RecID(0) <= inRecID;
    };
    // Records come and go in RecID order more often than not.
    const bool isLoaded = mNumber >= inFirstPage && mNumber <= inLastPage;
    if (isLoaded && get_RecID(0) <= inRecID && inRecID <= get_RecID(mRecIDCount - 1)) {
        return;
    }
    if (!startsAtOrBelow(inLastPage)) {
        Load(Bisect(inFirstPage + 1, inLastPage, startsAtOrBelow) - 1);
    }
}

std::uint32_t Index_Page_imp::LowerBoundOfRecIDIn(const std::byte* inRecIDs, std::ptrdiff_t inStride,
                                                  bool inSwap, std::uint32_t inFirst, std::uint32_t inEnd,
                                                  RecID inRecID) {
    const auto recIDAt = [&](std::uint32_t inPlace) {
        return LoadNumber<std::uint32_t>(inRecIDs + inPlace * inStride, inSwap);
    };
    if (inFirst == inEnd || recIDAt(inEnd - 1) < inRecID) {
        return inEnd;
    }
    return Bisect(inFirst, inEnd, [&](std::uint32_t inPlace) { return recIDAt(inPlace) < inRecID; });
}

void Index_Page_imp::MakePage(std::uint32_t inPage) {
    mStepped.ForgetAll();
    Leave();
    mFile.MakeNewLogicalPage(inPage);
    mKeyPoints.OnPageInserted(inPage);
    mSamples.Forget(mFile.get_InventoryPage().get_PhysicalPage(inPage));
    TryAttach(inPage);
    MarkDirty();
}

void Index_Page_imp::DuplicatePage() {
    PageImage image;
    std::copy_n(mBytes, kPageSize, image.begin());
    MakePage(mNumber + 1);
    std::ranges::copy(image, mBytes);
    Attach();
}

void Index_Page_imp::DeletePage(std::uint32_t inPage) {
    mStepped.ForgetAll();
    mSamples.Forget(mFile.get_InventoryPage().get_PhysicalPage(inPage));
    Leave();
    mFile.DeleteLogicalPage(inPage);
    mKeyPoints.OnPageRemoved(inPage);
}

bool Index_Page_imp::Rebalance() {
    const std::uint32_t page = mNumber;
    if (mRecIDCount != 0 && !MergeIntoPrevious()) {
        return false;
    }
    DeletePage(page);
    return true;
}

bool Index_Page_imp::MergeIntoPrevious() {
    if (!IsUnderfull(get_FreeSpace()) || mNumber == mFile.get_FirstDataPage() ||
        !CanMergeIntoPrevious(mNumber)) {
        return false;
    }
    PageImage image;
    std::copy_n(mBytes, kPageSize, image.begin());
    Load(mNumber - 1);
    if (get_FreeSpace() < kMergeTargetFreeSpace) {
        return false;
    }
    MarkDirty();
    AppendPageImage(image);
    return true;
}

bool Index_Page_imp::DiagnoseContent(std::uint32_t inPage, I_OStream* ioReport) {
    LoadBytes(inPage);
    mNumber = inPage;
    const StOnExit forget([this] { mNumber = 0; });
    const Faults faults = FindFaults();
    if (ioReport) {
        for (const String& line : faults.empty() ? Faults{"OK."} : faults) {
            *ioReport << line;
        }
    }
    return faults.empty();
}

bool Index_Page_imp::CheckKeyPoint(std::uint32_t inPage) {
    const std::byte* known = mKeyPoints.Find(inPage);
    if (!known) {
        return true;
    }
    const StOnExit forget([this] { mNumber = 0; });
    return TryAttach(inPage) && mValueCount != 0 && mFormat.Compare(known, get_Key(0)) == 0;
}

}  // namespace ork
