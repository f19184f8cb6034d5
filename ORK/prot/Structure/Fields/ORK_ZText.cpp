/*
 * Moves text values between a field's current value, segment chains and caller buffers. A record's
 * first segment number decides everything on reading: 0 means NULL, any other number leads to a
 * chain whose bytes are decoded into a value or copied into a batch. Writing runs the other way,
 * encoding the value before it is stored. The raw data methods work on the current value alone and
 * leave the chains untouched.
 */
#include "ORK/prot/Structure/Fields/ORK_ZText.h"

#include <cstring>

#include "ORK/publ/Field/ORK_TextBatch.h"
#include "ZShared/Unicode/I_Converter.h"
#include "ZShared/Values/ValueFactory.h"

namespace ork {

smart_ptr<I_Value> ZText::MakeValue(const I_PropertyContainer*) {
    return CreateValue(get_Type(), {.localizable = this});
}

// Decoding comes before the chains let go of the long value, because bytes is only a view;
// afterwards nothing but its size is used.
std::uint32_t ZText::ReadStored(RecID inRecID, I_Value& outValue) {
    const std::uint32_t first = get_Chains().GetFirstSegment(inRecID);
    if (first == 0) {
        outValue.put_IsNull(true);
        return 0;
    }
    SegmentStorage& chains = get_Chains();
    const StoredBytes bytes = chains.ViewChain(first);
    DecodeFromStorage(bytes, outValue);
    chains.LetGoOfLongValue();
    return static_cast<std::uint32_t>(bytes.size());
}

void ZText::ReadTexts(std::span<const RecID> inRecIDs, TextBatch& outTexts,
                      std::span<std::uint8_t> outNulls) {
    // The direct copy below is right only for plain text stored as UTF-16 units; methods,
    // converted storage and other types take the general road.
    if (get_IsMethod() || get_StorageConverter() || get_Type() != EValueType::kText) {
        Field_Imp::ReadTexts(inRecIDs, outTexts, outNulls);
        return;
    }
    // As ReadStored, without a value between the stored units and the batch.
    CheckEncryptionKeyOfOwner();
    SegmentStorage& chains = get_Chains();
    chains.ReadNulls(inRecIDs, outNulls);
    outTexts.Clear();
    for (std::size_t i = 0; i < inRecIDs.size(); ++i) {
        const std::uint32_t first = outNulls[i] == 0 ? chains.GetFirstSegment(inRecIDs[i]) : 0;
        // A row without a chain still commits an empty text, so that batch entries stay in step
        // with inRecIDs.
        if (first == 0) {
            outNulls[i] = 1;
            outTexts.Commit(0);
            continue;
        }
        chains.VisitChain(first, [&](StoredBytes inBytes) {
            const std::size_t length = inBytes.size() / sizeof(char16_t);
            if (length != 0) {
                std::memcpy(outTexts.Reserve(length), inBytes.data(), length * sizeof(char16_t));
            }
            outTexts.Commit(length);
        });
    }
    Count(Field_Statistics::kReadValue, inRecIDs.size());
}

std::uint32_t ZText::WriteStored(RecID inRecID, const I_Value& inValue) {
    if (inValue.get_IsNull()) {
        ReleaseStored(inRecID);
        return 0;
    }
    return StoreData(inRecID, EncodeForStorage(inValue));
}

void ZText::put_IsNull(bool inIsNull, EUpdateMode inMode) {
    if (inIsNull) {
        Field_Imp::put_IsNull(true, inMode);
    }
}

void ZText::SetCurrentData(Data inData) {
    if (!get_IsMethod()) {
        DecodeFromStorage(inData, *get_ValueForUpdate());
    }
}

std::uint32_t ZText::get_DataSize() const {
    const I_Converter* converter = get_StorageConverter();
    if (!converter) {
        return mValue->get_ByteLength();
    }
    std::string encoded;
    converter->FromUnicode(mValue->get_TextView(), encoded);
    return static_cast<std::uint32_t>(encoded.size());
}

std::uint32_t ZText::ReadData(std::span<std::uint8_t> outData) {
    if (get_IsNull()) {
        return 0;
    }
    const StoredBytes text = mValue->get_Data();
    // Room for a zero character is added where the buffer allows: 6 bytes of text give 8 in a
    // buffer of 20, but 7 in a buffer of 7.
    const std::span target = outData.first(std::min(outData.size(), text.size() + sizeof(char16_t)));
    const auto textEnd = std::copy_n(text.begin(), std::min(text.size(), target.size()), target.begin());
    std::fill(textEnd, target.end(), 0);
    return static_cast<std::uint32_t>(target.size());
}

void ZText::WriteData(std::span<const std::uint8_t> inData) {
    CheckEncryptionKeyOfOwner();
    if (!get_IsMethod()) {
        // An odd last byte is dropped, so 7 bytes store 6.
        get_ValueForUpdate()->put_Data(inData.first(inData.size() - inData.size() % sizeof(char16_t)));
    }
}

}  // namespace ork
