/*
 * Builds a tree of timed steps and prints it as indented text. StExplainItem::Record hangs a new
 * node below a parent and fills in its texts, its Finish fixes the node's duration, and Print
 * writes a node before its children.
 */
#include "ORK/publ/Expressions/ORK_Node_Explain.h"

#include "ZShared/Streams/I_OStream.h"

namespace ork {

Node_Explain& Node_Explain::AddItem() {
    // The node is held by pointer, so its address, which Record keeps, stays good when siblings
    // are added.
    return *mChildren.emplace_back(MakeRef<Node_Explain>());
}

void Node_Explain::Finish() {
    // The cast drops fractions: a step of 1.9 ms counts as 1.
    mDuration =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - mStart);
}

void StExplainItem::Record(Node_Explain& ioParent, const ExplainText& inObjectKind,
                           const ExplainText& inObjectName, const ExplainText& inAction) {
    mItem = &ioParent.AddItem();
    mItem->mObjectKind = inObjectKind.get();
    mItem->mObjectName = inObjectName.get();
    mItem->mAction = inAction.get();
}

void StExplainItem::Finish() {
    // Record must have run first, as it sets mItem.
    mItem->Finish();
}

void Node_Explain::Print(I_OStream& ioStream) const {
    ioStream.WriteIndent();
    if (!mObjectKind.isEmpty()) {
        ioStream << "FOR " << mObjectKind << ' ';
    }
    if (!mObjectName.isEmpty()) {
        ioStream << '[' << mObjectName << "] ";
    }
    if (!mAction.isEmpty()) {
        ioStream << " DO " << mAction << " : ";
    }
    // An unset value prints nothing, whereas a set false prints FALSE.
    if (mUsesIndex) {
        ioStream << " USES INDEX = " << (*mUsesIndex ? "TRUE" : "FALSE") << " : ";
    }
    if (mRowsToScan) {
        ioStream << "ROWS TO SCAN = " << *mRowsToScan << " : ";
    }
    ioStream << "TIME = " << mDuration.count() << " : ";
    if (mRows) {
        ioStream << "ROWS = " << *mRows;
    }
    ioStream << '\n';

    const StIndent deeper(ioStream);
    for (const auto& child : mChildren) {
        child->Print(ioStream);
    }
}

}  // namespace ork
