// SPDX-License-Identifier: MIT
// Groups of look-alike images with one image to keep in each, built from the
// pairs of a normal run.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/MatchEngine.h"

namespace tessara {

// Which image of a group is kept.
enum class KeepPolicy {
    Largest,  // most pixels, then the larger file, then the earlier image number
    Newest,   // latest modification time, then the earlier image number
    Oldest,   // earliest modification time, then the earlier image number
    First,    // the earlier image number
};

// "largest", "newest", "oldest", "first"; false for any other text.
bool ParseKeepPolicy(const std::string& text, KeepPolicy& policy);
const char* KeepPolicyName(KeepPolicy policy);

struct GroupMember {
    int index = 0;  // image number
    int rate = 0;   // 0..10000, with the keeper as source
};

struct ImageGroup {
    int keeper = 0;                    // image number
    std::vector<GroupMember> members;  // ascending image number, never empty
};

struct GroupOptions {
    int threshold = 80;  // whole percent, as the run's
    KeepPolicy keep = KeepPolicy::Largest;
    // Per image number: true for a file of a reference folder. Shorter than
    // the image count (or empty) means the images beyond it are not.
    std::vector<bool> reference;

    // An extra check a member must also pass: accept (keeper, member). Empty:
    // the rate alone decides.
    std::function<bool(int keeper, int member)> accept;
    // With accept set, candidates from this rate floor (whole percent) up are
    // offered to it, so that it may admit images below the threshold; -1 (or
    // a floor above the threshold) offers only those reaching the threshold.
    int acceptFloor = -1;
};

// The candidates of source whose rate reaches threshold (whole percent), in
// ascending image number, rates with source first:
// CMatchEngine::Candidates (source, threshold).
using CandidateLookup = std::function<std::vector<CCandidate>(int source, int threshold)>;

// Image numbers 0..count-1, best to keep first: the reference images, then
// the others, each part in the policy's order.
std::vector<int> KeepOrder(const std::vector<CImageFacts>& facts, KeepPolicy policy,
                           const std::vector<bool>& reference = {});

// The groups of images 0..facts.size()-1, ordered by their keepers' image
// numbers. Taking the images in KeepOrder, each image not yet in a group
// becomes a keeper when at least one image not yet in a group is among its
// candidates (and passes accept); it takes every such image. A reference
// image is never a member: a group holding one has it as keeper, and two
// reference images are never in one group. Every member's rate is its rate
// with the keeper as source, so no member joins through a third image.
std::vector<ImageGroup> BuildGroups(const std::vector<CImageFacts>& facts, const CandidateLookup& candidates,
                                    const GroupOptions& options);

// The groups of an engine's last normal run.
std::vector<ImageGroup> BuildGroups(const CMatchEngine& engine, const GroupOptions& options);

// The same where every member is also the same picture as its keeper by the
// structural check (CMatchEngine::Verified): their layouts agree when the
// rate reaches the threshold, and layout and every colour plane agree closely
// when it does not (a brightened copy), so a member's rate may be below the
// threshold. options.accept, when set, must pass too.
std::vector<ImageGroup> BuildVerifiedGroups(const CMatchEngine& engine, GroupOptions options);

// Whether the file at path (followed through links) is still the one the run
// examined: same identity, size and modification time. entry, when given,
// receives the path's own lstat (the link, when it is one).
bool StillExamined(const std::string& path, const CImageFacts& facts, struct stat* entry = nullptr);

}  // namespace tessara
