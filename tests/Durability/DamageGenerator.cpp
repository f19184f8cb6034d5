/*
 * Draws one damage from a seed and applies it to a copy of a database's files in memory.
 * DrawDamage picks a file, then a kind, and replaces a kind that the file's size does not allow,
 * so that the positions it draws lie within the file. Apply relies on this and has to get the
 * files that the damage was drawn for.
 */
#include "tests/Durability/DamageGenerator.h"

#include <algorithm>

#include "ZShared/Codecs/Random.h"

namespace ork::test {
namespace {

/// The unit of the volumes' pages, which a damage of a whole page keeps to.
constexpr std::size_t kPageSize = 4096;

// In the order of Damage::Kind, whose value is the index.
constexpr const char* kKindNames[] = {"change bytes", "zero page", "swap pages", "cut short",
                                      "grow",         "remove",    "take older"};

}  // namespace

std::string Damage::Describe() const {
    std::string text =
        std::string(kKindNames[static_cast<int>(kind)]) + " of " + file + " at " + std::to_string(at);
    if (kind == Kind::kSwapPages) {
        text += " with " + std::to_string(other);
    } else if (kind == Kind::kTakeOlder) {
        text += ", from copy " + std::to_string(olderCopy);
    } else if (!bytes.empty()) {
        text += ", " + std::to_string(bytes.size()) + " bytes";
    }
    return text;
}

Files Damage::Apply(const Files& inFiles, const std::vector<Files>& inOlderCopies) const {
    Files files = inFiles;
    std::string& target = files[file];
    switch (kind) {
        case Kind::kChangeBytes:
        // The drawn bytes end within the file, so as many are replaced as are written and the
        // length stays.
        case Kind::kZeroPage: target.replace(at, std::min(bytes.size(), target.size() - at), bytes); break;
        case Kind::kSwapPages:
            std::swap_ranges(target.begin() + static_cast<std::ptrdiff_t>(at),
                             target.begin() + static_cast<std::ptrdiff_t>(at + kPageSize),
                             target.begin() + static_cast<std::ptrdiff_t>(other));
            break;
        case Kind::kCutShort: target.resize(at); break;
        case Kind::kGrow: target += bytes; break;
        case Kind::kRemove: files.erase(file); break;
        case Kind::kTakeOlder: {
            // A copy that does not exist throws; one without the file, which was made later,
            // removes it.
            const Files& older = inOlderCopies.at(olderCopy);
            if (const auto found = older.find(file); found != older.end()) {
                target = found->second;
            } else {
                files.erase(file);
            }
            break;
        }
    }
    return files;
}

// The same seed gives the same damage only while the files' names and sizes and the order of the
// draws stay as they are; tests that keep a list of seeds depend on it. Needs at least one file
// and one older copy, as the limits are counts less 1.
Damage DrawDamage(std::uint32_t inSeed, const Files& inFiles, std::size_t inOlderCopyCount) {
    Random random(inSeed, 0x0D);
    std::vector<std::string> names;
    for (const auto& [name, bytes] : inFiles) {
        names.push_back(name);
    }
    Damage damage;
    damage.file = names[random.UpTo(names.size() - 1)];
    const std::size_t size = inFiles.at(damage.file).size();
    // Counts whole pages: a file of 10000 bytes has two, and its last 1808 bytes are never zeroed
    // or swapped as a page.
    const std::size_t pageCount = size / kPageSize;
    const auto randomBytes = [&](std::size_t inCount) {
        std::string bytes(inCount, '\0');
        for (char& byte : bytes) {
            byte = static_cast<char>(random.UpTo(255));
        }
        return bytes;
    };
    auto kind = static_cast<Damage::Kind>(random.UpTo(6));
    // An empty file (a journal not in use) can only go, grow or come from an older copy.
    if (size == 0 && kind != Damage::Kind::kRemove && kind != Damage::Kind::kGrow) {
        kind = Damage::Kind::kTakeOlder;
    }
    // With a single page the search for a second one to swap would never end.
    if ((kind == Damage::Kind::kZeroPage || kind == Damage::Kind::kSwapPages) && pageCount < 2) {
        kind = Damage::Kind::kChangeBytes;
    }
    damage.kind = kind;
    switch (kind) {
        case Damage::Kind::kChangeBytes:
            damage.at = random.UpTo(size - 1);
            // At most 8 bytes, and none past the end: at 8 in a file of 10 bytes, one or two.
            damage.bytes = randomBytes(1 + random.UpTo(std::min<std::size_t>(7, size - 1 - damage.at)));
            break;
        case Damage::Kind::kZeroPage:
            damage.at = random.UpTo(pageCount - 1) * kPageSize;
            damage.bytes.assign(kPageSize, '\0');
            break;
        case Damage::Kind::kSwapPages:
            damage.at = random.UpTo(pageCount - 1) * kPageSize;
            do {
                damage.other = random.UpTo(pageCount - 1) * kPageSize;
            } while (damage.other == damage.at);
            break;
        case Damage::Kind::kCutShort:
            // Half the time at a page's edge.
            damage.at = random.UpTo(size - 1);
            // For example, 9000 less its remainder of 808 gives 8192.
            damage.at -= random.UpTo(1) == 0 ? damage.at % kPageSize : 0;
            break;
        case Damage::Kind::kGrow:
            // Apply appends without reading this; it is there for Describe.
            damage.at = size;
            damage.bytes = random.UpTo(1) == 0 ? std::string(1 + random.UpTo(3 * kPageSize), '\0')
                                               : randomBytes(1 + random.UpTo(3 * kPageSize));
            break;
        case Damage::Kind::kRemove: break;
        case Damage::Kind::kTakeOlder: damage.olderCopy = random.UpTo(inOlderCopyCount - 1); break;
    }
    return damage;
}

}  // namespace ork::test
