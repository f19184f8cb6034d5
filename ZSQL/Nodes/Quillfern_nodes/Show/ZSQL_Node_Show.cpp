#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_Node_Show.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "ORK/prot/Structure/Tables/Derived/ORK_TableOnValues.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Schema/ORK_I_Encryptable.h"
#include "ORK/publ/Schema/ORK_I_SchemaStorable.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZSQL/Engine/Cursors/ZSQL_Cursor.h"
#include "ZSQL/Engine/ZSQL_ScratchTable.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Properties/PropertyContainer.h"
#include "ZShared/Unicode/I_Localizable.h"
#include "ZShared/Values/I_Value.h"
#include "ZShared/Values/ValueFactory.h"
#include "ZShared/Values/Value_string.h"

namespace ork::zsql {
namespace {

/// What a STRING field made without a length holds.
constexpr std::uint32_t kStringLength = 20;
/// Most lists are short: room for so many rows is made at once.
constexpr std::size_t kRowsExpected = 32;
/// And most have a few columns.
constexpr std::size_t kColumnsExpected = 8;

}  // namespace

// ShowColumnName

namespace {

/// The texts of the literals that name columns, made once and kept until the end, since columns that bear
/// them may outlive every other object. Literals live as long as the program, so their addresses name them.
/// A text once entered is found without a lock: each SHOW names a few columns, and there are a few hundred
/// names in all.
class LiteralTexts {
public:
    const String& Of(const char* inLiteral) {
        const std::size_t start = StartOf(inLiteral);
        for (std::size_t probe = 0; probe < kSlotCount; ++probe) {
            Slot& slot = mSlots[(start + probe) % kSlotCount];
            const char* literal = slot.literal.load(std::memory_order_acquire);
            if (literal == inLiteral) {
                return *slot.text;
            }
            if (!literal) {
                return Enter(inLiteral, start);
            }
        }
        return Enter(inLiteral, start);
    }

private:
    static constexpr int kSlotBits = 10;
    static constexpr std::size_t kSlotCount = std::size_t{1} << kSlotBits;

    static std::size_t StartOf(const char* inLiteral) {
        return static_cast<std::size_t>(
            (reinterpret_cast<std::uintptr_t>(inLiteral) * 0x9E3779B97F4A7C15ULL) >> (64 - kSlotBits));
    }

    struct Slot {
        std::atomic<const char*> literal{nullptr};
        /// Written before the literal is, and never again.
        const String* text = nullptr;
    };

    const String& Enter(const char* inLiteral, std::size_t inStart) {
        const std::lock_guard lock(mLock);
        for (std::size_t probe = 0; probe < kSlotCount; ++probe) {
            Slot& slot = mSlots[(inStart + probe) % kSlotCount];
            const char* literal = slot.literal.load(std::memory_order_relaxed);
            if (literal == inLiteral) {
                return *slot.text;
            }
            if (!literal) {
                slot.text = mTexts.emplace_back(std::make_unique<const String>(inLiteral)).get();
                slot.literal.store(inLiteral, std::memory_order_release);
                return *slot.text;
            }
        }
        // Every slot is taken: the text is kept all the same, and found under the lock.
        std::unique_ptr<const String>& text = mOverflow[inLiteral];
        if (!text) {
            text = std::make_unique<const String>(inLiteral);
        }
        return *text;
    }

    std::array<Slot, kSlotCount> mSlots;
    std::mutex mLock;
    std::vector<std::unique_ptr<const String>> mTexts;
    std::unordered_map<const char*, std::unique_ptr<const String>> mOverflow;
};

}  // namespace

const String& ShowColumnName::get_Text() const {
    if (mName) {
        return *mName;
    }
    static auto& sTexts = *new LiteralTexts();
    return sTexts.Of(mLiteral);
}

// ShowResult

namespace {

/// The length that a column reports, as a stored field of the type would.
std::uint32_t ReportedLength(EValueType inType, std::uint32_t inLength, const I_Value& inValue) {
    return inType == EValueType::kText ? UINT32_MAX : inLength != 0 ? inLength : inValue.get_Allocated();
}

}  // namespace

ShowResult::ShowResult(TableOnValues& ioRows)
    : mRows(ioRows), mLocalizable(QueryAs<I_Localizable>(&ioRows)), mSpares(SpareColumns::OfThisThread()) {
    mColumns.reserve(kColumnsExpected);
}

I_Value& ShowResult::AddColumn(ShowColumnName inName, EValueType inType, FieldFlags inFlags) {
    return Add(inName, inType, inFlags);
}

I_Value& ShowResult::AddVarChar(ShowColumnName inName, FieldFlags inFlags, std::uint32_t inLength) {
    return Add(inName, EValueType::kVarChar, inFlags, inLength);
}

I_Value& ShowResult::AddCalculatedString(ShowColumnName inName, std::uint32_t inLength, const char*) {
    return Add(inName, EValueType::kString, kFieldNullable | kFieldMethod, inLength);
}

I_Value& ShowResult::AddString(ShowColumnName inName, std::uint32_t inLength, FieldFlags inFlags) {
    return Add(inName, EValueType::kString, inFlags, inLength);
}

I_Value& ShowResult::AddText(ShowColumnName inName, FieldFlags inFlags) {
    return Add(inName, EValueType::kText, inFlags);
}

I_Value& ShowResult::Add(ShowColumnName inName, EValueType inType, FieldFlags inFlags,
                         std::uint32_t inLength) {
    // As a stored field: a text is nullable whatever it is asked to be, and a STRING has a length.
    const FieldFlags flags = inType == EValueType::kText ? inFlags | kFieldNullable : inFlags;
    const std::uint32_t length = inType == EValueType::kString && inLength == 0 ? kStringLength : inLength;
    const ValueOptions options{
        .nullable = (flags & kFieldNullable) != 0, .maxLength = length, .localizable = mLocalizable};
    if (I_Value* written =
            inName.get_IsLasting() && mSpares ? AddSpare(inName, inType, flags, options) : nullptr) {
        return *written;
    }
    smart_ptr<I_Value> value = CreateValue(inType, options);
    const std::uint32_t reported = ReportedLength(inType, length, *value);
    // The column reads its records into the value that the rows are written through, once they are.
    I_Value& written = *value;
    ValueField& column = AddColumnOf(
        inName, {.type = inType, .value = std::move(value), .maxLength = reported, .flags = flags});
    mColumns.push_back({&column, &written});
    return written;
}

ValueField& ShowResult::AddColumnOf(ShowColumnName inName, ColumnType inType) {
    return inName.get_IsLasting()
               ? mRows.AddDeclaredColumn(LastingName{inName.get_Text()}, std::move(inType), kRowsExpected)
               : mRows.AddDeclaredColumn(inName.get_Text(), std::move(inType), kRowsExpected);
}

I_Value* ShowResult::AddSpare(ShowColumnName inName, EValueType inType, FieldFlags inFlags,
                              const ValueOptions& inOptions) {
    const I_Value& model = mSpares->ModelOf(inType, inOptions);
    smart_ptr<ValueField> spare =
        mSpares->Take(inName.get_Text(), inType, inFlags, ReportedLength(inType, inOptions.maxLength, model));
    if (!spare) {
        return nullptr;
    }
    // The column's value starts as a new one would, whatever was done to it while it was held; one that
    // cannot be set back is made anew.
    I_Value& own = *spare->get_Value();
    if (own.ResetLike(model)) {
        if (typeid(own) == typeid(Value_string)) {
            static_cast<Value_string&>(own).put_Localizable(mLocalizable);
        }
        spare->Restart(nullptr, kRowsExpected);
    } else {
        spare->Restart(CreateValue(inType, inOptions), kRowsExpected);
    }
    I_Value& written = *spare->get_Value();
    ValueField& column = mRows.AddDeclaredColumn(std::move(spare));
    mColumns.push_back({&column, &written});
    return &written;
}

EncryptionAndPropertyColumns::EncryptionAndPropertyColumns(ShowResult& ioResult)
    : encrypted(ioResult.AddColumn("fld_encrypted", EValueType::kBoolean, kFieldNullable)),
      structureEncrypted(ioResult.AddColumn("fld_structure_encrypted", EValueType::kBoolean, kFieldNullable)),
      requiresKey(ioResult.AddColumn("fld_requires_encryption_key", EValueType::kBoolean, kFieldNullable)),
      propertyCount(ioResult.AddColumn("fld_custom_property_count", EValueType::kULong, kFieldNullable)) {}

void EncryptionAndPropertyColumns::Write(I_Unknown& ioObject) const {
    if (const auto* encryptable = QueryAs<I_Encryptable>(&ioObject)) {
        encrypted.put_Boolean(encryptable->get_IsEncrypted());
        structureEncrypted.put_Boolean(encryptable->get_IsStructureEncrypted());
        requiresKey.put_Boolean(encryptable->get_RequiresEncryptionKey());
    }
    WritePropertyCount(ioObject);
}

void EncryptionAndPropertyColumns::WritePropertyCount(I_Unknown& ioObject) const {
    if (auto* storable = QueryAs<I_SchemaStorable>(&ioObject)) {
        propertyCount.put_ULong(storable->get_StoredProperties().get_Count());
    }
}

void ShowResult::BeginRow() {
    for (const Column& column : mColumns) {
        column.value->put_IsNull(true);
    }
}

void ShowResult::AddRow() {
    for (const Column& column : mColumns) {
        column.column->AppendCurrent();
    }
}

ValueField& ShowResult::ColumnOf(const I_Value& inValue) const {
    const auto found = std::ranges::find(mColumns, &inValue, &Column::value);
    if (found == mColumns.end()) {
        ThrowInternalError(ERR_INTERNAL_ERROR, "A value that writes no column of the result");
    }
    return *found->column;
}

void ShowResult::AppendTexts(const I_Value& inColumn, std::size_t inCount,
                             const std::function<std::u16string_view(std::size_t)>& inTextAt) {
    ColumnOf(inColumn).AppendTexts(inCount, inTextAt);
}

void ShowResult::AppendIntegers(const I_Value& inColumn, std::size_t inCount,
                                const std::function<std::int64_t(std::size_t)>& inNumberAt) {
    ColumnOf(inColumn).AppendIntegers(inCount, inNumberAt);
}

void ShowResult::AppendIntegers(const I_Value& inColumn, std::span<const std::int64_t> inNumbers) {
    ColumnOf(inColumn).AppendIntegers(inNumbers);
}

// Node_Show

std::vector<ResultColumn> Node_Show::DescribeColumns(I_DatabaseEx&) {
    throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR);
}

void Node_Show::CheckStandsAlone() const {
    throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR);
}

void Node_Show::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    if (!ioEnvironment.mpDatabase) {
        throw xDBError(ERR_DB_NOT_FOUND, String());
    }
    // Dropped at once, with its table, when the run fails; otherwise the cursor keeps it.
    const auto result = MakeRef<ScratchTable>(*ioEnvironment.mpDatabase);
    mResultTable = result;
    struct StForget {
        smart_ptr<ScratchTable>& held;
        ~StForget() { held.reset(); }
    } forget{mResultTable};
    smart_ptr<I_TableEx> rows = Run(ioEnvironment, ioExplain);
    MakeResultCursor(ioEnvironment, std::move(rows), ioExplain).Hold(result);
}

smart_ptr<I_TableEx> Node_Show::DoExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    // Only a SHOW run as a statement of its own has a table for its rows: as the source of an INSERT it is
    // refused, as it is inside another query.
    if (!mResultTable) {
        throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR);
    }
    TableOnValues& rows = mResultTable->get_Rows();
    ShowResult result(rows);
    BuildResultTable(ioEnvironment, result, ioExplain);
    return ArrangeRows(&rows);
}

Cursor& Node_Show::MakeResultCursor(SqlEnvironment& ioEnvironment, smart_ptr<I_TableEx> inRows,
                                    Node_Explain* ioExplain) {
    return ioEnvironment.PublishTable(std::move(inRows), ioExplain);
}

}  // namespace ork::zsql
