#include <array>

#include "ORK/prot/Features/Importers/ORK_DelimitedOptions.h"
#include "ORK/publ/Dump/ORK_I_Exporter.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Field/ORK_I_FldBlob.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ORK/publ/Table/ORK_RecordBatchReader.h"
#include "ZShared/Codecs/BinaryText.h"
#include "ZShared/Streams/TextSink.h"
#include "ZShared/Unicode/TextMatching.h"
#include "ZShared/Values/I_Value.h"

namespace ork {
namespace {

bool IsTextType(EValueType inType) {
    return inType == EValueType::kString || inType == EValueType::kVarChar || inType == EValueType::kText;
}

/// Writes a record as a line of delimited text. Texts are always quoted; other values only when their text
/// would not read back as it is, so that the exporter's output imports whatever the delimiters.
class Exporter_Text final : public RefCounted<I_Exporter> {
public:
    Exporter_Text(I_TableEx& ioTable, const I_Location& inTarget, const DelimitedOptions& inOptions)
        : mTable(&ioTable),
          // The sink refuses an encoding that no converter knows before it makes its file.
          mSink(inTarget, inOptions.encoding.empty() ? std::string_view("UTF-8") : inOptions.encoding,
                EUnmappable::kRefuse),
          mWritesSignature(!inOptions.encoding.empty()),
          mWritesHeader(inOptions.hasHeader),
          mFieldDelimiter(inOptions.fieldDelimiter),
          mRecordDelimiter(inOptions.hasRecordDelimiter ? inOptions.recordDelimiter : String(u"\r\n")),
          mStops{u'"', u'\r', u'\n', mFieldDelimiter.view().front(), mRecordDelimiter.view().front()} {
        for (const smart_ptr<I_FieldEx>& field : mTable->get_Fields()) {
            const EValueType type = field->get_Type();
            mColumns.push_back({field.get(), IsTextType(type),
                                IsBlobType(type) ? QueryAs<I_FldBlobEx>(field.get()) : nullptr});
        }
        for (const char16_t unit : mStops) {
            if (unit < mIsAsciiStop.size()) {
                mIsAsciiStop[unit] = true;
            }
        }
    }

    void ExportHeader() override {
        if (mWritesSignature) {
            mSink.WriteFileSignature();
        }
        if (!mWritesHeader) {
            return;
        }
        for (std::size_t i = 0; i < mColumns.size(); ++i) {
            if (i != 0) {
                mSink.Write(mFieldDelimiter);
            }
            AppendQuoted(mColumns[i].field->get_Name());
        }
        mSink.Write(mRecordDelimiter);
    }

    void ExportRecord() override {
        for (std::size_t i = 0; i < mColumns.size(); ++i) {
            if (i != 0) {
                mSink.Write(mFieldDelimiter);
            }
            AppendCurrentValue(mColumns[i]);
        }
        mSink.Write(mRecordDelimiter);
    }

    /// Every value is written from its text, which the fields give a run of records at a time; a column whose
    /// run could not be read so, where the table reads tolerantly, from the field's value that the table's
    /// load of the record gives.
    bool ExportAllRecords() override {
        std::vector<RecordBatchReader::Column> reads;
        for (const Column& column : mColumns) {
            reads.push_back({column.field, EColumnRead::kText});
        }
        RecordBatchReader records(*mTable, reads);
        while (records.ReadNext()) {
            for (std::size_t record = 0; record < records.get_RecIDs().size(); ++record) {
                records.Load(record);
                for (std::size_t i = 0; i < mColumns.size(); ++i) {
                    if (i != 0) {
                        mSink.Write(mFieldDelimiter);
                    }
                    if (records.IsLoaded(i)) {
                        AppendCurrentValue(mColumns[i]);
                    } else if (records.IsNull(i, record)) {
                        continue;
                    } else if (I_FldBlobEx* const blob = mColumns[i].blob) {
                        const RecID recID = records.get_RecIDs()[record];
                        mBytes.resize(blob->GetRecordDataSize(recID));
                        mBytes.resize(blob->ReadRecordData(recID, mBytes));
                        AppendValue(mColumns[i], DataToHexString(mBytes.data(), mBytes.size()).view());
                    } else {
                        AppendValue(mColumns[i], records.Text(i, record));
                    }
                }
                mSink.Write(mRecordDelimiter);
            }
        }
        return true;
    }

    void Commit() override { mSink.Commit(); }

private:
    struct Column {
        I_FieldEx* field;
        bool isText;
        /// A BLOB, a picture, a sound or a movie, whose value names its stored chain: its bytes are written
        /// as hexadecimal.
        I_FldBlobEx* blob;
    };

    /// The field's value of the table's current record.
    void AppendCurrentValue(const Column& inColumn) {
        const I_Value* value = inColumn.field->get_Value();
        if (!value || value->get_IsNull()) {
            return;
        }
        if (I_FldBlobEx* const blob = inColumn.blob) {
            mBytes.resize(blob->get_DataSize());
            mBytes.resize(blob->ReadData(mBytes));
            AppendValue(inColumn, DataToHexString(mBytes.data(), mBytes.size()).view());
            return;
        }
        mText.clear();
        value->AppendString(mText);
        AppendValue(inColumn, mText);
    }

    void AppendValue(const Column& inColumn, std::u16string_view inText) {
        if (inColumn.isText || NeedsQuotes(inText)) {
            AppendQuoted(inText);
        } else {
            mSink.Write(inText);
        }
    }

    bool HoldsStop(std::u16string_view inText) const {
        for (const char16_t unit : inText) {
            if (unit < mIsAsciiStop.size() ? mIsAsciiStop[unit] : mStops.find(unit) != mStops.npos) {
                return true;
            }
        }
        return false;
    }

    /// Whether an unquoted text would be read back as something else: it holds a delimiter, a quote or a line
    /// end, or is the four letters that an unquoted field reads as NULL.
    bool NeedsQuotes(std::u16string_view inText) const {
        const std::u16string_view text = inText;
        // Most values hold none of the units that a delimiter begins with: one pass tells. Unquoted, nothing
        // reads as NULL too: an empty text or binary value of a type that is not always quoted.
        if (!HoldsStop(text)) {
            return text.empty() || text == u"NULL";
        }
        return text.find_first_of(u"\"\r\n") != text.npos || text.find(mFieldDelimiter.view()) != text.npos ||
               text.find(mRecordDelimiter.view()) != text.npos || RunsIntoDelimiter(text);
    }

    /// Whether the text's last units and the delimiter after them would read as a delimiter that begins
    /// within the text: "a:" before "::" reads as "a" and a delimiter, and the next value then begins with
    /// ":". Only a delimiter of more than one unit can begin there.
    bool RunsIntoDelimiter(std::u16string_view inText) const {
        const std::u16string_view field = mFieldDelimiter.view();
        const std::u16string_view record = mRecordDelimiter.view();
        const std::size_t longest = std::max(field.size(), record.size());
        const std::u16string_view tail = inText.substr(inText.size() - std::min(inText.size(), longest - 1));
        for (const std::u16string_view next : {field, record}) {
            std::u16string joined(tail);
            joined += next;
            for (std::size_t at = 0; at < tail.size(); ++at) {
                const std::u16string_view rest = std::u16string_view(joined).substr(at);
                if (rest.starts_with(field) || rest.starts_with(record)) {
                    return true;
                }
            }
        }
        return false;
    }

    void AppendQuoted(std::u16string_view inText) {
        mSink.Write(u"\"");
        for (std::size_t start = 0;;) {
            const std::size_t quote = FindUnit(inText, u'"', start);
            if (quote == inText.npos) {
                mSink.Write(inText.substr(start));
                break;
            }
            mSink.Write(inText.substr(start, quote + 1 - start));
            mSink.Write(u"\"");
            start = quote + 1;
        }
        mSink.Write(u"\"");
    }

    const smart_ptr<I_TableEx> mTable;
    TextSink mSink;
    const bool mWritesSignature;
    const bool mWritesHeader;
    const String mFieldDelimiter;
    const String mRecordDelimiter;
    const std::u16string mStops;  ///< The units that a value must hold to need quotes, but for NULL.
    /// Which ASCII units are among mStops, looked up for every unit of a value.
    std::array<bool, 128> mIsAsciiStop{};
    std::vector<Column> mColumns;
    String mText;
    std::vector<std::uint8_t> mBytes;
};

}  // namespace

smart_ptr<I_Exporter> CreateExporter_Text(I_TableEx& ioTable, const I_Location& inTarget,
                                          const I_PropertyContainer* inOptions) {
    return MakeRef<Exporter_Text>(ioTable, inTarget, DelimitedOptions::Read(inOptions));
}

}  // namespace ork
