// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/Groups.h"
#include "engine/Signature.h"
#include "tests/engine/TestImages.h"

namespace tessara {
namespace {

// Rates of ordered pairs (source, candidate); every other pair rates 0.
using Rates = std::map<std::pair<int, int>, int>;

CandidateLookup LookupOf(const Rates& rates, int count) {
    return [rates, count](int source, int threshold) {
        std::vector<CCandidate> out;
        for (int j = 0; j < count; ++j) {
            auto it = rates.find({source, j});
            const int rate = it == rates.end() ? 0 : it->second;
            if (j != source && ReachesThreshold(rate, threshold)) out.push_back({rate, j});
        }
        return out;
    };
}

// Groups as text: "keeper:member/rate,member/rate;..."
std::string Show(const std::vector<ImageGroup>& groups) {
    std::string s;
    for (const ImageGroup& g : groups) {
        if (!s.empty()) s += ';';
        s += std::to_string(g.keeper) + ':';
        for (std::size_t k = 0; k < g.members.size(); ++k)
            s += (k ? "," : "") + std::to_string(g.members[k].index) + '/' + std::to_string(g.members[k].rate);
    }
    return s;
}

// Facts where image k has pixels[k] pixels and nothing else differs.
std::vector<CImageFacts> Sized(const std::vector<int>& pixels) {
    std::vector<CImageFacts> facts(pixels.size());
    for (std::size_t k = 0; k < pixels.size(); ++k) facts[k].pixels = pixels[k];
    return facts;
}

TEST(Groups, Construction) {
    struct Case {
        const char* what;
        std::vector<int> pixels;
        Rates rates;
        std::vector<bool> reference;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"the best image keeps; members in image order", {1, 9, 1}, {{{1, 0}, 9000}, {{1, 2}, 8000}}, {}, "1:0/9000,2/8000"},
        // 0 ~ 1 and 1 ~ 2 but not 0 ~ 2: 2 does not join 0's group through 1.
        {"no chaining through a third image", {9, 5, 1}, {{{0, 1}, 9000}, {{1, 2}, 9000}, {{2, 1}, 9000}}, {}, "0:1/9000"},
        // 1 misses the threshold as source; 0 reaches it as source and keeps.
        {"the rate is the keeper's as source", {1, 9}, {{{0, 1}, 8500}, {{1, 0}, 7999}}, {}, "0:1/8500"},
        {"7999 misses a threshold of 80", {9, 1}, {{{0, 1}, 7999}}, {}, ""},
        {"groups in the order of their keepers", {1, 2, 9, 8}, {{{2, 1}, 9000}, {{3, 0}, 9000}}, {}, "2:1/9000;3:0/9000"},
        // References keep first whatever their size, never join a group,
        // and never take each other.
        {"a reference keeps", {9, 1}, {{{0, 1}, 9000}, {{1, 0}, 9000}}, {false, true}, "1:0/9000"},
        {"two references alone form no group", {9, 1}, {{{0, 1}, 9000}, {{1, 0}, 9000}}, {true, true}, ""},
        {"a reference takes the others, not a reference",
         {1, 9, 5},
         {{{0, 1}, 9000}, {{0, 2}, 9000}, {{1, 0}, 9000}, {{1, 2}, 9000}},
         {true, true},
         "1:2/9000"},
        {"no group keeps a reference it cannot reach", {9, 1}, {{{0, 1}, 9000}}, {false, true}, ""},
    };
    for (const Case& c : cases) {
        GroupOptions options;
        options.reference = c.reference;
        const auto facts = Sized(c.pixels);
        EXPECT_EQ(Show(BuildGroups(facts, LookupOf(c.rates, static_cast<int>(facts.size())), options)), c.expected)
            << c.what;
    }
}

TEST(Groups, ExtraCheckAndItsFloor) {
    const auto facts = Sized({9, 1, 1});
    const Rates rates = {{{0, 1}, 9500}, {{0, 2}, 7000}};
    GroupOptions options;
    options.accept = [](int, int member) { return member != 1; };
    // The check vetoes 1; 2 is below the threshold.
    EXPECT_EQ(Show(BuildGroups(facts, LookupOf(rates, 3), options)), "");
    // The floor lets the check admit 2; 1 stays vetoed.
    options.acceptFloor = 70;
    EXPECT_EQ(Show(BuildGroups(facts, LookupOf(rates, 3), options)), "0:2/7000");
    // A floor without a check changes nothing.
    options.accept = nullptr;
    EXPECT_EQ(Show(BuildGroups(facts, LookupOf(rates, 3), options)), "0:1/9500");
}

TEST(Groups, KeepOrderOfEachPolicy) {
    // pixels, file size, mtime per image.
    std::vector<CImageFacts> facts(5);
    const std::int64_t values[5][3] = {{100, 10, 3}, {200, 10, 1}, {200, 20, 2}, {100, 10, 3}, {50, 99, 0}};
    for (int k = 0; k < 5; ++k) {
        facts[static_cast<std::size_t>(k)].pixels = values[k][0];
        facts[static_cast<std::size_t>(k)].fileSize = values[k][1];
        facts[static_cast<std::size_t>(k)].mtimeNs = values[k][2];
    }
    EXPECT_EQ(KeepOrder(facts, KeepPolicy::Largest), (std::vector<int>{2, 1, 0, 3, 4}));
    EXPECT_EQ(KeepOrder(facts, KeepPolicy::Newest), (std::vector<int>{0, 3, 2, 1, 4}));
    EXPECT_EQ(KeepOrder(facts, KeepPolicy::Oldest), (std::vector<int>{4, 1, 2, 0, 3}));
    EXPECT_EQ(KeepOrder(facts, KeepPolicy::First), (std::vector<int>{0, 1, 2, 3, 4}));
    // References first, each part in the policy's order.
    EXPECT_EQ(KeepOrder(facts, KeepPolicy::Largest, {false, false, false, true, true}),
              (std::vector<int>{3, 4, 2, 1, 0}));

    KeepPolicy p = KeepPolicy::First;
    EXPECT_TRUE(ParseKeepPolicy("oldest", p));
    EXPECT_EQ(p, KeepPolicy::Oldest);
    EXPECT_FALSE(ParseKeepPolicy("Largest", p));
}

TEST(Groups, FromARunOfTheEngine) {
    test::TempDir dir;
    // Greys a few steps apart rate 10000 in some directions only; 160 and 200 stand apart.
    const std::vector<std::pair<int, int>> files = {{92, 12}, {100, 30}, {104, 8}, {108, 30}, {160, 9}, {164, 16}, {200, 5}};
    std::vector<std::string> paths;
    for (std::size_t k = 0; k < files.size(); ++k) {
        paths.push_back(dir.File(std::to_string(k) + ".jpg"));
        test::WriteGreyJpeg(paths.back(), files[k].second, files[k].second, static_cast<std::uint8_t>(files[k].first));
    }
    CMatchEngine engine;
    engine.m_inputFiles = paths;
    engine.m_threads = 2;
    engine.m_usePluginFolders = true;
    engine.m_requestedKeepThreshold = 80;
    ASSERT_EQ(engine.RunComparison(), 1);

    // What the keep policies compare is recorded per decoded image.
    ASSERT_EQ(engine.m_decodedFacts.size(), files.size());
    for (std::size_t k = 0; k < files.size(); ++k) {
        struct stat st {};
        ASSERT_EQ(::stat(paths[k].c_str(), &st), 0);
        const CImageFacts& f = engine.m_decodedFacts[k];
        EXPECT_EQ(f.pixels, files[k].second * files[k].second);
        EXPECT_EQ(f.fileSize, st.st_size);
        EXPECT_EQ(f.mtimeNs, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec);
        EXPECT_EQ(f.inode, st.st_ino);
    }

    for (KeepPolicy policy : {KeepPolicy::Largest, KeepPolicy::Newest, KeepPolicy::Oldest, KeepPolicy::First}) {
        GroupOptions options;
        options.keep = policy;
        const std::vector<ImageGroup> groups = BuildGroups(engine, options);
        EXPECT_FALSE(groups.empty());
        std::set<int> seen;
        for (const ImageGroup& g : groups) {
            EXPECT_TRUE(seen.insert(g.keeper).second);
            for (const GroupMember& m : g.members) {
                EXPECT_TRUE(seen.insert(m.index).second) << m.index << " in two groups";
                EXPECT_EQ(m.rate, engine.Rate(g.keeper, m.index));
                EXPECT_TRUE(ReachesThreshold(m.rate, 80));
            }
        }
    }
    // Largest: 1 and 3 (30x30) first; 1 takes 2 and 3 (rates 10000 from 100), then 3 has none left.
    GroupOptions options;
    EXPECT_EQ(Show(BuildGroups(engine, options)).substr(0, 2), "1:");
}

}  // namespace
}  // namespace tessara
