/*
 * Plays case records against an on-disk database and turns each outcome into a verdict, where no
 * value means success and text says what went wrong. Run sends a record that expects an error to
 * RunForError and the others to RunToSuccess, which picks a handler by the first word. The
 * handlers let an xException pass, since Run catches it and judges it. Database contents and the
 * hashes of labelled queries carry over between records, so their order matters.
 */
#include "tests/sql/runner/CaseRunner.h"

#include "ORK/publ/Quillfern.h"
#include "tests/sql/runner/ResultText.h"

namespace ork::test {
namespace {

constexpr std::uint32_t kCacheSize = 32 * 1024 * 1024;
constexpr std::size_t kMaxLinesShown = 40;

std::string NameOf(ErrorCode inCode) {
    const ErrorCodeInfo* info = FindErrorByCode(inCode);
    return info ? info->name : String().addHex(inCode).toUtf8();
}

bool IsCode(std::string_view inText, ErrorCode inCode) {
    return inText.starts_with("0x") ? std::stoul(std::string(inText), nullptr, 16) == inCode
                                    : inText == NameOf(inCode);
}

std::string Listing(const char* inTitle, const std::vector<std::string>& inLines) {
    std::string text = std::string("\n") + inTitle;
    for (std::size_t index = 0; index < std::min(inLines.size(), kMaxLinesShown); ++index) {
        text += "\n    " + inLines[index];
    }
    return inLines.size() > kMaxLinesShown ? text + "\n    ..." : text;
}

}  // namespace

// Members are destroyed in reverse order of declaration: mSql goes before the kernel, and the
// folder goes last.
CaseRunner::CaseRunner() : mKernel(kCacheSize) {
    SetLogFolder(mFolder.PathOf("logs"));
    // CREATE DATABASE makes its databases here.
    I_Disk_Location::SetAppLocation(mFolder.LocationOf());
    OpenDatabase();
}

void CaseRunner::OpenDatabase() {
    mSql = zsql::CreateSqlDatabase(EStorageType::kDisk);
    const auto database = mSql->get_Database();
    database->put_Location(mFolder.LocationOf("cases.zdb").get());
    // Creates the file on first use; after "reopen" it exists already, so the data written before
    // is opened again.
    database->get_Exists() ? database->Open() : database->Create();
}

CaseRunner::Verdict CaseRunner::Run(const CaseRecord& inRecord) {
    const bool mustFail = inRecord.Word(1) == "error";
    const std::string_view code = inRecord.Word(2);
    try {
        if (!mustFail) {
            return RunToSuccess(inRecord);
        }
        RunForError(inRecord);
        return "succeeded, but should have failed";
    } catch (const xException& error) {
        // Without a code, as in "statement error", any xException will do.
        if (mustFail && (code.empty() || IsCode(code, error.get_ErrorCode()))) {
            return std::nullopt;
        }
        return "failed with " + NameOf(error.get_ErrorCode()) + ": " + error.what();
    }
}

void CaseRunner::RunForError(const CaseRecord& inRecord) {
    // Type 'T' formats every column as text, so the conversions for 'I' and 'R' play no part in
    // the outcome.
    if (const auto cursor = mSql->SqlSelect(inRecord.sql)) {
        ResultText(*cursor, std::string(cursor->get_FieldCount(), 'T'));
    }
}

CaseRunner::Verdict CaseRunner::RunToSuccess(const CaseRecord& inRecord) {
    const std::string_view kind = inRecord.Word(0);
    if (kind == "query") {
        return RunQuery(inRecord);
    }
    if (kind == "statement" && (inRecord.Word(1) == "ok" || inRecord.Word(1) == "count")) {
        return RunStatement(inRecord);
    }
    if (kind != "reopen") {
        return "unknown record";
    }
    mSql->get_Database()->Close();
    OpenDatabase();
    return std::nullopt;
}

CaseRunner::Verdict CaseRunner::RunStatement(const CaseRecord& inRecord) {
    const std::string count = std::to_string(mSql->SqlExecute(inRecord.sql));
    if (inRecord.Word(1) == "count" && inRecord.Word(2) != count) {
        return "affected " + count + " records";
    }
    return std::nullopt;
}

CaseRunner::Verdict CaseRunner::RunQuery(const CaseRecord& inRecord) {
    const auto cursor = mSql->SqlSelect(inRecord.sql);
    if (!cursor) {
        return "gave no cursor";
    }
    // A result of computed rows has no columns when it has no rows.
    const std::string_view types = inRecord.Word(1);
    // With types "IT", no columns and no rows pass, while three columns and no rows fail, since 3
    // + 0 is not 0. Past this check, any row there is has one field for each type letter.
    if (cursor->get_FieldCount() != types.size() &&
        cursor->get_FieldCount() + cursor->get_RecordCount() != 0) {
        return "gave " + std::to_string(cursor->get_FieldCount()) + " columns";
    }
    ResultText result(*cursor, types);
    if (!result.Sort(inRecord.Word(2))) {
        return "unknown sort mode";
    }
    if (const std::string label(inRecord.Word(3)); !label.empty()) {
        // emplace keeps the first hash for a label, and later queries are compared with it. The
        // hash is taken after sorting, so the sort mode affects it.
        const auto [earlier, isFirst] = mHashOfLabel.emplace(label, result.Hash());
        if (!isFirst && earlier->second != result.Hash()) {
            return "differs from the earlier query labelled " + label;
        }
    }
    if (!result.Matches(inRecord.expected)) {
        return "wrong result" + Listing("expected:", inRecord.expected) +
               Listing("actual:", result.RowLines(' '));
    }
    return std::nullopt;
}

}  // namespace ork::test
