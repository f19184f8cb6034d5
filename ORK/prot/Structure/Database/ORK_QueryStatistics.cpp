/*
 * Keeps one row per statement in the statistic table. RecordStatement masks literals first, then
 * looks for the row through the digest column, and either updates that row or adds a new one. The
 * search leaves the found row as the table's current record, and the update relies on this, so
 * nothing may move the table to another record between the two. The column layout is defined once
 * and serves both to create the table and to recognize it later.
 */
#include "ORK/prot/Structure/Database/ORK_QueryStatistics.h"

#include <algorithm>

#include "ORK/prot/Structure/Database/Objects/ORK_SqlTextScanner.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Codecs/Digests.h"
#include "ZShared/Properties/PropertyContainer.h"
#include "ZShared/Properties/StandardProperties.h"
#include "ZShared/Values/I_Value.h"

namespace ork {
namespace {

// The values are positions in kColumns and also in the table's field list, so the order here, in
// kColumns and in the created table has to be the same.
enum EColumn { kDigest, kText, kCount, kMinTime, kMaxTime, kSumTime };

struct Column {
    const char16_t* mName;
    EValueType mType;
    FieldFlags mFlags = kFieldNoFlags;
};

constexpr Column kColumns[] = {
    {u"fld_QueryDigest", EValueType::kULong, kFieldIndexed},
    {u"fld_QueryText", EValueType::kText},
    {u"fld_Count", EValueType::kLong},
    {u"fld_Min_Time", EValueType::kULLong},
    {u"fld_Max_Time", EValueType::kULLong},
    {u"fld_Sum_Time", EValueType::kULLong},
};

constexpr std::uint32_t kTextSegmentSize = 512;
constexpr char16_t kMaskedLiteral[] = u"'***'";

// Looks at words and quoted names, not at the contents of literals. A token that merely contains
// PASSWORD or CRYPT is enough, so old_password and AES_ENCRYPT both count. USER counts only as the
// token after CREATE or ALTER, so a column called user does not cause masking.
bool MayHoldSecret(const String& inSqlText) {
    bool followsCreateOrAlter = false;
    SqlTextScanner scanner(inSqlText);
    while (const auto token = scanner.Next()) {
        if (token->mKind == SqlTextScanner::EKind::kStringLiteral) {
            continue;
        }
        String word(token->mText);
        word.toUpper();
        if (word.find(u"PASSWORD") != String::kNotFound || word.find(u"CRYPT") != String::kNotFound ||
            (followsCreateOrAlter && word == u"USER")) {
            return true;
        }
        followsCreateOrAlter = word == u"CREATE" || word == u"ALTER";
    }
    return false;
}

String MaskSecrets(const String& inSqlText) {
    if (!MayHoldSecret(inSqlText)) {
        return inSqlText;
    }
    String masked;
    std::size_t copied = 0;
    SqlTextScanner scanner(inSqlText);
    while (const auto token = scanner.Next()) {
        if (token->mKind == SqlTextScanner::EKind::kStringLiteral) {
            // Copies the text between the previous literal and this one, then the mask. For SET
            // PASSWORD 'abc' the literal has offset 13 and size 5: the first 13 characters are
            // copied, the mask follows, and copied becomes 18, where the remainder starts.
            masked.append(inSqlText.view().substr(copied, token->mOffset - copied)).append(kMaskedLiteral);
            copied = token->mOffset + token->mText.size();
        }
    }
    return masked.append(inSqlText.view().substr(copied));
}

String Normalized(String inText) {
    return inText.trim().toUpper();
}

std::uint32_t DigestOf(const String& inNormalizedText) {
    const std::string bytes = inNormalizedText.toUtf8();
    MurMurHash hash;
    hash.Add(bytes.data(), std::min(bytes.size(), inNormalizedText.view().size()));
    return hash.Calculate();
}

/// Makes the statement's row current; false when it has none.
bool GoToRowOf(I_TableEx& ioTable, const String& inNormalizedText) {
    const auto fields = ioTable.get_Fields();
    // An empty clone has the type of the digest column, as the index search needs, and setting it
    // leaves the field's own value alone.
    const smart_ptr<I_Value> digest = fields[kDigest]->get_Value()->Clone(/*inWithData=*/false);
    digest->put_ULong(DigestOf(inNormalizedText));
    std::vector<RecID> candidates;
    fields[kDigest]->AppendRecordsOfValue(*digest, candidates);
    return std::ranges::any_of(candidates, [&](RecID inRow) {
        // Different texts can have the same digest, so each candidate is made current and its text
        // compared. any_of stops at the first match, which keeps that row current for the caller.
        return ioTable.put_RecID(inRow) &&
               Normalized(fields[kText]->get_Value()->get_String()) == inNormalizedText;
    });
}

void AddRow(I_TableEx& ioTable, const String& inText, std::uint64_t inTime) {
    const auto column = [&](EColumn inColumn) {
        return ioTable.get_Fields()[inColumn]->get_ValueForUpdate(EUpdateMode::kForAdd);
    };
    ioTable.SetBlank();
    // The digest comes from the normalized text while the text column keeps its original letter
    // case. GoToRowOf normalizes the stored text again before it compares.
    column(kDigest)->put_ULong(DigestOf(Normalized(inText)));
    column(kText)->put_String(inText);
    column(kCount)->put_Long(1);
    // With one run so far, its time is the shortest, the longest and the total.
    for (const EColumn time : {kMinTime, kMaxTime, kSumTime}) {
        column(time)->put_ULLong(inTime);
    }
    ioTable.DoAddRecord();
}

void UpdateCurrentRow(I_TableEx& ioTable, std::uint64_t inTime) {
    const auto column = [&](EColumn inColumn) {
        return ioTable.get_Fields()[inColumn]->get_ValueForUpdate();
    };
    // The count stays at 2147483647 once it gets there: the minimum gives 2147483646, and adding 1
    // gives the same count again instead of overflowing.
    column(kCount)->put_Long(std::min(column(kCount)->get_Long(), INT32_MAX - 1) + 1);
    column(kMinTime)->put_ULLong(std::min(column(kMinTime)->get_ULLong(), inTime));
    column(kMaxTime)->put_ULLong(std::max(column(kMaxTime)->get_ULLong(), inTime));
    column(kSumTime)->put_ULLong(column(kSumTime)->get_ULLong() + inTime);
    ioTable.UpdateRecord();
}

}  // namespace

I_TableEx* FindStatisticTable(const I_DatabaseEx& inDatabase) {
    I_TableEx* table = inDatabase.FindTable(gSysStatisticTableName);
    const auto matches = [](const smart_ptr<I_FieldEx>& inField, const Column& inColumn) {
        return inField->get_Name() == inColumn.mName && inField->get_Type() == inColumn.mType;
    };
    // std::ranges::equal also fails when the number of fields differs, so a table with an
    // additional column is not accepted. The field flags are not compared.
    return table && table->get_IsSystem() && std::ranges::equal(table->get_Fields(), kColumns, matches)
               ? table
               : nullptr;
}

void CreateStatisticTable(I_DatabaseEx& ioDatabase) {
    const smart_ptr<I_TableEx> table = ioDatabase.CreateTableEx(gSysStatisticTableName, ETableKind::kSystem);
    const auto textProperties = MakeProperties({MakeRef<Prop_SegmentSize>(kTextSegmentSize)});
    for (const Column& column : kColumns) {
        table->CreateField(column.mName, column.mType, column.mFlags,
                           column.mType == EValueType::kText ? textProperties.get() : nullptr);
    }
}

void RecordStatement(I_TableEx& ioStatisticTable, const String& inSqlText, std::uint64_t inElapsedTime) {
    // Everything below works on the masked text. SET PASSWORD 'a' and SET PASSWORD 'b' therefore
    // become the same statement and share a row.
    const String text = MaskSecrets(inSqlText);
    if (GoToRowOf(ioStatisticTable, Normalized(text))) {
        UpdateCurrentRow(ioStatisticTable, inElapsedTime);
    } else {
        AddRow(ioStatisticTable, text, inElapsedTime);
    }
}

}  // namespace ork
