/*
 * Keeps the pairs seen from one side of a link in either of two forms: a column with a 32-bit
 * entry for each record, or an index that lists the partners under the record's RecID. In the
 * column a partner of 0 marks an empty entry. Neither form checks a pair before it writes, and the
 * column's cached count stays right only while Remove gets pairs that it holds.
 */
#include "ORK/prot/Structure/Links/BinaryLink/ORK_PartnerStore.h"

#include "ORK/publ/Index/ORK_I_IndexIterator.h"

namespace ork {

// PartnerColumn

std::uint32_t PartnerColumn::CountPairs() {
    if (!mPairCount) {
        std::uint32_t count = 0;
        ForEachPair([&](RecID, RecID) { ++count; });
        mPairCount = count;
    }
    return *mPairCount;
}

void PartnerColumn::AppendPartners(RecID inRecID, std::vector<RecID>& ioPartners) {
    if (const RecID partner = PartnerOf(inRecID)) {
        ioPartners.push_back(partner);
    }
}

void PartnerColumn::ForEachPair(const PairVisitor& inVisit) {
    const RecID entryCount = get_EntryCount();
    // Entry n belongs to RecID n + 1: a file of 12 bytes has entries 0 to 2, for records 1 to 3.
    for (RecID entry = 0; entry < entryCount; ++entry) {
        if (const RecID partner = PartnerOf(entry + 1)) {
            inVisit(entry + 1, partner);
        }
    }
}

void PartnerColumn::Add(RecID inRecID, RecID inPartner) {
    mFile->Write_ulong(OffsetOf(inRecID), inPartner);
    // A column not yet counted stays so, since the scan in CountPairs will meet the new entry
    // itself.
    if (mPairCount) {
        ++*mPairCount;
    }
}

void PartnerColumn::Remove(RecID inRecID, RecID) {
    // Record 0 has no entry, as PartnerOf says; a damaged index of the other side may still name it as a
    // partner, and its offset would wrap to the end of the address space.
    if (inRecID == 0) {
        return;
    }
    mFile->Write_ulong(OffsetOf(inRecID), 0);
    if (mPairCount) {
        --*mPairCount;
    }
}

// PartnerIndex

std::uint32_t PartnerIndex::CountPartners(RecID inRecID) {
    std::uint32_t count = 0;
    mIndex->ContainsValue(KeyOf(inRecID), &count);
    return count;
}

void PartnerIndex::AppendPartners(RecID inRecID, std::vector<RecID>& ioPartners) {
    mIndex->AppendRecIDs(KeyOf(inRecID), ioPartners);
}

void PartnerIndex::ForEachPair(const PairVisitor& inVisit) {
    const smart_ptr<I_IndexIterator> iterator = mIndex->CreateIterator();
    Value_ulong key;
    // Starts true so that the key of the first record is read too; later the key is read again
    // only where NextRecord reports a new one.
    bool isNewKey = true;
    for (RecID partner = iterator->FirstRecord(); partner != 0; partner = iterator->NextRecord(&isNewKey)) {
        if (isNewKey) {
            iterator->get_Value(key);
        }
        inVisit(key.Get(), partner);
    }
}

void PartnerIndex::PutPartners(RecID inRecID, std::span<const RecID> inPartners) {
    mIndex->AddOrderedRecords(KeyOf(inRecID), inPartners);
}

}  // namespace ork
