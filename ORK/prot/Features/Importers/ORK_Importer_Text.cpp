#include <algorithm>

#include "ORK/prot/Features/Importers/ORK_ImporterText_Lexer.h"
#include "ORK/publ/Dump/ORK_I_Importer.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Field/ORK_I_FldBlob.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Codecs/BinaryText.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/RowSets/ArraySet.h"
#include "ZShared/Values/I_Value.h"

namespace ork {
namespace {

/// Adds a record to its table for each line of delimited text, storing the values by position.
class Importer_Text final : public RefCounted<I_Importer> {
public:
    Importer_Text(I_TableEx* ioTable, const I_Location& inSource, const DelimitedOptions& inOptions)
        : mTable(ioTable),
          mMaxRecords(inOptions.maxRecords > 0 ? static_cast<std::uint32_t>(inOptions.maxRecords) : kNoBound),
          mHasHeader(inOptions.hasHeader),
          mLexer(inSource, inOptions) {
        if (mTable) {
            for (const smart_ptr<I_FieldEx>& field : mTable->get_Fields()) {
                mFields.push_back(field);
                mBlobs.push_back(IsBlobType(field->get_Type()) ? QueryAs<I_FldBlob>(field.get()) : nullptr);
            }
        }
    }

    I_TableEx* get_Table() const override { return mTable.get(); }
    std::uint32_t get_MaxRecordsToImport() const override { return mMaxRecords; }

    void Analyse() override {
        mLexer.Rewind();
        std::size_t count = 0;
        mColumnCount = mLexer.NextLine(count) ? static_cast<std::uint32_t>(count) : 0;
        mLexer.Rewind();
    }
    std::uint32_t get_ColumnCount() const override { return mColumnCount; }

    std::uint64_t get_InputSize() const override { return mLexer.get_InputSize(); }
    bool CanImport() const override { return static_cast<bool>(mTable); }

    bool ImportRecord() override {
        if (mDataLines >= mMaxRecords) {
            // Where no line is left, every byte read went into the records.
            if (!mHasWarnedOfUndecoded && mLexer.get_UndecodedCount() != 0) {
                std::size_t count = 0;
                WarnOfUndecodedBytes(mLexer.NextLine(count) ? kReadAhead : kImported);
            }
            return false;
        }
        if (!mLexer.NextLine(mCount)) {
            WarnOfUndecodedBytes(kImported);
            return false;
        }
        const std::uint32_t line = mLine++;
        if (line == 0 && mHasHeader) {
            return true;
        }
        ++mDataLines;
        mTable->SetBlank(EUpdateMode::kForAdd);
        // A value that the end of the file cut inside its quotes may have lost its end.
        const std::size_t cut = mLexer.get_EndsInQuotes() ? mCount - 1 : mCount;
        const std::size_t count = std::min(mCount, mFields.size());
        for (std::size_t column = 0; column < count; ++column) {
            if (column != cut && !mLexer.get_IsNull(column)) {
                StoreValue(line, column);
            }
        }
        if (cut != mCount) {
            Fail(line);
            WarnOfValue(line, cut,
                        u"the file ends inside the quotes of the value, which may have cut it short");
        }
        AddCurrentRecord(line);
        return true;
    }

    smart_ptr<ArraySet> get_ImportedRecords() const override { return mImported; }
    smart_ptr<ArraySet> get_FailedLines() const override { return mFailedLines; }

private:
    void StoreValue(std::uint32_t inLine, std::size_t inColumn) {
        I_FieldEx& field = *mFields[inColumn];
        try {
            // The value of a BLOB field names its stored chain: its bytes come as the hexadecimal that the
            // export writes.
            if (I_FldBlob* const blob = mBlobs[inColumn]) {
                blob->WriteData(DataFromHexString(mLexer.get_Value(inColumn)));
            } else {
                field.get_ValueForUpdate(EUpdateMode::kForAdd)->put_String(mLexer.get_Value(inColumn));
            }
        } catch (const xException& error) {
            Fail(inLine);
            WarnOfValue(inLine, inColumn, error.get_ErrorString().view());
            // The record is still added, with the field left blank.
            field.get_ValueForUpdate(EUpdateMode::kForAdd)->put_IsNull(true);
        }
    }

    static void WarnOfValue(std::uint32_t inLine, std::size_t inColumn, std::u16string_view inReason) {
        String text = String().addULLong(inLine);
        text.append(u". COLUMN: ").addULLong(inColumn).append(u". Reason: ").append(inReason);
        LogWarning("Value was not imported. LINE", text);
    }

    void AddCurrentRecord(std::uint32_t inLine) {
        try {
            mImported->Append(mTable->AddRecord());
        } catch (const xException& error) {
            Fail(inLine);
            String text = String().addULLong(inLine);
            text.append(u". Reason: ").append(error.get_ErrorString());
            LogWarning("Exception caught during import of the record at line", text);
        }
    }

    static constexpr const char* kImported =
        "Bytes that the encoding has no character for were imported as substitution characters. COUNT";
    /// An import stopped by its bound has decoded a piece of the file beyond its last record, whose bytes
    /// the count cannot tell from those of the records.
    static constexpr const char* kReadAhead =
        "Bytes that the encoding has no character for were read as substitution characters, in the records "
        "imported or in the text read after them. COUNT";

    /// The values that held such bytes went in with a substitution character in their place.
    void WarnOfUndecodedBytes(const char* inMessage) {
        if (const std::size_t count = mLexer.get_UndecodedCount(); count != 0 && !mHasWarnedOfUndecoded) {
            mHasWarnedOfUndecoded = true;
            LogWarning(inMessage, String().addULLong(count));
        }
    }

    void Fail(std::uint32_t inLine) {
        if (!mFailedLines) {
            mFailedLines = MakeRef<ArraySet>(10);
        }
        mFailedLines->Append(inLine);
    }

    const smart_ptr<I_TableEx> mTable;
    const std::uint32_t mMaxRecords;
    const bool mHasHeader;
    ImporterText_Lexer mLexer;
    std::vector<smart_ptr<I_FieldEx>> mFields;
    std::vector<I_FldBlob*>
        mBlobs;  ///< Of each field, null for any but a BLOB, a picture, a sound or a movie.
    std::uint32_t mColumnCount = 0;
    std::uint32_t mLine = 0;  ///< From 0 with the header.
    std::uint32_t mDataLines = 0;
    std::size_t mCount = 0;  ///< Of the values, those of the current line.
    const smart_ptr<ArraySet> mImported = MakeRef<ArraySet>(100);
    smart_ptr<ArraySet> mFailedLines;
    bool mHasWarnedOfUndecoded = false;
};

}  // namespace

smart_ptr<I_Importer> CreateImporter_Text(I_TableEx* ioTable, const I_Location& inSource,
                                          const I_PropertyContainer* inOptions) {
    return MakeRef<Importer_Text>(ioTable, inSource, DelimitedOptions::Read(inOptions));
}

}  // namespace ork
