/*
 * Writes a table's rows as delimited text and reads such text back into a table. The free Export
 * and Import functions do this work; the cursor and table methods forward to them, and dumps go to
 * the table's database. An export lets a TextExporter build one line at a time for a TextSink,
 * which is committed after the last row. An import pulls lines from a TextReader, adds a record
 * for each and collects failures as warnings. The two sides depend on the same quoting and NULL
 * rules, so a change to one needs its counterpart in the other.
 */
#include "ORK/publ/Dump/ORK_DelimitedText.h"

#include <algorithm>

#include "ORK/publ/Database/ORK_StTriggersOff.h"
#include "ORK/publ/Dump/ORK_Dumper.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Sql/ORK_I_Cursor.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Files/Location.h"
#include "ZShared/Platform/FileSystem.h"
#include "ZShared/Properties/Property.h"
#include "ZShared/Properties/PropertyContainer.h"
#include "ZShared/Streams/TextSink.h"
#include "ZShared/Unicode/I_Converter.h"
#include "ZShared/Values/I_Value.h"

namespace ork {
namespace {

constexpr std::size_t kReadBlock = 1024 * 1024;

void CheckKind(std::uint32_t inKind) {
    if (inKind != kDelimitedText) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED_EXPORT_FORMAT, String().addULLong(inKind));
    }
}

struct Options {
    String fieldDelimiter = u",";
    String recordDelimiter;
    // Tells a given delimiter from the default, because the defaults differ: TextExporter writes
    // CRLF, while TextReader takes LF with or without a CR before it.
    bool hasRecordDelimiter = false;
    std::string encoding;
    bool hasHeader = false;
    std::int32_t maxRecords = 0;
};

Options ReadOptions(const I_PropertyContainer* inOptions) {
    Options options;
    // An empty field delimiter keeps the comma, since the reader takes the delimiter's first unit
    // and an empty one would match everywhere.
    if (const auto field = FindProperty(inOptions, u"FieldDelimiter");
        field && !field->get_String().isEmpty()) {
        options.fieldDelimiter = field->get_String();
    }
    if (const auto record = FindProperty(inOptions, u"RecordDelimiter")) {
        options.hasRecordDelimiter = true;
        options.recordDelimiter = record->get_String();
        // An empty record delimiter means LF but still counts as given: an export then ends its
        // lines with LF instead of CRLF, and an import no longer takes a CR as part of the line
        // end.
        if (options.recordDelimiter.isEmpty()) {
            options.recordDelimiter = u"\n";
        }
    }
    options.encoding = GetStringProperty(inOptions, u"Encoding").toUtf8();
    if (const auto header = FindProperty(inOptions, u"HasColumnHeader")) {
        options.hasHeader = header->get_Boolean();
    }
    options.maxRecords = GetLongProperty(inOptions, u"MaxRecordsToImport");
    return options;
}

bool IsTextType(EValueType inType) {
    return inType == EValueType::kString || inType == EValueType::kVarChar || inType == EValueType::kText;
}

// Export

class TextExporter {
public:
    // Keeps references to the table and the sink and bare pointers to the fields, so all of them
    // must outlive the exporter. The column order is fixed here, which keeps the header and the
    // records aligned.
    TextExporter(I_TableEx& ioTable, TextSink& ioSink, const Options& inOptions)
        : mTable(ioTable),
          mSink(ioSink),
          mFieldDelimiter(inOptions.fieldDelimiter),
          mRecordDelimiter(inOptions.hasRecordDelimiter ? inOptions.recordDelimiter : String(u"\r\n")) {
        for (const smart_ptr<I_FieldEx>& field : mTable.get_Fields()) {
            mColumns.push_back({field.get(), IsTextType(field->get_Type())});
        }
    }

    void WriteHeader() {
        mLine.clear();
        for (std::size_t i = 0; i < mColumns.size(); ++i) {
            if (i != 0) {
                mLine.append(mFieldDelimiter);
            }
            AppendQuoted(mColumns[i].field->get_Name());
        }
        mLine.append(mRecordDelimiter);
        mSink.Write(mLine);
    }

    void WriteRecord() {
        mLine.clear();
        for (std::size_t i = 0; i < mColumns.size(); ++i) {
            if (i != 0) {
                mLine.append(mFieldDelimiter);
            }
            const Column& column = mColumns[i];
            const I_Value* value = column.field->get_Value();
            // A null leaves nothing between its delimiters, which the reader takes as NULL. An
            // empty text in a text column is written as two quotes, so the two stay apart.
            if (!value || value->get_IsNull()) {
                continue;
            }
            mText.clear();
            value->AppendString(mText);
            if (column.isText || NeedsQuotes(mText)) {
                AppendQuoted(mText);
            } else {
                mLine.append(mText);
            }
        }
        mLine.append(mRecordDelimiter);
        mSink.Write(mLine);
    }

private:
    struct Column {
        I_FieldEx* field;
        bool isText;
    };

    /// Whether an unquoted text would be read back as something else: it holds a delimiter, a quote or a line
    /// end, or is the four letters that an unquoted field reads as NULL.
    bool NeedsQuotes(const String& inText) const {
        const std::u16string_view text = inText;
        return text.find_first_of(u"\"\r\n") != text.npos || text.find(mFieldDelimiter.view()) != text.npos ||
               text.find(mRecordDelimiter.view()) != text.npos || text == u"NULL";
    }

    // Doubles each quote by copying up to and including it and then adding another. For a"b the
    // first pass appends a"" and moves start to 2, the second appends b, and the outer quotes make
    // it "a""b".
    void AppendQuoted(std::u16string_view inText) {
        mLine.append(u'"');
        for (std::size_t start = 0;;) {
            const std::size_t quote = inText.find(u'"', start);
            if (quote == inText.npos) {
                mLine.append(inText.substr(start));
                break;
            }
            mLine.append(inText.substr(start, quote + 1 - start)).append(u'"');
            start = quote + 1;
        }
        mLine.append(u'"');
    }

    I_TableEx& mTable;
    TextSink& mSink;
    const String mFieldDelimiter;
    const String mRecordDelimiter;
    std::vector<Column> mColumns;
    String mLine;
    String mText;
};

// Import

/// Reads the lines of a delimited text file, decoding it as one stream, so that a character, a quoted value
/// or a delimiter may lie across the blocks in which it is read.
class TextReader {
public:
    TextReader(const I_Location& inSource, const Options& inOptions)
        : mPath(inSource.get_Path().toUtf8()),
          mFieldDelimiter(inOptions.fieldDelimiter),
          mRecordDelimiter(inOptions.hasRecordDelimiter ? inOptions.recordDelimiter : String(u"\n")),
          mTakesCarriageReturn(!inOptions.hasRecordDelimiter) {
        std::string encoding = inOptions.encoding;
        if (!encoding.empty()) {
            mConverter = CreateConverter(encoding.c_str());
            if (mConverter->get_Type() == EConverterType::kUnsupported) {
                throw xValueError(ERR_INVALID_CHARACTER_SET, inOptions.encoding);
            }
        }
        mFile = GetFileSystem().Open(mPath, EOpenMode::kRead);
        mLength = mFile->get_Length();
        std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(mLength, 4)), '\0');
        head.resize(mFile->Read(head.data(), 0, head.size()));
        // A signature in the file overrides the encoding option, and reading starts after it, so
        // that it does not become part of the first value.
        if (const auto signature = DetectUnicodeSignature(head)) {
            mConverter = CreateConverter(signature->encoding);
            if (mConverter->get_Type() == EConverterType::kUnsupported) {
                throw xValueError(ERR_INVALID_CHARACTER_SET, signature->encoding);
            }
            mPosition = signature->length;
        }
        if (!mConverter) {
            mConverter = CreateConverter(nullptr);
        }
        mStops = {u'"', u'\r', mFieldDelimiter.view().front(), mRecordDelimiter.view().front()};
        // With a comma and LF this is max(1, 1, 2) + 1 = 3, enough to see a backslash, a quote and
        // the unit after them.
        mLookahead =
            std::max<std::size_t>({mFieldDelimiter.view().size(), mRecordDelimiter.view().size(), 2}) + 1;
    }

    /// Takes the next line's values, each with whether it is NULL. False at the end of the file.
    bool NextLine(std::vector<String>& outValues, std::vector<bool>& outNulls) {
        outValues.clear();
        outNulls.clear();
        String token;
        bool inQuotes = false;
        bool wasQuoted = false;
        bool hasContent = false;
        // Only an unquoted value can be NULL, by being empty or the word NULL; in quotes that word
        // is a text of four letters. Resetting wasQuoted lets the next value open with a quote
        // again.
        const auto endValue = [&] {
            const bool isNull = !wasQuoted && (token.isEmpty() || token.view() == u"NULL");
            outNulls.push_back(isNull);
            outValues.push_back(isNull ? String() : std::move(token));
            token = String();
            wasQuoted = false;
        };
        for (;;) {
            if (!Fill()) {
                // The last line needs no line end, and a line end that closes the file starts no
                // further line: a alone and a with LF both give one line.
                if (!hasContent) {
                    return false;
                }
                endValue();
                return true;
            }
            const std::u16string_view text = std::u16string_view(mText).substr(mAt);
            const char16_t unit = text.front();
            hasContent = true;
            if (inQuotes) {
                if (unit == u'"') {
                    // A doubled quote stands for one; a single quote closes the value. Fill has
                    // brought the next unit in reach, so a pair split between two blocks is still
                    // seen.
                    if (text.size() > 1 && text[1] == u'"') {
                        token.append(u'"');
                        mAt += 2;
                    } else {
                        inQuotes = false;
                        ++mAt;
                    }
                } else if (unit == u'\\' && text.size() > 2 && text[1] == u'"' && text[2] != u'"' &&
                           !StartsDelimiter(text.substr(2))) {
                    // A quote after a backslash, in the form other programs write; a doubled quote after
                    // a backslash is the backslash and a quote, as Export writes them.
                    token.append(u'"');
                    // The backslash is dropped and the quote kept. Where a delimiter follows the
                    // quote, as in "C:\",x the backslash is text and the quote closes the value,
                    // which reads C:\.
                    mAt += 2;
                } else {
                    // The run up to the next quote or backslash, at once.
                    const std::size_t run = std::min(text.find_first_of(u"\"\\"), text.size());
                    token.append(text.substr(0, std::max<std::size_t>(run, 1)));
                    mAt += std::max<std::size_t>(run, 1);
                }
                continue;
            }
            if (text.starts_with(mFieldDelimiter.view())) {
                endValue();
                mAt += mFieldDelimiter.view().size();
            } else if (const std::size_t end = RecordEnd(text); end != 0) {
                endValue();
                mAt += end;
                return true;
            } else if (unit == u'"' && token.isEmpty() && !wasQuoted) {
                // A quote opens a quoted value only at its start: in a"b it is plain text, and
                // after a closing quote wasQuoted prevents a second opening, so "ab"cd reads abcd.
                inQuotes = true;
                wasQuoted = true;
                ++mAt;
            } else {
                // The run up to the next unit that may begin a delimiter or a quote, at once.
                const std::size_t run =
                    std::max<std::size_t>(std::min(text.find_first_of(mStops), text.size()), 1);
                // At least one unit is taken even when the first is itself a stop, such as a CR
                // with no LF after it.
                token.append(text.substr(0, run));
                mAt += run;
            }
        }
    }

private:
    /// The length of the line end that the text begins with, or 0.
    std::size_t RecordEnd(std::u16string_view inText) const {
        if (mTakesCarriageReturn && inText.starts_with(u"\r\n")) {
            return 2;
        }
        return inText.starts_with(mRecordDelimiter.view()) ? mRecordDelimiter.view().size() : 0;
    }

    bool StartsDelimiter(std::u16string_view inText) const {
        return inText.starts_with(mFieldDelimiter.view()) || RecordEnd(inText) != 0;
    }

    /// Decodes more of the file while fewer units are left than a delimiter needs to be recognised. False
    /// when nothing is left.
    bool Fill() {
        // One block may decode to too few units, hence the loop. The text before mAt is dropped
        // first, so mText holds just the unread tail and the new units; views into mText do not
        // survive this call.
        while (mText.size() - mAt < mLookahead && mPosition < mLength) {
            mText.erase(0, mAt);
            mAt = 0;
            mBytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kReadBlock, mLength - mPosition)));
            const std::size_t count = mFile->Read(mBytes.data(), mPosition, mBytes.size());
            // The length was taken when the file was opened, so reading nothing before that point
            // is an error and not the normal end.
            if (count == 0) {
                throw xOSFileError(ERR_OS_FILE_EOF, mPath);
            }
            mPosition += count;
            mDecoded.clear();
            mConverter->ToUnicodePiece({mBytes.data(), count}, mPosition >= mLength, mDecoded);
            mText.append(mDecoded.view());
        }
        return mAt < mText.size();
    }

    std::string mPath;
    String mFieldDelimiter;
    String mRecordDelimiter;
    bool mTakesCarriageReturn;
    std::u16string mStops;  ///< The units at which an unquoted run ends.
    std::unique_ptr<I_Converter> mConverter;
    std::unique_ptr<I_OSFile> mFile;
    std::uint64_t mLength = 0;
    std::uint64_t mPosition = 0;
    std::size_t mLookahead = 3;
    std::string mBytes;
    String mDecoded;
    std::u16string mText;
    std::size_t mAt = 0;
};

}  // namespace

std::uint32_t Export(std::uint32_t inKind, I_TableEx& ioTable, const I_Location& inTarget,
                     const I_PropertyContainer* inOptions) {
    CheckKind(inKind);
    const Options options = ReadOptions(inOptions);
    // The sink checks the encoding before it makes its file.
    TextSink sink(inTarget, options.encoding.empty() ? std::string_view("UTF-8") : options.encoding,
                  EUnmappable::kRefuse);
    if (!options.encoding.empty()) {
        sink.WriteFileSignature();
    }
    TextExporter exporter(ioTable, sink, options);
    if (options.hasHeader) {
        exporter.WriteHeader();
    }
    std::uint32_t count = 0;
    for (bool hasRecord = ioTable.FirstRecord(); hasRecord; hasRecord = ioTable.NextRecord()) {
        exporter.WriteRecord();
        ++count;
    }
    // Reached only when every record has been written; an exception before it leaves the sink
    // uncommitted. The count returned leaves the header out.
    sink.Commit();
    return count;
}

ImportResult Import(std::uint32_t inKind, I_TableEx& ioTable, const I_Location& inSource,
                    const I_PropertyContainer* inOptions, std::int32_t inMaxRecords) {
    CheckKind(inKind);
    const Options options = ReadOptions(inOptions);
    TextReader reader(inSource, options);
    // A positive inMaxRecords wins over the option; without a positive value in either, the import
    // has no limit.
    const std::int32_t bound = inMaxRecords > 0 ? inMaxRecords : options.maxRecords;
    const std::uint64_t maxRecords = bound > 0 ? static_cast<std::uint64_t>(bound) : UINT64_MAX;

    // Lives until Import returns or throws, so it covers every AddRecord below.
    std::optional<StTriggersOff> triggersOff;
    if (auto* database = dynamic_cast<I_DatabaseEx*>(ioTable.get_Database().get())) {
        triggersOff.emplace(*database);
    }
    const auto fields = ioTable.get_Fields();
    ImportResult result;
    std::vector<String> values;
    std::vector<bool> nulls;
    std::uint64_t line = 0;
    std::uint64_t dataLines = 0;
    const auto warn = [&](std::uint64_t inLine, const String* inColumn, const xException& inError) {
        String text = u"Line ";
        text.addULLong(inLine);
        if (inColumn) {
            text.append(u", column ").append(*inColumn);
        }
        text.append(u": ").append(String(inError.what()));
        result.warnings.push_back(std::move(text));
    };
    // The limit is tested before the read, so no line is taken beyond it. It counts data lines,
    // also those whose record could not be added, but not the header.
    for (; dataLines < maxRecords && reader.NextLine(values, nulls); ++line) {
        if (line == 0 && options.hasHeader) {
            continue;
        }
        ++dataLines;
        ioTable.SetBlank(EUpdateMode::kForAdd);
        // Values beyond the last field are dropped; fields beyond the last value stay as SetBlank
        // left them, like those whose value is NULL.
        const std::size_t count = std::min(values.size(), fields.size());
        for (std::size_t column = 0; column < count; ++column) {
            if (nulls[column]) {
                continue;
            }
            try {
                fields[column]->get_ValueForUpdate(EUpdateMode::kForAdd)->put_String(values[column]);
            } catch (const xException& error) {
                // The warning names the column by its position from 0. The field then becomes
                // NULL, and the rest of the line is still imported.
                const String number = String().addULLong(column);
                warn(line, &number, error);
                fields[column]->get_ValueForUpdate(EUpdateMode::kForAdd)->put_IsNull(true);
            }
        }
        try {
            ioTable.AddRecord();
            ++result.records;
        } catch (const xException& error) {
            // Only this record is lost: result.records stays as it was and the loop goes on.
            // Exceptions of other types end the import.
            warn(line, nullptr, error);
        }
    }
    return result;
}

// Gives the number of values in the first line, header or not, or 0 for a file without text.
std::uint32_t ImportAnalyse(std::uint32_t inKind, const I_Location& inSource,
                            const I_PropertyContainer* inOptions) {
    CheckKind(inKind);
    TextReader reader(inSource, ReadOptions(inOptions));
    std::vector<String> values;
    std::vector<bool> nulls;
    return reader.NextLine(values, nulls) ? static_cast<std::uint32_t>(values.size()) : 0;
}

namespace {

I_TableEx& RowsOf(const zsql::I_Cursor& inCursor) {
    auto* table = dynamic_cast<I_TableEx*>(inCursor.get_Table().get());
    if (!table) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Export");
    }
    return *table;
}

}  // namespace

std::uint32_t zsql::I_Cursor::Export(std::uint32_t inKind, const I_Location& inTarget,
                                     const I_PropertyContainer* inOptions) {
    // The qualifier is needed: inside the method a plain Export would find the method itself, not
    // the free function.
    return ork::Export(inKind, RowsOf(*this), inTarget, inOptions);
}

ImportResult zsql::I_Cursor::Import(std::uint32_t inKind, const I_Location& inSource,
                                    const I_PropertyContainer* inOptions, std::int32_t inMaxRecords) {
    return ork::Import(inKind, RowsOf(*this), inSource, inOptions, inMaxRecords);
}

std::uint32_t I_TableEx::Export(std::uint32_t inKind, const I_Location& inTarget,
                                const I_PropertyContainer* inOptions) {
    return ork::Export(inKind, *this, inTarget, inOptions);
}

ImportResult I_TableEx::Import(std::uint32_t inKind, const I_Location& inSource,
                               const I_PropertyContainer* inOptions, std::int32_t inMaxRecords) {
    return ork::Import(inKind, *this, inSource, inOptions, inMaxRecords);
}

namespace {

I_DatabaseEx& DatabaseOf(const I_TableEx& inTable) {
    auto* database = dynamic_cast<I_DatabaseEx*>(inTable.get_Database().get());
    if (!database) {
        throw xDBError(ERR_DB_NOT_FOUND, inTable.get_Name());
    }
    return *database;
}

}  // namespace

void I_TableEx::Dump(I_Location& inTarget, EDumpFormat inFormat, EDumpData inData, bool inIndent,
                     OS_Type inStyle, const String& inEncoding) {
    DatabaseOf(*this).DumpTable(*this, inTarget, inFormat, inData, inIndent, inStyle, inEncoding);
}

void I_TableEx::LoadDump(I_Location& inDump, EDumpFormat inFormat, const String& inEncoding) {
    DatabaseOf(*this).LoadTableDump(*this, inDump, inFormat, inEncoding);
}

}  // namespace ork
