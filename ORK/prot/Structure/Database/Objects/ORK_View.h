#pragma once

#include <array>

#include "ORK/prot/Structure/SchemaObjects/ORK_Consumer_Imp.h"
#include "ORK/prot/Structure/SchemaObjects/ORK_Goods_Imp.h"
#include "ORK/prot/Structure/SchemaObjects/ORK_SchemaStorable_Impl.h"
#include "ORK/publ/Kernel/ORK_Statistics.h"
#include "ORK/publ/Schema/ORK_I_View.h"
#include "ZShared/Objects/ForeignPlugin.h"

namespace ork {

/// Replaces whatever stands before the keyword VIEW by "CREATE " or "CREATE OR REPLACE ".
String NormalizeViewText(const String& inText);

class View final
    : public RefCounted<I_SchemaStorable_Impl, I_View, Goods_Imp, Consumer_Imp, ForeignPlugin_imp> {
public:
    /// ioDatabase owns the view. One that is about to be loaded has only its name.
    View(I_DatabaseEx& ioDatabase, const String& inName, std::int32_t inID = 0, const String& inSqlText = {},
         bool inTemporary = false);
    ~View() override;

    std::int32_t get_ID() const override { return mID; }
    bool get_IsTemporary() const override { return mIsTemporary; }
    const String& get_Name() const override { return mName; }
    void put_Name(const String& inName) override;
    const String& get_SqlText() const override { return mSqlText; }
    void put_SqlText(const String& inText) override;
    Statistics& get_Statistics() override { return mStatistics; }

    smart_ptr<I_Unknown> get_CachedTree() override;
    void put_CachedTree(smart_ptr<I_Unknown> inTree) override;
    smart_ptr<I_Unknown> get_QueryNode() const override { return mQueryNode; }
    void put_QueryNode(smart_ptr<I_Unknown> inNode) override { mQueryNode = std::move(inNode); }
    const std::vector<String>& get_ColumnNames() const override { return mColumnNames; }
    void put_ColumnNames(std::vector<String> inNames) override { mColumnNames = std::move(inNames); }
    smart_ptr<I_TableEx> get_AttachedTable() const override { return mAttachedTable; }
    void put_AttachedTable(smart_ptr<I_TableEx> inTable) override;

    std::uint32_t get_InsteadOfTriggerCount() const override;
    I_Trigger* get_InsteadOfTrigger(TriggerEvents inEvent) const override;
    void CheckInsteadOfTrigger(const I_Trigger& inTrigger) const override;
    void AddInsteadOfTrigger(I_Trigger& ioTrigger) override;
    void RemoveInsteadOfTrigger(I_Trigger& ioTrigger) override;

    EDependencyKind get_DependencyKind() const override { return EDependencyKind::kView; }
    String get_Description() const override { return "view '" + mName + "'"; }
    String get_ConsumerName() const override { return mName; }
    void Invalidate() override { put_CachedTree(nullptr); }

private:
    struct TriggerSlot {
        TriggerEvents mEvent;
        const char* mLabel;
        I_Trigger* mTrigger = nullptr;
    };

    void StoreOwnValues() override;
    void LoadOwnValues() override;

    bool ChangeIsStored() const { return !mIsTemporary && CheckWriteThrough(); }
    void FillTriggerSlots(TriggerEvents inEvents, I_Trigger* inTrigger);

    I_DatabaseEx& mDatabase;
    String mName;
    String mSqlText;
    std::int32_t mID;
    bool mIsTemporary;
    View_Statistics mStatistics;
    smart_ptr<I_Unknown> mCachedTree;
    smart_ptr<I_Unknown> mQueryNode;
    std::vector<String> mColumnNames;
    smart_ptr<I_TableEx> mAttachedTable;
    std::array<TriggerSlot, 3> mTriggerSlots = {
        {{kOnInsert, "InsertInsteadOf"}, {kOnUpdate, "UpdateInsteadOf"}, {kOnDelete, "DeleteInsteadOf"}}};
};

}  // namespace ork
