#pragma once

#include <memory>
#include <mutex>

#include "ORK/prot/Structure/Fields/ORK_FldBounded_Imp.h"
#include "ORK/prot/Structure/Fields/ORK_FldString_Imp.h"
#include "ZShared/Containers/LargeVector.h"

namespace ork {

class VarCharFile;

extern template class FldString_Imp<FldBounded_Imp>;

/// STRING, whose slot holds the encoded text followed by zeros, and VARCHAR.
class ZString final : public FldString_Imp<FldBounded_Imp> {
public:
    ZString(const String& inName, EValueType inType);
    ~ZString() override;

    void ReadTexts(std::span<const RecID> inRecIDs, TextBatch& outTexts,
                   std::span<std::uint8_t> outNulls) override;
    /// Ranks the records' texts as a grouping or a sort wants them: from 0 in the order of inCollator, texts
    /// that collate as equal sharing a rank, and NULL (and the RecID 0) below all. The texts of a VARCHAR in
    /// UTF-16 are read where they lie in its pages, and many records are shared out to the kernel's workers;
    /// false, and nothing ranked, for any other field.
    ///
    /// With inRecIDs empty, the rows are the records 1 to inFirstRecords in their order, which need not be
    /// listed for it; false, and nothing ranked, where the column may hold NULL.
    ///
    /// Where outByteRanks is given, rows that are such a run of records and have no more ranks than a byte
    /// tells apart may be given their ranks there, a byte a row, and outRanks is then left empty: a fourth of
    /// the memory, which a first ranking of millions of rows must have the system clear.
    bool RankTexts(std::span<const RecID> inRecIDs, const I_Collator* inCollator,
                   LargeVector<std::uint32_t>& outRanks, std::uint32_t& outCount,
                   std::uint32_t inFirstRecords = 0, LargeVector<std::uint8_t>* outByteRanks = nullptr);
    /// RankTexts of the records 1 to inCount in their order, which need not be listed for it, where an
    /// earlier ranking numbered the texts of them all and the column holds no NULL; false, and nothing
    /// ranked, otherwise.
    bool RankFirstRecords(std::uint32_t inCount, const I_Collator* inCollator,
                          LargeVector<std::uint32_t>& outRanks, std::uint32_t& outCount,
                          LargeVector<std::uint8_t>* outByteRanks = nullptr);
    /// A ranking of all the records of a column that holds few different texts numbers the text of each
    /// record, and later rankings read those numbers instead of the texts until the column's files change.
    ///
    /// Telling a short text from those seen costs a few instructions, so the workers pay from fewer rows
    /// than in a pass that only moves items.
    static constexpr std::size_t kRowsToRankTextsShared = std::size_t{1} << 17;
    /// Long VARCHAR values used to be kept in pages of twice the size.
    void ConvertOldFiles() override;
    /// WriteRecord and put_IsValueChanged(false) of a stored field, as a new record's road calls them.
    void WriteNewRecord(RecID inRecID);

private:
    std::uint32_t get_MaxStoredSize() const override;
    std::uint32_t get_SlotSize() const override { return get_MaxStoredSize() + mTerminatorSize; }
    smart_ptr<I_Value> MakeValue(const I_PropertyContainer* inProperties) override;
    std::uint32_t ReadStored(RecID inRecID, I_Value& outValue) override;
    std::uint32_t WriteStored(RecID inRecID, const I_Value& inValue) override;
    void OnStorageEncodingChanged() override;
    smart_ptr<I_RowSet> Scan(I_RowSet* inSelection, Predicate_Field& inPredicate, bool inSkipNulls,
                             std::uint32_t inLimit) override;

    /// Scan for texts stored in UTF-16 in inFile, with the records' words shared out among the kernel's
    /// workers and the calling thread; null where they stay on the calling thread.
    smart_ptr<BitSet> ScanShared(I_RowSet* inSelection, Predicate_Field& inPredicate, VarCharFile& inFile);

    StoredBytes ViewEncodedText(RecID inRecID);
    /// WriteStored, which both roads of a write share.
    std::uint32_t WriteText(RecID inRecID, const I_Value& inValue);

    struct TextNumbers;
    /// RankTexts from the texts in the pages of inFile. Where ioNumbers is given and the rows' records
    /// ascend, numbers each record's text in it; the records between them are left without a number.
    /// With inRecIDs empty, the rows are the records 1 to inFirstRecords in their order, and false where the
    /// column may hold NULL.
    bool RankStoredTexts(std::span<const RecID> inRecIDs, const I_Collator* inCollator, VarCharFile& inFile,
                         TextNumbers* ioNumbers, LargeVector<std::uint32_t>& outRanks,
                         std::uint32_t& outCount, std::uint32_t inFirstRecords,
                         LargeVector<std::uint8_t>* outByteRanks);
    /// RankTexts from the numbers of the records' texts; false, and nothing ranked, where a record that is
    /// not NULL has none. With inRecIDs empty, the rows are the records 1 to inFirstRecords in their order,
    /// and false where the column may hold NULL.
    bool RankNumberedTexts(std::span<const RecID> inRecIDs, const I_Collator* inCollator,
                           const TextNumbers& inNumbers, LargeVector<std::uint32_t>& outRanks,
                           std::uint32_t& outCount, std::uint32_t inFirstRecords,
                           LargeVector<std::uint8_t>* outByteRanks);

    /// The bytes of a zero character in the storage encoding.
    std::uint32_t mTerminatorSize = sizeof(char16_t);
    /// Held by a ranking, which leaves the numbers alone where another holds it.
    std::mutex mTextNumbersLock;
    std::unique_ptr<TextNumbers> mTextNumbers;
};

}  // namespace ork
