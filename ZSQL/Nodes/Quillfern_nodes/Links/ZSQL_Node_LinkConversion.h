#pragma once

#include "ORK/prot/Nodes/Expressions/Fields/ORK_ENode_Field_Desc.h"
#include "ZSQL/Engine/ZSQL_SqlNode.h"

namespace ork {
class I_FldObjectPtr;
}

namespace ork::zsql {

/// COPY LINKS, which fills empty links: one from another, one from two that meet in a middle table, or two
/// such from one.
class Node_CopyLinks final : public Cloneable<Node_CopyLinks, SqlNode> {
public:
    /// Each list has one name or two.
    Node_CopyLinks(std::vector<String> inSources, std::vector<String> inTargets);

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) override;

private:
    enum class EForm { kConvert, kConcatenate, kSplit };

    EForm mForm = EForm::kConvert;
    std::vector<String> mNames;  ///< The sources, then the targets.
    std::vector<I_Link*> mLinks;
};

/// CONVERT RDBLINK key = foreign INTO pointer: points each record at the one whose key it holds.
class Node_Convert_RDBLink final : public Cloneable<Node_Convert_RDBLink, SqlNode> {
public:
    Node_Convert_RDBLink(smart_ptr<ENode_Field_Desc> inFirst, smart_ptr<ENode_Field_Desc> inSecond,
                         smart_ptr<ENode_Field_Desc> inTarget)
        : mFirstName(std::move(inFirst)),
          mSecondName(std::move(inSecond)),
          mTargetName(std::move(inTarget)) {}

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) override;

private:
    Child<ENode_Field_Desc> mFirstName;
    Child<ENode_Field_Desc> mSecondName;
    Child<ENode_Field_Desc> mTargetName;

    I_FieldEx* mKey = nullptr;
    I_FieldEx* mForeign = nullptr;
    I_FldObjectPtr* mPointer = nullptr;
};

}  // namespace ork::zsql
