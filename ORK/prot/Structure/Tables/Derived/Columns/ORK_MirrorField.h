#pragma once

#include <optional>
#include <span>

#include "ORK/prot/Structure/Tables/Derived/Columns/ORK_DerivedField.h"

namespace ork {

/// A column that shows a field of another table, under the same RecIDs.
class MirrorField : public DerivedField {
public:
    /// Takes the name of the source. Made by CreateFieldLike.
    explicit MirrorField(I_FieldEx& inSource);

    I_FieldEx& get_Source() const { return *mSource; }
    /// The record of the source that one of this column's records shows.
    virtual RecID ToSourceRecID(RecID inRecID) const { return inRecID; }

    /// Gives the column the current value that a new one would have.
    void RenewValue();

    /// The source answers for the faces that only describe a field.
    void* QueryInterface(InterfaceId inId) override;

    String get_TypeString(const char* inLocale) const override;
    smart_ptr<I_PropertyContainer> get_Properties() const override { return mSource->get_Properties(); }
    std::uint16_t get_BaseFieldID() const override { return get_BaseField()->get_ID(); }
    std::int32_t get_BaseTableID() const override;
    I_FieldEx* get_BaseField() const override { return mSource->get_BaseField(); }
    I_Method* get_Method() const override { return mSource->get_Method(); }
    const String& get_MethodText() const override { return mSource->get_MethodText(); }
    std::int32_t get_JoinColumnIndex() const override { return mSource->get_JoinColumnIndex(); }
    std::uint32_t get_SegmentSize() const override;

    smart_ptr<I_Value> get_DefaultValue() const override { return mSource->get_DefaultValue(); }
    const String& get_DefaultExpression() const override { return mSource->get_DefaultExpression(); }
    bool get_HasDefaultExpression() override { return mSource->get_HasDefaultExpression(); }
    smart_ptr<I_Value> ComputeDefaultValue() override { return mSource->ComputeDefaultValue(); }

    std::uint32_t ReadValue(RecID inRecID, I_Value& ioValue) override;
    void ReadIntegers(std::span<const RecID> inRecIDs, std::span<std::int64_t> outValues,
                      std::span<std::uint8_t> outNulls) final;
    void ReadDoubles(std::span<const RecID> inRecIDs, std::span<double> outValues,
                     std::span<std::uint8_t> outNulls) final;
    void ReadTexts(std::span<const RecID> inRecIDs, TextBatch& outTexts,
                   std::span<std::uint8_t> outNulls) final;
    void Prefetch(std::span<const RecID> inRecIDs) final;

    /// The records of the source that a batch of this column's records show. Valid until the next call.
    virtual std::span<const RecID> ToSourceRecIDs(std::span<const RecID> inRecIDs) { return inRecIDs; }
    /// The same for any number of records, where those records lie side by side already in a list that
    /// lasts as long as inRecIDs and the column, so that none is copied; empty where they do not.
    virtual std::optional<std::span<const RecID>> ViewSourceRecIDs(std::span<const RecID> inRecIDs) const {
        return inRecIDs;
    }
    /// The same for the records from 1 to inCount, which need not be listed to be asked for.
    virtual std::optional<std::span<const RecID>> ViewFirstSourceRecIDs(std::size_t) const {
        return std::nullopt;
    }

private:
    smart_ptr<I_FieldEx> mSource;
};

/// A value's place in the table that holds it.
struct StoredCell {
    I_FieldEx* field;
    RecID recID;  ///< 0 on the missing side of an outer join.
};

/// Follows a column through all the derived tables that only show it.
StoredCell LocateCell(I_FieldEx& inColumn, RecID inRecID);

}  // namespace ork
