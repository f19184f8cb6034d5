#pragma once

#include "ORK/publ/Kernel/ORK_Statistics.h"
#include "ORK/publ/Schema/ORK_I_Trigger.h"
#include "ZShared/Strings/String.h"

namespace ork::test {

/// Base of the triggers that tests attach to tables and views. What those never ask of a trigger does
/// nothing here; a test supplies the timing, the events and the body.
class TestTrigger : public I_Trigger {
public:
    std::int32_t get_ID() const override { return 0; }
    const String& get_Name() const override { return String::sEmpty; }
    void put_Name(const String&) override {}
    const String& get_SqlText() const override { return String::sEmpty; }
    void put_SqlText(const String&) override {}
    Statistics& get_Statistics() override { return mStatistics; }
    bool get_IsEnabled() const override { return true; }
    void put_IsEnabled(bool) override {}
    void put_IsActive(bool) override {}
    void put_ForEachRow(bool) override {}
    void put_ActionTime(ETriggerTime) override {}
    void put_ActionTimeInMemory(ETriggerTime) override {}
    void put_Events(TriggerEvents) override {}
    ETriggerObject get_ObjectType() const override { return ETriggerObject::kTable; }
    I_DatabaseEx* get_Database() const override { return nullptr; }
    void put_Database(I_DatabaseEx*) override {}
    I_TableEx* get_Table() const override { return nullptr; }
    void put_Table(I_TableEx*) override {}
    I_View* get_View() const override { return nullptr; }
    void put_View(I_View*) override {}
    void Invalidate() override {}
    void Prepare() override {}
    std::span<const std::int32_t> get_UpdateFields() override { return {}; }
    void AddReferencedField(std::int32_t, ETriggerRecord) override {}
    std::span<const std::int32_t> get_ReferencedFields(ETriggerRecord) const override { return {}; }

private:
    Trigger_Statistics mStatistics;
};

}  // namespace ork::test
