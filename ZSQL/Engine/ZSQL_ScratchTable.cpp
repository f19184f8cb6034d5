#include "ZSQL/Engine/ZSQL_ScratchTable.h"

#include "ORK/prot/Structure/Tables/Derived/ORK_TableOnValues.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Values/I_Value.h"
#include "ZShared/Values/ValueFactory.h"

namespace ork::zsql {

// SpareColumns

namespace {

thread_local bool tSparesAreGone = false;
thread_local SpareColumns tSpares;

}  // namespace

SpareColumns::~SpareColumns() {
    tSparesAreGone = true;
}

SpareColumns* SpareColumns::OfThisThread() {
    return tSparesAreGone ? nullptr : &tSpares;
}

template <class IsNamed>
smart_ptr<ValueField> SpareColumns::TakeWhere(const IsNamed& inIsNamed, EValueType inType, FieldFlags inFlags,
                                              std::uint32_t inMaxLength) {
    // A result gives its columns back last first, and the next one of its kind asks for them first first:
    // each is found at the end, where the newest are.
    for (std::size_t index = mColumns.size(); index-- > 0;) {
        ValueField& column = *mColumns[index];
        if (inIsNamed(column) && column.get_Type() == inType && column.get_Flags() == inFlags &&
            column.get_MaxLength() == inMaxLength) {
            smart_ptr<ValueField> taken = std::move(mColumns[index]);
            mColumns.erase(mColumns.begin() + static_cast<std::ptrdiff_t>(index));
            return taken;
        }
    }
    return nullptr;
}

smart_ptr<ValueField> SpareColumns::Take(const String& inName, EValueType inType, FieldFlags inFlags,
                                         std::uint32_t inMaxLength) {
    return TakeWhere([&](const ValueField& inColumn) { return &inColumn.get_Name() == &inName; }, inType,
                     inFlags, inMaxLength);
}

smart_ptr<ValueField> SpareColumns::TakeOwnNamed(std::u16string_view inName, EValueType inType,
                                                 FieldFlags inFlags, std::uint32_t inMaxLength) {
    return TakeWhere(
        [&](const ValueField& inColumn) {
            return !inColumn.get_HasLastingName() && inColumn.get_Name().view() == inName;
        },
        inType, inFlags, inMaxLength);
}

void SpareColumns::Keep(const TableOnValues& inRows, bool inWithOwnNames) {
    for (std::uint16_t position = inRows.get_ColumnCount(); position >= 1; --position) {
        ValueField& column = inRows.get_Column(position);
        // Its table's record holds it, and nothing else: no host can reach it once the table goes.
        if (!column.get_IsAsMade() || !(inWithOwnNames || column.get_HasLastingName()) ||
            column.get_RenameCount() != 0 || column.get_TablePtr()) {
            continue;
        }
        if (mColumns.size() == kMostKept) {
            mColumns.erase(mColumns.begin());
        }
        mColumns.emplace_back(&column);
    }
}

const I_Value& SpareColumns::ModelOf(EValueType inType, const ValueOptions& inOptions) {
    for (const Model& model : mModels) {
        if (model.type == inType && model.isNullable == inOptions.nullable &&
            model.maxLength == inOptions.maxLength) {
            return *model.value;
        }
    }
    const ValueOptions options{.nullable = inOptions.nullable, .maxLength = inOptions.maxLength};
    return *mModels
                .emplace_back(
                    Model{inType, inOptions.nullable, inOptions.maxLength, CreateValue(inType, options)})
                .value;
}

// SparesOnRelease

SparesOnRelease::SparesOnRelease(TableOnValues& ioRows) : mRows(&ioRows) {}

SparesOnRelease::~SparesOnRelease() {
    // Once only this object holds the table, nobody can reach its columns but through it; they leave it
    // as they would when it goes.
    if (SpareColumns* spares = mRows->get_RefCount() == 1 ? SpareColumns::OfThisThread() : nullptr) {
        mRows->PrepareForDestroy();
        spares->Keep(*mRows, /*inWithOwnNames=*/true);
    }
}

// ScratchTable

ScratchTable::ScratchTable(I_DatabaseEx& ioDatabase, EStorageType inStorageType)
    : mDatabase(ioDatabase),
      mTable(ioDatabase.CreateTableEx({}, ETableKind::kInternalTemporary, inStorageType)) {}

ScratchTable::ScratchTable(I_DatabaseEx& ioDatabase)
    : mDatabase(ioDatabase),
      mTable(ioDatabase.CreateTableEx({}, ETableKind::kInternalTemporary, EStorageType::kRAM,
                                      ETableLayout::kValues)),
      mRows(&dynamic_cast<TableOnValues&>(*mTable)) {}

ScratchTable::~ScratchTable() {
    try {
        mDatabase.DropTable(mTable);
    } catch (const xException& error) {
        LogWarning("Can not drop a temporary table", error.get_ErrorString());
        return;
    }
    // Once only this object holds the table, nobody can reach its columns but through it.
    if (SpareColumns* spares =
            mRows && mTable->get_RefCount() == 1 ? SpareColumns::OfThisThread() : nullptr) {
        spares->Keep(*mRows);
    }
}

}  // namespace ork::zsql
