// SPDX-License-Identifier: MIT
// The profile store: case-insensitive names, value round trips, the
// machine-wide JPEG value.
#include <QFile>
#include <QFileInfo>

#include "GuiTestSupport.h"

using namespace tessara;

// Checks the profile store through its static calls, so the tests share one store and one current
// file. The init step therefore gives each test function a fresh profile named after it. To prove
// that a value reached the disk, a test sets an empty file name and then the path again before it
// reads.
class ProfileTest : public QObject {
    Q_OBJECT
private slots:
    void init() { test::FreshProfile(QTest::currentTestFunction()); }

    void sectionAndValueNamesIgnoreCase() {
        Profile::WriteProfileInt("Settings", "CHK_FORM", 1);
        QCOMPARE(Profile::GetProfileInt("settings", "chk_form", 0), 1);
        Profile::WriteProfileString("settings", "JPEG_EDTKAKU", "png");
        QCOMPARE(Profile::GetProfileString("SETTINGS", "Jpeg_EdtKaku", "jpg"), QString("png"));
        // One value, written under either spelling.
        Profile::WriteProfileInt("SETTINGS", "chk_form", 0);
        // The default 5 is neither the 1 written first nor the 0 written last, so a missed lookup
        // and a stale value would both show up here.
        QCOMPARE(Profile::GetProfileInt("Settings", "CHK_FORM", 5), 0);
    }

    // Names typed by hand into the file, in any case, are the program's names.
    void handWrittenNamesInAnyCase() {
        // The two spellings of the settings section each hold part of the values, so the reads
        // below pass only if both are taken as one section.
        test::WriteFile(Profile::FilePath(),
                        "[settings]\nJPEG_EDTKAKU=png\n"
                        "[Settings]\njpegOK=1\nFind_Path=/photos/\nSMALL=0\n"
                        "[window SIZE]\nrect=-010 0020 0660 0500\n");
        // The file was written behind the store's back. Leaving it and opening it again makes the
        // reads come from the new text.
        Profile::SetFile(QString());
        Profile::SetFile(test::Home() + "/profiles/" + QTest::currentTestFunction() + ".ini");
        QCOMPARE(Profile::GetProfileString("settings", "JPEG_EDTKAKU", "jpg"), QString("png"));
        QCOMPARE(Profile::GetProfileString("Settings", "jpeg_edtkaku", "jpg"), QString("png"));
        QCOMPARE(Profile::GetProfileInt("Settings", "jpegOK", 0), 1);
        QCOMPARE(Profile::GetProfileString("Settings", "Find_Path"), QString("/photos/"));
        // The file says 0 and the default is 1, so a stored zero must not be taken for an absent
        // value.
        QCOMPARE(Profile::GetProfileInt("Settings", "small", 1), 0);
        QCOMPARE(Profile::GetProfileString("Window size", "Rect"), QString("-010 0020 0660 0500"));
        QVERIFY(Profile::HasProfileValue("SETTINGS", "find_path"));

        // Writing replaces the entry as spelt, and leaves one entry per name
        // when the file held the name twice.
        test::WriteFile(Profile::FilePath(), "[Settings]\nCHK_FORM=1\n[settings]\nchk_form=1\nCpu=2\n");
        Profile::SetFile(QString());
        Profile::SetFile(test::Home() + "/profiles/" + QTest::currentTestFunction() + ".ini");
        QVERIFY(Profile::WriteProfileInt("settings", "CHK_FORM", 0));
        QVERIFY(Profile::WriteProfileInt("SETTINGS", "cpu", 0));
        // This name is not in the file yet, so the write has to add an entry, where the two above
        // replace one.
        QVERIFY(Profile::WriteProfileInt("Settings", "mmx", 1));
        QCOMPARE(Profile::GetProfileInt("Settings", "chk_form", 5), 0);
        QFile f(Profile::FilePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Lower case lets one count catch every spelling, so an old CHK_FORM left beside a new
        // chk_form would give 2.
        const QString text = QString::fromUtf8(f.readAll()).toLower();
        QCOMPARE(text.count("chk_form="), 1);
        QCOMPARE(text.count("cpu="), 1);
        QCOMPARE(text.count("mmx="), 1);
    }

    void defaultsWhenAbsentOrNotANumber() {
        QCOMPARE(Profile::GetProfileInt("Settings", "cpu", 1), 1);
        QCOMPARE(Profile::GetProfileString("Settings", "Find_Path", "x"), QString("x"));
        QVERIFY(!Profile::HasProfileValue("Settings", "cpu"));
        Profile::WriteProfileString("Settings", "cpu", "abc");
        // Text that is no number gives the caller's default, here 1, and not the 0 of a failed
        // conversion.
        QCOMPARE(Profile::GetProfileInt("Settings", "cpu", 1), 1);
    }

    void stringsRoundTrip_data() {
        QTest::addColumn<QString>("text");
        // A stored empty text must stay distinct from an absent one: the reads pass "default" and
        // still expect an empty string.
        QTest::newRow("empty") << QString();
        QTest::newRow("comma") << QString("a,b,,c");
        // In the ini files of QSettings a leading @ marks a typed value and a comma separates list
        // items. Both must come back here as plain text.
        QTest::newRow("at sign") << QString("@Variant(x)");
        QTest::newRow("japanese") << QString("/写真/ﾃｽﾄ フォルダ/");
        QTest::newRow("quotes and semicolon") << QString("\"x\";y=z #w");
        QTest::newRow("rect") << QString("-010 0020 0660 0500");
    }
    void stringsRoundTrip() {
        QFETCH(QString, text);
        QVERIFY(Profile::WriteProfileString("Window size", "Rect", text));
        QCOMPARE(Profile::GetProfileString("window size", "rect", "default"), text);
        // The file is read again from disk by a fresh store.
        const QString path = Profile::FilePath();
        Profile::SetFile(QString());
        Profile::SetFile(path);
        QCOMPARE(Profile::GetProfileString("Window Size", "RECT", "default"), text);
    }

    void defaultFileIsUnderTheConfigHome() {
        Profile::SetFile(QString());
        QCOMPARE(Profile::FilePath(), QString(qgetenv("XDG_CONFIG_HOME")) + "/velmora/Pictavo.ini");
    }

    void machineValue() {
        // Nothing is stored yet, so the argument comes back. The 0 written next differs from it
        // and proves a real read.
        QCOMPARE(Profile::GetMachineUseCpu(4), 4);
        QVERIFY(Profile::WriteMachineUseCpu(0));
        QCOMPARE(Profile::GetMachineUseCpu(4), 0);
        // The user file is not touched by the machine value.
        QVERIFY(!QFileInfo::exists(Profile::FilePath()) || !Profile::HasProfileValue("ijlib", "usecpu"));

        ::unsetenv("JSIMD_FORCENONE");
        // libjpeg-turbo leaves out its SIMD code when JSIMD_FORCENONE is 1. A stored 0 sets the
        // variable and a stored 4 leaves it unset. It is cleared before each call so that the
        // result comes from that call alone.
        Profile::ApplyMachineJpegChoice();
        QCOMPARE(qgetenv("JSIMD_FORCENONE"), QByteArray("1"));
        ::unsetenv("JSIMD_FORCENONE");
        QVERIFY(Profile::WriteMachineUseCpu(4));
        Profile::ApplyMachineJpegChoice();
        QVERIFY(qgetenv("JSIMD_FORCENONE").isEmpty());
    }

    void machineValueNotWritable() {
        // A file that cannot be written (its folder is a plain file): false, no crash.
        test::WriteFile(test::Home() + "/blocker", "x");
        Profile::SetMachineFile(test::Home() + "/blocker/machine.ini");
        QVERIFY(!Profile::WriteMachineUseCpu(0));
        // After the failed write the read still falls back to its argument, so the rejected 0 has
        // not stayed behind in memory.
        QCOMPARE(Profile::GetMachineUseCpu(4), 4);
    }
};

TESSARA_GUI_TEST_MAIN(ProfileTest)
#include "profile_test.moc"
