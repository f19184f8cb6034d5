/*
 * Declares a database's stored procedure, or user-defined function, as an object that is saved in
 * the schema and takes part in dependency tracking from both sides. Others can depend on it, and
 * it depends on the objects that it uses; when one of those invalidates it, the cached tree is
 * dropped and the check passes on to its own consumers.
 */
#pragma once

#include "ORK/prot/Structure/SchemaObjects/ORK_Consumer_Imp.h"
#include "ORK/prot/Structure/SchemaObjects/ORK_Goods_Imp.h"
#include "ORK/prot/Structure/SchemaObjects/ORK_SchemaStorable_Impl.h"
#include "ORK/publ/Kernel/ORK_Statistics.h"
#include "ORK/publ/Schema/ORK_I_StoredProcedure.h"
#include "ZShared/Objects/ForeignPlugin.h"

namespace ork {

class StoredProcedure final : public RefCounted<I_SchemaStorable_Impl, I_StoredProcedure, Goods_Imp,
                                                Consumer_Imp, ForeignPlugin_imp> {
public:
    /// ioDatabase owns the procedure. One that is about to be loaded has only its name.
    StoredProcedure(I_DatabaseEx& ioDatabase, const String& inName, std::int32_t inID = 0,
                    const String& inSqlText = {});

    std::int32_t get_ID() const override { return mID; }
    const String& get_Name() const override { return mName; }
    void put_Name(const String& inName) override;
    const String& get_SqlText() const override { return mSqlText; }
    void put_SqlText(const String& inText) override;
    Statistics& get_Statistics() override { return mStatistics; }

    bool get_IsUDF() const override { return mIsUDF; }
    void put_IsUDF(bool inIsFunction) override;
    std::uint32_t get_UDFResultLength() const override { return mUDFResultLength; }
    void put_UDFResultLength(std::uint32_t inLength) override;

    // Not const, because the call is counted in the statistics. The caller shares ownership of the
    // returned tree, so a later Invalidate does not destroy it while it is held.
    smart_ptr<I_Unknown> get_CachedTree() override;
    void put_CachedTree(smart_ptr<I_Unknown> inTree) override;

    std::uint16_t get_MinArgCount() const override { return mMinArgCount; }
    std::uint16_t get_MaxArgCount() const override { return mMaxArgCount; }
    void put_ArgCounts(std::uint16_t inMin, std::uint16_t inMax) override;
    const String& get_Arguments() const override { return mArguments; }
    // Changes memory only; StoreOwnValues does not write the arguments.
    void put_Arguments(const String& inText) override { mArguments = inText; }

    EDependencyKind get_DependencyKind() const override { return EDependencyKind::kStoredProcedure; }
    String get_Description() const override { return "stored procedure '" + mName + "'"; }
    String get_ConsumerName() const override { return mName; }
    void Invalidate() override { put_CachedTree(nullptr); }

private:
    void StoreOwnValues() override;
    void LoadOwnValues() override;

    // A reference, so the procedure must not be used after its database is gone.
    I_DatabaseEx& mDatabase;
    String mName;
    String mSqlText;
    String mArguments;
    std::int32_t mID;
    std::uint32_t mUDFResultLength = 0;
    // Neither count is loaded from the schema: both are 0 until put_ArgCounts sets them.
    std::uint16_t mMinArgCount = 0;
    std::uint16_t mMaxArgCount = 0;
    bool mIsUDF = false;
    SP_Statistics mStatistics;
    // Null until put_CachedTree supplies a tree, and again after the text changes or Invalidate is
    // called.
    smart_ptr<I_Unknown> mCachedTree;
};

}  // namespace ork
