// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/MatchEngine.h"
#include "engine/Signature.h"
#include "engine/SampledDecode.h"
#include "imageio/ImageTool.h"
#include "imageio/PixelAccess.h"
#include "imageio/Thumbnail.h"
#include "tests/engine/TestImages.h"

namespace tessara {
namespace {

using test::Message;
using test::Recorder;
using test::TempDir;

// Small JPEGs are written into a temporary folder, run through a whole comparison by way of
// EngineRun, and the messages, image numbers, rates and thumbnails are checked. Settings go onto
// the engine after construction and before Go; results are read afterwards, or from callbacks
// while the run is under way. Long runs are measured against DirectRun, which decodes and rates
// the same files one by one. The last tests leave the engine out and compare the thumbnail store
// and the sampled JPEG decoder with plain whole-image drawing and resampling.
constexpr unsigned S = kMsgWorkerStatus;
// Expected lists pair S with a status code and P with a percentage: {S, 101} goes with a file
// name, {P, 14} with one decoded file out of seven.
constexpr unsigned P = kMsgWorkerProgress;

// The engine holds a pointer to the recorder beside it, so an EngineRun has to stay where it was
// built: a copy's engine would still report to the recorder of the first object.
struct EngineRun {
    CMatchEngine engine;
    Recorder recorder;
    int exitCode = -1;

    // Sets up the engine but does not start it, so that a test can still change fields such as
    // m_shapeFeatures or m_cancel before Go.
    EngineRun(const std::vector<std::string>& files, int single = 0, int threads = 3) {
        engine.m_hTarget = &recorder;
        engine.m_inputFiles = files;
        engine.m_singleSource = single;
        engine.m_threads = threads;
        engine.m_usePluginFolders = true;  // no plug-ins: JPEG only
    }
    // The tests expect 1 from a run that reaches its end, even with no usable file, and 0 from a
    // cancelled one; -1 means that Go was not called.
    void Go() { exitCode = engine.RunComparison(); }

    // The messages as (message, value) pairs.
    std::vector<std::pair<unsigned, int>> Codes() const {
        // Dropping the texts lets a whole message sequence be compared with one literal list;
        // tests that care about a text read recorder.messages directly.
        std::vector<std::pair<unsigned, int>> out;
        for (const Message& m : recorder.messages) out.emplace_back(m.message, m.value);
        return out;
    }
};

using Codes = std::vector<std::pair<unsigned, int>>;

// Tiny crafted files can claim as much as the budget grants; on a large
// machine a run's decodes still stay well under 1 GiB.
TEST(MatchEngine, DecodeBudgetIsBoundedOnAnyMachine) {
    CMatchEngine engine;
    // Shifting by 20 turns MiB into bytes, so the budget must lie between 256 and 768 MiB, both
    // ends included.
    EXPECT_GE(engine.DecodeBudgetBytes(), std::uint64_t{256} << 20);
    EXPECT_LE(engine.DecodeBudgetBytes(), std::uint64_t{768} << 20);
}

// Having nothing to compare is a normal end, not a failure: status 102 and 200 are still sent and
// the exit code is 1. The final 200 repeats the last status text.
TEST(MatchEngine, EmptyInputListSendsComparingAndFinished) {
    EngineRun run({});
    run.Go();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.Codes(), (Codes{{S, 102}, {S, 200}}));
    EXPECT_EQ(run.recorder.messages[0].text, "一致率算出中...");
    EXPECT_EQ(run.recorder.messages[1].text, "一致率算出中...");
    EXPECT_TRUE(run.engine.m_results.empty());
}

TEST(MatchEngine, FilesThatFailSendProgressOnly) {
    TempDir dir;
    test::WriteFile(dir.File("a.jpg"), {0xFF, 0xD8, 0x00});
    test::WriteFile(dir.File("b.txt"), {'h', 'i'});
    // Three ways to fail: a JPEG cut off after its start, a path that does not exist, and a file
    // that is no picture. Progress counts decoded files, so it stays at 0 for both files that
    // exist.
    EngineRun run({dir.File("a.jpg"), dir.File("missing.jpg"), dir.File("b.txt")});
    run.Go();
    EXPECT_EQ(run.Codes(), (Codes{{S, 100}, {S, 101}, {P, 0}, {S, 100}, {S, 101}, {P, 0}, {S, 102}, {S, 200}}))
        << "the missing file sends nothing";
    // Status 100 carries the folder with its trailing slash and 101 the bare file name.
    EXPECT_EQ(run.recorder.messages[0].text, dir.Path() + "/");
    EXPECT_EQ(run.recorder.messages[1].text, "a.jpg");
    EXPECT_TRUE(run.engine.m_decodedNames.empty());
    EXPECT_TRUE(run.engine.m_results.empty());
}

TEST(MatchEngine, NormalRunKeepsImageNumbersDenseAndInInputOrder) {
    TempDir dir;
    std::vector<std::string> files;
    // Greys 100, broken, 104, 112, missing, 96 and 100 again.
    const int greys[] = {100, -1, 104, 112, -2, 96, 100};
    // Files 1 and 4 yield no image: -1 writes three bytes that start like a JPEG, -2 writes
    // nothing. Both paths still go into the input list, which therefore has seven entries.
    for (int k = 0; k < 7; ++k) {
        const std::string path = dir.File("f" + std::to_string(k) + ".jpg");
        if (greys[k] >= 0) test::WriteGreyJpeg(path, 20 + k, 10, static_cast<std::uint8_t>(greys[k]));
        if (greys[k] == -1) test::WriteFile(path, {0xFF, 0xD8, 0xFF});
        files.push_back(path);
    }
    // One thread and four must give the same messages in the same order, so worker timing must not
    // show in the output.
    for (int threads : {1, 4}) {
        EngineRun run(files, 0, threads);
        run.engine.m_requestedKeepThreshold = threads == 4 ? 50 : 0;  // kept pairs must give the same lists
        run.Go();
        // Decode progress is decoded * 100 / 7 rounded down: 1 gives 14, the broken file leaves it
        // at 14, 2 gives 28, and 5 gives 71. Comparison progress is source * 100 / 5, sent from 0
        // to 80, so it does not reach 100 before status 200.
        EXPECT_EQ(run.Codes(), (Codes{{S, 100}, {S, 101}, {P, 14}, {S, 100}, {S, 101}, {P, 14}, {S, 100}, {S, 101},
                                      {P, 28}, {S, 100}, {S, 101}, {P, 42}, {S, 100}, {S, 101}, {P, 57}, {S, 100},
                                      {S, 101}, {P, 71}, {S, 102}, {P, 0}, {P, 20}, {P, 40}, {P, 60}, {P, 80},
                                      {S, 200}}))
            << threads << " threads";
        const CMatchEngine& e = run.engine;
        // Image numbers count decoded files only: files[5] becomes image 3 because files 1 and 4
        // drop out.
        ASSERT_EQ(e.m_decodedNames, (std::vector<std::string>{files[0], files[2], files[3], files[5], files[6]}));
        ASSERT_EQ(e.m_results.size(), 5u);
        ASSERT_EQ(e.m_thumbnails.Count(), 5);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(e.m_results[i].index, i);
            EXPECT_EQ(e.m_results[i].path, e.m_decodedNames[i]);
            const auto cands = e.Candidates(e.m_results[i]);
            ASSERT_EQ(cands.size(), 4u);
            int best = 0;
            for (std::size_t c = 0; c < cands.size(); ++c) {
                // A source is left out of its own list, so positions from i onwards are shifted by
                // one. For i = 2, positions 0, 1, 2, 3 hold images 0, 1, 3, 4.
                EXPECT_EQ(cands[c].index, static_cast<int>(c) + (static_cast<int>(c) >= i ? 1 : 0));
                // The source row goes first and the candidate row second. The order matters
                // because the rate is not symmetric.
                EXPECT_EQ(cands[c].rate, MatchRate(PairDistance(e.SignatureRow(i).data(), e.SignatureRow(cands[c].index).data())));
                best = std::max(best, cands[c].rate);
            }
            EXPECT_EQ(e.m_results[i].bestRate, best);
            // These thresholds lie below, at and above the keep threshold of 50 used with four
            // threads. The filtered list must equal the full list with the low rates taken out, in
            // the same order.
            for (int threshold : {0, 50, 100}) {
                std::vector<std::pair<int, int>> expected, got;
                for (const CCandidate& c : cands)
                    if (ReachesThreshold(c.rate, threshold)) expected.emplace_back(c.index, c.rate);
                for (const CCandidate& c : e.Candidates(i, threshold)) got.emplace_back(c.index, c.rate);
                EXPECT_EQ(got, expected) << "threshold " << threshold;
            }
        }
        // Grey 100 (image 0) against 104, 112, 96, 100.
        const auto c0 = e.Candidates(0);
        // A grey difference of 4 rates 10000 here, while 100 against 112 rates 0.
        EXPECT_EQ(c0[0].rate, 10000);
        EXPECT_EQ(c0[1].rate, 0);
        EXPECT_EQ(c0[2].rate, 10000);
        EXPECT_EQ(c0[3].rate, 10000);
        // Grey 112 (image 2) finds nothing.
        EXPECT_EQ(e.m_results[2].bestRate, 0);
    }
}

TEST(MatchEngine, CancelBetweenFilesAndNotInTheComparisonPhase) {
    TempDir dir;
    std::vector<std::string> files;
    // Greys 0, 40, 80, 120 and 160, all in files that decode, so a shorter result can only come
    // from the cancel.
    for (int k = 0; k < 5; ++k) {
        files.push_back(dir.File("g" + std::to_string(k) + ".jpg"));
        test::WriteGreyJpeg(files.back(), 8, 8, static_cast<std::uint8_t>(40 * k));
    }
    {
        EngineRun run(files);
        // The flag is raised when the second file is announced. That file is still decoded and
        // counted, 2 * 100 / 5 = 40, and the run stops before the third with status 201.
        run.recorder.onMessage = [&](const Message& m) {
            if (m.message == S && m.value == 101 && m.text == "g1.jpg") run.engine.m_cancel = 1;
        };
        run.Go();
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.Codes(), (Codes{{S, 100}, {S, 101}, {P, 20}, {S, 100}, {S, 101}, {P, 40}, {S, 201}}));
        EXPECT_EQ(run.recorder.messages.back().text, "g1.jpg") << "the last text sent before the cancel";
        EXPECT_EQ(run.engine.m_decodedNames.size(), 2u);
        EXPECT_TRUE(run.engine.m_results.empty());
    }
    {
        EngineRun run(files);
        // Status 102 opens the comparison phase. A cancel raised from there on is not honoured:
        // the run ends with 200 and has results for all five images.
        run.recorder.onMessage = [&](const Message& m) {
            if (m.message == S && m.value == 102) run.engine.m_cancel = 1;
        };
        run.Go();
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.recorder.messages.back().value, 200);
        EXPECT_EQ(run.engine.m_results.size(), 5u);
    }
    {
        EngineRun run(files);
        // A flag set before the start counts too, so the run must not clear it on entry. No text
        // has been sent yet, hence the empty one with 201.
        run.engine.m_cancel = 1;
        run.Go();
        EXPECT_EQ(run.Codes(), (Codes{{S, 201}}));
        EXPECT_EQ(run.recorder.messages.back().text, "");
    }
}

TEST(MatchEngine, SingleSourceComparesTheFirstDecodedImage) {
    TempDir dir;
    const std::string broken = dir.File("ref.jpg");
    test::WriteFile(broken, {0xFF, 0xD8, 0x01});
    test::WriteGreyJpeg(dir.File("a.jpg"), 9, 9, 100);
    test::WriteGreyJpeg(dir.File("b.jpg"), 9, 9, 104);
    test::WriteGreyJpeg(dir.File("c.jpg"), 9, 9, 50);
    {
        // The broken first file does not end the run: the source is the first file that decodes,
        // a.jpg, and it becomes image 0.
        EngineRun run({broken, dir.File("a.jpg"), dir.File("b.jpg"), dir.File("c.jpg")}, 1);
        run.Go();
        ASSERT_EQ(run.engine.m_singleResults.size(), 1u);
        EXPECT_EQ(run.engine.m_singleResults[0].path, dir.File("a.jpg"));
        EXPECT_EQ(run.engine.m_thumbnails.Count(), 0) << "no thumbnails in single-source runs";
        // Candidates are b.jpg and c.jpg in input order: grey 100 against 104 rates 10000, against
        // 50 it rates 0.
        const auto c = run.engine.Candidates(run.engine.m_singleResults[0]);
        ASSERT_EQ(c.size(), 2u);
        EXPECT_EQ(c[0].rate, 10000);
        EXPECT_EQ(c[1].rate, 0);
        const auto codes = run.Codes();
        // With a single source the comparison phase sends one progress message, 0, between status
        // 102 and 200.
        const Codes tail(codes.end() - 3, codes.end());
        EXPECT_EQ(tail, (Codes{{S, 102}, {P, 0}, {S, 200}}));
    }
    {
        // On request a single-source run draws the thumbnails too, by image number.
        EngineRun run({broken, dir.File("a.jpg"), dir.File("b.jpg"), dir.File("c.jpg")}, 1);
        run.engine.m_singleThumbnails = 1;
        run.Go();
        // Thumbnails are numbered by decoded image, so the broken file takes no place: 0 to 2
        // exist, and asking for number 3 gives empty bytes instead of failing.
        EXPECT_EQ(run.engine.m_thumbnails.Count(), 3);
        EXPECT_FALSE(run.engine.m_thumbnails.Bytes(2).empty());
        EXPECT_TRUE(run.engine.m_thumbnails.Bytes(3).empty());
    }
    {
        // With no file decoded there is no source at all. The result list stays empty and the run
        // still ends normally with 200.
        EngineRun run({broken}, 1);
        run.Go();
        EXPECT_TRUE(run.engine.m_singleResults.empty());
        EXPECT_EQ(run.recorder.messages.back().value, 200);
    }
}

TEST(MatchEngine, TwoImages) {
    TempDir dir;
    test::WriteGreyJpeg(dir.File("a.jpg"), 9, 9, 92);
    test::WriteGreyJpeg(dir.File("b.jpg"), 9, 9, 100);
    // Turning the thumbnails off must leave the results and rates unchanged.
    for (int thumbnails : {1, 0}) {
        EngineRun run({dir.File("a.jpg"), dir.File("b.jpg")});
        run.engine.m_normalThumbnails = thumbnails;
        run.Go();
        ASSERT_EQ(run.engine.m_results.size(), 2u);
        EXPECT_EQ(run.engine.Candidates(0).size(), 1u);
        // Asymmetric: 92 against 100 rates 10000, 100 against 92 rates 0.
        EXPECT_EQ(run.engine.m_results[0].bestRate, 10000);
        EXPECT_EQ(run.engine.m_results[1].bestRate, 0);
        EXPECT_EQ(run.engine.m_thumbnails.Count(), thumbnails == 1 ? 2 : 0);
    }
}

// Signature rows of the decoded files, computed one by one from whole
// decodes, beside the rates they give pair by pair.
struct DirectRun {
    // decoded[i] and rows[i] belong to the same image, and i is the number the engine should give
    // it.
    std::vector<std::string> decoded;
    std::vector<std::array<std::uint32_t, kSignatureCounters>> rows;
    // Takes the plain route as a reference: one whole decode per file, then one signature. The
    // tool gets an empty plug-in list, in line with the engine runs, so both accept the same
    // files.
    DirectRun(const std::vector<std::string>& files, bool shape) {
        CImageTool tool(std::vector<std::string>{});
        SignatureBuilder builder;
        for (const std::string& path : files) {
            PixelImage image;
            // Failed files get neither a name nor a row, which keeps both vectors dense and in
            // step.
            if (tool.Decode(path, image) != 1) continue;
            decoded.push_back(path);
            rows.emplace_back();
            rows.back().fill(0);
            builder.Build(image, shape, rows.back().data());
        }
    }
    // Row i is the source and row j the candidate, the same order as in the engine's lists;
    // swapping them can change the rate.
    int Rate(std::size_t i, std::size_t j) const { return MatchRate(PairDistance(rows[i].data(), rows[j].data())); }
};

// Families of look-alikes spread over the whole list (image k and k + 50 are
// of one family), so that pairs that match lie in different comparison blocks
// and the decode window is used several times over. A few files are broken or
// missing, also beyond the first window.
std::vector<std::string> ManyPictures(const TempDir& dir, int n) {
    std::vector<std::string> files;
    for (int k = 0; k < n; ++k) {
        files.push_back(dir.File("m" + std::to_string(k) + ".jpg"));
        // Broken files fall at k = 36, 73, 110 and so on, missing ones at 60, 121 and so on. A
        // list of 300 has 8 broken and 4 missing files, which leaves 288 images.
        if (k % 37 == 36) {
            test::WriteFile(files.back(), {0xFF, 0xD8, 0xFF});
            continue;
        }
        if (k % 61 == 60) continue;
        // Images 7, 57 and 107 share family 7 and have shifts 0, 3 and 6, so members of a family
        // are close in colour without being equal.
        const int family = k % 50, shift = k / 50 * 3;
        test::WriteJpeg(files.back(), 24 + family % 5, 20, [=](int x, int y) {
            // The mask keeps v between 0 and 63. With shifts up to 15, for 300 files, and families
            // up to 49, the channels stay between 40 and 175, so the casts to a byte never wrap.
            const int v = ((x * (family % 7 + 1)) ^ (y * (family / 7 + 1))) & 63;
            return test::Rgb{std::uint8_t(40 + v + shift), std::uint8_t(90 + (v >> 1) + family), std::uint8_t(160 - v + shift)};
        }, 90);
    }
    return files;
}

// Runs longer than the decode window and than one comparison block: image
// numbers, messages, signatures and every rate are those of the files taken
// one by one, with and without the shape features (which rate these pictures
// differently from colour alone).
TEST(MatchEngine, LongRunsGiveTheRatesOfEachPairComputedDirectly) {
    TempDir dir;
    const std::vector<std::string> files = ManyPictures(dir, 300);
    // A keep of 0 asks for no kept pairs; the other values are the lowest rate threshold for which
    // pairs are kept during the run.
    struct Case {
        int files, threads, shape, keep;
    };
    // 150 files leave 144 images and 300 leave 288, so the images fill more than one block of 128
    // in every case. Shape features and kept pairs each occur with one thread and with several.
    const Case cases[] = {{150, 1, 0, 0}, {300, 1, 1, 60}, {300, 3, 0, 50}, {300, 2, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.files << " files, " << c.threads << " threads, shape " << c.shape);
        const std::vector<std::string> input(files.begin(), files.begin() + c.files);
        // The second reference has the shape setting reversed. It serves to show that the setting
        // matters for these pictures, so a run that ignored it would be noticed.
        const DirectRun direct(input, c.shape == 1), otherKind(input, c.shape != 1);
        const int n = static_cast<int>(direct.decoded.size());
        ASSERT_GT(n, 128);
        EngineRun run(input, 0, c.threads);
        run.engine.m_shapeFeatures = c.shape;
        run.engine.m_requestedKeepThreshold = c.keep;
        run.Go();
        ASSERT_EQ(run.exitCode, 1);
        const CMatchEngine& e = run.engine;
        ASSERT_EQ(e.m_decodedNames, direct.decoded);
        EXPECT_EQ(e.m_thumbnails.Count(), n);

        Codes expected;
        int decodedSoFar = 0;
        // Builds the message list from the rules: a missing file sends nothing, a broken one sends
        // its three messages with progress unchanged. The counter moves on only when the path is
        // the next decoded name. After 36 decoded files of 300 the value is 12, and broken file 36
        // repeats it.
        for (const std::string& path : input) {
            if (::access(path.c_str(), F_OK) != 0) continue;
            if (decodedSoFar < n && direct.decoded[static_cast<std::size_t>(decodedSoFar)] == path) ++decodedSoFar;
            expected.insert(expected.end(), {{S, 100}, {S, 101}, {P, decodedSoFar * 100 / c.files}});
        }
        expected.push_back({S, 102});
        // One message per source, sent as the share already finished: with 144 images the last is
        // 143 * 100 / 144 = 99.
        for (int i = 0; i < n; ++i) expected.push_back({P, i * 100 / n});
        expected.push_back({S, 200});
        EXPECT_EQ(run.Codes(), expected);

        int matching = 0, kindsDiffer = 0;
        for (int i = 0; i < n; ++i) {
            const auto row = static_cast<std::size_t>(i);
            // A comparison run keeps the compared bins (0-63 of each plane).
            const SignatureRowData packed = e.SignatureRow(i);
            // The remainder is the bin's number within its plane, and bins from kComparedBins up
            // must read back as 0. This inner c hides the Case of the same name until the loop
            // ends.
            for (int c = 0; c < kSignatureCounters; ++c)
                ASSERT_EQ(packed[c], c % kPlaneCounters < kComparedBins ? direct.rows[row][c] : 0u) << i << " " << c;
            std::vector<std::pair<int, int>> want, got, wantKept, gotKept;
            int best = 0;
            for (int j = 0; j < n; ++j) {
                if (j == i) continue;
                // The expected rate comes from the reference rows, not from the engine's own, so
                // an error in packing or in block handling cannot hide on both sides.
                const int rate = direct.Rate(row, static_cast<std::size_t>(j));
                want.emplace_back(j, rate);
                if (ReachesThreshold(rate, 60)) wantKept.emplace_back(j, rate);
                best = std::max(best, rate);
                // Adds 1 for each ordered pair whose rate depends on the shape setting.
                kindsDiffer += rate != otherKind.Rate(row, static_cast<std::size_t>(j));
            }
            for (const CCandidate& cand : e.Candidates(i)) got.emplace_back(cand.index, cand.rate);
            // Depending on the case, pairs were kept from 50, from 60 or not at all; the list at
            // 60 must be the same in all of them.
            for (const CCandidate& cand : e.Candidates(i, 60)) gotKept.emplace_back(cand.index, cand.rate);
            ASSERT_EQ(got, want) << "source " << i;
            ASSERT_EQ(gotKept, wantKept) << "source " << i;
            ASSERT_EQ(e.m_results[row].index, i);
            ASSERT_EQ(e.m_results[row].bestRate, best) << "source " << i;
            matching += best > 0 && best < 10000;
        }
        // Guards the test itself: if nearly all best rates were 0 or 10000, the equality checks
        // above would prove little.
        EXPECT_GT(matching, n / 4) << "rates between 0 and 10000 are common among these pictures";
        EXPECT_GT(kindsDiffer, n) << "with and without the shape features, many rates differ";
        // Pairs kept from 50 or from 60 can both answer a request at 60; with a keep of 0 there is
        // nothing kept to answer it.
        EXPECT_EQ(e.KeepsCandidates(60), c.keep > 0);
    }
}

// Sources reported done during the comparison phase come in order, in
// whole blocks, and already have the best rate and the candidates the run
// ends with, kept pairs or none.
TEST(MatchEngine, SourcesReportedDoneAreFinal) {
    TempDir dir;
    const std::vector<std::string> files = ManyPictures(dir, 300);
    for (int keep : {60, 0}) {
        SCOPED_TRACE(keep);
        EngineRun run(files, 0, 3);
        run.engine.m_requestedKeepThreshold = keep;
        std::vector<std::size_t> reports;
        std::vector<int> best;
        std::vector<std::vector<std::pair<int, int>>> seen;
        // The argument is a running count of finished sources, not the size of the last block.
        // Reading from seen.size() up to it copies just the new ones, while later blocks are still
        // to be compared.
        run.engine.m_onSourcesDone = [&](std::size_t done) {
            reports.push_back(done);
            for (std::size_t i = seen.size(); i < done; ++i) {
                best.push_back(run.engine.m_results[i].bestRate);
                seen.emplace_back();
                for (const CCandidate& c : run.engine.Candidates(static_cast<int>(i), 60))
                    seen.back().emplace_back(c.index, c.rate);
            }
        };
        run.Go();
        ASSERT_EQ(run.exitCode, 1);
        const CMatchEngine& e = run.engine;
        const std::size_t n = e.m_results.size();
        ASSERT_GT(n, 256u);
        // Rounds up to whole blocks: 288 images give (288 + 127) / 128 = 3 reports, namely 128,
        // 256 and 288, the last one cut to the number of images.
        ASSERT_EQ(reports.size(), (n + 127) / 128);
        for (std::size_t k = 0; k < reports.size(); ++k) EXPECT_EQ(reports[k], std::min(n, 128 * (k + 1)));
        ASSERT_EQ(seen.size(), n);
        int kept = 0;
        for (std::size_t i = 0; i < n; ++i) {
            std::vector<std::pair<int, int>> now;
            for (const CCandidate& c : e.Candidates(static_cast<int>(i), 60)) now.emplace_back(c.index, c.rate);
            // The copy taken when the source was reported must equal the list at the end, so no
            // later block may add to or change a reported source.
            ASSERT_EQ(seen[i], now) << "source " << i;
            ASSERT_EQ(best[i], e.m_results[i].bestRate) << "source " << i;
            kept += !now.empty();
        }
        EXPECT_GT(kept, 10) << "many sources have candidates at 60";
    }
}

// A run that ends after the signatures keeps them whole (the shape features
// fill bins above 63); a comparison run keeps only the packed copy, from which
// the compared bins come back.
TEST(MatchEngine, SignatureRowsWholeAfterExaminingComparedBinsAfterComparing) {
    TempDir dir;
    std::vector<std::string> files;
    for (int k = 0; k < 3; ++k) {
        files.push_back(dir.File("g" + std::to_string(k) + ".jpg"));
        test::WriteJpeg(files.back(), 40 + 7 * k, 30, [k](int x, int y) {
            return test::Rgb{static_cast<std::uint8_t>(x * 5 + k * 20), static_cast<std::uint8_t>((x ^ y) * 7),
                             static_cast<std::uint8_t>(y * 8)};
        });
    }
    EngineRun examined(files);
    examined.engine.m_shapeFeatures = 1;
    // Ends the run after the signatures, before the step that leaves only the packed copy. Its
    // rows are the reference for the compared run.
    examined.engine.m_examineOnly = 1;
    examined.Go();
    EngineRun compared(files);
    compared.engine.m_shapeFeatures = 1;
    compared.Go();
    ASSERT_EQ(examined.engine.m_decodedCount, 3);
    ASSERT_EQ(compared.engine.m_decodedCount, 3);
    for (int i = 0; i < 3; ++i) {
        const SignatureRowData whole = examined.engine.SignatureRow(i), packed = compared.engine.SignatureRow(i);
        bool upper = false;
        for (int c = 0; c < kSignatureCounters; ++c) {
            const bool compareBin = c % kPlaneCounters < kComparedBins;
            // Makes sure that the whole rows hold something in the upper bins; otherwise finding
            // zeros there in the packed rows would prove nothing.
            upper |= !compareBin && whole[c] != 0;
            ASSERT_EQ(packed[c], compareBin ? whole[c] : 0u) << "image " << i << " counter " << c;
        }
        EXPECT_TRUE(upper) << "the shape features fill bins above 63 of image " << i;
        for (int j = 0; j < 3; ++j) {
            if (j == i) continue;
            // The rate from the packed copy must equal the one from the whole rows, although these
            // still have their upper bins filled: those bins must not count in the distance.
            EXPECT_EQ(compared.engine.Rate(i, j),
                      MatchRate(PairDistance(whole.data(), examined.engine.SignatureRow(j).data())));
        }
    }
}

// Beyond its memory a run's thumbnails go to a file in the cache folder and
// come back the same.
TEST(MatchEngine, ThumbnailsBeyondTheMemoryLimitComeBackFromTheCacheFolder) {
    TempDir dir;
    std::vector<std::string> files;
    for (int k = 0; k < 8; ++k) {
        files.push_back(dir.File("t" + std::to_string(k) + ".jpg"));
        test::WriteJpeg(files.back(), 120, 90, [k](int x, int y) {
            return test::Rgb{static_cast<std::uint8_t>(x * 2 + k * 9), static_cast<std::uint8_t>((x * y) >> 3),
                             static_cast<std::uint8_t>(y * 2 - k)};
        });
    }
    // This run keeps the default memory limit, under which eight thumbnails must not reach a file.
    // It supplies the bytes the spilled run is compared with.
    EngineRun kept(files);
    kept.Go();
    EngineRun spilled(files);
    spilled.engine.m_cacheFolder = dir.File("cache");
    // With a limit of 0 even this small set has to go out to the cache folder, which the test does
    // not create beforehand.
    spilled.engine.m_thumbnailMemory = 0;
    spilled.Go();
    ASSERT_EQ(kept.engine.m_thumbnails.Count(), 8);
    ASSERT_EQ(spilled.engine.m_thumbnails.Count(), 8);
    EXPECT_EQ(kept.engine.m_thumbnails.SpilledBytes(), 0u);
    EXPECT_GT(spilled.engine.m_thumbnails.SpilledBytes(), 0u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_FALSE(kept.engine.m_thumbnails.Bytes(i).empty());
        EXPECT_EQ(spilled.engine.m_thumbnails.Bytes(i), kept.engine.m_thumbnails.Bytes(i)) << i;
    }
}

TEST(ThumbnailStore, RoundTripKeepsFrameAndMargins) {
    PixelImage src = test::MakeImage(200, 100, [](int x, int) { return test::Rgb{uint8_t(x), 90, 200}; });
    ThumbnailStore store;
    store.Append(ThumbnailStore::Encode(src));
    PixelImage cell, direct;
    // The reference is drawn straight into a 116 x 116 cell, without encoding, so differences from
    // the stored cell come from the round trip alone.
    direct.Allocate(116, 116, 0);
    DrawThumbnail(src, direct);
    ASSERT_TRUE(store.Get(0, cell));
    EXPECT_FALSE(store.Get(1, cell));
    int maxDiff = 0;
    for (int y = 0; y < 116; ++y)
        for (int x = 0; x < 116; ++x) {
            const ColourWord a = GetPixel(cell, x, y), b = GetPixel(direct, x, y);
            // A 200 x 100 source fills a wide band in the middle of the square cell. Outside the
            // band, frame and margins must come back exactly; inside, encoding may change a
            // channel by up to 12.
            const bool picture = y >= 30 && y < 85 && x >= 1 && x < 114;
            if (!picture) {
                ASSERT_EQ(a, b) << x << "," << y;
                continue;
            }
            // Shifts of 0, 8 and 16 pick out the three colour channels, and the largest difference
            // of all is kept.
            for (int s = 0; s < 24; s += 8)
                maxDiff = std::max(maxDiff, std::abs(int((a >> s) & 255) - int((b >> s) & 255)));
        }
    EXPECT_LE(maxDiff, 12);
    // A raw cell takes 116 * 116 * 3 = 40368 bytes, so this bound shows that the store holds the
    // encoded form.
    EXPECT_LT(store.MemoryBytes(), 8000u);
}

// Damaged cells are refused or drawn as far as they go, and the library says
// nothing on the way (neither an error nor a warning reaches stderr).
TEST(ThumbnailStore, DamagedCellsDecodeQuietly) {
    PixelImage src = test::MakeImage(120, 90, [](int x, int y) { return test::Rgb{uint8_t(x), uint8_t(y), 60}; });
    const ThumbnailStore::Encoded good = ThumbnailStore::Encode(src);
    ASSERT_GT(good.size(), 200u);
    // Keeps the first two bytes of a good cell, so that the data begins correctly, and follows
    // them with 100 bytes that are not a picture.
    ThumbnailStore::Encoded garbage(good.begin(), good.begin() + 2);
    garbage.insert(garbage.end(), 100, 0x5A);
    const ThumbnailStore::Encoded cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    PixelImage cell;
    testing::internal::CaptureStderr();
    const bool garbageDecoded = ThumbnailStore::Decode(garbage, cell);
    // The result is ignored on purpose: half a cell may be refused or drawn in part, and what is
    // checked is that nothing gets printed.
    ThumbnailStore::Decode(cut, cell);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(garbageDecoded);
    EXPECT_EQ(said, "");
}

// Cells of every size, empty to larger than a block, come back as appended,
// whether their blocks stay in memory, go to a file beyond a limit, or stay
// because the file cannot be made; the store holds little beyond what it
// keeps in memory, and nothing once cleared.
TEST(ThumbnailStore, PackedCellsComeBackAsAppended) {
    TempDir dir;
    // A regular file stands where the third case wants a parent folder, so the folder below it
    // cannot be created.
    test::WriteFile(dir.File("plain"), {'x'});
    const PixelImage picture = test::MakeImage(90, 60, [](int x, int y) {
        return test::Rgb{static_cast<std::uint8_t>(x * 3), static_cast<std::uint8_t>(y * 4), 77};
    });
    const ThumbnailStore::Encoded real = ThumbnailStore::Encode(picture);
    PixelImage expected;
    {
        ThumbnailStore one;
        one.Append(real);
        ASSERT_TRUE(one.Get(0, expected));
    }
    struct Case {
        const char* name;
        std::string folder;
        bool spills;
    };
    const std::size_t limit = 2u << 20;
    for (const Case& c : {Case{"in memory", "", false}, Case{"to a file", dir.File("spill/thumbs"), true},
                          Case{"no file can be made", dir.File("plain") + "/below", false}}) {
        ThumbnailStore store;
        store.SpillTo(c.folder, limit);
        // The second round uses the same store after Clear without calling SpillTo again, so
        // clearing must keep the folder and the limit.
        for (int round = 0; round < 2; ++round) {
            std::vector<ThumbnailStore::Encoded> cells;
            std::size_t total = 0;
            for (int i = 0; i < 1500; ++i) {
                // Sizes run from 0 to 8999 in a scattered order: cells 0, 1, 2 have 0, 7919 and
                // 6838 bytes. Cell 700 takes 3 MiB, more than the whole memory limit.
                const std::size_t size = i == 700 ? (3u << 20) : static_cast<std::size_t>((i * 7919) % 9000);
                ThumbnailStore::Encoded cell(size);
                // The content depends on both the position and the cell number, so a wrong offset
                // or a mixed-up cell shows in the comparison.
                for (std::size_t b = 0; b < size; ++b) cell[b] = static_cast<std::uint8_t>(b * 31 + static_cast<std::size_t>(i));
                // Cells 3, 503 and 1003 are real pictures, which lets Get decode them below; the
                // others are only compared as bytes.
                if (i % 500 == 3) cell = real;
                total += cell.size();
                store.Append(cell);
                cells.push_back(std::move(cell));
            }
            ASSERT_EQ(store.Count(), 1500) << c.name;
            for (int i = 0; i < store.Count(); ++i) ASSERT_EQ(store.Bytes(i), cells[static_cast<std::size_t>(i)]) << c.name << " " << i;
            for (int i : {3, 503, 1003}) {
                PixelImage got;
                ASSERT_TRUE(store.Get(i, got)) << c.name << " " << i;
                ASSERT_EQ(std::memcmp(got.data, expected.data, static_cast<std::size_t>(expected.size)), 0) << c.name << " " << i;
            }
            // Number 1500 is one past the last cell and gives empty bytes, just as a stored empty
            // cell does; Count tells the two apart.
            EXPECT_TRUE(store.Bytes(1500).empty());
            EXPECT_EQ(store.SpilledBytes() > 0, c.spills) << c.name;
            if (c.spills) {
                // The limit, the block being filled and the one-block cell above it, and the index.
                EXPECT_LT(store.MemoryBytes(), limit + (5u << 20)) << c.name;
                // Memory and file together must exceed the sum of the cells, because the store's
                // own index counts as memory.
                EXPECT_GT(store.MemoryBytes() + store.SpilledBytes(), total);
            } else {
                EXPECT_LT(store.MemoryBytes(), total + (2u << 20)) << c.name;
                EXPECT_GT(store.MemoryBytes(), total) << c.name;
            }
            store.Clear();
            EXPECT_EQ(store.Count(), 0);
            EXPECT_EQ(store.MemoryBytes(), 0u);
            EXPECT_EQ(store.SpilledBytes(), 0u);
        }
    }
    // The file has no name: nothing is left in the folder.
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("spill/thumbs")));
}

}  // namespace
}  // namespace tessara

namespace tessara {
namespace {

TEST(SampledJpegDecoder, SamePixelsAsTheFullDecode) {
    test::TempDir dir;
    CImageTool tool(std::vector<std::string>{});
    // One-pixel sides, sizes below and above the 64 x 64 and 116 x 116 targets, and sides that are
    // not multiples of 8 cover enlarging, reducing and partly filled JPEG blocks.
    const int sizes[][2] = {{1, 1}, {1, 70}, {300, 1}, {37, 20}, {64, 64}, {131, 67}, {200, 100}, {90, 301}};
    for (const auto& sz : sizes) {
        const std::string path = dir.File("s.jpg");
        test::WriteJpeg(path, sz[0], sz[1], [](int x, int y) {
            return test::Rgb{uint8_t(x * 7 + y), uint8_t(y * 3), uint8_t(x ^ y)};
        }, 85);
        PixelImage full;
        ASSERT_EQ(tool.DecodeJpeg(path, full), 1);
        PixelImage work, expectedWork, expectedCell;
        work.Allocate(64, 64, 0);
        expectedWork.Allocate(64, 64, 0);
        expectedCell.Allocate(116, 116, 0);
        Resample(full, expectedWork);
        DrawThumbnail(full, expectedCell);
        SampledJpegDecoder sampled;
        // One call fills the 64 x 64 work image and, because the last argument is true, the
        // thumbnail cell as well. The reference needs the full picture in memory for both.
        ASSERT_EQ(sampled.Decode(path, work, true), 1);
        // The match has to be exact to the byte, not just close, since signatures built from
        // either route must be equal.
        EXPECT_EQ(std::memcmp(work.data, expectedWork.data, 64 * 64 * 3), 0) << sz[0] << "x" << sz[1];
        EXPECT_EQ(std::memcmp(sampled.Cell().data, expectedCell.data, 116 * 116 * 3), 0) << sz[0] << "x" << sz[1];
    }
    // The data stops right after a marker, before its contents. Decode must return 0 for it.
    test::WriteFile(dir.File("bad.jpg"), {0xFF, 0xD8, 0xFF, 0xC0});
    PixelImage work;
    work.Allocate(64, 64, 0);
    EXPECT_EQ(SampledJpegDecoder().Decode(dir.File("bad.jpg"), work, true), 0);
}

}  // namespace
}  // namespace tessara
