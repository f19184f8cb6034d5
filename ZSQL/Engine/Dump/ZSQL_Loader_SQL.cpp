#include "ZSQL/Engine/Dump/ZSQL_Loader_SQL.h"

#include <algorithm>
#include <vector>

#include "ORK/publ/Field/ORK_I_FldObjectPtr.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Sql/ORK_SqlScript.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Platform/FileSystem.h"
#include "ZShared/Unicode/I_Converter.h"

namespace ork::zsql {
namespace {

constexpr std::size_t kFirstChunk = 64 * 1024;

struct Signature {
    const char* encoding;
    std::string_view bytes;
};

/// The encoding that a signature at the start of the file names, and its length; else none.
std::optional<Signature> DetectSignature(std::string_view inStart) {
    for (const Signature signature : {Signature{"UTF-8", "\xEF\xBB\xBF"}, Signature{"UTF-16LE", "\xFF\xFE"},
                                      Signature{"UTF-16BE", "\xFE\xFF"}}) {
        if (inStart.starts_with(signature.bytes)) {
            return signature;
        }
    }
    return std::nullopt;
}

bool IsBlank(std::string_view inText) {
    // What is left after the last statement is blanks, or comments that SplitSqlScript would not end.
    std::size_t position = 0;
    while (position < inText.size()) {
        const char c = inText[position];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++position;
        } else if (inText.substr(position).starts_with("--")) {
            const std::size_t end = inText.find('\n', position);
            position = end == std::string_view::npos ? inText.size() : end + 1;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

Loader_SQL::Loader_SQL(smart_ptr<I_Location> inDump, I_SqlDatabase& ioDatabase, String inEncoding,
                       smart_ptr<I_Location> inSideFile)
    : mDump(std::move(inDump)),
      mSideFile(std::move(inSideFile)),
      mDatabase(ioDatabase),
      mEncoding(std::move(inEncoding)) {}

void Loader_SQL::RunStatement(std::string_view inStatement) {
    if (IsBlank(inStatement) || inStatement == ";") {
        return;
    }
    try {
        if (mSideFile) {
            mDatabase.SqlQueryEx(String(inStatement), 0, {}, nullptr, mSideFile.get());
        } else {
            mDatabase.SqlExecute(String(inStatement));
        }
        ++mResult.mSuccessfulCount;
    } catch (const xException& error) {
        ++mResult.mFailedCount;
        LogWarning("Load SQL Dump: Unexpected SqlExecute() exception:",
                   String(inStatement) + " :: " + error.get_ErrorString(), false);
    }
}

DumpResult Loader_SQL::Load() {
    const std::unique_ptr<I_OSFile> file = GetFileSystem().Open(mDump->get_Path().toUtf8(), EOpenMode::kRead);
    std::string bytes(4, '\0');
    bytes.resize(file->Read(bytes.data(), 0, bytes.size()));
    const std::optional<Signature> signature = DetectSignature(bytes);
    const std::string encoding = signature
                                     ? std::string(signature->encoding)
                                     : (mEncoding.isEmpty() ? std::string("UTF-8") : mEncoding.toUtf8());
    const std::unique_ptr<I_Converter> converter = CreateConverter(encoding.c_str());
    if (converter->get_Type() == EConverterType::kUnsupported) {
        throw xValueError(ERR_INVALID_CHARACTER_SET, String(encoding));
    }
    // A dump writes object pointers as plain numbers first and makes them pointers once their target's
    // records are in: the change of type must keep them.
    const StValue keepPointers(gOnChangeTypeZeroedObjectPtr, false);

    std::uint64_t position = signature ? signature->bytes.size() : 0;
    std::size_t chunk = kFirstChunk;
    std::string pending;
    String decoded;
    for (bool isLast = false; !isLast;) {
        bytes.resize(chunk);
        bytes.resize(file->Read(bytes.data(), position, bytes.size()));
        position += bytes.size();
        isLast = bytes.size() < chunk;
        decoded.clear();
        converter->ToUnicodePiece(bytes, isLast, decoded);
        pending += decoded.toUtf8();

        const std::vector<std::string_view> statements = SplitSqlScript(pending);
        for (const std::string_view statement : statements) {
            RunStatement(statement);
        }
        const std::size_t taken = statements.empty() ? 0 : statements.back().end() - pending.data();
        pending.erase(0, taken);
        // A statement longer than a chunk is read in fewer, larger pieces, so that it is cut up rarely.
        chunk = statements.empty() && pending.size() >= chunk ? chunk * 2 : std::max(kFirstChunk, chunk / 2);
    }
    // The end of the file ends the last statement, which may have lost its ';' or more.
    RunStatement(pending);
    if (mResult.mFailedCount != 0) {
        LogWarning("Load SQL Dump finished with: ", String().addULLong(mResult.mFailedCount) + " errors.",
                   true);
    }
    return mResult;
}

}  // namespace ork::zsql
