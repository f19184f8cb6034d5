#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "ZShared/Objects/Unknown.h"
#include "ZShared/Strings/String.h"

namespace ork {

class I_OStream;

/// One step in the report of how a statement ran, with the steps that it consisted of.
/// What is not set is not printed.
class Node_Explain final : public RefCounted<> {
public:
    String mObjectKind;
    String mObjectName;
    String mAction;
    std::optional<bool> mUsesIndex;
    std::optional<std::uint32_t> mRowsToScan;
    std::optional<std::uint32_t> mRows;

    /// Appends a sub-step, whose clock starts now.
    Node_Explain& AddItem();

    /// Stops the clock of this step, which started when it was made.
    void Finish();

    void Print(I_OStream& ioStream) const;

private:
    std::chrono::steady_clock::time_point mStart = std::chrono::steady_clock::now();
    std::chrono::milliseconds mDuration{0};
    std::vector<smart_ptr<Node_Explain>> mChildren;
};

/// A text for a step of the report. A literal is only measured when a step is recorded, as most runs record
/// none.
class ExplainText {
public:
    ExplainText() = default;
    ExplainText(const char16_t* inLiteral) : mLiteral(inLiteral) {}
    ExplainText(std::u16string_view inText) : mText(inText) {}
    ExplainText(const String& inText) : mText(inText) {}

    std::u16string_view get() const { return mLiteral ? std::u16string_view(mLiteral) : mText; }

private:
    const char16_t* mLiteral = nullptr;
    std::u16string_view mText;
};

/// Records the rest of the scope as a step under ioParent. Without a parent it does and costs nothing.
class StExplainItem : noncopyable {
public:
    StExplainItem(Node_Explain* ioParent, ExplainText inObjectKind, ExplainText inObjectName,
                  ExplainText inAction) {
        if (ioParent) {
            Record(*ioParent, inObjectKind, inObjectName, inAction);
        }
    }

    ~StExplainItem() {
        if (mItem) {
            Finish();
        }
    }

    /// The parent for sub-steps; null when nothing is being recorded.
    Node_Explain* get() const { return mItem; }

    void put_UsesIndex(bool inUsesIndex) { Put(&Node_Explain::mUsesIndex, inUsesIndex); }
    void put_RowsToScan(std::uint32_t inCount) { Put(&Node_Explain::mRowsToScan, inCount); }
    void put_Rows(std::uint32_t inCount) { Put(&Node_Explain::mRows, inCount); }

private:
    // Out of line and cold, so that the code of a step that records nothing, as most do, stays short and
    // keeps its lines together.
    [[gnu::cold]] void Record(Node_Explain& ioParent, const ExplainText& inObjectKind,
                              const ExplainText& inObjectName, const ExplainText& inAction);
    [[gnu::cold]] void Finish();

    template <class T>
    void Put(std::optional<T> Node_Explain::*inMember, T inValue) {
        if (mItem) {
            mItem->*inMember = inValue;
        }
    }

    Node_Explain* mItem = nullptr;
};

}  // namespace ork
