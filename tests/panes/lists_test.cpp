// SPDX-License-Identifier: MIT
// The comparison run of the main window end to end on a small generated
// folder: the progress window, the source list at several thresholds, the
// candidate list, the preview code sequences, deleted files, the trash,
// sorting and the view modes.
#include <QDirIterator>
#include <QPainter>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeView>

#include "GuiTestSupport.h"
#include "ui/CommandIds.h"
#include "engine/Signature.h"
#include "panes/DlgCompareProgress.h"
#include "panes/NameView.h"
#include "panes/PreviewViews.h"
#include "panes/ResultView.h"
#include "shell/QtPath.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>

using namespace tessara;
using test::RecorderView;

namespace {

using Seq = std::vector<std::pair<unsigned, int>>;

// A picture with the texture of a photograph: soft blobs of colour over a
// gradient, different for each kind.
QImage Pattern(int kind, int w, int h) {
    // Each picture follows from kind, w and h alone, so two calls with the same arguments give the
    // same pixels, which is how the copies are made. Width and height must be at least 3, because
    // w / 3 and h / 3 serve as divisors below.
    QImage img(w, h, QImage::Format_RGB32);
    std::uint32_t seed = 2654435761u * static_cast<std::uint32_t>(kind + 1);
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves a number below 2^24, so it fits an int without turning
        // negative. The remainders taken from it are then never negative and stay inside the
        // ranges that fromHsv accepts.
        return static_cast<int>(seed >> 8);
    };
    // Every draw takes its numbers in a set order (the order in which a
    // call's arguments are worked out is the compiler's choice).
    const int value = next() % 120, saturation = next() % 100, hue = next() % 360;
    const QColor base = QColor::fromHsv(hue, 120 + saturation, 90 + value);
    QLinearGradient gradient(0, 0, w, h);
    gradient.setColorAt(0, base);
    gradient.setColorAt(1, base.darker(150 + next() % 100));
    QPainter p(&img);
    p.fillRect(img.rect(), gradient);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 30; ++i) {
        const int v = next() % 216, s = next() % 256, hh = next() % 360;
        p.setBrush(QColor::fromHsv(hh, s, 40 + v));
        // A blob is between about an eighth and eleven twenty-fourths of the picture across. For w
        // = 320 that is 40 + 0..105, so 40 to 145 pixels. Its centre may lie anywhere in the
        // picture, so blobs can be cut off at the edges.
        const int rw = w / 8 + next() % (w / 3), rh = h / 8 + next() % (h / 3);
        const int y = next() % h, x = next() % w;
        p.drawEllipse(x - rw / 2, y - rh / 2, rw, rh);
    }
    return img;
}

// The panes of the right half with a recorder of every notification.
struct Panes {
    // The document is declared first and so destroyed last: the views registered with it go away
    // while it still exists. The status lambda holds this object's address, so a Panes must stay
    // where it was built.
    CTessaraDoc doc;
    RecorderView recorder;
    CNameView names;
    CTessaraView sourcePreview;
    CResultView candidates;
    CSecondView candidatePreview;
    QString status[5];

    Panes() {
        // The casts give the braced list one element type. The panes are widgets and document
        // views at once, so the same objects are walked once as CDocView here and once as QWidget
        // below.
        for (CDocView* v : {static_cast<CDocView*>(&recorder), static_cast<CDocView*>(&names),
                            static_cast<CDocView*>(&sourcePreview), static_cast<CDocView*>(&candidates),
                            static_cast<CDocView*>(&candidatePreview)})
            doc.AddView(v);
        // The part number indexes the status array, so it must be 0 to 4. The tests read part 0
        // for the remark on multiple selection, part 1 for the source and part 2 for the
        // candidate.
        doc.m_statusSink = [this](int part, const QString& text) { status[part] = text; };
        for (QWidget* w : {static_cast<QWidget*>(&names), static_cast<QWidget*>(&sourcePreview),
                           static_cast<QWidget*>(&candidates), static_cast<QWidget*>(&candidatePreview)}) {
            w->resize(400, 300);
            w->show();
        }
        // Runs last, when the views are registered, the status sink is set and the widgets are
        // shown, so that whatever the views do in answer already finds these in place.
        doc.UpdateAllViewsInitial();
    }
    ~Panes() {
        // A run still going (a failed test) is stopped before the panes go.
        doc.CancelWork();
        // The check turns the event loop while it waits, up to 10 seconds, and the worker needs
        // that loop to be joined. A plain blocking wait here would keep the pointer from being
        // cleared.
        QTRY_VERIFY_WITH_TIMEOUT(!doc.m_pWorker, 10000);
        QTest::qWait(10);
    }

    bool Run(const QString& folder) {
        // Sets one folder and starts a run with code 101. The result tells that the worker ended
        // within the time limit, not that it found anything or ran to completion, so callers check
        // the lists themselves.
        doc.m_folders = {CSearchFolder{folder.toStdString(), 0}};
        doc.NotifySourceList("", 101);
        return WaitForRun();
    }
    bool WaitForRun() {
        QElapsedTimer t;
        t.start();
        while (doc.m_pWorker && t.elapsed() < 20000) QTest::qWait(5);
        // The loop above may end by time, after 20 seconds, as well as by the worker's end; the
        // return value tells the two apart. With no worker at all the function returns true after
        // this short wait.
        QTest::qWait(5);  // the thread is joined from the event loop
        return !doc.m_pWorker;
    }
    QStringList Paths(const CListPane& pane) const {
        QStringList out;
        for (const ImageListRow& r : pane.Model()->Rows()) out << r.path;
        return out;
    }
    QStringList RateTexts() const {
        QStringList out;
        // Column 1 is read as display text through the model, so the tests compare the formatted
        // string that a view would paint and not the stored number.
        for (int r = 0; r < candidates.Model()->rowCount(); ++r)
            out << candidates.Model()->index(r, 1).data().toString();
        return out;
    }
    // The sources that qualify at the document's threshold, from the engine.
    QStringList ExpectedSources() const {
        QStringList out;
        // Keeps the engine's order of results, so comparing with Paths() checks the order of the
        // rows as well as their membership.
        for (const CSourceEntry& e : doc.m_engine.m_results)
            if (ReachesThreshold(e.bestRate, doc.m_threshold)) out << QString::fromStdString(e.path);
        return out;
    }
    int RowOf(const CListPane& pane, const QString& name) const {
        const auto& rows = pane.Model()->Rows();
        // The slash in front of the name makes the match cover a whole file name: "b2.jpg" does
        // not match ".../ab2.jpg". The first match wins, and -1 means that no row has that name.
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].path.endsWith("/" + name)) return static_cast<int>(i);
        return -1;
    }
    void Select(CListPane& pane, QList<int> rows) { pane.SelectRows(rows); }
};

}  // namespace

// Each test builds its own Panes, so documents and selections do not carry over from one test to
// the next. The folders made in initTestCase are shared and must stay as they are: tests that
// remove or replace pictures work on a copy or on a folder of their own.
class ListsTest : public QObject {
    Q_OBJECT
    QString m_dir;   // six decodable pictures (two near-duplicate pairs) and a damaged file
    QString m_many;  // ten pictures, for cancelling

    void Save(const QImage& img, const QString& name, int quality = 92) {
        // A failing QVERIFY leaves just this helper. The test is marked as failed, but the caller
        // goes on to its next line.
        QVERIFY(img.save(m_dir + "/" + name, "JPG", quality));
    }

    // A fresh folder holding copies of the two near-duplicate pairs, for tests that change files.
    QString CopyOfPairs(const QString& name) {
        const QString dir = test::Home() + "/" + name;
        // The old folder has to go first, since QFile::copy refuses to overwrite an existing file
        // and files changed by an earlier run would stay. The copies are not checked here; callers
        // look for b2.jpg, the last one copied.
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        for (const char* f : {"a1.jpg", "a2.jpg", "b1.jpg", "b2.jpg"}) QFile::copy(m_dir + "/" + f, dir + "/" + f);
        return dir;
    }

private slots:
    void initTestCase() {
        m_dir = test::Home() + "/photos";
        m_many = test::Home() + "/many";
        QDir().mkpath(m_dir);
        QDir().mkpath(m_many);
        Save(Pattern(0, 320, 240), "a1.jpg");
        Save(Pattern(0, 320, 240), "a2.jpg");  // a copy
        Save(Pattern(1, 400, 200), "b1.jpg");
        // The second pair has the same content at two sizes, 400 x 200 and 300 x 150, so it is
        // matched by what it shows. The first pair is equal down to the pixel. Kinds 2 and 3
        // appear once each and have no partner.
        Save(Pattern(1, 400, 200).scaled(300, 150, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), "b2.jpg");
        Save(Pattern(2, 256, 256), "c.jpg");
        Save(Pattern(3, 180, 300), "d.jpg");
        test::WriteFile(m_dir + "/broken.jpg", QByteArray("\xFF\xD8\xFF\xE0 not really a picture", 30));
        // Ten equal pictures under different names match each other, so a run that finishes fills
        // the source list and an empty list can be put down to cancelling.
        for (int i = 0; i < 10; ++i) Pattern(0, 200, 150).save(m_many + QString("/m%1.jpg").arg(i), "JPG");
    }
    void init() { test::FreshProfile(QTest::currentTestFunction()); }

    void runFillsTheListAtTheThreshold() {
        Panes p;
        p.doc.m_folders = {CSearchFolder{m_dir.toStdString(), 0}};
        // Building Panes has already sent notifications. They are dropped here so that the exact
        // sequence compared after the run starts with this run's own 101.
        p.recorder.received.clear();
        p.doc.NotifySourceList("", 101);
        // The window is expected as soon as the notification returns, before the event loop has
        // turned. After the run the pointer must be null again, so the local copy is not used past
        // WaitForRun.
        CDlgCompareProgress* progress = p.names.Progress();
        QVERIFY(progress);
        QVERIFY(progress->isVisible());
        QVERIFY(progress->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(progress->windowTitle(), QString("画像検査中!!!"));
        QCOMPARE(progress->StopButton()->text(), QString("中止"));
        QVERIFY(p.WaitForRun());
        QVERIFY(!p.names.Progress());

        // Start, the reset with its order, then the fill.
        QCOMPARE(p.recorder.received, (Seq{{8, 101}, {8, 10}, {2, 100}, {10, 100}, {8, 4}, {9, 101}, {9, 3}, {1, 10},
                                           {8, 102}}));
        const CMatchEngine& engine = p.doc.m_engine;
        QCOMPARE(engine.m_decodedNames.size(), std::size_t(6));  // the damaged file is skipped
        QCOMPARE(p.Paths(p.names), p.ExpectedSources());
        // The near-duplicates find each other; the lone pictures stay out.
        for (const char* name : {"a1.jpg", "a2.jpg", "b1.jpg", "b2.jpg"}) QVERIFY2(p.RowOf(p.names, name) >= 0, name);
        QCOMPARE(p.RowOf(p.names, "c.jpg"), -1);

        // Each row keeps its own image number, so its own thumbnail.
        for (const ImageListRow& row : p.names.Model()->Rows()) {
            // The image number is an index into m_decodedNames and not a row number. The list
            // leaves out pictures below the threshold, so the two differ as soon as one picture is
            // missing.
            QCOMPARE(QString::fromStdString(engine.m_decodedNames[static_cast<std::size_t>(row.image)]), row.path);
            QCOMPARE(p.names.Model()->Thumbnail(row.image).size(), QSize(116, 116));
        }

        // Threshold changes refill without a new run.
        for (int threshold : {0, 50, 80, 95, 100, 101}) {
            // Changing the field alone does nothing to the list; code 102 refills it from the
            // results the engine already holds. The values include both ends, 0 and 100, and 101,
            // which no rate can reach.
            p.doc.m_threshold = threshold;
            p.doc.NotifySourceList("", 102);
            QCOMPARE(p.Paths(p.names), p.ExpectedSources());
        }
        p.doc.m_threshold = 0;
        p.doc.NotifySourceList("", 102);
        // The loop compares two results that could be wrong in the same way, so the ends are also
        // fixed by count: at 0 the six decoded pictures are listed, even those without a partner,
        // and at 101 none.
        QCOMPARE(p.names.Model()->rowCount(), 6);
        p.doc.m_threshold = 101;
        p.doc.NotifySourceList("", 102);
        QCOMPARE(p.names.Model()->rowCount(), 0);
    }

    void progressWindowFollowsTheWorker() {
        // The worker's messages, as the worker sends them, into the window.
        Panes p;
        p.doc.m_folders.clear();
        p.doc.NotifySourceList("", 101);  // no folders: the run ends at once
        QVERIFY(p.WaitForRun());
        QVERIFY(!p.names.Progress());
        QCOMPARE(p.names.Model()->rowCount(), 0);

        // A run that waits, so that the messages can be handed in one by one.
        std::atomic<bool> release{false};
        p.doc.StartWorker([&] {
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return 1;
        });
        // The window is built by hand because StartWorker was called directly, not through code
        // 101. It has to be stored in m_pProgress, since the messages are handed to the pane and
        // not to the window.
        auto* progress = new CDlgCompareProgress(&p.names, [&](int* w, int* l) { p.names.OnWorkerMessage(kMsgCancelRun, w, l); });
        p.names.m_pProgress = progress;
        progress->EnableStop(true);
        QCOMPARE(progress->PercentLine()->text(), QString("0％　終了しました..."));
        CMatchEngine& engine = p.doc.m_engine;
        auto status = [&](int code, const char* text) {
            // The engine's field and the message carry the same code, so it makes no difference
            // which of them the pane reads. The text and the code are locals of this lambda, so
            // text shown later has to come from a copy taken during the call.
            engine.m_status = code;
            std::string t = text;
            int s = code;
            p.names.OnWorkerMessage(kMsgWorkerStatus, &t, &s);
        };
        auto percent = [&](int value) {
            std::string t;
            engine.m_progress = value;
            p.names.OnWorkerMessage(kMsgWorkerProgress, &engine.m_progress, &t);
        };
        status(100, "/pics/");
        // Code 100 fills the second line and 101 the third, both possibly with a delay, hence the
        // waiting comparisons. Code 102 goes to the top line and is compared without waiting.
        status(101, "x.jpg");
        // Per-file texts are shown within 50 ms.
        QTRY_COMPARE(progress->SecondLine()->text(), QString("/pics/"));
        QTRY_COMPARE(progress->ThirdLine()->text(), QString("x.jpg"));
        // The limit is inclusive: at 80 the stop still works, at 81 it is off. The step back to 40
        // shows that the button is switched off once and not worked out anew from each value.
        percent(80);
        QVERIFY(progress->StopEnabled());
        QCOMPARE(progress->Bar()->value(), 80);
        QTRY_COMPARE(progress->PercentLine()->text(), QString("80％　終了しました..."));
        percent(81);
        QVERIFY(!progress->StopEnabled());
        percent(40);
        QVERIFY(!progress->StopEnabled());  // stays off for the rest of the run
        status(102, "一致率算出中...");
        QCOMPARE(progress->TopLine()->text(), QString("一致率算出中..."));
        QTest::keyClick(progress, Qt::Key_Escape);  // the stop is off: nothing
        QCOMPARE(engine.m_cancel.load(), 0);
        // The flag has to be set before the final status. Right after that message the test
        // expects m_pWorker to be null without a turn of the event loop, and the waiting lambda
        // must be able to return for that.
        release = true;
        status(201, "");
        QVERIFY(!p.doc.m_pWorker);
        QVERIFY(!p.names.Progress());
    }

    void stopButtonCancelsUpToEightyPercent() {
        struct Case {
            int pressAt;  // press the stop button at the first percent above this
            bool cancelled;
        };
        for (const Case c : {Case{0, true}, Case{80, false}}) {
            Panes p;
            p.doc.m_folders = {CSearchFolder{m_many.toStdString(), 0}};
            p.doc.NotifySourceList("", 101);
            CDlgCompareProgress* progress = p.names.Progress();
            QVERIFY(progress);
            bool pressed = false;
            bool enabledWhenPressed = false;
            // The bar moves inside the worker's send: the worker waits meanwhile.
            connect(progress->Bar(), &QProgressBar::valueChanged, progress, [&, progress](int v) {
                // Later changes are ignored once the button has been pressed. With pressAt 0 the
                // first value of 1 or more triggers the click; with pressAt 80 the value 80 is
                // passed over and 81 or more triggers it.
                if (pressed || v <= c.pressAt) return;
                pressed = true;
                // The state is taken before the click, because the click may change it. It is
                // compared after the run, since a failed check inside this lambda would leave the
                // lambda and not the test.
                enabledWhenPressed = progress->StopEnabled();
                QTest::mouseClick(progress->StopButton(), Qt::LeftButton);
            });
            QVERIFY(p.WaitForRun());
            QVERIFY(pressed);
            QCOMPARE(enabledWhenPressed, c.cancelled);
            // A click on the disabled button must have no effect, so the second case ends as
            // finished with rows in the list, while the first ends as cancelled with an empty one.
            QCOMPARE(p.doc.m_engine.m_status, c.cancelled ? int(kStatusCancelled) : int(kStatusFinished));
            QCOMPARE(p.names.Model()->rowCount() == 0, c.cancelled);
            QVERIFY(!p.names.Progress());
        }
    }

    void selectingASourceListsItsCandidates() {
        Panes p;
        QVERIFY(p.Run(m_dir));
        const int row = p.RowOf(p.names, "a1.jpg");
        QVERIFY(row >= 0);
        p.recorder.received.clear();
        p.Select(p.names, {row});
        const QString path = m_dir + "/a1.jpg";
        QCOMPARE(p.doc.m_sourcePath, path.toStdString());
        QCOMPARE(p.status[1], "元:" + path);
        const CMatchEngine& engine = p.doc.m_engine;
        // The row's image number is also the index into m_results, so the results and the decoded
        // names run in parallel. The row number itself would pick the wrong entry when the
        // threshold hides pictures.
        const CSourceEntry& entry = engine.m_results[static_cast<std::size_t>(p.names.Model()->Row(row).image)];
        const std::vector<CCandidate> all = engine.Candidates(entry);
        Seq expected{{2, 300}, {1, 0}, {2, 200}, {2, 202}, {2, 201}, {2, 100}, {9, 101}, {9, 3}, {10, 100}};
        // One {9, 100} is expected for each candidate, even those below the threshold. The
        // candidates are therefore announced in full, and it is the list that leaves out the low
        // ones.
        for (std::size_t i = 0; i < all.size(); ++i) expected.push_back({9, 100});
        QCOMPARE(p.recorder.received, expected);
        QVERIFY(p.sourcePreview.HasBitmap());
        QCOMPARE(p.sourcePreview.ImageSize(), QSize(320, 240));

        // Only candidates at or above the threshold, "%.1f" of the rate.
        QStringList names, rates;
        for (const CCandidate& c : all)
            if (c.rate / 100 >= 80) {
                names << QString::fromStdString(engine.m_decodedNames[static_cast<std::size_t>(c.index)]);
                rates << QString::asprintf("%.1f", c.rate * 0.01);
            }
        QVERIFY(names.contains(m_dir + "/a2.jpg"));
        QCOMPARE(p.Paths(p.candidates), names);
        QCOMPARE(p.RateTexts(), rates);

        // One candidate: its preview; two: the status text and nothing new.
        p.recorder.received.clear();
        p.Select(p.candidates, {0});
        QCOMPARE(p.recorder.Codes(10), (std::vector<int>{300, 200, 202, 201, 100}));
        QCOMPARE(p.status[2], "候補:" + names[0]);
        QVERIFY(p.candidatePreview.HasBitmap());
        p.doc.m_threshold = 0;  // refill below the threshold for a second row
        // Code 101 empties the list and each code 100 adds one candidate, so the refill is done by
        // hand without selecting the source again. Five rows are the six decoded pictures less the
        // source; leftover rows would make it more.
        p.doc.NotifyCandidateList(101);
        for (const CCandidate& c : all) p.doc.NotifyCandidateList(c, 100);
        QCOMPARE(p.candidates.Model()->rowCount(), 5);
        p.recorder.received.clear();
        p.Select(p.candidates, {0, 1});
        QCOMPARE(p.status[0], QString("複数選択の時はﾌﾟﾚﾋﾞｭｰしません"));
        QVERIFY(p.recorder.received.empty());

        // Two sources selected show nothing new; one of them alone shows it.
        p.doc.NotifySourceList("", 102);
        p.recorder.received.clear();
        // With two rows selected there is no single source to show, so not one notification may go
        // out. Narrowing the selection to row 1 then counts as a change, and the document takes
        // that row's path.
        p.Select(p.names, {0, 1});
        QVERIFY(p.recorder.received.empty());
        p.Select(p.names, {1});
        QCOMPARE(p.doc.m_sourcePath, p.names.Model()->Row(1).path.toStdString());
    }

    void candidateThresholdBoundary() {
        Panes p;
        // The names are set directly, so this test needs no files and no run. A candidate is given
        // as its rate and its index into these names.
        p.doc.m_engine.m_decodedNames = {"/x/0.jpg", "/x/1.jpg", "/x/2.jpg"};
        p.doc.NotifyCandidateList(CCandidate{7999, 1}, 100);
        p.doc.NotifyCandidateList(CCandidate{8000, 2}, 100);
        p.doc.NotifyCandidateList(CCandidate{9512, 0}, 100);
        // 7999 is dropped although "%.1f" would print it as 80.0, so the check must use the stored
        // rate and not the rounded text. The rows stay in the order of arrival: 80.0 comes before
        // 95.1.
        QCOMPARE(p.Paths(p.candidates), (QStringList{"/x/2.jpg", "/x/0.jpg"}));
        QCOMPARE(p.RateTexts(), (QStringList{"80.0", "95.1"}));
        // An image number the run does not have gives an empty path, not a crash.
        p.doc.m_threshold = 0;
        p.doc.NotifyCandidateList(CCandidate{100, 7}, 100);
        QCOMPARE(p.Paths(p.candidates).last(), QString());
    }

    void sortingTogglesTheOrder() {
        Panes p;
        QVERIFY(p.Run(m_dir));
        p.doc.m_threshold = 0;
        p.doc.NotifySourceList("", 102);
        QStringList sorted = p.Paths(p.names);
        // The expected order is by the bytes of the UTF-8 path, as strcmp gives it, and not by
        // locale or without regard to case. A collating comparison could order mixed-case or
        // accented names differently.
        std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
            return std::strcmp(a.toUtf8().constData(), b.toUtf8().constData()) < 0;
        });
        QStringList reversed(sorted.rbegin(), sorted.rend());
        QHeaderView* header = p.names.DetailsView()->header();
        // Mode 3 brings up the details view, whose header is clicked next. The click lands 5
        // pixels inside the left edge of column 0; the first one must give ascending order and the
        // second the reverse.
        p.doc.NotifySourceList("", 3);
        const int click = header->sectionViewportPosition(0) + 5;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(click, header->height() / 2));
        QCOMPARE(p.Paths(p.names), sorted);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(click, header->height() / 2));
        QCOMPARE(p.Paths(p.names), reversed);

        // Candidates: the rate column twice reverses the rates; the selection
        // stays on its row.
        p.Select(p.names, {0});
        QVERIFY(p.candidates.Model()->rowCount() >= 3);
        p.Select(p.candidates, {1});
        const QString selected = p.candidates.FirstSelectedPath();
        p.candidates.Sort(1);
        QStringList first = p.RateTexts();
        p.candidates.Sort(1);
        QStringList second = p.RateTexts();
        // Texts are compared and not paths, so candidates with equal rates cannot break the test:
        // whichever of them comes first, the reversed list of texts is the same.
        std::reverse(second.begin(), second.end());
        QCOMPARE(first, second);
        auto numbers = [](const QStringList& l) {
            std::vector<double> v;
            // The texts are turned into numbers before the order is checked, because as text
            // "100.0" would sort before "80.0". Either direction is accepted, since the mirror
            // check above has already covered the toggling.
            for (const QString& s : l) v.push_back(s.toDouble());
            return v;
        };
        const std::vector<double> ascending = numbers(p.RateTexts());
        QVERIFY(std::is_sorted(ascending.begin(), ascending.end()) ||
                std::is_sorted(ascending.rbegin(), ascending.rend()));
        // The selection is compared by path. After sorting, the same file may sit in another row,
        // so a selection kept by row number would now name a different picture.
        QCOMPARE(p.candidates.FirstSelectedPath(), selected);
        p.candidates.Sort(0);
        std::vector<int> images;
        // For the candidates' first column the order is checked by image number and not by the
        // text of the path, and either direction passes.
        for (const ImageListRow& r : p.candidates.Model()->Rows()) images.push_back(r.image);
        QVERIFY(std::is_sorted(images.rbegin(), images.rend()) || std::is_sorted(images.begin(), images.end()));
    }

    void viewModes() {
        Panes p;
        QVERIFY(p.Run(m_dir));
        // For the details mode the icon, grid and flow entries are not read, since those checks
        // run for the icon view alone. The grid size is not compared in mode 1 either.
        struct Mode {
            int mode;
            bool details;
            QSize icon, grid;
            QListView::Flow flow;
        };
        // Thumbnails and large icons come again after the list's top-to-bottom flow.
        const Mode modes[] = {{0, false, {32, 32}, {62, 62}, QListView::LeftToRight},
                              {1, false, {16, 16}, {}, QListView::LeftToRight},
                              {2, false, {16, 16}, {}, QListView::TopToBottom},
                              {3, true, {16, 16}, {}, QListView::TopToBottom},
                              {4, false, {116, 116}, {126, 146}, QListView::LeftToRight},
                              {2, false, {16, 16}, {}, QListView::TopToBottom},
                              {0, false, {32, 32}, {62, 62}, QListView::LeftToRight}};
        for (CListPane* pane : {static_cast<CListPane*>(&p.names), static_cast<CListPane*>(&p.candidates)}) {
            // A selected source is needed for both rounds: it gives the name list the selection
            // that is checked below and fills the candidate list, in which nothing is selected.
            p.Select(p.names, {0});
            for (const Mode& m : modes) {
                if (pane == &p.names) p.doc.NotifySourceList("", m.mode);
                else p.doc.NotifyCandidateList(m.mode);
                QCOMPARE(pane->ViewMode(), m.mode);
                QCOMPARE(pane->CurrentView() == pane->DetailsView(), m.details);
                QVERIFY(pane->CurrentView()->isVisible());
                if (!m.details) {
                    QCOMPARE(pane->IconView()->iconSize(), m.icon);
                    if (m.mode != 1) QCOMPARE(pane->IconView()->gridSize(), m.grid);
                    QCOMPARE(pane->IconView()->viewMode() == QListView::IconMode, m.mode == 0 || m.mode == 4);
                    QCOMPARE(pane->IconView()->flow(), m.flow);
                    QVERIFY(pane->IconView()->isWrapping());
                }
                if (pane->Model()->rowCount() == 0) continue;
                const QPixmap pm = pane->Model()->index(0, 0).data(Qt::DecorationRole).value<QPixmap>();
                // The picture handed out by the model must change its size with the mode: 116
                // pixels in mode 4, 32 in mode 0 and 16 in the others. The icon size of the view
                // alone would not show a model left at the old size.
                QCOMPARE(pm.size(), m.mode == 4 ? QSize(116, 116) : m.mode == 0 ? QSize(32, 32) : QSize(16, 16));
                // The selection is shared by the views of a pane.
                QCOMPARE(pane->SelectedRows().isEmpty(), pane == &p.candidates);
            }
        }
        // Thumbnails: the black margins are masked, the picture is not.
        const QImage cell = p.names.Model()->Thumbnail(0).toImage();
        // The point 58, 58 is the middle of the 116 x 116 cell, where the picture lies, so it must
        // be opaque. The count below then asks for at least one fully transparent pixel somewhere
        // in the cell.
        QCOMPARE(qAlpha(cell.pixel(58, 58)), 255);
        int transparent = 0;
        for (int y = 0; y < 116; ++y)
            for (int x = 0; x < 116; ++x) transparent += qAlpha(cell.pixel(x, y)) == 0;
        QVERIFY(transparent > 0);
    }

    // The right button: released where it was pressed, the context menu;
    // moved while held, a drag of the selection and no menu.
    void rightButtonDragsOrOpensTheMenu() {
        Panes p;
        QVERIFY(p.Run(m_dir));
        QStringList dragged;
        // The hook receives the paths of a drag, so the test can look at them. It refers to a
        // local of this test and is therefore taken off again at the end.
        SetDragHook([&](const QStringList& paths) { dragged = paths; });
        int menus = 0;
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&] {
            // An open menu can run an event loop of its own and hold up the test. A timer still
            // fires inside such a loop, so it counts the popup and closes it, which lets the
            // release call return.
            if (QWidget* popup = QApplication::activePopupWidget()) {
                ++menus;
                popup->close();
            }
        });
        closer.start(5);
        p.Select(p.names, {0});
        for (CListPane* pane : {static_cast<CListPane*>(&p.names), static_cast<CListPane*>(&p.candidates)}) {
            // Mode 3 uses the tree view and mode 4 the icon view. These are different widgets with
            // their own mouse handling, so both ways are tried in each pane.
            for (int mode : {3, 4}) {
                if (pane == &p.names) p.doc.NotifySourceList("", mode);
                else p.doc.NotifyCandidateList(mode);
                QAbstractItemView* view = pane->CurrentView();
                QWidget* vp = view->viewport();
                const QPoint at = view->visualRect(pane->Model()->index(0, 0)).center();
                menus = 0;
                dragged.clear();
                QTest::mousePress(vp, Qt::RightButton, {}, at);
                QTest::qWait(20);
                QCOMPARE(menus, 0);  // not on the press
                QTest::mouseRelease(vp, Qt::RightButton, {}, at);
                QTRY_COMPARE(menus, 1);
                QVERIFY(dragged.isEmpty());

                QTest::mousePress(vp, Qt::RightButton, {}, at);
                // Two pixels beyond the platform's drag distance are enough to count as a drag.
                // The paths are compared before the release, so the drag must begin on the move
                // itself.
                QTest::mouseMove(vp, at + QPoint(QApplication::startDragDistance() + 2, 0));
                QCOMPARE(dragged, QStringList{pane->Model()->Row(0).path});
                QTest::mouseRelease(vp, Qt::RightButton, {}, at + QPoint(QApplication::startDragDistance() + 2, 0));
                QTest::qWait(20);
                // The count is still 1 from the click before. A menu opened after the drag would
                // raise it to 2 within the 20 ms, about four ticks of the timer.
                QCOMPARE(menus, 1);
            }
        }
        SetDragHook(nullptr);
    }

    // With a vertical scroll bar the rate column stays whole: the name gives way.
    void rateColumnBesideTheScrollBar() {
        const QString dir = test::Home() + "/copies";
        QDir().mkpath(dir);
        for (int i = 0; i < 30; ++i) Pattern(5, 120, 90).save(dir + QString("/c%1.jpg").arg(i, 2, 10, QChar('0')), "JPG");
        Panes p;
        QVERIFY(p.Run(dir));
        p.Select(p.names, {0});
        QTreeView* details = p.candidates.DetailsView();
        // Thirty equal pictures give the first one up to 29 candidates. Twenty rows are enough to
        // overflow a pane 150 pixels high and so force the scroll bar.
        QVERIFY(p.candidates.Model()->rowCount() >= 20);
        p.candidates.resize(300, 150);
        QTRY_VERIFY(details->verticalScrollBar()->isVisible());
        QCOMPARE(details->columnWidth(1), 60);
        // The scroll bar takes its width from the viewport. In a pane 300 wide, 60 for the rate
        // leaves less than 240 for the name, so the name column has to shrink below its usual
        // width.
        QTRY_VERIFY(details->columnWidth(0) + details->columnWidth(1) <= details->viewport()->width());
        // Room again: the name column has its width back.
        p.candidates.resize(600, 1000);
        QTRY_COMPARE(details->columnWidth(0), 240);
    }

    // Page Down, Page Up, Home and End move through the list in every mode.
    void pageKeysInEveryMode() {
        const QString dir = test::Home() + "/pages";
        QDir().mkpath(dir);
        for (int i = 0; i < 12; ++i) Pattern(7, 120, 90).save(dir + QString("/p%1.jpg").arg(i, 2, 10, QChar('0')), "JPG");
        Panes p;
        QVERIFY(p.Run(dir));
        QVERIFY(p.names.Model()->rowCount() >= 12);
        p.names.resize(300, 200);
        const int last = p.names.Model()->rowCount() - 1;
        for (int mode : {0, 1, 2, 3, 4}) {
            p.doc.NotifySourceList("", mode);
            QAbstractItemView* view = p.names.CurrentView();
            view->setFocus();
            p.Select(p.names, {0});
            QTest::keyClick(view, Qt::Key_PageDown);
            // How far a page reaches depends on the cell size of the mode, so the test asks just
            // for movement in the right direction. For End and Home the exact row is known and is
            // compared.
            const int down = view->currentIndex().row();
            QVERIFY2(down > 0, qPrintable(QString("mode %1").arg(mode)));
            QTest::keyClick(view, Qt::Key_PageUp);
            QVERIFY2(view->currentIndex().row() < down, qPrintable(QString("mode %1").arg(mode)));
            QTest::keyClick(view, Qt::Key_End);
            QCOMPARE(view->currentIndex().row(), last);
            QTest::keyClick(view, Qt::Key_Home);
            QCOMPARE(view->currentIndex().row(), 0);
        }
    }

    void missingAndReplacedFiles() {
        const QString dir = CopyOfPairs("gone");
        QVERIFY(QFileInfo::exists(dir + "/b2.jpg"));
        Panes p;
        QVERIFY(p.Run(dir));
        p.doc.m_threshold = 0;
        p.doc.NotifySourceList("", 102);

        // A source removed by another program: marked deleted.
        QFile::remove(dir + "/a1.jpg");
        const int gone = p.RowOf(p.names, "a1.jpg");
        p.Select(p.names, {gone});
        // A missing source makes the document point at the placeholder picture instead of the old
        // path. Code that wants to know whether the shown source is gone can compare these two
        // fields.
        QCOMPARE(p.doc.m_sourcePath, p.doc.m_deletedImagePath);
        QCOMPARE(p.status[1], QString("元:削除済み"));
        QCOMPARE(p.candidates.Model()->rowCount(), 0);
        QVERIFY(p.names.Model()->Row(gone).deleted);
        QCOMPARE(p.names.Model()->rowCount(), 4);  // the row stays

        // A candidate removed: the placeholder picture.
        const int b1 = p.RowOf(p.names, "b1.jpg");
        p.Select(p.names, {b1});
        // The three candidates of b1 are a1, a2 and b2. The file a1.jpg is already gone, yet it is
        // still listed, because the candidates come from the results of the run and not from a new
        // look at the folder.
        QCOMPARE(p.candidates.Model()->rowCount(), 3);
        QFile::remove(dir + "/a2.jpg");
        p.Select(p.candidates, {p.RowOf(p.candidates, "a2.jpg")});
        QCOMPARE(p.doc.m_candidatePath, p.doc.m_deletedImagePath);
        QCOMPARE(p.status[2], QString("候補:削除済み"));
        QVERIFY(p.candidatePreview.HasBitmap() == QFile::exists(QString::fromStdString(p.doc.m_deletedImagePath)));

        // A source replaced by a file that no longer decodes: the preview
        // loses its picture, the candidate list and status stay.
        test::WriteFile(dir + "/b2.jpg", "garbage");
        const QString statusBefore = p.status[1];
        const QStringList candidatesBefore = p.Paths(p.candidates);
        p.Select(p.names, {p.RowOf(p.names, "b2.jpg")});
        QVERIFY(!p.sourcePreview.HasBitmap());
        QCOMPARE(p.status[1], statusBefore);
        QCOMPARE(p.Paths(p.candidates), candidatesBefore);

        // Replaced by another picture: shown as it now is.
        Pattern(2, 300, 40).save(dir + "/b2.jpg", "JPG");
        // Row b2 is already selected, so selecting it again would be no change. Going to b1 and
        // back makes the pane load the file once more, and 300 x 40 can come from the new picture
        // alone, as the old one was 300 x 150.
        p.Select(p.names, {p.RowOf(p.names, "b1.jpg")});
        p.Select(p.names, {p.RowOf(p.names, "b2.jpg")});
        QCOMPARE(p.sourcePreview.ImageSize(), QSize(300, 40));
    }

    void deletingToTheTrash() {
        const QString dir = CopyOfPairs("trash-run");
        QVERIFY(QFileInfo::exists(dir + "/b2.jpg"));
        Panes p;
        QVERIFY(p.Run(dir));
        p.doc.m_threshold = 0;
        p.doc.NotifySourceList("", 102);
        p.Select(p.names, {p.RowOf(p.names, "a1.jpg")});
        const int a2 = p.RowOf(p.candidates, "a2.jpg");
        p.Select(p.candidates, {a2});
        p.candidates.DetailsView()->setFocus();

        // Delete key, Cancel: nothing changes.
        test::MessageRecorder boxes;
        // The recorder takes down the text of each message box and supplies the answer set here,
        // so no box waits for a user. The texts add up, which is why they are cleared before a
        // later count.
        boxes.answer = MsgResult::Cancel;
        QTest::keyClick(p.candidates.CurrentView(), Qt::Key_Delete);
        QCOMPARE(boxes.texts, QStringList{"選択されたﾌｧｲﾙをｺﾞﾐ箱に移してよろしいですか？？"});
        QVERIFY(QFile::exists(dir + "/a2.jpg"));
        QCOMPARE(p.doc.m_candidatePath, (dir + "/a2.jpg").toStdString());

        // OK: into the trash, with its restore information.
        boxes.answer = MsgResult::Ok;
        QTest::keyClick(p.candidates.CurrentView(), Qt::Key_Delete);
        QVERIFY(!QFile::exists(dir + "/a2.jpg"));
        // The trash has the layout of the freedesktop.org specification: the file goes to "files"
        // and a description with the original path to "info", under the same name with
        // ".trashinfo" added. The path is percent-encoded except for its slashes.
        const QString trash = test::Home() + "/data/Trash";
        QVERIFY(QFile::exists(trash + "/files/a2.jpg"));
        QFile info(trash + "/info/a2.jpg.trashinfo");
        QVERIFY(info.open(QIODevice::ReadOnly));
        QVERIFY(info.readAll().contains("Path=" + QUrl::toPercentEncoding(dir + "/a2.jpg", "/")));
        QCOMPARE(p.status[2], QString("候補:削除済み"));
        QCOMPARE(p.doc.m_candidatePath, p.doc.m_deletedImagePath);
        QVERIFY(p.candidates.Model()->Row(a2).deleted);

        // The candidate preview's delete: no question; a second press does nothing.
        p.Select(p.candidates, {p.RowOf(p.candidates, "b1.jpg")});
        boxes.texts.clear();
        QVERIFY(p.candidatePreview.OnCmdMsg(ID_CAND_PREVIEW_DELETE, nullptr));
        QVERIFY(boxes.texts.isEmpty());
        QVERIFY(!QFile::exists(dir + "/b1.jpg"));
        QCOMPARE(p.status[2], QString("候補:削除済み"));
        // After the first delete the document's candidate is the placeholder. The command is still
        // answered as handled, but it must not try to move the placeholder picture to the trash.
        QVERIFY(p.candidatePreview.OnCmdMsg(ID_CAND_PREVIEW_DELETE, nullptr));
        QVERIFY(boxes.texts.isEmpty());

        // A failed move keeps everything and says so.
        p.Select(p.candidates, {p.RowOf(p.candidates, "b2.jpg")});
        // The rename comes after the selection, so the document still holds the old path and the
        // move finds nothing there. On failure that path is kept and the file is not shown as
        // deleted.
        QFile::rename(dir + "/b2.jpg", dir + "/b2.moved");  // another program took it
        QVERIFY(p.candidatePreview.OnCmdMsg(ID_CAND_PREVIEW_DELETE, nullptr));
        QCOMPARE(boxes.texts, QStringList{"ｺﾞﾐ箱移動に失敗...?"});
        QCOMPARE(p.doc.m_candidatePath, (dir + "/b2.jpg").toStdString());

        // The source list's delete: the source is marked deleted.
        boxes.texts.clear();
        p.Select(p.names, {p.RowOf(p.names, "a1.jpg")});
        QVERIFY(p.names.OnCmdMsg(ID_SOURCE_DELETE, nullptr));
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY(!QFile::exists(dir + "/a1.jpg"));
        QCOMPARE(p.status[1], QString("元:削除済み"));
        QCOMPARE(p.candidates.Model()->rowCount(), 0);
        // Cancelled question on the source list: unchanged.
        boxes.answer = MsgResult::Cancel;
        p.Select(p.names, {p.RowOf(p.names, "a1.jpg")});
        const std::string shown = p.doc.m_sourcePath;
        p.names.OnCmdMsg(ID_SOURCE_DELETE, nullptr);
        QCOMPARE(p.doc.m_sourcePath, shown);
    }

    // Names that are not UTF-8 or that hold a tab and a newline: listed with
    // their thumbnails, shown in the previews and moved to the trash.
    void namesThatAreNotText() {
        const std::string dir = (test::Home() + "/hostile").toStdString();
        QDir(QString::fromStdString(dir)).removeRecursively();
        QDir().mkpath(QString::fromStdString(dir));
        const std::string latin1 = dir + "/caf\xE9.jpg", controls = dir + "/tab\there\nnew.jpg";
        QVERIFY(QFile::copy(m_dir + "/a1.jpg", QString::fromStdString(dir) + "/plain1"));
        QVERIFY(QFile::copy(m_dir + "/a2.jpg", QString::fromStdString(dir) + "/plain2"));
        // The files are copied under plain names first and then renamed through the C library,
        // which takes the bytes of a name as they are. A conversion through QString could alter
        // the byte E9, which is not valid UTF-8 here.
        QVERIFY(std::rename((dir + "/plain1").c_str(), latin1.c_str()) == 0);
        QVERIFY(std::rename((dir + "/plain2").c_str(), controls.c_str()) == 0);

        Panes p;
        p.doc.m_folders = {CSearchFolder{dir, 0}};
        p.doc.NotifySourceList("", 101);
        QVERIFY(p.WaitForRun());
        QCOMPARE(p.names.Model()->rowCount(), 2);
        std::vector<std::string> listed;
        for (const ImageListRow& row : p.names.Model()->Rows()) {
            // PathFromQt turns the path in the row back into the bytes of the file system. Both
            // names must survive the way through QString and back unchanged, or the file could not
            // be opened or moved later.
            listed.push_back(PathFromQt(row.path));
            QCOMPARE(p.names.Model()->Thumbnail(row.image).size(), QSize(116, 116));
        }
        std::sort(listed.begin(), listed.end());
        QCOMPARE(listed, (std::vector<std::string>{latin1, controls}));

        const auto rowOf = [](const CListPane& pane, const std::string& path) {
            const auto& rows = pane.Model()->Rows();
            // Compares the complete path byte for byte, unlike RowOf, which looks at the end of a
            // QString. A name that was changed in conversion gives -1 here and does not pass for a
            // match.
            for (std::size_t i = 0; i < rows.size(); ++i)
                if (PathFromQt(rows[i].path) == path) return static_cast<int>(i);
            return -1;
        };
        p.Select(p.names, {rowOf(p.names, latin1)});
        QCOMPARE(p.doc.m_sourcePath, latin1);
        QCOMPARE(p.sourcePreview.ImageSize(), QSize(320, 240));  // not the deleted picture
        QVERIFY(!p.status[1].contains("削除済み"));
        p.Select(p.candidates, {rowOf(p.candidates, controls)});
        QCOMPARE(p.doc.m_candidatePath, controls);
        QCOMPARE(p.candidatePreview.ImageSize(), QSize(320, 240));

        test::MessageRecorder boxes;
        QVERIFY(p.candidatePreview.OnCmdMsg(ID_CAND_PREVIEW_DELETE, nullptr));
        QVERIFY(boxes.texts.isEmpty());
        QCOMPARE(p.status[2], QString("候補:削除済み"));
        struct stat st {};
        // lstat takes the exact bytes and reports on the entry itself, so the test does not depend
        // on the conversion of names that it is meant to check.
        QVERIFY(::lstat(controls.c_str(), &st) != 0);
        const std::string trash = (test::Home() + "/data/Trash").toStdString();
        QVERIFY(::lstat((trash + "/files/tab\there\nnew.jpg").c_str(), &st) == 0);
        std::ifstream in(trash + "/info/tab\there\nnew.jpg.trashinfo");
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A newline in a name would break the Path entry into two lines if written as it is.
        // Percent-encoding turns it into %0A and the tab into %09, so the entry stays on one line
        // and can be read back.
        QVERIFY2(text.find("Path=" + QUrl::toPercentEncoding(QByteArray::fromStdString(controls), "/").toStdString()) !=
                     std::string::npos,
                 text.c_str());

        boxes.answer = MsgResult::Ok;
        p.Select(p.names, {rowOf(p.names, latin1)});
        QVERIFY(p.names.OnCmdMsg(ID_SOURCE_DELETE, nullptr));
        QCOMPARE(boxes.texts.size(), 1);  // the question only
        QVERIFY(::lstat(latin1.c_str(), &st) != 0);
        QVERIFY(::lstat((trash + "/files/caf\xE9.jpg").c_str(), &st) == 0);
    }

    void commandsNeedASelection() {
        Panes p;
        for (int id : {ID_SOURCE_SHOW, ID_SOURCE_DELETE}) {
            CCmdUI ui;
            // With a CCmdUI the call asks for the state of the command; with a null pointer, as in
            // the deleting tests, it carries the command out. The answer true means that the pane
            // knows the command, even while it is disabled.
            QVERIFY(p.names.OnCmdMsg(id, &ui));
            QVERIFY(!ui.enabled);
        }
        for (int id : {ID_CAND_SHOW, ID_RESULT_DELETE}) {
            CCmdUI ui;
            QVERIFY(p.candidates.OnCmdMsg(id, &ui));
            QVERIFY(!ui.enabled);
        }
        QVERIFY(p.Run(m_dir));
        p.Select(p.names, {0});
        // A new CCmdUI is used for each question but the last, so an enabled flag cannot linger
        // from an earlier one. The last call looks at the return value alone: false leaves the
        // command to others.
        CCmdUI ui;
        p.names.OnCmdMsg(ID_SOURCE_DELETE, &ui);
        QVERIFY(ui.enabled);
        QVERIFY(!p.names.OnCmdMsg(ID_RESULT_DELETE, &ui));  // the candidate list's command
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included here,
// after the definition, or the meta-object that QtTest uses to find the test slots would be
// missing at link time.
TESSARA_GUI_TEST_MAIN(ListsTest)
#include "lists_test.moc"
