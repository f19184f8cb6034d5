#pragma once

#include <functional>

#include "ORK/publ/Kernel/ORK_Statistics.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Strings/String.h"

namespace ork::test {

/// A trigger on a table whose body is a C++ function.
class CallbackTrigger final : public I_Trigger {
public:
    using Body = std::function<void(RecID)>;

    CallbackTrigger(ETriggerTime inTime, TriggerEvents inEvents, bool inForEachRow, Body inBody)
        : mTime(inTime), mEvents(inEvents), mForEachRow(inForEachRow), mBody(std::move(inBody)) {}

    ETriggerTime get_ActionTime() const override { return mTime; }
    TriggerEvents get_Events() const override { return mEvents; }
    bool get_ForEachRow() const override { return mForEachRow; }
    void Fire(RecID inRecID, bool) override { mBody(inRecID); }

    // A table has no use for the rest.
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
    void AddReferencedField(std::int32_t, ETriggerRecord) override {}
    std::span<const std::int32_t> get_ReferencedFields(ETriggerRecord) const override { return {}; }

private:
    const ETriggerTime mTime;
    const TriggerEvents mEvents;
    const bool mForEachRow;
    const Body mBody;
    Trigger_Statistics mStatistics;
};

}  // namespace ork::test
