/*
 * Finds the relatives of a record over a link from a table to itself, as a plain list or as steps
 * with levels. Both public functions move through Generations, which goes up or down one level at
 * a time and remembers the current and the previous level. Brothers are found by climbing to
 * ancestors and coming down again. ERepeats decides what happens to a record reached by several
 * ways: lists drop the repeats, steps keep them. An unlimited walk that keeps repeats across
 * levels watches for a cycle, since it would not end on one.
 */
#include "ORK/prot/Structure/Links/ORK_LinkWalker.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace ork {
namespace {

using Records = std::vector<RecID>;
using RecordSet = std::unordered_set<RecID>;

enum class EWay { kUp, kDown };

/// When a record that was reached before is reached again.
enum class ERepeats { kKeep, kOncePerLevel, kOnce };

void RemoveAll(Records& ioRecords, const Records& inUnwanted) {
    const RecordSet unwanted(inUnwanted.begin(), inUnwanted.end());
    std::erase_if(ioRecords, [&](RecID inRecID) { return unwanted.contains(inRecID); });
}

/// Leaves the first of each record that has not been seen, and notes those as seen.
void KeepUnseen(Records& ioRecords, RecordSet& ioSeen) {
    std::erase_if(ioRecords, [&](RecID inRecID) { return !ioSeen.insert(inRecID).second; });
}

/// The parents or the children of all the records.
Records Step(I_Link2Ex& inLink, const Records& inRecords, EWay inWay, ERepeats inRepeats) {
    Records next;
    for (const RecID recID : inRecords) {
        inLink.AppendLinked(recID, inWay == EWay::kDown, next);
    }
    // kOnce is not handled here, because it needs the records of earlier levels, which Generations
    // keeps in mSeen.
    if (inRepeats == ERepeats::kOncePerLevel && inRecords.size() > 1) {
        RecordSet seen;
        KeepUnseen(next, seen);
    }
    return next;
}

// Zero levels give the records back unchanged, which FindBrothers relies on after a climb of one
// level.
Records Descend(I_Link2Ex& inLink, Records inRecords, std::uint32_t inLevels, ERepeats inRepeats) {
    for (std::uint32_t level = 0; level < inLevels && !inRecords.empty(); ++level) {
        inRecords = Step(inLink, inRecords, EWay::kDown, inRepeats);
    }
    return inRecords;
}

/// A depth-first search, on a stack of its own because a hierarchy may be of any depth.
bool ReachesCycle(I_Link2Ex& inLink, RecID inStart, EWay inWay) {
    struct Visit {
        RecID record;
        bool isLeaving;
    };
    // True while the record is on the path from the start to the record being visited, false once
    // everything beyond it has been searched.
    std::unordered_map<RecID, bool> isOnPath;
    std::vector<Visit> pending = {{inStart, false}};
    while (!pending.empty()) {
        const Visit visit = pending.back();
        pending.pop_back();
        const auto [known, isNew] = isOnPath.try_emplace(visit.record, true);
        if (visit.isLeaving) {
            known->second = false;
        } else if (isNew) {
            // The leaving entry lies below the next records on the stack, so it is popped after
            // all of them. With links 1 to 2 and 2 to 1, record 1 comes up again while its entry
            // is still true, and that is a cycle.
            pending.push_back({visit.record, true});
            for (const RecID next : Step(inLink, {visit.record}, inWay, ERepeats::kKeep)) {
                pending.push_back({next, false});
            }
        } else if (known->second) {
            return true;
        }
    }
    return false;
}

/// Moves away from a start record a generation at a time, and stays on the last one that has records.
class Generations {
public:
    Generations(I_Link2Ex& inLink, RecID inStart, EWay inWay, std::uint32_t inLevels, ERepeats inRepeats)
        : mLink(inLink),
          mStart(inStart),
          mWay(inWay),
          mLevels(inLevels),
          mRepeats(inRepeats),
          mCurrent{inStart} {}

    std::uint32_t get_Level() const { return mLevel; }
    const Records& get_Current() const { return mCurrent; }
    const Records& get_Previous() const { return mPrevious; }

    bool Advance() {
        if (mLevel == mLevels) {
            return false;
        }
        Records next = Step(mLink, mCurrent, mWay, mRepeats);
        // The start is not put into mSeen beforehand, so a cycle can bring it back once. With
        // links 1 to 2 and 2 to 1, a walk from 1 has 2 on level 1, 1 on level 2, and ends there.
        if (mRepeats == ERepeats::kOnce) {
            KeepUnseen(next, mSeen);
        } else if (mLevels == LinkWalk::kAllLevels && !mIsKnownToEnd) {
            WatchForCycle(next);
        }
        // Returning before any change to mCurrent and mLevel keeps the last generation that has
        // records available to the caller.
        if (next.empty()) {
            return false;
        }
        // After a step from record 7 to its parent 3, mPrevious is {7} and mCurrent is {3}.
        // FindBrothers uses mPrevious to recognise the branch it climbed through.
        mPrevious = std::exchange(mCurrent, std::move(next));
        ++mLevel;
        return true;
    }

    /// Goes to the level asked for, or as far as there are records when no limit was set.
    /// False when there is no such generation.
    bool AdvanceToLast() {
        while (Advance()) {
        }
        // With a limit of 3 and records on only 2 levels the result is false, but get_Level() is
        // still 2 and get_Current() still holds that level.
        return mLevel != 0 && (mLevel == mLevels || mLevels == LinkWalk::kAllLevels);
    }

private:
    /// A record that turns up on two levels may lie on a cycle, or only on two ways of different lengths.
    void WatchForCycle(Records& ioNext) {
        // The set lookup comes first because ReachesCycle may search the whole hierarchy. That
        // search runs at most once, since either outcome ends the watching.
        if (std::ranges::none_of(ioNext, [this](RecID inRecID) { return mSeen.contains(inRecID); })) {
            mSeen.insert(ioNext.begin(), ioNext.end());
        } else if (ReachesCycle(mLink, mStart, mWay)) {
            mRepeats = ERepeats::kOnce;
            KeepUnseen(ioNext, mSeen);
        } else {
            // With links 1 to 2, 1 to 3 and 3 to 2, record 2 is on levels 1 and 2 without a cycle.
            // Both are separate ways, so later repeats are kept as well.
            mIsKnownToEnd = true;
        }
    }

    I_Link2Ex& mLink;
    const RecID mStart;
    const EWay mWay;
    const std::uint32_t mLevels;
    ERepeats mRepeats;
    Records mCurrent;
    Records mPrevious;
    RecordSet mSeen;
    std::uint32_t mLevel = 0;
    bool mIsKnownToEnd = false;
};

// Brothers go up too, because their search begins with the ancestors.
EWay WayOf(ELinkWalkKind inKind) {
    return inKind == ELinkWalkKind::kDescendants ? EWay::kDown : EWay::kUp;
}

Records FindLine(I_Link2Ex& inLink, EWay inWay, RecID inStart, const LinkWalk& inWalk) {
    if (inWalk.lastLevelOnly) {
        // Repeats are dropped within a level only, because a record that was also met on a nearer
        // level still belongs to the last one.
        Generations generations(inLink, inStart, inWay, inWalk.levels, ERepeats::kOncePerLevel);
        return generations.AdvanceToLast() ? generations.get_Current() : Records();
    }
    Records line;
    for (Generations generations(inLink, inStart, inWay, inWalk.levels, ERepeats::kOnce);
         generations.Advance();) {
        line.insert(line.end(), generations.get_Current().begin(), generations.get_Current().end());
    }
    return line;
}

Records FindBrothers(I_Link2Ex& inLink, RecID inStart, const LinkWalk& inWalk) {
    constexpr ERepeats kRepeats = ERepeats::kOncePerLevel;
    Generations ancestors(inLink, inStart, EWay::kUp, inWalk.levels, kRepeats);
    const bool isComplete = ancestors.AdvanceToLast();
    // Unless only the last level is wanted, a climb that ended early is used from the highest
    // ancestors it reached. Leaving at level 0 also keeps the subtraction below from wrapping
    // round.
    if (ancestors.get_Level() == 0 || (inWalk.lastLevelOnly && !isComplete)) {
        return {};
    }
    // Say 5 has parent 2 and grandparent 1, whose children are 2 and 3. Two levels up, branches is
    // {2, 3}. If only the last level is wanted, 2 is removed and one step down from 3 gives the
    // cousins of 5.
    Records branches = Step(inLink, ancestors.get_Current(), EWay::kDown, kRepeats);
    if (inWalk.lastLevelOnly) {
        // The start's own branch holds the nearer relatives.
        RemoveAll(branches, ancestors.get_Previous());
    }
    Records brothers = Descend(inLink, std::move(branches), ancestors.get_Level() - 1, kRepeats);
    if (!inWalk.includeStart) {
        std::erase(brothers, inStart);
    }
    return brothers;
}

void AppendSteps(const Records& inRecords, std::uint32_t inLevel, std::vector<WalkStep>& ioSteps) {
    for (const RecID recID : inRecords) {
        ioSteps.push_back({recID, inLevel});
    }
}

void AppendLineSteps(Generations& ioLine, bool inLastLevelOnly, std::vector<WalkStep>& ioSteps) {
    if (inLastLevelOnly) {
        if (ioLine.AdvanceToLast()) {
            AppendSteps(ioLine.get_Current(), ioLine.get_Level(), ioSteps);
        }
        return;
    }
    while (ioLine.Advance()) {
        AppendSteps(ioLine.get_Current(), ioLine.get_Level(), ioSteps);
    }
}

/// Each brother is listed at the level of the nearest ancestor that it shares with the start.
void AppendAllBrotherSteps(I_Link2Ex& inLink, Generations& ioAncestors, RecID inStart,
                           std::vector<WalkStep>& ioSteps) {
    // Say 5 and 6 are children of 2, 7 is a child of 3, and 2 and 3 are children of 1. From 5,
    // level 1 lists 6. Level 2 comes down to 5, 6 and 7, and lists only 7.
    RecordSet nearer = {inStart};
    while (ioAncestors.Advance()) {
        Records brothers =
            Descend(inLink, ioAncestors.get_Current(), ioAncestors.get_Level(), ERepeats::kKeep);
        // Filtering comes before the insert, so a brother reached by two ways on this same level
        // keeps both steps.
        std::erase_if(brothers, [&](RecID inRecID) { return nearer.contains(inRecID); });
        nearer.insert(brothers.begin(), brothers.end());
        AppendSteps(brothers, ioAncestors.get_Level(), ioSteps);
    }
}

/// Of the nearer relatives only the start's siblings are left out.
void AppendLastBrotherSteps(I_Link2Ex& inLink, Generations& ioAncestors, RecID inStart,
                            std::uint32_t inLevels, std::vector<WalkStep>& ioSteps) {
    if (!ioAncestors.AdvanceToLast()) {
        return;
    }
    Records brothers = Descend(inLink, ioAncestors.get_Current(), ioAncestors.get_Level(), ERepeats::kKeep);
    std::erase(brothers, inStart);
    // With a limit of one level the siblings are the answer itself and must stay.
    if (inLevels > 1) {
        RemoveAll(brothers, FindBrothers(inLink, inStart, {.levels = 1}));
    }
    AppendSteps(brothers, ioAncestors.get_Level(), ioSteps);
}

}  // namespace

std::vector<RecID> FindRelatives(I_Link2Ex& inLink, ELinkWalkKind inKind, RecID inStart,
                                 const LinkWalk& inWalk) {
    Records relatives = inKind == ELinkWalkKind::kBrothers ? FindBrothers(inLink, inStart, inWalk)
                                                           : FindLine(inLink, WayOf(inKind), inStart, inWalk);
    // The start can be in the list already, as one of its brothers or through a cycle, and must
    // not be added twice.
    if (inWalk.includeStart && std::ranges::find(relatives, inStart) == relatives.end()) {
        relatives.push_back(inStart);
    }
    return relatives;
}

void AppendRelativeSteps(I_Link2Ex& inLink, ELinkWalkKind inKind, RecID inStart, const LinkWalk& inWalk,
                         std::vector<WalkStep>& ioSteps) {
    Generations generations(inLink, inStart, WayOf(inKind), inWalk.levels, ERepeats::kKeep);
    if (inKind != ELinkWalkKind::kBrothers) {
        AppendLineSteps(generations, inWalk.lastLevelOnly, ioSteps);
    } else if (inWalk.lastLevelOnly) {
        AppendLastBrotherSteps(inLink, generations, inStart, inWalk.levels, ioSteps);
    } else {
        AppendAllBrotherSteps(inLink, generations, inStart, ioSteps);
    }
    // There is no search for the start here: if a cycle led back to it, it is listed at that level
    // and again at level 0.
    if (inWalk.includeStart) {
        ioSteps.push_back({inStart, 0});
    }
}

}  // namespace ork
