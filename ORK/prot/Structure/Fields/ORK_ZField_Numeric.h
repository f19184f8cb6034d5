#pragma once

#include "ORK/prot/Structure/Fields/imp/ORK_Field_Imp.h"
#include "ORK/publ/Field/ORK_I_FldApproximate.h"
#include "ZShared/Containers/LargeVector.h"

namespace ork {

class I_Type_Enumerated;
class StPinnedWordPages;

/// A field whose records each hold one number in a slot. It serves every integer type and MONEY as it
/// stands, and is the base of the other kinds that are stored as numbers.
class ZField_Numeric_imp : public Field_Imp {
public:
    ZField_Numeric_imp(const String& inName, EValueType inType) : Field_Imp(inName, inType) {}

    FieldFlags get_ForbiddenFlags() const override;
    void ReadIntegers(std::span<const RecID> inRecIDs, std::span<std::int64_t> outValues,
                      std::span<std::uint8_t> outNulls) override;
    void ReadDoubles(std::span<const RecID> inRecIDs, std::span<double> outValues,
                     std::span<std::uint8_t> outNulls) override;
    /// Integers, reals, dates and times are read as numbers and given the text that their value would give.
    void ReadTexts(std::span<const RecID> inRecIDs, TextBatch& outTexts,
                   std::span<std::uint8_t> outNulls) override;
    bool WriteDoubles(std::span<const RecID> inRecIDs, std::span<const double> inValues) override;
    bool FilterIntegers(BitSet& ioRecords, const IntegerWordTest& inTest) override;
    bool FilterIntegersAlong(BitSet& ioRecords, const IntegerWordTest& inTest,
                             NumbersAlong& ioAlong) override;
    bool ReadIntegerParts(const BitSet& inRecords, const NumberParts<std::int64_t>& inTake) override;
    bool ReadDoubleParts(const BitSet& inRecords, const NumberParts<double>& inTake, RealSum* ioSum) override;
    bool SumDoublePartsByGroup(const BitSet& inRecords, std::span<const std::uint32_t> inGroups,
                               std::span<RealSum> ioSums) override;
    bool SumDoublePartsByGroup(const BitSet& inRecords, std::span<const std::uint8_t> inGroups,
                               std::span<RealSum> ioSums) override;
    bool ReadIntegersInOrder(std::span<const RecID> inRecIDs,
                             const MarkedParts<std::int64_t>& inTake) override;
    bool ReadDoublesInOrder(std::span<const RecID> inRecIDs, const MarkedParts<double>& inTake) override;
    void ReadAheadOfManyReads() override;
    /// Whether ReadIntegers or ReadDoubles of so many records in any order has the kernel's workers copy
    /// their numbers out of the column's pages, pinned first, as it does for a stored field whose file the
    /// cache could hold twice.
    bool ReadsManyAtRandomShared(std::size_t inCount);
    /// Whether the column may hold a NULL: false for a field that keeps no NULL marks, or whose marks are
    /// known to be clear, surveyed once since they last changed.
    bool MayHoldNull();
    /// ReadIntegers (of a field not of reals) or ReadDoubles of a stored field that is not a method, without
    /// the NULL marks, RecID 0 giving 0: for a caller that knows the column holds none, or reads them itself.
    void ReadStoredNumbers(std::span<const RecID> inRecIDs, std::span<std::int64_t> outValues);
    void ReadStoredNumbers(std::span<const RecID> inRecIDs, std::span<double> outValues);
    /// The NULL marks of a stored field's records, RecID 0 NULL, as ReadIntegers gives them: for so many
    /// records that the reads are shared out, copied by ranges on the kernel's workers, each writing its own
    /// places, out of the pages of the marks pinned first where the cache could hold their file twice.
    /// Answers whether any is NULL.
    bool ReadNullsShared(std::span<const RecID> inRecIDs, std::span<std::uint8_t> outNulls);
    /// WriteRecord and put_IsValueChanged(false) of a stored field, as a new record's road calls them.
    void WriteNewRecord(RecID inRecID);
    /// Gives ioValue, of the field's type, the value of a record that ReadIntegers answered inNumber for
    /// or, for reals, ReadDoubles the double with inNumber's bits: the value that reading it gives.
    void PutNumber(std::uint64_t inNumber, I_Value& ioValue) const;
    /// The same as PutNumber, for a value of the field's type as it is now, with the type resolved once.
    using NumberPutter = void (*)(std::uint64_t inNumber, I_Value& ioValue);
    NumberPutter get_NumberPutter() const;
    /// The same for values of inTarget's class alone, writing straight into that class where it can.
    NumberPutter get_NumberPutterInto(const I_Value& inTarget) const;
    /// The class of inTarget where it is one of the three whose number a caller on a path run for every row
    /// writes itself, without a putter's call: kReal for Value_Fixed<double, I_ValueApproximate> where the
    /// field keeps doubles, whose number is the bits that ReadDoubles answers; kInteger for
    /// Value_Fixed<std::int32_t> where it keeps 32-bit signed integers, whose number is their lower 32 bits;
    /// kLong for Value_Fixed<std::int64_t> where it keeps 64-bit signed integers, whose number is what
    /// ReadIntegers answers.
    enum class EFixedClass : std::uint8_t { kOther, kReal, kInteger, kLong };
    EFixedClass get_FixedClassOf(const I_Value& inTarget) const;

protected:
    void ApplyProperties(const I_PropertyContainer* inProperties) override;
    std::uint32_t ReadStored(RecID inRecID, I_Value& outValue) override;
    /// Final, since WriteNewRecord writes as this one does without calling it.
    std::uint32_t WriteStored(RecID inRecID, const I_Value& inValue) final;
    bool FilterColumn(Predicate_Field_ValuesAndRanges& inFilter, BitSet& ioRecords,
                      std::uint32_t inLimit) override;
    bool FilterColumnAlong(Predicate_Field_ValuesAndRanges& inFilter, BitSet& ioRecords,
                           NumbersAlong& ioAlong) override;
    bool CanFilterColumnAlong(NumbersAlong& ioAlong, std::size_t inWordCount) override;

private:
    /// WriteStored, which both roads of a write share.
    std::uint32_t WriteNumber(RecID inRecID, const I_Value& inValue);
    template <class Result>
    void ReadColumn(std::span<const RecID> inRecIDs, std::span<Result> outValues,
                    std::span<std::uint8_t> outNulls);
    /// ReadIntegerParts or ReadDoubleParts of a stored field. inTake may be called while the pages of the
    /// numbers after its own are still being read, under the storage lock, so it must not use the cache.
    template <class Result>
    bool ReadColumnParts(const BitSet& inRecords, const NumberParts<Result>& inTake, RealSum* ioSum);
    /// ReadIntegersInOrder or ReadDoublesInOrder of a stored field.
    template <class Result>
    bool ReadColumnInOrder(std::span<const RecID> inRecIDs, const MarkedParts<Result>& inTake);
    /// SumDoublePartsByGroup of either size of group.
    template <class Rank>
    bool SumPartsByGroup(const BitSet& inRecords, std::span<const Rank> inGroups, std::span<RealSum> ioSums);
    /// Whether the field's numbers can be read by parts, as inAlong asks for them, beside a search of
    /// inSearched, a column of the same table, over a set of so many words.
    bool CanReadAlong(const NumbersAlong& inAlong, ZField_Numeric_imp& inSearched, std::size_t inWordCount);
    /// ReadColumnParts of the records of ioRecords that inFilter keeps, as it tests each part of them in
    /// place; inSearched is the field whose column it tests, from ioPages, which the read pins before its
    /// first test. With ioSum, reals are added to it instead, as ReadNumberParts adds them.
    template <class Result>
    void ReadPartsAlong(BitSet& ioRecords, const std::function<void(std::size_t, std::size_t)>& inFilter,
                        const NumberParts<Result>& inTake, const ZField_Numeric_imp& inSearched,
                        StPinnedWordPages& ioPages, RealSum* ioSum);
    /// FilterIntegers, with the numbers of ioAlong read along where it is given.
    bool FilterIntegersBy(BitSet& ioRecords, const IntegerWordTest& inTest, NumbersAlong* ioAlong);
    /// Tests the records of ioRecords by inTest, a word of this field's numbers of type T at a time, with
    /// ioRead's numbers of the kept records read along, as ReadPartsAlong does.
    template <class T, class Test>
    void FilterPartsAlong(BitSet& ioRecords, const Test& inTest, ZField_Numeric_imp& ioRead,
                          NumbersAlong& ioAlong);
};

/// FLOAT and DOUBLE, which also have a precision and a scale.
class FldApproximate_Imp final : public RefCounted<ZField_Numeric_imp, I_FldApproximate> {
public:
    FldApproximate_Imp(const String& inName, EValueType inType) : RefCounted(inName, inType) {}

    smart_ptr<I_PropertyContainer> get_Properties() const override;

    std::uint16_t get_Precision() const override;
    void put_Precision(std::uint16_t inPrecision) override;
    std::uint16_t get_Scale() const override;
    void put_Scale(std::uint16_t inScale) override;

private:
    /// The precision or the scale.
    struct Setting;
    static const Setting kPrecision;
    static const Setting kScale;

    smart_ptr<I_Value> MakeValue(const I_PropertyContainer* inProperties) override;
    void StoreOwnValues() override;
    void MakeProperties(FieldFlags& ioFlags, I_PropertyContainer& ioProperties) override;
    void CheckAgainstSchema() override;

    std::uint16_t Get(const Setting& inSetting) const;
    std::uint16_t GetDefault(const Setting& inSetting) const;
    void Put(const Setting& inSetting, std::uint16_t inValue);
};

/// A field whose numbers stand for something else. Its default is stored as the number, which no change of
/// a date format or of an item's text can affect.
class FldEncoded_Imp : public ZField_Numeric_imp {
public:
    using ZField_Numeric_imp::ZField_Numeric_imp;

protected:
    String DefaultToText(const I_Value& inDefault) const override;
    void DefaultFromText(const String& inText, I_Value& outDefault) const override;
};

/// DATE, TIME and DATETIME.
using FldDateTime_Imp = FldEncoded_Imp;

/// ENUM8 and ENUM16: the position of an item of an enumeration type, on which the field depends.
class ZEnum_imp final : public FldEncoded_Imp {
public:
    using FldEncoded_Imp::FldEncoded_Imp;

    smart_ptr<I_PropertyContainer> get_Properties() const override;

private:
    smart_ptr<I_Value> MakeValue(const I_PropertyContainer* inProperties) override;
    void StoreOwnValues() override;
    void MakeProperties(FieldFlags& ioFlags, I_PropertyContainer& ioProperties) override;
};

/// The pseudo-fields RecID and OID, which store nothing.
class ZRecordNumber final : public ZField_Numeric_imp {
public:
    using ZField_Numeric_imp::ZField_Numeric_imp;

    FieldFlags get_RequiredFlags() const override { return kFieldMethod; }
    FieldFlags get_ForbiddenFlags() const override;
    /// ReadRecord of a record just added: its number, as the field's method gives it.
    void ReadNewRecord(RecID inRecID);
    void ReadIntegers(std::span<const RecID> inRecIDs, std::span<std::int64_t> outValues,
                      std::span<std::uint8_t> outNulls) override;

private:
    smart_ptr<I_RowSet> ScanFor(Predicate_Field_ValuesAndRanges& inFilter, I_RowSet* inSelection,
                                std::uint32_t inLimit) override;
};

}  // namespace ork
