// SPDX-License-Identifier: MIT
#include "engine/Groups.h"

#include <algorithm>
#include <numeric>

#include "engine/Signature.h"

namespace tessara {

namespace {

// An index past the end of the vector counts as not a reference, and so does a negative k, which
// the cast turns into a huge value.
bool IsReference(const std::vector<bool>& reference, int k) {
    return static_cast<std::size_t>(k) < reference.size() && reference[static_cast<std::size_t>(k)];
}

}  // namespace

// Compares the text with what KeepPolicyName gives for each policy, so both directions share one
// set of spellings. The match is exact, case included, and policy is left untouched when false is
// returned. A new policy must be added to this list as well as to the switch below.
bool ParseKeepPolicy(const std::string& text, KeepPolicy& policy) {
    for (KeepPolicy p : {KeepPolicy::Largest, KeepPolicy::Newest, KeepPolicy::Oldest, KeepPolicy::First}) {
        if (text == KeepPolicyName(p)) {
            policy = p;
            return true;
        }
    }
    return false;
}

const char* KeepPolicyName(KeepPolicy policy) {
    switch (policy) {
    case KeepPolicy::Newest:
        return "newest";
    case KeepPolicy::Oldest:
        return "oldest";
    case KeepPolicy::First:
        return "first";
    // Largest lands here, and so would an enumerator without a case of its own.
    default:
        return "largest";
    }
}

std::vector<int> KeepOrder(const std::vector<CImageFacts>& facts, KeepPolicy policy, const std::vector<bool>& reference) {
    std::vector<int> order(facts.size());
    std::iota(order.begin(), order.end(), 0);
    auto better = [&](int a, int b) {
        const bool ra = IsReference(reference, a), rb = IsReference(reference, b);
        // Reference status outranks the policy: a small reference image comes before a larger
        // ordinary one.
        if (ra != rb) return ra;
        const CImageFacts& fa = facts[static_cast<std::size_t>(a)];
        const CImageFacts& fb = facts[static_cast<std::size_t>(b)];
        switch (policy) {
        case KeepPolicy::Largest:
            if (fa.pixels != fb.pixels) return fa.pixels > fb.pixels;
            if (fa.fileSize != fb.fileSize) return fa.fileSize > fb.fileSize;
            break;
        case KeepPolicy::Newest:
            if (fa.mtimeNs != fb.mtimeNs) return fa.mtimeNs > fb.mtimeNs;
            break;
        case KeepPolicy::Oldest:
            if (fa.mtimeNs != fb.mtimeNs) return fa.mtimeNs < fb.mtimeNs;
            break;
        case KeepPolicy::First:
            break;
        }
        // Image numbers are distinct, so no two images compare equal and the result is the same on
        // each run although std::sort is not stable.
        return a < b;
    };
    std::sort(order.begin(), order.end(), better);
    return order;
}

std::vector<ImageGroup> BuildGroups(const std::vector<CImageFacts>& facts, const CandidateLookup& candidates,
                                    const GroupOptions& options) {
    const int count = static_cast<int>(facts.size());
    // The floor counts only with an accept check and below the threshold: threshold 80 with floor
    // 60 looks up from 60, while floor 90 or -1 leaves it at 80.
    const bool floored = options.accept && options.acceptFloor >= 0 && options.acceptFloor < options.threshold;
    const int lookupThreshold = floored ? options.acceptFloor : options.threshold;
    std::vector<char> grouped(static_cast<std::size_t>(count), 0);
    std::vector<ImageGroup> groups;
    for (int keeper : KeepOrder(facts, options.keep, options.reference)) {
        if (grouped[static_cast<std::size_t>(keeper)]) continue;
        ImageGroup group;
        group.keeper = keeper;
        for (const CCandidate& c : candidates(keeper, lookupThreshold)) {
            if (c.index < 0 || c.index >= count || c.index == keeper) continue;
            // Reference images come first in the keep order, so each has already had its turn as
            // keeper.
            if (grouped[static_cast<std::size_t>(c.index)] || IsReference(options.reference, c.index)) continue;
            if (!ReachesThreshold(c.rate, lookupThreshold)) continue;
            if (options.accept && !options.accept(keeper, c.index)) continue;
            group.members.push_back({c.index, c.rate});
        }
        // An image that found no member stays unmarked, so a later keeper may still take it.
        if (group.members.empty()) continue;
        grouped[static_cast<std::size_t>(keeper)] = 1;
        for (const GroupMember& m : group.members) grouped[static_cast<std::size_t>(m.index)] = 1;
        groups.push_back(std::move(group));
    }
    std::sort(groups.begin(), groups.end(),
              [](const ImageGroup& a, const ImageGroup& b) { return a.keeper < b.keeper; });
    return groups;
}

std::vector<ImageGroup> BuildVerifiedGroups(const CMatchEngine& engine, GroupOptions options) {
    const int threshold = options.threshold;
    // The caller's check is moved into the new one before options.accept is overwritten, and runs
    // only for pairs that pass Verified.
    options.accept = [&engine, threshold, also = std::move(options.accept)](int keeper, int member) {
        return engine.Verified(keeper, member, threshold) && (!also || also(keeper, member));
    };
    // Candidates below the threshold come from the check alone.
    options.acceptFloor = 0;
    // The threshold passed in is the floor of 0 and is ignored. With threshold 80, a twin rated
    // 70% is still returned here, and the low floor keeps BuildGroups from dropping it.
    const CandidateLookup lookup = [&engine, threshold](int source, int) {
        return engine.VerifiedCandidates(source, threshold);
    };
    return BuildGroups(engine.m_decodedFacts, lookup, options);
}

std::vector<ImageGroup> BuildGroups(const CMatchEngine& engine, const GroupOptions& options) {
    // A source whose best rate misses the lowest threshold asked for has no
    // candidate to look up.
    const bool floored = options.accept && options.acceptFloor >= 0 && options.acceptFloor < options.threshold;
    // Must follow the same rule as lookupThreshold in the BuildGroups called below, or sources
    // with usable candidates would be skipped.
    const int lowest = floored ? options.acceptFloor : options.threshold;
    const std::vector<CSourceEntry>& results = engine.m_results;
    // Relies on entry k of m_results being image k. ComparePairs appends to that list, so rows of
    // an earlier run must have been cleared. A source without an entry is looked up normally.
    CandidateLookup lookup = [&](int source, int threshold) {
        if (static_cast<std::size_t>(source) < results.size() &&
            !ReachesThreshold(results[static_cast<std::size_t>(source)].bestRate, lowest))
            return std::vector<CCandidate>();
        return engine.Candidates(source, threshold);
    };
    return BuildGroups(engine.m_decodedFacts, lookup, options);
}

bool StillExamined(const std::string& path, const CImageFacts& facts, struct stat* entry) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    // Same formula as when the file was examined, so the values compare exactly: 5 s and 7 ns give
    // 5000000007.
    const std::int64_t mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    if (st.st_size != facts.fileSize || mtimeNs != facts.mtimeNs || st.st_dev != facts.device || st.st_ino != facts.inode)
        return false;
    // Reached only after a match, so entry is not written for a changed file; a failing lstat also
    // gives false.
    return !entry || ::lstat(path.c_str(), entry) == 0;
}

}  // namespace tessara
