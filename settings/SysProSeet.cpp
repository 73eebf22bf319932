#include "settings/SysProSeet.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/DialogUnits.h"
#include "database/TessaraDoc.h"
#include "settings/Profile.h"

namespace tessara {

std::function<bool(CSysProSeet&)> CSysProSeet::s_execHook;
const QString kSignatureCacheValue = QStringLiteral("featurecache");

namespace {
const QString kSettings = QStringLiteral("Settings");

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
    setFixedSize(du.X(247), du.Y(231));

    auto* detail = new QGroupBox(QStringLiteral("細かい設定"), this);
    du.Place(detail, 7, 7, 233, 130);
    m_checkShrinkSource = new QCheckBox(QStringLiteral("画像をｳｨﾝﾄﾞｩに合わせて縮小表示　（第一画像）"), this);
    du.Place(m_checkShrinkSource, 17, 25, 0, 10);
    m_checkShrinkCandidate = new QCheckBox(QStringLiteral("画像をｳｨﾝﾄﾞｩに合わせて縮小表示　（候補画像）"), this);
    du.Place(m_checkShrinkCandidate, 17, 44, 0, 10);
    Note(this,
         QStringLiteral("↑Windows95,98,Me を使っている場合はﾁｪｯｸを外さないで下さい。大きい画像が表示できないようです。"),
         du, 27, 57, 205, 20);
    m_checkMmx = new QCheckBox(QStringLiteral("MMX命令による演算を利用（MMX対応のCPUならば高速になります）"), this);
    du.Place(m_checkMmx, 17, 88, 0, 10);
    Note(this, QStringLiteral("※Intel互換CPUで、画像が開けない場合はﾁｪｯｸｵﾌにしてみて下さい。"), du, 27, 101, 205, 20);

    auto* share = new QGroupBox(QStringLiteral("「Pictavo」のﾊﾟｿｺﾝ占有率"), this);
    du.Place(share, 7, 145, 233, 41);
    const char* const texts[3] = {"ﾊﾟｿｺﾝの能力を全て使う", "中間", "他のｿﾌﾄに迷惑をかけない"};
    const int xs[3] = {14, 102, 136};
    for (int i = 0; i < 3; ++i) {
        m_radioCpu[i] = new QRadioButton(QString::fromUtf8(texts[i]), this);
        du.Place(m_radioCpu[i], xs[i], 165, 0, 10);
    }
    m_checkCache = new QCheckBox(QStringLiteral("画像の特徴を保存して次の比較を速くする"), this);
    du.Place(m_checkCache, 7, 196, 0, 10);
    // A font wider than the form's: a radio button does not run into the
    // next, and both groups (and the page) widen to hold their widest text.
    for (int i = 1; i < 3; ++i) {
        const int after = m_radioCpu[i - 1]->geometry().right() + du.X(4);
        if (m_radioCpu[i]->x() < after) m_radioCpu[i]->move(after, m_radioCpu[i]->y());
    }
    int right = detail->geometry().right();
    for (QWidget* w : {static_cast<QWidget*>(m_checkShrinkSource), static_cast<QWidget*>(m_checkShrinkCandidate),
                       static_cast<QWidget*>(m_checkMmx), static_cast<QWidget*>(m_radioCpu[2]),
                       static_cast<QWidget*>(m_checkCache)})
        right = std::max(right, w->geometry().right() + du.X(7));
    for (QGroupBox* g : {detail, share}) g->resize(right - g->x() + 1, g->height());
    setFixedSize(std::max(du.X(247), right + du.X(7)), du.Y(231));
}

void CDlgSysLevel::Push() {
    m_checkMmx->setChecked(m_mmx == 1);
    for (int i = 0; i < 3; ++i) m_radioCpu[i]->setChecked(m_cpu == i);
    // A stored share outside 0..2 shows as the middle choice, which is what
    // the workers use for it.
    if (m_cpu < 0 || m_cpu > 2) m_radioCpu[1]->setChecked(true);
    m_checkShrinkSource->setChecked(m_shrinkSource == 1);
    m_checkShrinkCandidate->setChecked(m_shrinkCandidate == 1);
    m_checkCache->setChecked(m_cache == 1);
}

void CDlgSysLevel::Pull() {
    m_mmx = m_checkMmx->isChecked() ? 1 : 0;
    for (int i = 0; i < 3; ++i)
        if (m_radioCpu[i]->isChecked()) m_cpu = i;
    m_shrinkSource = m_checkShrinkSource->isChecked() ? 1 : 0;
    m_shrinkCandidate = m_checkShrinkCandidate->isChecked() ? 1 : 0;
    m_cache = m_checkCache->isChecked() ? 1 : 0;
}

CSysProSeet::CSysProSeet(CTessaraDoc* doc, QWidget* parent) : QDialog(parent), m_doc(doc) {
    setWindowTitle(QStringLiteral("設定"));
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_page = new CDlgSysLevel;
    m_tabs->addTab(m_page, QStringLiteral("基本設定"));
    layout->addWidget(m_tabs);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("ｷｬﾝｾﾙ"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CSysProSeet::Load() {
    m_page->m_cpu = Profile::GetProfileInt(kSettings, QStringLiteral("cpu"), 1);
    m_page->m_shrinkSource = m_doc->m_shrinkSource;
    m_page->m_shrinkCandidate = m_doc->m_shrinkCandidate;
    m_page->m_mmx = Profile::GetProfileInt(kSettings, QStringLiteral("mmx"), 1) == 1 ? 1 : 0;
    m_page->m_cache = Profile::GetProfileInt(kSettings, kSignatureCacheValue, 0) == 1 ? 1 : 0;
    m_page->Push();
}

void CSysProSeet::Run() {
    Load();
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
    // Machine-wide; without the right to write it nothing is reported.
    Profile::WriteMachineUseCpu(m_page->m_mmx == 1 ? 4 : 0);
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
