// SPDX-License-Identifier: MIT
// File names between the core's bytes and Qt's text: exact both ways.
#include <QUrl>
#include <sys/stat.h>

#include <cstdio>

#include "GuiTestSupport.h"
#include "shell/QtPath.h"

using namespace tessara;

class PathsTest : public QObject {
    Q_OBJECT
private slots:
    void bytesSurviveTheRoundTrip_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("utf8");
        const struct {
            const char* tag;
            QByteArray bytes;
            bool utf8;
        } cases[] = {
            {"empty", "", true},
            {"japanese", "/写真/ﾃｽﾄ.jpg", true},
            {"four-byte", "/\xF0\x9F\x98\x80.png", true},
            {"controls", "/tab\there\nnew\r.jpg", true},
            {"latin-1", "/caf\xE9.jpg", false},
            {"lone continuation", "/\x80\xBF", false},
            {"truncated at the end", "/x\xC3", false},
            {"truncated four-byte", "/\xF0\x9F\x98x", false},
            {"overlong", "/\xC0\xAF\xE0\x80\xAF", false},
            {"encoded surrogate", "/\xED\xA0\x80", false},
            {"beyond U+10FFFF", "/\xF4\x90\x80\x80", false},
            {"mixed", "/a\xFF\xC3\xA9\xFE\xF0\x9F\x98\x80\xDC", false},
        };
        for (const auto& c : cases) QTest::newRow(c.tag) << c.bytes << c.utf8;
    }
    void bytesSurviveTheRoundTrip() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, utf8);
        const std::string raw = bytes.toStdString();
        const QString text = PathToQt(raw);
        QCOMPARE(PathFromQt(text), raw);
        // Valid names read as Qt reads them; the others differ only in the escaped bytes.
        if (utf8) QCOMPARE(text, QString::fromUtf8(bytes));
        QCOMPARE(PathUrl(text).toEncoded(), "file://" + bytes.toPercentEncoding("/"));
    }

    // The checks on files find them under names Qt cannot spell.
    void filesAreFoundByTheirBytes() {
        const std::string dir = (test::Home() + "/paths").toStdString();
        QDir().mkpath(QString::fromStdString(dir));
        const std::string file = dir + "/caf\xE9\n.jpg", fifo = dir + "/pipe\xFF";
        test::WriteFile(QString::fromStdString(dir + "/plain"), "x");
        QCOMPARE(::rename((dir + "/plain").c_str(), file.c_str()), 0);
        QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
        QVERIFY(PathExists(PathToQt(file)));
        QVERIFY(CanReadPath(PathToQt(file)));
        QVERIFY(PathExists(PathToQt(fifo)));
        QVERIFY(!CanReadPath(PathToQt(fifo)));  // not a file to read, and no wait for a writer
        QVERIFY(!PathExists(PathToQt(dir + "/caf\xE9")));
    }
};

TESSARA_GUI_TEST_MAIN(PathsTest)
#include "paths_test.moc"
