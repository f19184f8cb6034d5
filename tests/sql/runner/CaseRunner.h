#pragma once

#include <map>
#include <optional>

#include "ORK/publ/Sql/ORK_I_SqlDatabase.h"
#include "tests/Support/KernelTest.h"
#include "tests/sql/runner/CaseFile.h"

namespace ork::test {

/// Runs the records of one case file, on a kernel and a database of their own.
class CaseRunner {
public:
    /// What is wrong, if anything.
    using Verdict = std::optional<std::string>;

    CaseRunner();

    Verdict Run(const CaseRecord& inRecord);

private:
    void OpenDatabase();
    Verdict RunToSuccess(const CaseRecord& inRecord);
    Verdict RunStatement(const CaseRecord& inRecord);
    Verdict RunQuery(const CaseRecord& inRecord);
    /// Fetches the rows too, since they may be computed only then.
    void RunForError(const CaseRecord& inRecord);

    TempFolder mFolder;
    StartedKernel mKernel;
    smart_ptr<zsql::I_SqlDatabase> mSql;
    std::map<std::string, std::string> mHashOfLabel;
};

}  // namespace ork::test
