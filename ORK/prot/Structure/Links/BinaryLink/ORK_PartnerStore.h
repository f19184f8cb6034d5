#pragma once

#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "ORK/prot/Structure_Storage/LogicalFile/ORK_LogicalFile.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ZShared/Values/Value_Numeric.h"

namespace ork {

/// The pairs of a binary link as one side sees them: the partners of each of its records.
class PartnerStore : noncopyable {
public:
    using PairVisitor = std::function<void(RecID inRecID, RecID inPartner)>;

    virtual ~PartnerStore() = default;

    /// The file, which the link creates, opens and closes.
    virtual I_Storage& get_Storage() const = 0;

    virtual std::uint32_t CountPairs() = 0;
    /// Whether the record has a partner.
    virtual bool HasPartner(RecID inRecID) = 0;
    virtual std::uint32_t CountPartners(RecID inRecID) = 0;
    virtual void AppendPartners(RecID inRecID, std::vector<RecID>& ioPartners) = 0;
    /// Neither RecID is 0.
    virtual bool Holds(RecID inRecID, RecID inPartner) = 0;
    /// In the order of the records. inVisit must not change the store.
    virtual void ForEachPair(const PairVisitor& inVisit) = 0;

    /// The link has checked that the pair may be added, or is held.
    virtual void Add(RecID inRecID, RecID inPartner) = 0;
    virtual void Remove(RecID inRecID, RecID inPartner) = 0;
};

/// For records with at most one partner: a 32-bit entry for each RecID, 0 or missing for none.
class PartnerColumn final : public PartnerStore {
public:
    static constexpr std::uint64_t kEntrySize = sizeof(RecID);

    explicit PartnerColumn(smart_ptr<I_File> inFile) : mFile(CreateLogicalFile(std::move(inFile))) {}

    LogicalFile_Imp& get_Storage() const override { return *mFile; }
    RecID get_EntryCount() const { return static_cast<RecID>(mFile->get_Length() / kEntrySize); }
    RecID PartnerOf(RecID inRecID) { return inRecID != 0 ? mFile->Read_ulong(OffsetOf(inRecID)) : 0; }

    std::uint32_t CountPairs() override;
    bool HasPartner(RecID inRecID) override { return PartnerOf(inRecID) != 0; }
    std::uint32_t CountPartners(RecID inRecID) override { return HasPartner(inRecID) ? 1 : 0; }
    void AppendPartners(RecID inRecID, std::vector<RecID>& ioPartners) override;
    bool Holds(RecID inRecID, RecID inPartner) override { return PartnerOf(inRecID) == inPartner; }
    void ForEachPair(const PairVisitor& inVisit) override;

    void Add(RecID inRecID, RecID inPartner) override;
    void Remove(RecID inRecID, RecID inPartner) override;

private:
    static std::uint64_t OffsetOf(RecID inRecID) { return (inRecID - std::uint64_t{1}) * kEntrySize; }

    const smart_ptr<LogicalFile_Imp> mFile;
    /// Counted when first asked for, and kept up from then on.
    std::optional<std::uint32_t> mPairCount;
};

/// For records with any number of partners: an index whose keys are the RecIDs.
class PartnerIndex final : public PartnerStore {
public:
    explicit PartnerIndex(smart_ptr<I_Index> inIndex) : mIndex(std::move(inIndex)) {}

    I_Index& get_Storage() const override { return *mIndex; }

    std::uint32_t CountPairs() override { return mIndex->get_RecordCount(); }
    bool HasPartner(RecID inRecID) override { return mIndex->ContainsValue(KeyOf(inRecID)); }
    std::uint32_t CountPartners(RecID inRecID) override;
    void AppendPartners(RecID inRecID, std::vector<RecID>& ioPartners) override;
    /// Only for an index that keeps the partners ascending.
    bool Holds(RecID inRecID, RecID inPartner) override {
        return mIndex->ContainsRecord(KeyOf(inRecID), inPartner);
    }
    void ForEachPair(const PairVisitor& inVisit) override;

    void Add(RecID inRecID, RecID inPartner) override { mIndex->AddRecord(KeyOf(inRecID), inPartner); }
    void Remove(RecID inRecID, RecID inPartner) override { mIndex->DeleteRecord(KeyOf(inRecID), inPartner); }
    /// Replaces the whole list of a record, in an index that keeps the order given.
    void PutPartners(RecID inRecID, std::span<const RecID> inPartners);

private:
    const I_Value& KeyOf(RecID inRecID) {
        mKey.Set(inRecID);
        return mKey;
    }

    const smart_ptr<I_Index> mIndex;
    Value_ulong mKey;
};

}  // namespace ork
