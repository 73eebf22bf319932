// SPDX-License-Identifier: MIT
// The tool windows on real widgets, offscreen: camera-information search over
// generated JPEGs with crafted Exif blocks, the similar-image search end to
// end, and the wizard with its ".pxl" file list.
#include <QBuffer>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "exif/DlgExif.h"
#include "exif/DlgExifProgress.h"
#include "exif/TiffFixture.h"
#include "gui/GuiTestSupport.h"
#include "imageio/ImageTool.h"
#include "similar/DlgFindJpeg.h"
#include "similar/DlgFindProgress.h"
#include "similar/MarkThumbnail.h"
#include "similar/ToolWindows.h"
#include "similar/WizProSeet.h"

using namespace tessara;
using namespace tessara::test;

namespace {

// Drives the camera-information window, the similar-image window and the wizard as a user would,
// against small picture files written on the spot. The helpers build the JPEGs and read result
// rows back; the window tests start from a fresh profile, so stored settings come only from the
// test itself. Searches run on a worker held by the document: a test starts one, then lets events
// run until the window reports its end and the worker pointer is null, and only then reads rows. A
// row's tag is the index of its entry in the window's own records, which is how displayed texts
// are checked against data.
struct ExifSpec {
    std::string make, model, date;
    // Brace lists in the tests rely on this field order: make, model, date, exposure numerator and
    // denominator, flash, ISO. Trailing fields left out give 1/60 second, no flash and ISO 100.
    std::uint32_t expNum = 1, expDen = 60;
    int flash = 0;
    int iso = 100;
};

// Writes the picture in memory as a JPEG of quality 95. Different colours, sizes and patterns give
// pictures that a comparison can tell apart, while equal arguments give equal bytes, which the
// sorting test uses for its ties.
QByteArray PlainJpeg(QColor colour, int w = 64, int h = 48, int pattern = 0) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Pattern 0 is a ramp from left to right: at width 64, x = 32 gives 32 * 255 / 64 =
            // 127. Another pattern gives a chequerboard of 8 pixel squares with the values 0 and
            // 255.
            const int v = pattern == 0 ? (x * 255 / w) : ((x / 8 + y / 8) % 2) * 255;
            // Averaging with the colour keeps each channel within 0 to 255: red 200 with v = 127
            // becomes 163. Blue is left as given, so the pattern shows in red and green alone.
            image.setPixel(x, y, qRgb((colour.red() + v) / 2, (colour.green() + v / 2) / 2, colour.blue()));
        }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    return bytes;
}

// A decodable JPEG whose APP1 block carries the given Exif fields.
QByteArray ExifJpeg(const ExifSpec& s, QColor colour = QColor(90, 140, 200)) {
    fixture::Tiff t(true);
    t.ifd0 = {t.Text(0x010F, s.make), t.Text(0x0110, s.model)};
    // These are the standard Exif tags for exposure time, ISO speed, original date and flash. The
    // exposure goes in unreduced, so a test can check that the reader shortens the fraction.
    t.exif = {t.Rational(0x829A, s.expNum, s.expDen), t.Short(0x8827, std::uint16_t(s.iso)),
              t.Text(0x9003, s.date), t.Short(0x9209, std::uint16_t(s.flash))};
    const fixture::Bytes tiff = t.Build();
    QByteArray app1;
    // The segment length counts its own two bytes and the six bytes of "Exif" with two zeros, but
    // not the FF E1 marker. A TIFF block of 200 bytes therefore gives 208, written high byte first
    // as 00 D0.
    const int len = int(tiff.size()) + 8;
    app1.append(char(0xFF)).append(char(0xE1)).append(char(len >> 8)).append(char(len & 0xFF));
    app1.append("Exif", 4).append('\0').append('\0');
    app1.append(reinterpret_cast<const char*>(tiff.data()), int(tiff.size()));
    QByteArray jpeg = PlainJpeg(colour);
    // Offset 2 is just behind the FF D8 start marker. The block thus stands ahead of the segments
    // Qt wrote, and the picture data behind it stays as it was.
    jpeg.insert(2, app1);
    return jpeg;
}

// Removes what an earlier run left under that name before making the folder, so row counts depend
// on this test's files alone. The result ends in a slash, and callers append file names directly.
QString Folder(const QString& name) {
    const QString dir = Home() + "/" + name + "/";
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    return dir;
}

// Row texts of the file name (last path part) -> column text.
QMap<QString, QString> ByName(const CToolResultList* list, int column) {
    // Two rows with the same file name collapse into one entry, the later row winning. A file that
    // is not listed reads as empty text, so an expected empty text does not prove that the row
    // exists.
    QMap<QString, QString> out;
    for (int r = 0; r < list->RowCount(); ++r)
        out[QFileInfo(list->Row(r).texts.value(0)).fileName()] = list->Row(r).texts.value(column);
    return out;
}

// The owners' indexes of the rows, top down.
std::vector<int> Tags(const CToolResultList* list) {
    std::vector<int> tags;
    for (int r = 0; r < list->RowCount(); ++r) tags.push_back(list->Row(r).tag);
    return tags;
}

// Sends a real mouse click to the middle of the section, away from the edges where a drag would
// resize it. The header must be on screen, so the list has to be in details mode, and the column
// must exist.
void ClickHeader(CToolResultList* list, int column) {
    QHeaderView* header = list->Details()->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                             header->height() / 2));
}

// Whether the rows are ordered by key that way, and rows of equal keys kept
// in their order before; ties counts the neighbours with equal keys.
bool SortedFrom(const CToolResultList* list, const std::vector<int>& before, const std::function<double(int)>& key,
                bool descending, int* ties = nullptr) {
    const std::vector<int> now = Tags(list);
    if (now.size() != before.size()) return false;
    auto place = [&](int tag) { return std::find(before.begin(), before.end(), tag) - before.begin(); };
    int equal = 0;
    // Comparing neighbours is enough: once the keys are in order, equal keys stand together. With
    // before = 0,1,2,3 and keys 5,7,5,7, descending must give 1,3,0,2 with two ties; 3,1,0,2 is
    // refused because 3 stood behind 1. A run of three equal keys counts as two ties.
    for (std::size_t r = 1; r < now.size(); ++r) {
        const double a = key(now[r - 1]), b = key(now[r]);
        if (descending ? a < b : a > b) return false;
        if (a == b && place(now[r - 1]) > place(now[r])) return false;
        equal += a == b;
    }
    // Written on success only; after a failed check the caller's count keeps its former value.
    if (ties) *ties = equal;
    return true;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase() once before
// the others. A slot whose name ends in _data supplies the rows for the slot of the same name and
// is not a test itself.
class ToolWindowsTest : public QObject {
    Q_OBJECT

private:
    // Ends in a slash. Several tests search this folder and count its four files, so a test that
    // needs other files makes a folder of its own.
    QString m_exifDir;

    // Replaces the document's folder list with the shared folder, so a test that wants more
    // folders, or none, must change the list after this call. The window keeps working with the
    // document, which therefore has to be declared first and outlive it.
    std::unique_ptr<CDlgExif> NewExifWindow(CTessaraDoc& doc) {
        doc.m_folders = {{m_exifDir.toStdString(), 0}};
        auto dlg = std::make_unique<CDlgExif>(&doc, nullptr);
        dlg->show();
        return dlg;
    }

    // Waits for both the window's own end state and the release of the worker, since rows are read
    // and new searches started right after. On a timeout the macro leaves only this helper: the
    // failure is recorded, but the calling test goes on.
    static void Search(CTessaraDoc& doc, CDlgExif& dlg) {
        dlg.OnStartSearch();
        QTRY_VERIFY_WITH_TIMEOUT(dlg.SearchFinished() && doc.m_pWorker == nullptr, 30000);
    }

private slots:
    void initTestCase() {
        m_exifDir = Folder("exif");
        // 10/1250 is stored unreduced and has to be found as 1/125. Flash 9 has its lowest bit
        // set, which in Exif means that the flash fired.
        WriteFile(m_exifDir + "canon.jpg",
                  ExifJpeg({"Canon", "Canon EOS 40D", "2005:03:12 14:30:00", 10, 1250, 9, 100}));
        // Flash 16: the flash did not fire.
        WriteFile(m_exifDir + "nikon.jpg", ExifJpeg({"NIKON CORPORATION", "NIKON D70", "2010:01:01 10:00:00", 1,
                                                     250, 16, 400}));
        // Decodes but has no Exif block, unlike the next file, which begins like a JPEG and holds
        // no picture. Together they separate "no Exif" from "not decodable".
        WriteFile(m_exifDir + "plain.jpg", PlainJpeg(QColor(200, 60, 60)));
        WriteFile(m_exifDir + "broken.jpg", QByteArray("\xFF\xD8not a picture", 15));
    }

    // ---- Camera-information search ------------------------------------------------

    void exifConditions_data() {
        // The kind is the index of the condition button and also the number the profile stores for
        // it. The last two columns are the result texts expected for the two photographs; the text
        // column stays empty for the kinds that do not read it, 0 and 3.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("canon");
        QTest::addColumn<QString>("nikon");
        const QString hit = QStringLiteral("検出"), miss = QStringLiteral("検出無し");
        QTest::newRow("any Exif") << 0 << "" << hit << hit;
        QTest::newRow("maker lower case") << 1 << "canon" << hit << miss;
        QTest::newRow("maker part") << 1 << "nikon corp" << miss << hit;
        QTest::newRow("model") << 2 << "d70" << miss << hit;
        QTest::newRow("date range") << 3 << "" << hit << miss;
        QTest::newRow("exposure 10/1250 reads 1/125") << 4 << "1/125" << hit << miss;
        QTest::newRow("exposure 1/250") << 4 << "1/250" << miss << hit;
        QTest::newRow("flash fired") << 5 << QStringLiteral("発光") << hit << miss;
        QTest::newRow("flash off") << 5 << QStringLiteral("ｵﾌ") << miss << hit;
        QTest::newRow("iso") << 6 << "400" << miss << hit;
    }

    void exifConditions() {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, canon);
        QFETCH(QString, nikon);
        FreshProfile("exif-conditions");
        MessageRecorder messages;
        CTessaraDoc doc;
        auto dlg = NewExifWindow(doc);
        // The button is chosen before the box is filled and again afterwards, so the search runs
        // with the wanted condition whatever filling a box did to the buttons.
        dlg->ConditionButton(kind)->setChecked(true);
        if (kind == 1) dlg->MakerBox()->setEditText(text);
        if (kind == 2) dlg->ModelBox()->setEditText(text);
        if (kind == 4) dlg->ExposureBox()->setEditText(text);
        if (kind == 5) dlg->FlashBox()->setCurrentText(text);
        if (kind == 6) dlg->IsoBox()->setEditText(text);
        if (kind == 3) {
            dlg->DateFrom()->setDateTime(QDateTime(QDate(2005, 3, 12), QTime(0, 0)));
            // The range ends at the very second canon.jpg was taken, so a hit shows that the upper
            // bound is included. The photograph from 2010 lies far outside.
            dlg->DateTo()->setDateTime(QDateTime(QDate(2005, 3, 12), QTime(14, 30, 0)));
        }
        dlg->ConditionButton(kind)->setChecked(true);
        Search(doc, *dlg);
        // A refused search reports through a message, so an empty record shows that the condition
        // was accepted and the rows belong to this search.
        QVERIFY2(messages.texts.isEmpty(), qPrintable(messages.texts.join('|')));
        const auto hits = ByName(dlg->ResultList(), 1);
        QCOMPARE(hits.value("canon.jpg"), canon);
        QCOMPARE(hits.value("nikon.jpg"), nikon);
        // Files without Exif data carry this text under every condition, in place of a hit or a
        // miss, and the file that does not decode is treated alike.
        QCOMPARE(hits.value("plain.jpg"), QStringLiteral("Exifなし"));
        QCOMPARE(hits.value("broken.jpg"), QStringLiteral("Exifなし"));
        // The default of -1 is no valid kind, so a missing entry fails here and is not mistaken
        // for condition 0.
        QCOMPARE(Profile::GetProfileInt("settings", "FIND_RAD_EXIF", -1), kind);
    }

    // Checks one finished search from all sides: row texts, icons, drawn marks, preview, sorting
    // by each kind of column, and closing. The maker condition makes canon.jpg the only hit among
    // the four files.
    void exifRowsIconsAndMarks() {
        FreshProfile("exif-rows");
        CTessaraDoc doc;
        auto dlg = NewExifWindow(doc);
        // Added after NewExifWindow(), which overwrites the folder list. The path differs in text
        // yet leads to the same folder; without a check for repeated files the list would hold
        // eight rows instead of four.
        doc.m_folders.push_back({m_exifDir.toStdString() + "/.", 1});  // the same folder again: each file once
        dlg->ConditionButton(1)->setChecked(true);
        dlg->MakerBox()->setEditText("canon");
        Search(doc, *dlg);
        const CToolResultList* list = dlg->ResultList();
        QCOMPARE(list->RowCount(), 4);
        for (int r = 0; r < list->RowCount(); ++r) {
            const ToolRow& row = list->Row(r);
            const QString name = QFileInfo(row.texts[0]).fileName();
            QCOMPARE(row.texts[2], QString::number(QFileInfo(row.texts[0]).size()));
            if (name == "broken.jpg") {
                QCOMPARE(row.icon, int(kRowShell));  // not decodable: the file's own icon
                QVERIFY(row.thumb.empty());
                continue;
            }
            QCOMPARE(row.icon, name == "canon.jpg" ? int(kRowHit) : int(kRowMiss));
            // Mark 0 is the ring of a hit and 1 the cross of a miss. A picture without Exif counts
            // as a miss here.
            QCOMPARE(row.mark, name == "canon.jpg" ? 0 : 1);
            const QImage cell = MarkedCell(row.thumb, row.mark);
            QCOMPARE(cell.size(), QSize(116, 116));
            // The ring is hollow and the cross passes through (18, 18), so this one pixel tells
            // the two apart. The test pictures themselves are not pure red at that spot.
            QCOMPARE(cell.pixelColor(18, 18) == QColor(255, 0, 0), name != "canon.jpg");  // cross centre
            if (name == "canon.jpg") {
                QCOMPARE(row.texts.size(), 9);
                QCOMPARE(row.texts[3], QStringLiteral("Canon"));
                QCOMPARE(row.texts[6], QStringLiteral("1/125"));
                QCOMPARE(row.texts[7], QStringLiteral("発光"));
                QCOMPARE(row.texts[8], QStringLiteral("100"));
            }
            if (name == "nikon.jpg") QCOMPARE(row.texts[7], QStringLiteral("ｵﾌ"));
            if (name == "plain.jpg") QCOMPARE(row.texts.size(), 3);  // no Exif: the facts stay empty
        }
        // One selected row shows its thumbnail in the preview box.
        dlg->ResultList()->SelectRow(0);
        // The preview is compared by image index and not by row number, since rows change places
        // when sorted and the images do not move with them.
        QCOMPARE(dlg->PreviewImage(), list->Row(0).imageIndex);
        // Each header sorts by what its column shows: descending first, then ascending.
        using Key = std::function<double(const ExifRecord&)>;
        // Each key turns a record into a number that follows the order its column should show. The
        // first letter is enough for the makers here: "Canon" gives 67, "NIKON" 78 and an empty
        // maker 0. An invalid date becomes a huge negative number, so it sorts before every real
        // one, and an empty ISO text reads as 0.
        const std::pair<int, Key> keys[] = {
            {1, [](const ExifRecord& r) { return double(r.matchState); }},
            {2, [](const ExifRecord& r) { return double(r.size); }},
            {3, [](const ExifRecord& r) { return r.make.empty() ? 0.0 : double(std::uint8_t(r.make[0])); }},
            {5, [](const ExifRecord& r) { return r.dateTaken.IsValid() ? r.dateTaken.Days() : -1e9; }},
            {8, [](const ExifRecord& r) { return std::atof(r.isoSpeed.c_str()); }},
        };
        for (const auto& [column, key] : keys) {
            // Each column is sorted twice in a row, and the second call must turn the order round.
            // The comparison allows equality, because the two files without Exif share the same
            // key in several columns.
            for (bool ascending : {false, true}) {
                dlg->SortByColumn(column);
                for (int r = 1; r < list->RowCount(); ++r) {
                    const double a = key(dlg->Records()[std::size_t(list->Row(r - 1).tag)]);
                    const double b = key(dlg->Records()[std::size_t(list->Row(r).tag)]);
                    QVERIFY2(ascending ? a <= b : a >= b, qPrintable(QString("column %1").arg(column)));
                }
            }
        }
        // "閉じる" empties and hides.
        dlg->CloseButton()->click();
        QVERIFY(!dlg->isVisible());
        QCOMPARE(list->RowCount(), 0);
    }

    // Dates show with their seconds; a photograph without one shows nothing.
    void exifDates() {
        FreshProfile("exif-dates");
        // Fixes the default locale before the window is made, so the expected date text does not
        // depend on the machine. The setting holds for the whole process and is put back at the
        // end.
        QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
        const QString dir = Folder("exif-dates");
        WriteFile(dir + "dated.jpg", ExifJpeg({"Canon", "EOS", "2026:12:18 21:19:42"}));
        WriteFile(dir + "undated.jpg", ExifJpeg({"Canon", "EOS", ""}));
        CTessaraDoc doc;
        doc.m_folders = {{dir.toStdString(), 0}};
        CDlgExif dlg(&doc, nullptr);
        Search(doc, dlg);
        const QMap<QString, QString> dates = ByName(dlg.ResultList(), 5);
        QCOMPARE(dates.value("dated.jpg"), QStringLiteral("2026/12/18 21:19:42"));
        // An unlisted file would also read as empty here. The maker check that follows proves that
        // the row exists and that its Exif block was read, so only the date is absent.
        QCOMPARE(dates.value("undated.jpg"), QString());
        QCOMPARE(ByName(dlg.ResultList(), 3).value("undated.jpg"), QStringLiteral("Canon"));  // an Exif row
        QLocale::setDefault(QLocale::system());
    }

    // Exif values in the information list keep their decimal points.
    void infoListExifValues() {
        FreshProfile("info-list");
        const QString dir = Folder("info-list");
        QByteArray jpeg = ExifJpeg({"Canon", "EOS 5D", "2026:12:18 21:19:42", 2, 1});
        WriteFile(dir + "f.jpg", jpeg);
        CTessaraDoc doc;
        QTreeWidget list;
        // Fills a bare tree widget directly, without a window or a search. Names are in the first
        // column and values in the second, which is the one gathered below.
        doc.FillInfoList(&list, doc.m_imageInfo, doc.LoadImageInfo((dir + "f.jpg").toStdString()));
        QStringList values;
        for (int i = 0; i < list.topLevelItemCount(); ++i) values << list.topLevelItem(i)->text(1);
        // The list is searched for a whole entry, not for part of one, so "2" or "2,0" would fail.
        QVERIFY2(values.contains("2.0"), qPrintable(values.join('|')));  // exposure time 2/1
    }

    // Thumbnails made ahead are those of the file taken, also when files are
    // passed over or do not decode.
    void aheadThumbnails() {
        // Compares thumbnails prepared in advance with those made directly for the same file. The
        // seven pictures differ in hue and width, and neighbours in pattern, so a thumbnail handed
        // out for the wrong index is noticed.
        const QString dir = Folder("ahead");
        std::vector<std::string> files;
        for (int i = 0; i < 7; ++i) {
            const QString path = dir + QString("f%1.jpg").arg(i);
            // The literal is split because b is a hex digit and would otherwise be read as part of
            // the escape before it. The length of 8 is two marker bytes plus six letters.
            if (i == 2) WriteFile(path, QByteArray("\xFF\xD8" "broken", 8));
            else if (i != 5) WriteFile(path, PlainJpeg(QColor::fromHsv(i * 50, 200, 200), 80 + 10 * i, 60, i % 2));
            files.push_back(path.toStdString());  // f5 is missing
        }
        CImageTool tool;
        CToolThumbnailer direct(tool);
        CAheadThumbnailer ahead(files, 3);
        // The indexes rise but leave out 1 and 4, which stand for files passed over. Index 2 does
        // not decode and 5 was never written, and the entries after them must still belong to
        // their own files.
        for (std::size_t k : {0, 2, 3, 5, 6}) {
            ThumbnailStore::Encoded expected, got;
            const int ok = direct.Make(files[k], expected);
            // The return values are compared as well, so a failure has to be reported in the same
            // way by both makers, not just leave an empty thumbnail.
            QCOMPARE(ahead.Take(k, got), ok);
            QVERIFY2(got == expected, qPrintable(QString("file %1").arg(k)));
        }
    }

    // Covers the four settings of the two check boxes. The search is for ISO 100, which only
    // canon.jpg has; the expected names are in alphabetical order because the result is compared
    // in that order.
    void exifCheckBoxes_data() {
        QTest::addColumn<bool>("found");
        QTest::addColumn<bool>("notFound");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("both") << true << true << QStringList{"broken.jpg", "canon.jpg", "nikon.jpg", "plain.jpg"};
        QTest::newRow("found only") << true << false << QStringList{"canon.jpg"};
        QTest::newRow("others only") << false << true << QStringList{"broken.jpg", "nikon.jpg", "plain.jpg"};
        QTest::newRow("none") << false << false << QStringList{};
    }

    void exifCheckBoxes() {
        QFETCH(bool, found);
        QFETCH(bool, notFound);
        QFETCH(QStringList, names);
        FreshProfile("exif-checks");
        CTessaraDoc doc;
        auto dlg = NewExifWindow(doc);
        dlg->ConditionButton(6)->setChecked(true);
        dlg->IsoBox()->setEditText("100");
        dlg->FoundCheck()->setChecked(found);
        dlg->NotFoundCheck()->setChecked(notFound);
        Search(doc, *dlg);
        QStringList got = ByName(dlg->ResultList(), 0).keys();
        got.sort();
        QCOMPARE(got, names);
        // The choices are stored as 1 or 0, so the default of -1 exposes an entry that was never
        // written.
        QCOMPARE(Profile::GetProfileInt("settings", "CHK_FIND", -1), found ? 1 : 0);
        QCOMPARE(Profile::GetProfileInt("settings", "CHK_NOTFIND", -1), notFound ? 1 : 0);
        // A new window shows the stored choices.
        auto again = NewExifWindow(doc);
        // The second window is made while the first is still open, so the choices must have
        // reached the profile by the end of the search and not only on destruction.
        QCOMPARE(again->FoundCheck()->isChecked(), found);
        QCOMPARE(again->NotFoundCheck()->isChecked(), notFound);
    }

    // Walks through the inputs that must stop a search before it begins. The refusal comes during
    // the call itself, so there is no wait: the worker pointer is still null and the window can
    // still be closed.
    void exifRefusals() {
        FreshProfile("exif-refusals");
        MessageRecorder messages;
        CTessaraDoc doc;
        auto dlg = NewExifWindow(doc);
        const struct {
            int kind;
            QComboBox* box;
            const char* text;
        } blanks[] = {{1, dlg->MakerBox(), "製造ﾒｰｶｰが空白です"},
                      {2, dlg->ModelBox(), "ｶﾒﾗの機種が空白です"},
                      {4, dlg->ExposureBox(), "露出時間が空白です"},
                      {6, dlg->IsoBox(), "ISO感度が空白です"}};
        for (const auto& b : blanks) {
            // Cleared in each round, so the comparison below demands exactly one message with the
            // exact text. The other boxes are not restored, yet only the box of the chosen
            // condition may be complained about.
            messages.texts.clear();
            b.box->setEditText(QString());
            dlg->ConditionButton(b.kind)->setChecked(true);
            dlg->OnStartSearch();
            QCOMPARE(messages.texts, QStringList{QString::fromUtf8(b.text)});
            QVERIFY(doc.m_pWorker == nullptr);
            QVERIFY(dlg->CloseButton()->isEnabled());
        }
        messages.texts.clear();
        // Condition 0 needs no text, so the empty folder list is the one reason left for a
        // refusal.
        doc.m_folders.clear();
        dlg->ConditionButton(0)->setChecked(true);
        dlg->OnStartSearch();
        QCOMPARE(messages.texts.size(), 1);
        QVERIFY(messages.texts[0].startsWith(QStringLiteral("検索するﾌｧｲﾙが見あたりません")));
        QVERIFY(doc.m_pWorker == nullptr);
    }

    // Follows the box histories through three windows on one profile. The blocks matter: each
    // earlier window is gone before the profile is changed or the next window reads it.
    void exifHistories() {
        FreshProfile("exif-history");
        CTessaraDoc doc;
        {
            auto dlg = NewExifWindow(doc);
            // Start-up texts of the boxes whatever their histories say.
            QCOMPARE(dlg->IsoBox()->currentText(), QStringLiteral("100"));
            QCOMPARE(dlg->ExposureBox()->currentText(), QStringLiteral("1/500"));
            QVERIFY(dlg->DateFrom()->dateTime() < dlg->DateTo()->dateTime());
            dlg->ConditionButton(1)->setChecked(true);
            dlg->MakerBox()->setEditText("Canon");
            // The maker is the chosen condition, yet the model text must reach the history too:
            // texts are kept for the boxes that took no part in the search as well.
            dlg->ModelBox()->setEditText("D70");
            Search(doc, *dlg);
        }
        QCOMPARE(Profile::GetProfileString("Exif", "corp0"), QStringLiteral("Canon"));
        QCOMPARE(Profile::GetProfileString("Exif", "hard0"), QStringLiteral("D70"));
        // The ISO box holds its four presets: the text in use goes under iso4.
        QCOMPARE(Profile::GetProfileString("Exif", "iso4"), QStringLiteral("100"));
        // Five entries kept: a new text replaces the last one, so it is read back.
        for (int i = 0; i < 5; ++i) Profile::WriteProfileString("Exif", QString("corp%1").arg(i), QString("M%1").arg(i));
        {
            auto dlg = NewExifWindow(doc);
            QCOMPARE(dlg->MakerBox()->count(), 5);
            // The box starts with the last of its five entries. That is why "Sony", which takes
            // the place of M4, comes back as the current text in the third window, while M0 at the
            // front survives.
            QCOMPARE(dlg->MakerBox()->currentText(), QStringLiteral("M4"));
            dlg->ConditionButton(1)->setChecked(true);
            dlg->MakerBox()->setEditText("Sony");
            Search(doc, *dlg);
        }
        auto dlg = NewExifWindow(doc);
        QCOMPARE(dlg->MakerBox()->currentText(), QStringLiteral("Sony"));
        QVERIFY(dlg->MakerBox()->findText("Sony") >= 0);
        QVERIFY(dlg->MakerBox()->findText("M0") >= 0);
    }

    void exifDisplayModesShared() {
        FreshProfile("exif-modes");
        // Written before the window is made, as the display mode is read at its start. The
        // similar-image window uses the same profile entry, so a change here carries over to it.
        Profile::WriteProfileInt("Settings", "ChangeMode", 1);
        CTessaraDoc doc;
        auto dlg = NewExifWindow(doc);
        QCOMPARE(dlg->ResultList()->Mode(), 1);
        for (int mode = 0; mode < 5; ++mode) {
            dlg->ViewMenu()->actions()[mode]->trigger();
            QCOMPARE(dlg->ResultList()->Mode(), mode);
            QCOMPARE(Profile::GetProfileInt("Settings", "ChangeMode", -1), mode);
            // Mode 3 is shown by the details tree and the other four by the icon view. The casts
            // give both branches the common base type that the conditional expression needs.
            QCOMPARE(dlg->ResultList()->CurrentView(),
                     mode == 3 ? static_cast<QAbstractItemView*>(dlg->ResultList()->Details())
                               : static_cast<QAbstractItemView*>(dlg->ResultList()->Icons()));
        }
        // Escape hides the window without emptying it.
        QTest::keyClick(dlg.get(), Qt::Key_Escape);
        QVERIFY(!dlg->isVisible());
    }

    // Runs on real photographs if they are present and is skipped, not failed, without them. One
    // known file stands for the whole sample folder.
    void exifRealCameraFiles() {
        const QString samples = QStringLiteral(TESSARA_TESTDATA_DIR) + "/exif-samples/";
        if (!QFileInfo::exists(samples + "Canon_40D.jpg")) QSKIP("camera samples not present");
        FreshProfile("exif-real");
        CTessaraDoc doc;
        doc.m_folders = {{samples.toStdString(), 0}};
        CDlgExif dlg(&doc, nullptr);
        dlg.ConditionButton(1)->setChecked(true);
        dlg.MakerBox()->setEditText("canon");
        dlg.FoundCheck()->setChecked(true);
        dlg.NotFoundCheck()->setChecked(false);
        // Started by hand rather than through Search(), since these files are allowed 60 seconds
        // instead of 30.
        dlg.OnStartSearch();
        QTRY_VERIFY_WITH_TIMEOUT(dlg.SearchFinished() && doc.m_pWorker == nullptr, 60000);
        const QStringList names = ByName(dlg.ResultList(), 0).keys();
        QVERIFY(names.contains("Canon_40D.jpg"));
        QVERIFY(names.contains("Canon_PowerShot_S40.jpg"));
        // Misses are switched off, so each listed file must be a hit. This relies on the samples
        // being named after their maker: a Canon picture under another name would fail here.
        for (const QString& n : names) QVERIFY2(n.startsWith("Canon"), qPrintable(n));
    }

    // ---- Header sorting of both tool windows ------------------------------------------

    // A click on a header sorts by its column: descending the first time, and
    // turning round with each further click on that column, whatever the other
    // columns did; rows that compare equal keep their order; a column past the
    // last changes nothing.
    void headerSortingExif() {
        FreshProfile("exif-sorting");
        CTessaraDoc doc;
        auto dlg = NewExifWindow(doc);
        // Details mode puts the header on screen, which ClickHeader() needs.
        dlg->ApplyViewMode(3, false);
        Search(doc, *dlg);
        CToolResultList* list = dlg->ResultList();
        QCOMPARE(list->RowCount(), 4);
        const auto& records = dlg->Records();
        auto size = [&](int tag) { return double(records[std::size_t(tag)].size); };
        auto hit = [&](int tag) { return double(records[std::size_t(tag)].matchState); };
        std::vector<int> before = Tags(list);
        ClickHeader(list, 2);
        QVERIFY(SortedFrom(list, before, size, true));
        int ties = 0;
        for (bool descending : {true, false}) {
            before = Tags(list);
            dlg->SortByColumn(1);
            // The order to keep among equal rows is the one just before this sort, so it is
            // recorded anew in each round and not taken once at the start.
            QVERIFY2(SortedFrom(list, before, hit, descending, &ties), descending ? "first" : "second");
            QCOMPARE(ties, 2);  // canon and nikon have Exif, plain and broken none
        }
        before = Tags(list);
        // The columns run from 0 to 8, so 9 is the first one past the end. The order must stay
        // exactly as it was, without falling back to some other column.
        for (int outside : {9, -1}) {
            dlg->SortByColumn(outside);
            QVERIFY(Tags(list) == before);
        }
        // The second sort by size turns round to ascending although column 1 was sorted in
        // between: each column remembers its own direction.
        ClickHeader(list, 2);
        QVERIFY(SortedFrom(list, before, size, false));
    }

    // The same sorting rules on the similar-image window, where the size is column 1 and the rate
    // column 3. Two files with identical bytes provide the tie, both in size and in rate.
    void headerSortingSimilar() {
        FreshProfile("similar-sorting");
        const QString dir = Folder("similar-sorting");
        WriteFile(dir + "ref.jpg", PlainJpeg(QColor(90, 140, 200), 96, 72));
        const QByteArray near = PlainJpeg(QColor(96, 140, 196), 96, 72);
        WriteFile(dir + "near1.jpg", near);
        WriteFile(dir + "near2.jpg", near);  // the same size and rate
        WriteFile(dir + "far.jpg", PlainJpeg(QColor(250, 20, 20), 96, 72, 1));
        CTessaraDoc doc;
        doc.m_folders = {{dir.toStdString(), 0}};
        doc.m_engine.m_referencePath = (dir + "ref.jpg").toStdString();
        CDlgFindJpeg dlg(&doc, nullptr);
        dlg.show();
        dlg.OnStartSearch();
        // Three things must settle: the results have arrived, the list is no longer being built
        // and the worker is gone. Reading the rows on the first alone could catch a list still
        // being filled.
        QTRY_VERIFY_WITH_TIMEOUT(dlg.ResultsReady() == 1 && !dlg.Building() && doc.m_pWorker == nullptr, 30000);
        CToolResultList* list = dlg.ResultList();
        // Four files are in the folder, but the reference itself is not listed.
        QCOMPARE(list->RowCount(), 3);
        const auto& results = dlg.Results();
        auto rate = [&](int tag) { return double(results[std::size_t(tag)].rate); };
        auto size = [&](int tag) { return double(results[std::size_t(tag)].size); };
        std::vector<int> before = Tags(list);
        int ties = 0;
        ClickHeader(list, 3);
        QVERIFY(SortedFrom(list, before, rate, true, &ties));
        QCOMPARE(ties, 1);
        for (bool descending : {true, false}) {
            before = Tags(list);
            dlg.SortByColumn(1);
            QVERIFY2(SortedFrom(list, before, size, descending, &ties), descending ? "first" : "second");
            QCOMPARE(ties, 1);
        }
        before = Tags(list);
        // This window has the columns 0 to 3, so 4 is the first one past the end.
        for (int outside : {4, -1}) {
            dlg.SortByColumn(outside);
            QVERIFY(Tags(list) == before);
        }
        ClickHeader(list, 3);
        // The order recorded before the two refused columns still serves, because the loop above
        // proved that they moved nothing.
        QVERIFY(SortedFrom(list, before, rate, false, &ties));
        QCOMPARE(ties, 1);
    }

    // ---- Similar-image search --------------------------------------------------------

    void similarRunEndToEnd() {
        FreshProfile("similar-run");
        MessageRecorder messages;
        const QString dir = Folder("similar");
        WriteFile(dir + "ref.jpg", PlainJpeg(QColor(90, 140, 200), 96, 72));
        WriteFile(dir + "near.jpg", PlainJpeg(QColor(96, 140, 196), 96, 72));
        WriteFile(dir + "far.jpg", PlainJpeg(QColor(250, 20, 20), 96, 72, 1));
        WriteFile(dir + "broken.jpg", QByteArray("\xFF\xD8xx", 4));
        // A symbolic link here and a hard link below give the reference two more names. Comparing
        // path texts would list both as perfect matches, so the file's identity has to decide.
        QVERIFY(QFile::link(dir + "ref.jpg", dir + "alias.jpg"));
        QCOMPARE(::link(QFile::encodeName(dir + "ref.jpg").constData(), QFile::encodeName(dir + "hard.jpg").constData()), 0);
        CTessaraDoc doc;
        RecorderView recorder;
        // The recorder keeps the notices the document sends to its views. It is declared after the
        // document and so destroyed before it, which is why it is removed again at the end.
        doc.AddView(&recorder);
        doc.m_folders = {{dir.toStdString(), 0}};
        doc.m_engine.m_referencePath = (dir + "ref.jpg").toStdString();
        CDlgFindJpeg dlg(&doc, nullptr);
        dlg.show();
        QCOMPARE(dlg.ResultList()->Mode(), 3);  // a new window starts in details
        QCOMPARE(Profile::GetProfileInt("Settings", "ChangeMode", -1), 3);

        dlg.OnStartSearch();
        QVERIFY(doc.m_pWorker != nullptr);
        QVERIFY(!dlg.CloseButton()->isEnabled());
        // The main window's lists are emptied before the run replaces the engine's images.
        QCOMPARE(recorder.Codes(8), std::vector<int>{10});
        dlg.OnClose();  // refused during the run
        QVERIFY(dlg.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(dlg.ResultsReady() == 1 && !dlg.Building() && doc.m_pWorker == nullptr, 30000);
        QVERIFY(dlg.Progress() == nullptr);
        QVERIFY(dlg.CloseButton()->isEnabled());
        QVERIFY2(messages.texts.isEmpty(), qPrintable(messages.texts.join('|')));

        // The reference found in its own folder is not listed, under any name; the broken file never decoded.
        CToolResultList* list = dlg.ResultList();
        QStringList names = ByName(list, 0).keys();
        names.sort();
        QCOMPARE(names, (QStringList{"far.jpg", "near.jpg"}));
        // The reference, near.jpg and far.jpg make three. The broken file adds no image, and
        // neither do the two links to the reference.
        QCOMPARE(dlg.Images().size(), std::size_t(3));  // image 0 is the reference
        QVERIFY(!dlg.Images()[0].thumb.empty());
        // The information lists: the file's own size, not the preview buffer's.
        auto info = [](QTreeWidget* list, const QString& item) {
            // An item that is not in the list gives an empty text, so a missing line fails the
            // comparisons below.
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                if (list->topLevelItem(i)->text(0) == item) return list->topLevelItem(i)->text(1);
            return QString();
        };
        QCOMPARE(info(dlg.LeftInfo(), QStringLiteral("名前")), QString("ref.jpg"));
        QCOMPARE(info(dlg.LeftInfo(), QStringLiteral("解像度")), QStringLiteral("96×72"));

        int nearRate = -1, farRate = -1;
        for (int r = 0; r < list->RowCount(); ++r) {
            const ToolRow& row = list->Row(r);
            const CFindResult& res = dlg.Results()[std::size_t(row.tag)];
            char text[16];
            // The rate is held in hundredths of a percent, so 8550 is shown as "85.5".
            std::snprintf(text, sizeof text, "%.1f", res.rate * 0.01);
            QCOMPARE(row.texts[3], QString::fromLatin1(text));
            QCOMPARE(row.texts[1], QString::number(QFileInfo(row.texts[0]).size()));
            // The mark follows the rate cut to whole percent, not the rounded text: 7999 is
            // displayed as "80.0" but is below a threshold of 80 and gets the cross.
            QCOMPARE(row.mark, BelowThreshold(res.rate, doc.m_threshold) ? 1 : 0);
            QCOMPARE(row.icon, BelowThreshold(res.rate, doc.m_threshold) ? int(kRowMiss) : int(kRowHit));
            (row.texts[0].endsWith("near.jpg") ? nearRate : farRate) = res.rate;
        }
        QVERIFY2(nearRate > farRate, qPrintable(QString("%1 %2").arg(nearRate).arg(farRate)));

        // First click on the rate sorts from the highest down, the second from the lowest up.
        dlg.SortByColumn(3);
        QVERIFY(list->Row(0).texts[0].endsWith("near.jpg"));
        dlg.SortByColumn(3);
        QVERIFY(list->Row(0).texts[0].endsWith("far.jpg"));
        dlg.SortByColumn(0);  // another column starts descending
        QVERIFY(list->Row(0).texts[0].endsWith("near.jpg"));

        // One row selected: the right square and info list follow; two rows: unchanged.
        list->SelectRow(0);
        const int shown = dlg.RightImageIndex();
        QCOMPARE(shown, list->Row(0).imageIndex);
        // Image 0 is the reference, which has no row, so a selected row can never lead to it.
        QVERIFY(shown != 0);
        QVERIFY(dlg.RightInfo()->topLevelItemCount() > 0);
        QCOMPARE(info(dlg.RightInfo(), QStringLiteral("解像度")), QStringLiteral("96×72"));
        // The second argument adds the row to the selection instead of replacing it. With two rows
        // selected there is no single picture to show, and the earlier one stays.
        list->SelectRow(1, true);
        QCOMPARE(dlg.RightImageIndex(), shown);

        // The threshold at the near image's whole percent gives the ring, one above the cross.
        for (int t : {nearRate / 100, nearRate / 100 + 1}) {
            // A near rate of 9512, for example, gives the thresholds 95 and 96: 95 is not below 95
            // and gets the ring, but it is below 96 and gets the cross.
            doc.m_threshold = t;
            dlg.OnStartSearch();
            QTRY_VERIFY_WITH_TIMEOUT(dlg.ResultsReady() == 1 && !dlg.Building() && doc.m_pWorker == nullptr, 30000);
            for (int r = 0; r < list->RowCount(); ++r)
                if (list->Row(r).texts[0].endsWith("near.jpg")) QCOMPARE(list->Row(r).mark, t == nearRate / 100 ? 0 : 1);
            // A search after a selection: the left list still describes the reference.
            QCOMPARE(info(dlg.LeftInfo(), QStringLiteral("名前")), QString("ref.jpg"));
            // Leaves a row selected on purpose, so the second round searches with a selection in
            // place and would notice the left list following it.
            list->SelectRow(0);
        }

        // Thumbnails chosen from the popup survive closing, reopening and a new search.
        dlg.ViewMenu()->actions()[4]->trigger();
        dlg.CloseButton()->click();
        QVERIFY(!dlg.isVisible());
        QCOMPARE(list->RowCount(), 0);
        // Closing also empties the engine's results, not just the visible rows, so the reopened
        // window has to search again.
        QVERIFY(doc.m_engine.m_singleResults.empty());
        dlg.show();
        dlg.OnStartSearch();
        QTRY_VERIFY_WITH_TIMEOUT(dlg.ResultsReady() == 1 && !dlg.Building() && doc.m_pWorker == nullptr, 30000);
        QCOMPARE(list->Mode(), 4);
        QCOMPARE(list->RowCount(), 2);
        doc.RemoveView(&recorder);
    }

    // Goes through the ways a search ends without results: no folders, stopped by the user, a
    // reference that does not decode and one that is gone. The same window is used throughout, so
    // each case also shows that the one before left it usable.
    void similarCancelAndRefusals() {
        FreshProfile("similar-cancel");
        MessageRecorder messages;
        CTessaraDoc doc;
        CDlgFindJpeg dlg(&doc, nullptr);
        doc.m_engine.m_referencePath = (m_exifDir + "canon.jpg").toStdString();
        dlg.OnStartSearch();  // no folders
        QCOMPARE(messages.texts.size(), 1);
        QVERIFY(messages.texts[0].startsWith(QStringLiteral("検索するﾌｧｲﾙが見あたりません")));
        QVERIFY(doc.m_pWorker == nullptr);

        // Stopped at once: status 201 leaves the list empty.
        doc.m_folders = {{m_exifDir.toStdString(), 0}};
        dlg.OnStartSearch();
        QVERIFY(dlg.Progress() != nullptr);
        QVERIFY(dlg.Progress()->StopEnabled());
        // Clicked right after the start, before the test lets events run again. A stopped search
        // must still report itself as ready and take its progress window away, or the wait below
        // would time out.
        dlg.Progress()->StopButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(doc.m_pWorker == nullptr && dlg.ResultsReady() == 1, 30000);
        QVERIFY(dlg.Progress() == nullptr);
        QCOMPARE(dlg.ResultList()->RowCount(), 0);

        // A reference that does not decode: a message instead of another picture's rates.
        messages.texts.clear();
        doc.m_engine.m_referencePath = (m_exifDir + "broken.jpg").toStdString();
        dlg.OnStartSearch();
        QTRY_VERIFY_WITH_TIMEOUT(doc.m_pWorker == nullptr && dlg.ResultsReady() == 1, 30000);
        QCOMPARE(dlg.ResultList()->RowCount(), 0);
        // Exactly one message, though the folder also holds pictures that could be compared: the
        // fault is in the reference and is reported once, not for each file.
        QCOMPARE(messages.texts.size(), 1);

        // The reference deleted after it was chosen, the message box a real
        // one (an event loop of its own): the search ends, nothing hangs.
        {
            Watchdog watchdog("similar search, reference gone");
            const QString gone = Folder("similar-gone") + "ref.jpg";
            WriteFile(gone, PlainJpeg(QColor(10, 20, 30)));
            doc.m_engine.m_referencePath = gone.toStdString();
            // Removed only after its path was handed to the engine, so the search starts with a
            // reference that looks valid and meets the missing file during the run.
            QFile::remove(gone);
            messages.texts.clear();
            SetMessageHook([&](const QString& text, MsgButtons) {
                messages.texts << text;
                // Runs events for a while inside the message, as a real box does. Worker and
                // window events can thus arrive while the call that raised the message has not yet
                // returned.
                NestedLoop(200);
                return MsgResult::Ok;
            });
            dlg.OnStartSearch();
            // Waits for a count of exactly one, so a message raised a second time while the first
            // is open makes this fail.
            QTRY_VERIFY_WITH_TIMEOUT(doc.m_pWorker == nullptr && messages.texts.size() == 1, 10000);
            QVERIFY(messages.texts[0].contains(gone));
            // A separate wait, because the message is counted before its nested loop has returned
            // and the window may not have finished tidying up.
            QTRY_VERIFY(dlg.CloseButton()->isEnabled());
            // Puts back a hook that answers at once, still recording texts for the last check.
            SetMessageHook([&](const QString& text, MsgButtons) {
                messages.texts << text;
                return MsgResult::Ok;
            });
        }

        // Show with nothing selected.
        messages.texts.clear();
        dlg.OnShowImage();
        QCOMPARE(messages.texts, QStringList{QStringLiteral("ﾌｧｲﾙが選択されていません。")});
    }

    void windowRectangles() {
        FreshProfile("rects");
        CTessaraDoc doc;
        QWidget frame;
        frame.show();
        // The four numbers are left, top, right and bottom. The size is their difference: 840 - 40
        // = 800 wide and 650 - 50 = 600 high.
        Profile::WriteProfileString("settings", "DlgFindJpeg", "0040 0050 0840 0650");
        CDlgFindJpeg* find = OpenFindJpegWindow(&doc, &frame);
        QVERIFY(find->isVisible());
        QCOMPARE(find->geometry(), QRect(40, 50, 800, 600));
        find->OnClose();
        QCOMPARE(OpenFindJpegWindow(&doc, &frame), find);  // shown again, not made anew
        CDlgExif* exif = OpenExifWindow(&doc, &frame);
        QCOMPARE(OpenExifWindow(&doc, &frame), exif);
        // Moves the window and keeps its size, so only the first two stored numbers are known in
        // advance and checked.
        exif->setGeometry(QRect(QPoint(70, 80), exif->size()));
        delete exif;  // destroyed: its rectangle is stored
        QVERIFY(Profile::GetProfileString("settings", "DlgExif").startsWith("0070 0080"));

        // Reopened and closed again, a window keeps its rectangle: it does not creep.
        delete find;
        const QString stored = Profile::GetProfileString("settings", "DlgFindJpeg");
        QCOMPARE(stored, QString("0040 0050 0840 0650"));
        // One more round of opening and destroying must store the same text. An error of even one
        // pixel between reading and writing would show up here.
        delete OpenFindJpegWindow(&doc, &frame);
        QCOMPARE(Profile::GetProfileString("settings", "DlgFindJpeg"), stored);
    }

    // ---- Wizard --------------------------------------------------------------------------

    void wizardFileListAndNavigation() {
        FreshProfile("wizard");
        MessageRecorder messages;
        const QString dir = Folder("wizard");
        const QString a = dir + "a.jpg", b = dir + "b.jpg";
        // A wide and a tall picture, so that the fitting of the preview has a known limiting side.
        WriteFile(a, PlainJpeg(QColor(10, 200, 10), 200, 50));
        WriteFile(b, PlainJpeg(QColor(10, 10, 200), 40, 120));
        const QString list = dir + "list.pxl", empty = dir + "empty.pxl";
        // What the replaced file dialog returns as the chosen files. It is set before each call
        // that opens a dialog, and the asked values hold what the page requested last.
        QStringList answer;
        int askedKind = -1, askedIndex = -1;
        QStringList askedFilters;
        // The hook captures local variables by reference, so it must be taken out before this test
        // ends.
        SetWizardDialogHook([&](int kind, const QString&, const QStringList& filters, int index) {
            askedKind = kind;
            askedFilters = filters;
            askedIndex = index;
            return answer;
        });
        CTessaraDoc doc;
        RecorderView recorder;
        doc.AddView(&recorder);
        {
            CWizProSeet sheet(&doc);
            sheet.show();
            QCOMPARE(sheet.windowTitle(), QStringLiteral("ｳｨｻﾞｰﾄﾞの開始"));
            CDlgWizAlike* page = sheet.AlikePage();
            // An empty list saves as four zero bytes.
            sheet.next();
            QCOMPARE(sheet.currentPage(), page);
            answer = {empty};
            page->SaveFileList();
            QCOMPARE(askedKind, int(kWizSaveList));
            QCOMPARE(askedFilters, (QStringList{QStringLiteral("pxlﾌｧｲﾙ(*.pxl)"), QStringLiteral("全ﾌｧｲﾙ(*.*)")}));
            QFile e(empty);
            QVERIFY(e.open(QIODevice::ReadOnly));
            QCOMPARE(e.readAll(), QByteArray(4, '\0'));

            // Next with nothing chosen stays on the page.
            sheet.next();
            QCOMPARE(sheet.currentPage(), page);
            QCOMPARE(messages.texts.last(), QStringLiteral("検索対象となるﾌｧｲﾙが選択されていません"));

            // The file named twice must give a single row and one message, while the other files
            // of the same choice are still added.
            answer = {a, b, a};
            page->OnAdd();
            QCOMPARE(askedKind, int(kWizAddFiles));
            QCOMPARE(askedIndex, 2);
            QVERIFY(askedFilters.value(1).startsWith(QStringLiteral("JPEGﾌｧｲﾙ")));
            QCOMPARE(page->FileList()->topLevelItemCount(), 2);
            QCOMPARE(messages.texts.last(), a + QStringLiteral("は登録済みです"));
            QCOMPARE(page->FileList()->topLevelItem(0)->text(0), QStringLiteral("a.jpg"));

            // Selecting a row previews it on the pink background, fitted and centred.
            page->FileList()->setCurrentItem(page->FileList()->topLevelItem(0));
            QCOMPARE(page->SelectedFile(), a);
            QCOMPARE(page->SelectedEdit()->text(), a);
            const QRect drawn = page->DrawnRect();
            const QRect area = page->PreviewRect();
            QVERIFY(area.contains(drawn));
            // The picture is 200 by 50, wider in proportion than the preview, so the width limits
            // it and background is left above and below. That is why a corner shows pink and the
            // centre does not.
            QCOMPARE(drawn.width(), area.width());  // a wide picture fills the width
            QCOMPARE(QColor(page->PreviewBitmap().pixel(0, 0)), QColor(255, 200, 200));
            QVERIFY(QColor(page->PreviewBitmap().pixel(area.width() / 2, area.height() / 2)) != QColor(255, 200, 200));

            answer = {list};
            page->SaveFileList();
            sheet.next();
            QCOMPARE(sheet.currentPage(), sheet.EndPage());
            // Leaving the page with Next is what hands the file to the engine and stores it in the
            // profile. Going back and choosing another has to repeat this, not keep the first
            // choice.
            QCOMPARE(doc.m_engine.m_referencePath, a.toStdString());
            QCOMPARE(Profile::GetProfileString("Settings", "wizopenfile"), a);
            // Back, choose another, Next commits the new one.
            sheet.back();
            page->FileList()->setCurrentItem(page->FileList()->topLevelItem(1));
            sheet.next();
            QCOMPARE(doc.m_engine.m_referencePath, b.toStdString());
            // Finish asks the views for the similar-image window.
            sheet.accept();
            QCOMPARE(recorder.Codes(2).back(), 103);
        }
        QFile f(list);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // Four bytes of count, then for each file one byte, the path in UTF-8 and 36 more bytes.
        // The length of a serves for both, since the two paths differ in one letter only.
        QCOMPARE(bytes.size(), 4 + 2 * (1 + a.toUtf8().size() + 36));
        // The count is stored low byte first, so two files read 02 00 00 00.
        QCOMPARE(bytes.left(4), QByteArray("\x02\0\0\0", 4));

        {
            // Loading twice doubles the rows; a missing file is reported and skipped.
            QFile::remove(b);
            CWizProSeet sheet(&doc);
            sheet.show();
            sheet.next();
            CDlgWizAlike* page = sheet.AlikePage();
            QCOMPARE(page->FileList()->topLevelItemCount(), 0);  // "filelist" not set: saving leaves it
            messages.texts.clear();
            answer = {list};
            page->OnLoadList();
            page->OnLoadList();
            // Each load adds a.jpg again and reports b.jpg again. Unlike adding files by hand,
            // loading a list does not refuse a file that is already there.
            QCOMPARE(page->FileList()->topLevelItemCount(), 2);
            QCOMPARE(messages.texts, (QStringList{b + QStringLiteral("は見つかりません"),
                                                  b + QStringLiteral("は見つかりません")}));
            // Loading a list records its path, and the next wizard opens it from there without
            // being asked.
            QCOMPARE(Profile::GetProfileString("Settings", "filelist"), list);
        }
        {
            // "wizopenfile" in the loaded list: preview and selected file without a selected row.
            Profile::WriteProfileString("Settings", "wizopenfile", a);
            CWizProSeet sheet(&doc);
            sheet.show();
            sheet.next();
            CDlgWizAlike* page = sheet.AlikePage();
            QCOMPARE(page->FileList()->topLevelItemCount(), 1);
            QCOMPARE(page->SelectedFile(), a);
            QVERIFY(page->FileList()->selectedItems().isEmpty());
            // Deleting the row empties the choice: Next refuses again.
            page->FileList()->setCurrentItem(page->FileList()->topLevelItem(0));
            // Acts on the row made current just above. The preview chosen through the profile has
            // to go as well, or Next would still accept a file that is no longer listed.
            page->OnDelete();
            QCOMPARE(page->Paths().size(), std::size_t(0));
            QVERIFY(page->SelectedFile().isEmpty());
            QCOMPARE(QColor(page->PreviewBitmap().pixel(page->PreviewRect().width() / 2, 10)), QColor(255, 200, 200));
            messages.texts.clear();
            sheet.next();
            QCOMPARE(sheet.currentPage(), page);
            QCOMPARE(messages.texts.size(), 1);
            sheet.reject();
        }
        SetWizardDialogHook(nullptr);
        doc.RemoveView(&recorder);
    }
};

// The .moc file has to be included below the class: a Q_OBJECT class declared in a .cpp file needs
// its generated code in that same file, or the program does not link.
TESSARA_GUI_TEST_MAIN(ToolWindowsTest)
#include "tools_test.moc"
