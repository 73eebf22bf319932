// File names between the core's bytes and Qt's text: exact both ways.
#include <QUrl>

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
};

TESSARA_GUI_TEST_MAIN(PathsTest)
#include "paths_test.moc"
