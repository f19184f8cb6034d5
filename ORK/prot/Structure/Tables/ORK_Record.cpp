#include "ORK/prot/Structure/Tables/ORK_Record.h"

#include <algorithm>
#include <string>

#include "ORK/prot/Structure_Storage/TableStorage/ORK_TableShape.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"

namespace ork {

Record_Separate::Record_Separate(I_TableEx& inTable)
    : mTable(inTable), mIsCaseSensitive(inTable.get_DatabasePtr()->get_IdentsCaseSensitive()) {
    // Most results, and many tables, have a few columns, which then take one allocation.
    constexpr std::size_t kUsualFieldCount = 8;
    mFields.reserve(kUsualFieldCount);
}

Record_Separate::~Record_Separate() = default;

HashMap<I_FieldEx>& Record_Separate::FieldsByName() const {
    for (; mNamedCount < mFields.size(); ++mNamedCount) {
        mFieldsByName.Add(mFields[mNamedCount]->get_Name(), mFields[mNamedCount].get());
    }
    return mFieldsByName;
}

I_FieldEx* Record_Separate::get_Field(const String& inName) const {
    return FieldsByName().Find(inName, mIsCaseSensitive);
}

I_FieldEx* Record_Separate::get_FieldByIndex(std::uint16_t inPosition) const {
    return inPosition >= 1 && inPosition <= mFields.size() ? mFields[inPosition - 1].get() : nullptr;
}

std::uint16_t Record_Separate::IndexOfField(const I_FieldEx& inField) const {
    const auto found = std::find(mFields.begin(), mFields.end(), &inField);
    return found == mFields.end() ? 0 : static_cast<std::uint16_t>(found - mFields.begin() + 1);
}

void Record_Separate::AddField(I_FieldEx& inField) {
    mFields.emplace_back(&inField);
    TableShape::NoteChange();
    // The columns of a query result are seldom looked up by name.
    if (mTable.get_IsTrueTable()) {
        FieldsByName();
    }
}

void Record_Separate::RemoveField(I_FieldEx& inField) {
    const std::uint16_t removed = IndexOfField(inField);
    if (removed == 0) {
        return;
    }
    FieldsByName().Remove(inField.get_Name(), &inField);
    --mNamedCount;
    mFields.erase(mFields.begin() + (removed - 1));
    TableShape::NoteChange();
    for (std::uint16_t position = removed; position <= mFields.size(); ++position) {
        mFields[position - 1]->put_ColumnIndex(position);
    }
}

void Record_Separate::ReplaceField(I_FieldEx& inOld, I_FieldEx& ioNew) {
    const std::uint16_t position = IndexOfField(inOld);
    if (position == 0) {
        return;
    }
    ioNew.put_ColumnIndex(inOld.get_ColumnIndex());
    FieldsByName().Remove(inOld.get_Name(), &inOld);
    FieldsByName().Add(ioNew.get_Name(), &ioNew);
    mFields[position - 1] = &ioNew;
    TableShape::NoteChange();
}

void Record_Separate::RenameField(I_FieldEx& inField, const String& inNewName) {
    // A result names each column as it adds it. The last field, not yet in the map, goes in last under the
    // name it then has, as a rename now would put it, so the map is not filled for the columns of every
    // result.
    if (mNamedCount < mFields.size() && mFields.back().get() == &inField) {
        return;
    }
    FieldsByName().Rename(inField.get_Name(), inNewName, &inField);
}

void Record_Separate::SortFieldsByIndex() {
    const auto indexOf = [](const smart_ptr<I_FieldEx>& inField) { return inField->get_ColumnIndex(); };
    std::vector<smart_ptr<I_FieldEx>> sorted = mFields;
    std::ranges::sort(sorted, {}, indexOf);
    // Only a permutation of the positions is taken: an index of 0 or past the end, or one that two
    // fields share, leaves the list as it was.
    const bool areDistinct = std::ranges::adjacent_find(sorted, {}, indexOf) == sorted.end();
    if (!sorted.empty() && indexOf(sorted.front()) != 0 && indexOf(sorted.back()) <= sorted.size() &&
        areDistinct) {
        FieldsByName();
        mFields = std::move(sorted);
        TableShape::NoteChange();
    }
}

void Record_Separate::put_IdentsCaseSensitive(bool inValue) {
    mIsCaseSensitive = inValue;
}

void Record_Separate::CheckFieldNames(bool inCaseSensitive) const {
    if (const I_FieldEx* duplicate = FieldsByName().FindDuplicateName(inCaseSensitive)) {
        throw xFieldError(ERR_FIELD_NAME_NOT_UNIQUE, duplicate->get_Name());
    }
}

void Record_Separate::SetBlank(EUpdateMode inMode) {
    for (const auto& field : mTable.get_Fields()) {
        field->SetDefaultOrNull(inMode);
    }
}

void Record_Separate::ReadRecord() {
    for (const auto& field : mFields) {
        ReadField(*field);
    }
}

void Record_Separate::ReadFields(std::span<I_FieldEx* const> inFields) {
    for (I_FieldEx* field : inFields) {
        ReadField(*field);
    }
}

void Record_Separate::WriteRecord() {
    for (const auto& field : mTable.get_Fields()) {
        if (!field->get_IsMethod()) {
            field->WriteRecord(mRecID);
        }
        field->put_IsValueChanged(false);
    }
}

void Record_Separate::LoadField(I_FieldEx& ioField) {
    ioField.ReadRecord(mRecID);
}

void Record_Separate::ReadField(I_FieldEx& ioField) {
    try {
        LoadField(ioField);
    } catch (const xOSFileError&) {
        // A disk that fails is no damage of the value: blanking would hide that the file was not read.
        throw;
    } catch (const xException& error) {
        if (!mTable.get_HasMark()) {
            throw;
        }
        ioField.SetDefaultOrNull(EUpdateMode::kForUpdate);
        String text(mTable.get_Name());
        text += u'.';
        text += ioField.get_Name();
        text += " of RecID ";
        text += std::to_string(mRecID).c_str();
        text += " is blanked: ";
        text += error.what();
        LogWarning("Unreadable value", text);
    }
    ioField.put_IsValueChanged(false);
}

}  // namespace ork
