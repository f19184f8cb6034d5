#include "ORK/prot/LowLevel/Cache/ORK_PageBatchReader.h"

#include "ORK/prot/LowLevel/Cache/ORK_Cache.h"

namespace ork {

PageBatchReader::PageBatchReader(File_Aspect_Cached& ioAspect) : mAspect(ioAspect) {
    if (mAspect.mCache) {
        mLock.emplace();
    }
}

PageBatchReader::~PageBatchReader() {
    if (mFoundCount != 0) {
        mAspect.CountFoundPages(mFoundCount);
    }
}

const std::uint8_t* PageBatchReader::Load(std::uint64_t inOffset) {
    if (inOffset >= mAspect.get_Length()) {
        mAspect.CheckReadable();
        return kZeroPage;
    }
    mAspect.CountRequest(inOffset, &CacheStatistics::requestsOnRead);
    return mAspect.GetPage(inOffset).bytes;
}

}  // namespace ork
