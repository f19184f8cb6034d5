/*
 * Takes the views that miss memory: offsets past the end get the shared zero page, others are
 * counted, then fetched through GetPage.
 */
#include "ORK/prot/LowLevel/Cache/ORK_PageBatchReader.h"

#include "ORK/prot/LowLevel/Cache/ORK_Cache.h"

namespace ork {

const std::uint8_t* PageBatchReader::Load(std::uint64_t inOffset) {
    if (inOffset >= mAspect.get_Length()) {
        mAspect.CheckReadable();
        return kZeroPage;
    }
    mAspect.CountRequest(inOffset, &CacheStatistics::requestsOnRead);
    return mAspect.GetPage(inOffset).bytes;
}

}  // namespace ork
