#pragma once

#include <optional>

#include "ORK/publ/Link/ORK_LinkTypes.h"
#include "ZSQL/Engine/ZSQL_SqlNode.h"
#include "ZShared/Strings/String.h"

namespace ork {
class I_Link;
class I_PropertyContainer;
class I_TableEx;
}  // namespace ork

namespace ork::zsql {

/// CREATE BINARY LINK. When it is refused, the link that it was to replace stays as it was.
class Node_CreateBinaryLink final : public Cloneable<Node_CreateBinaryLink, SqlNode> {
public:
    struct Side {
        String tableName;
        ELinkType type = ELinkType::kMany;  ///< Or the number that was written.
    };

    String mName;
    Side mFirst;
    Side mSecond;
    String mOwnerName;  ///< Empty without OWNER.
    ELinkKind mKind = ELinkKind::kBinary;
    EOnDeletion mOnDeletion = EOnDeletion::kRestrict;
    bool mOrReplace = false;
    bool mIfNotExists = false;
    bool mIsTemporary = false;
    bool mIsInRam = false;
    bool mIsSystem = false;

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) override;

private:
    void PutOwnerFirst(const SqlEnvironment& inEnvironment);
    smart_ptr<I_PropertyContainer> MakeProperties() const;
    void Rehearse(const SqlEnvironment& inEnvironment) const;

    I_TableEx* mLeftTable = nullptr;
    I_TableEx* mRightTable = nullptr;
    I_Link* mExisting = nullptr;
};

/// ALTER LINK: a new name, or new rules. What is not given stays.
class Node_AlterLink final : public Cloneable<Node_AlterLink, SqlNode> {
public:
    String mName;
    std::optional<String> mNewName;
    std::optional<EOnUpdate> mOnUpdate;
    std::optional<EOnDeletion> mOnDeletion;

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) override;

private:
    I_Link* mLink = nullptr;
};

/// DROP LINK.
class Node_DropLink final : public Cloneable<Node_DropLink, SqlNode> {
public:
    Node_DropLink(String inName, bool inIfExists) : mName(std::move(inName)), mIfExists(inIfExists) {}

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) override;

private:
    String mName;
    bool mIfExists;
    I_Link* mLink = nullptr;
};

}  // namespace ork::zsql
