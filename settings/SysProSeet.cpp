// SPDX-License-Identifier: MIT
#include "settings/SysProSeet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "database/TessaraDoc.h"
#include "settings/Language.h"
#include "settings/Profile.h"
#include "ui/DialogUnits.h"

namespace tessara {

// Shows the settings dialog and moves its values between the profile, the document and the
// widgets. Run fills the page's plain int members through Load, which ends by having Push set the
// widgets from them. On acceptance Apply first calls Pull to bring the widget states back into
// those members, then writes them to the profile and passes changed shrink flags to the document.
// On cancel nothing is written.
std::function<bool(CSysProSeet&)> CSysProSeet::s_execHook;
// Load and Apply share this name; with a different one, a choice stored earlier would read as the
// default 0, off.
const QString kSignatureCacheValue = QStringLiteral("featurecache");

namespace {
const QString kSettings = QStringLiteral("Settings");

// The parent owns the label, so callers may ignore the returned pointer.
QLabel* Note(QWidget* parent, const QString& text, const DialogUnits& du, int x, int y, int w, int h) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    du.Place(label, x, y, w, h);
    return label;
}
}  // namespace

CDlgSysLevel::CDlgSysLevel(QWidget* parent) : QWidget(parent) {
    const DialogUnits du(font());
    setFixedSize(du.X(247), du.Y(247));

    auto* detail = new QGroupBox(tr("細かい設定"), this);
    du.Place(detail, 7, 7, 233, 130);
    m_checkShrinkSource = new QCheckBox(tr("画像をｳｨﾝﾄﾞｩに合わせて縮小表示　（第一画像）"), this);
    du.Place(m_checkShrinkSource, 17, 25, 0, 10);
    m_checkShrinkCandidate = new QCheckBox(tr("画像をｳｨﾝﾄﾞｩに合わせて縮小表示　（候補画像）"), this);
    du.Place(m_checkShrinkCandidate, 17, 44, 0, 10);
    Note(this,
         tr("↑Windows95,98,Me を使っている場合はﾁｪｯｸを外さないで下さい。大きい画像が表示できないようです。"),
         du, 27, 57, 205, 20);
    m_checkMmx = new QCheckBox(tr("MMX命令による演算を利用（MMX対応のCPUならば高速になります）"), this);
    du.Place(m_checkMmx, 17, 88, 0, 10);
    Note(this, tr("※Intel互換CPUで、画像が開けない場合はﾁｪｯｸｵﾌにしてみて下さい。"), du, 27, 101, 205, 20);

    auto* share = new QGroupBox(tr("「Pictavo」のﾊﾟｿｺﾝ占有率"), this);
    du.Place(share, 7, 145, 233, 41);
    // tr() below gets a variable, which the translation tools cannot extract, so the literals are
    // marked here. The context must stay the class's qualified name, or the lookup fails.
    const char* const texts[3] = {QT_TRANSLATE_NOOP("tessara::CDlgSysLevel", "ﾊﾟｿｺﾝの能力を全て使う"), QT_TRANSLATE_NOOP("tessara::CDlgSysLevel", "中間"), QT_TRANSLATE_NOOP("tessara::CDlgSysLevel", "他のｿﾌﾄに迷惑をかけない")};
    const int xs[3] = {14, 102, 136};
    for (int i = 0; i < 3; ++i) {
        m_radioCpu[i] = new QRadioButton(tr(texts[i]), this);
        du.Place(m_radioCpu[i], xs[i], 165, 0, 10);
    }
    m_checkCache = new QCheckBox(tr("画像の特徴を保存して次の比較を速くする"), this);
    du.Place(m_checkCache, 7, 193, 0, 10);
    // A font wider than the form's: a radio button does not run into the
    // next, and both groups (and the page) widen to hold their widest text.
    for (int i = 1; i < 3; ++i) {
        // Runs left to right, so a shift of the second button already counts when the third is
        // checked. With a right edge at 120 and a gap of 8, a next button at 110 moves to 128,
        // while one at 150 stays.
        const int after = m_radioCpu[i - 1]->geometry().right() + du.X(4);
        if (m_radioCpu[i]->x() < after) m_radioCpu[i]->move(after, m_radioCpu[i]->y());
    }

    auto* language = new QGroupBox(tr("表示言語"), this);
    du.Place(language, 7, 208, 233, 32);
    m_comboLanguage = new QComboBox(this);
    // The order matters: Push and Pull take index 1 as English and index 0 as Japanese.
    m_comboLanguage->addItems({tr("日本語"), QStringLiteral("English")});
    du.Place(m_comboLanguage, 14, 220, 60, 14);
    auto* restart = new QLabel(tr("次回の起動から有効になります"), this);
    du.Place(restart, 80, 223);

    // Starting from the group's laid-out edge means the groups can only grow. Of the radio buttons
    // the third is enough, as the loop above keeps it rightmost.
    int right = detail->geometry().right();
    for (QWidget* w : {static_cast<QWidget*>(m_checkShrinkSource), static_cast<QWidget*>(m_checkShrinkCandidate),
                       static_cast<QWidget*>(m_checkMmx), static_cast<QWidget*>(m_radioCpu[2]),
                       static_cast<QWidget*>(m_checkCache), static_cast<QWidget*>(restart)})
        right = std::max(right, w->geometry().right() + du.X(7));
    // right() is the last pixel inside the widget, hence the + 1: a group at x 10 that must end at
    // 300 gets width 291, and 10 + 291 - 1 = 300.
    for (QGroupBox* g : {detail, share, language}) g->resize(right - g->x() + 1, g->height());
    setFixedSize(std::max(du.X(247), right + du.X(7)), du.Y(247));
}

// Only the value 1 ticks a check box; anything else shows as off.
void CDlgSysLevel::Push() {
    m_checkMmx->setChecked(m_mmx == 1);
    for (int i = 0; i < 3; ++i) m_radioCpu[i]->setChecked(m_cpu == i);
    // A stored share outside 0..2 shows as the middle choice, which is what
    // the workers use for it.
    if (m_cpu < 0 || m_cpu > 2) m_radioCpu[1]->setChecked(true);
    m_checkShrinkSource->setChecked(m_shrinkSource == 1);
    m_checkShrinkCandidate->setChecked(m_shrinkCandidate == 1);
    m_checkCache->setChecked(m_cache == 1);
    m_comboLanguage->setCurrentIndex(m_language == 1 ? 1 : 0);
}

void CDlgSysLevel::Pull() {
    m_mmx = m_checkMmx->isChecked() ? 1 : 0;
    // Push leaves one button checked, so a stored share of 7, shown as the middle choice, comes
    // back as 1 and is saved as 1 on OK.
    for (int i = 0; i < 3; ++i)
        if (m_radioCpu[i]->isChecked()) m_cpu = i;
    m_shrinkSource = m_checkShrinkSource->isChecked() ? 1 : 0;
    m_shrinkCandidate = m_checkShrinkCandidate->isChecked() ? 1 : 0;
    m_cache = m_checkCache->isChecked() ? 1 : 0;
    m_language = m_comboLanguage->currentIndex() == 1 ? 1 : 0;
}

CSysProSeet::CSysProSeet(CTessaraDoc* doc, QWidget* parent) : QDialog(parent), m_doc(doc) {
    setWindowTitle(tr("設定"));
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    // Created without a parent; addTab hands ownership to the tab widget.
    m_page = new CDlgSysLevel;
    m_tabs->addTab(m_page, tr("基本設定"));
    layout->addWidget(m_tabs);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("ｷｬﾝｾﾙ"));
    // Accepting only ends exec() with a result; the saving happens afterwards in Run.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The dialog follows its content's size, so a page widened for a large font widens the dialog
    // too, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CSysProSeet::Load() {
    m_page->m_cpu = Profile::GetProfileInt(kSettings, QStringLiteral("cpu"), 1);
    // The shrink flags come from the document, not the profile, so the boxes show the state in use
    // now.
    m_page->m_shrinkSource = m_doc->m_shrinkSource;
    m_page->m_shrinkCandidate = m_doc->m_shrinkCandidate;
    m_page->m_mmx = Profile::GetProfileInt(kSettings, QStringLiteral("mmx"), 1) == 1 ? 1 : 0;
    m_page->m_cache = Profile::GetProfileInt(kSettings, kSignatureCacheValue, 0) == 1 ? 1 : 0;
    m_page->m_language = DisplayLanguage() == QLatin1String("en") ? 1 : 0;
    m_page->Push();
}

void CSysProSeet::Run() {
    Load();
    // A set hook stands in for the modal loop, and its true counts as OK. It must change the
    // widgets, not the page's members, because Pull overwrites the members.
    const bool ok = s_execHook ? s_execHook(*this) : exec() == QDialog::Accepted;
    if (ok) Apply();
}

void CSysProSeet::Apply() {
    m_page->Pull();
    Profile::WriteProfileInt(kSettings, QStringLiteral("cpu"), m_page->m_cpu);
    Profile::WriteProfileInt(kSettings, QStringLiteral("small"), m_page->m_shrinkSource);
    Profile::WriteProfileInt(kSettings, QStringLiteral("secondsmall"), m_page->m_shrinkCandidate);
    Profile::WriteProfileInt(kSettings, QStringLiteral("mmx"), m_page->m_mmx);
    Profile::WriteProfileInt(kSettings, kSignatureCacheValue, m_page->m_cache);
    // Read at start: the window keeps its language until then.
    Profile::WriteProfileString(kSettings, QStringLiteral("language"),
                                m_page->m_language == 1 ? QStringLiteral("en") : QStringLiteral("ja"));
    // Machine-wide; without the right to write it nothing is reported.
    Profile::WriteMachineUseCpu(m_page->m_mmx == 1 ? 4 : 0);
    // The document's flag is set before the notifications, so code they run already sees the new
    // value. An unchanged flag sends none.
    if (m_page->m_shrinkSource != m_doc->m_shrinkSource) {
        m_doc->m_shrinkSource = m_page->m_shrinkSource;
        m_doc->NotifySourcePreview(202);
        m_doc->NotifySourcePreview(300);
        m_doc->NotifySourcePreview(201);
    }
    if (m_page->m_shrinkCandidate != m_doc->m_shrinkCandidate) {
        m_doc->m_shrinkCandidate = m_page->m_shrinkCandidate;
        m_doc->NotifyCandidatePreview(202);
        m_doc->NotifyCandidatePreview(300);
        m_doc->NotifyCandidatePreview(201);
    }
}

}  // namespace tessara
