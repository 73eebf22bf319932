// SPDX-License-Identifier: MIT
// The preview panes: fitting with the grey band, full size with scroll bars,
// toggling, size changes and failed loads.
#include <QScrollBar>

#include "GuiTestSupport.h"
#include "ui/CommandIds.h"
#include "panes/PreviewViews.h"

using namespace tessara;

namespace {

const QRgb kBand = qRgb(230, 230, 230);

struct Previews {
    CTessaraDoc doc;
    CTessaraView source;
    CSecondView candidate;
    Previews() {
        doc.AddView(&source);
        doc.AddView(&candidate);
        for (CPreviewBase* v : {static_cast<CPreviewBase*>(&source), static_cast<CPreviewBase*>(&candidate)}) {
            v->setFrameShape(QFrame::NoFrame);
            v->resize(200, 150);
            v->show();
        }
        QTest::qWait(1);
        doc.UpdateAllViewsInitial();
    }
    bool Load(CPreviewBase& pane, const QString& path) {
        if (&pane == &source) {
            doc.m_sourcePath = path.toStdString();
            return doc.LoadSourcePreview(doc.m_sourcePath) == 1;
        }
        doc.m_candidatePath = path.toStdString();
        return doc.LoadCandidatePreview(doc.m_candidatePath) == 1;
    }
};

}  // namespace

class PreviewsTest : public QObject {
    Q_OBJECT
    QString m_dir;

    QString Picture(const char* name, int w, int h) {
        // Red left half, blue right half: the scaled picture is easy to find.
        QImage img(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) img.setPixel(x, y, x < w / 2 ? qRgb(220, 30, 30) : qRgb(30, 30, 220));
        const QString path = m_dir + "/" + name;
        img.save(path, "PNG");
        img.save(path + ".jpg", "JPG", 95);
        return path + ".jpg";
    }

private slots:
    void initTestCase() {
        m_dir = test::Home() + "/previews";
        QDir().mkpath(m_dir);
    }
    void init() { test::FreshProfile(QTest::currentTestFunction()); }

    void fittedAndFullSize() {
        Previews p;
        const QString wide = Picture("wide", 400, 100);
        QVERIFY(p.Load(p.source, wide));
        QCOMPARE(p.source.ImageSize(), QSize(400, 100));
        // Fitted: the pane's size, the picture across the width, grey below.
        QCOMPARE(p.source.DisplaySize(), QSize(200, 150));
        const QImage& bm = p.source.Bitmap();
        QCOMPARE(bm.size(), QSize(200, 150));
        QCOMPARE(CPreviewBase::FittedSize({200, 150}, {400, 100}), QSize(200, 50));
        QVERIFY(qRed(bm.pixel(20, 25)) > 150);
        QVERIFY(qBlue(bm.pixel(180, 25)) > 150);
        QCOMPARE(bm.pixel(100, 100), kBand);
        QCOMPARE(p.source.horizontalScrollBar()->maximum(), 0);
        QCOMPARE(p.source.verticalScrollBar()->maximum(), 0);

        // A click: full size with scroll bars, page half and line a fiftieth.
        QTest::mouseClick(p.source.viewport(), Qt::LeftButton);
        QCOMPARE(p.doc.m_shrinkSource, 0);
        QCOMPARE(p.source.Bitmap().size(), QSize(400, 100));
        QScrollBar* h = p.source.horizontalScrollBar();
        QVERIFY(h->maximum() > 0);
        QCOMPARE(h->pageStep(), 200);
        QCOMPARE(h->singleStep(), 8);
        // The context menu's command toggles back.
        QVERIFY(p.source.OnCmdMsg(ID_SOURCE_PREVIEW_TOGGLE, nullptr));
        QCOMPARE(p.doc.m_shrinkSource, 1);
        QCOMPARE(p.source.Bitmap().size(), QSize(200, 150));

        // A tall picture leaves the band to the right.
        const QString tall = Picture("tall", 100, 600);
        QVERIFY(p.Load(p.candidate, tall));
        QCOMPARE(CPreviewBase::FittedSize(p.candidate.DisplaySize(), {100, 600}), QSize(25, 150));
        QCOMPARE(p.candidate.Bitmap().pixel(100, 75), kBand);
        QVERIFY(qRed(p.candidate.Bitmap().pixel(5, 75)) > 150);

        // Smaller than the pane: shown 1:1 whatever the switch.
        const QString small = Picture("small", 60, 40);
        for (int shrink : {1, 0}) {
            p.doc.m_shrinkCandidate = shrink;
            QVERIFY(p.Load(p.candidate, small));
            QCOMPARE(p.candidate.Bitmap().size(), QSize(60, 40));
        }
    }

    void sizeChangesRefitEachPane() {
        Previews p;
        QVERIFY(p.Load(p.source, Picture("s", 800, 400)));
        QVERIFY(p.Load(p.candidate, Picture("c", 300, 900)));
        // Each pane kept its own copy although both loads share one buffer.
        p.source.resize(400, 300);
        p.candidate.resize(400, 300);
        QCOMPARE(p.source.Bitmap().size(), QSize(400, 300));
        QCOMPARE(CPreviewBase::FittedSize(p.source.DisplaySize(), p.source.ImageSize()), QSize(400, 200));
        QCOMPARE(CPreviewBase::FittedSize(p.candidate.DisplaySize(), p.candidate.ImageSize()), QSize(100, 300));
        QCOMPARE(p.source.Bitmap().pixel(200, 250), kBand);
        QCOMPARE(p.candidate.Bitmap().pixel(200, 150), kBand);
        // A size of 0 (minimised) changes nothing.
        const QImage before = p.source.Bitmap();
        QResizeEvent zero(QSize(0, 300), QSize(400, 300));
        QApplication::sendEvent(p.source.viewport(), &zero);
        QCOMPARE(p.source.Bitmap(), before);
    }

    void failedLoadsAndEmptyPanes() {
        Previews p;
        QVERIFY(p.Load(p.source, Picture("ok", 300, 300)));
        QVERIFY(p.source.HasBitmap());
        // A file that does not decode: the bitmap is gone (300 came first).
        test::WriteFile(m_dir + "/bad.jpg", "not a picture");
        QVERIFY(!p.Load(p.source, m_dir + "/bad.jpg"));
        QVERIFY(!p.source.HasBitmap());
        QCOMPARE(p.source.ImageSize(), QSize(300, 300));  // the old picture stays converted
        // The JPEG-only setting refuses before the first code.
        QVERIFY(p.Load(p.candidate, Picture("ok2", 90, 90)));
        const QString png = m_dir + "/ok2";
        Profile::WriteProfileInt("Settings", "jpegOK", 1);
        test::MessageRecorder boxes;
        QVERIFY(!p.Load(p.candidate, png));
        QCOMPARE(boxes.texts, QStringList{"このﾌｧｲﾙはJPEGﾌｧｲﾙではありません"});
        QVERIFY(p.candidate.HasBitmap());
        // An empty path paints nothing: the pane grabs as its background.
        p.doc.m_sourcePath.clear();
        const QImage shot = p.source.viewport()->grab().toImage();
        QCOMPARE(shot.pixel(10, 10), p.source.viewport()->palette().color(QPalette::Base).rgb());
    }
};

TESSARA_GUI_TEST_MAIN(PreviewsTest)
#include "previews_test.moc"
