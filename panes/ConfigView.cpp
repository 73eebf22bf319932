// SPDX-License-Identifier: MIT
#include "panes/ConfigView.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTreeWidget>

#include "settings/Profile.h"
#include "ui/DialogUnits.h"

namespace tessara {
namespace {

// Places a control at its form position; texts wider than the form allows
// keep their natural width so nothing is clipped in a wider font.
void Put(const DialogUnits& du, QWidget* w, int x, int y, int cw, int ch, bool grow = true) {
    QRect r = du.Rect(x, y, cw, ch);
    if (grow) {
        // Width grows as far as the text needs, but height by at most four units: a radio button
        // 10 high at y 85 can reach 99, where the next one starts.
        const QSize hint = w->sizeHint();
        r.setWidth(std::max(r.width(), hint.width()));
        r.setHeight(std::max(r.height(), std::min(hint.height(), r.height() + du.Y(4))));
    }
    w->setGeometry(r);
}

// The label belongs to parent through Qt's ownership; it is returned only so that callers can
// adjust it, such as its alignment.
QLabel* Static(QWidget* parent, const DialogUnits& du, const QString& text, int x, int y, int cw, int ch) {
    auto* label = new QLabel(text, parent);
    Put(du, label, x, y, cw, ch);
    return label;
}

// Rows and headers come later: OnInitialUpdate sets the labels and the column widths, which hold
// because the last section does not stretch.
QTreeWidget* InfoList(QWidget* parent, bool single) {
    auto* list = new QTreeWidget(parent);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(single ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
    list->header()->setStretchLastSection(false);
    return list;
}

}  // namespace

// Builds the form without touching the document, so the slider and the results button stay
// disabled until OnInitialUpdate has run. Every control is a child of form, which the scroll area
// owns after setWidget.
CConfigView::CConfigView(QWidget* parent) : QScrollArea(parent) {
    auto* form = new QWidget;
    const DialogUnits du(font());
    form->setFixedSize(du.X(161), du.Y(474));

    Static(form, du, tr("低"), 11, 9, 8, 8);
    Static(form, du, tr("一致率"), 46, 9, 22, 8);
    m_rateEdit = new QLineEdit(form);
    m_rateEdit->setReadOnly(true);
    m_rateEdit->setAlignment(Qt::AlignCenter);
    m_rateEdit->setText(QString::number(m_rate));
    // The form's place; wide enough for "100" in the font in use.
    Put(du, m_rateEdit, 73, 9, 12, 14, false);
    const int rateWidth = m_rateEdit->fontMetrics().horizontalAdvance(QStringLiteral("100")) + 10;
    if (m_rateEdit->width() < rateWidth) m_rateEdit->resize(rateWidth, m_rateEdit->height());
    Static(form, du, tr("％"), 91, 9, 8, 8);
    Static(form, du, tr("高"), 139, 9, 8, 8);

    m_slider = new QSlider(Qt::Horizontal, form);
    m_slider->setTickPosition(QSlider::TicksAbove);
    m_slider->setTickInterval(1);
    m_slider->setEnabled(false);  // enabled by the initial update
    Put(du, m_slider, 7, 20, 147, 23, false);

    m_buttonFolders = new QPushButton(tr("↓検索ﾌｫﾙﾀﾞの更新"), form);
    Put(du, m_buttonFolders, 7, 48, 66, 17, false);
    m_buttonResults = new QPushButton(tr("↑結果ﾘｽﾄの更新"), form);
    m_buttonResults->setEnabled(false);
    Put(du, m_buttonResults, 88, 46, 66, 17, false);

    // Only a frame behind the radio buttons, not their parent. The buttons share form as parent,
    // which makes them mutually exclusive and keeps their positions in form coordinates.
    auto* group = new QGroupBox(tr("検索種類"), form);
    Put(du, group, 7, 72, 147, 57, false);
    // tr() receives a variable in the loop, so the texts are marked for extraction here; the
    // context must match the class in which tr() looks them up.
    const char* const radioTexts[3] = {QT_TRANSLATE_NOOP("tessara::CConfigView", "拡張子指定"), QT_TRANSLATE_NOOP("tessara::CConfigView", "全てのﾌｧｲﾙ"), QT_TRANSLATE_NOOP("tessara::CConfigView", "検索しない拡張子")};
    const int radioY[3] = {85, 99, 114};
    const int radioW[3] = {50, 52, 68};
    for (int i = 0; i < 3; ++i) {
        m_radio[i] = new QRadioButton(tr(radioTexts[i]), form);
        Put(du, m_radio[i], 12, radioY[i], radioW[i], 10);
        // The index captured by value is the mode number itself, stored as m_filterMode. clicked,
        // unlike toggled, does not fire when Push() calls setChecked.
        connect(m_radio[i], &QRadioButton::clicked, this, [this, i] { OnRadio(i); });
    }
    m_extEdit = new QLineEdit(form);
    Put(du, m_extEdit, 86, 83, 40, 14, false);
    m_extNotEdit = new QLineEdit(form);
    Put(du, m_extNotEdit, 86, 111, 40, 14, false);

    m_shapeCheck = new QCheckBox(tr("形状判定を強くする（多少速度遅い）"), form);
    Put(du, m_shapeCheck, 21, 136, 120, 10);

    auto* sourceTitle = Static(form, du, tr("☆ﾐ　-　元画像　-　☆ﾐ"), 45, 154, 66, 8);
    sourceTitle->setAlignment(Qt::AlignCenter);
    m_sourceInfo = InfoList(form, true);
    Put(du, m_sourceInfo, 7, 164, 147, 144, false);
    auto* candidateTitle = Static(form, du, tr("☆ﾐ　-　候補画像　-　☆ﾐ"), 42, 313, 73, 8);
    candidateTitle->setAlignment(Qt::AlignCenter);
    m_candidateInfo = InfoList(form, false);
    Put(du, m_candidateInfo, 7, 323, 147, 144, false);

    setWidget(form);
    // The form keeps its fixed size, and a smaller pane scrolls instead of squeezing it.
    setWidgetResizable(false);
    setFrameShape(QFrame::NoFrame);

    // valueChanged also fires for changes made by code, which is why OnInitialUpdate blocks the
    // slider's signals.
    connect(m_slider, &QSlider::valueChanged, this, &CConfigView::OnSlider);
    // Code 100 is the one for which OnDocMessage runs RefreshResultLists.
    connect(m_buttonResults, &QPushButton::clicked, this, [this] {
        if (m_pDocument) m_pDocument->NotifySettings("", 100);
    });
    connect(m_buttonFolders, &QPushButton::clicked, this, [this] {
        if (m_pDocument) m_pDocument->NotifyFolders(CSearchFolder{}, 0);
    });
    // textEdited reports only the user's typing, so the setText calls in Push() neither write to
    // the document nor save settings.
    connect(m_extEdit, &QLineEdit::textEdited, this, &CConfigView::OnExtensionEdited);
    connect(m_extNotEdit, &QLineEdit::textEdited, this, &CConfigView::OnExcludedEdited);
    connect(m_shapeCheck, &QCheckBox::clicked, this, &CConfigView::OnShapeClicked);
}

// Needs m_pDocument to be set, as it is read without a test. Loads the document's filter settings
// into the members, then shows them with Push().
void CConfigView::OnInitialUpdate() {
    for (QTreeWidget* list : {m_sourceInfo, m_candidateInfo}) {
        list->clear();
        list->setHeaderLabels({tr("項目名"), tr("情報")});
        list->setColumnWidth(0, 75);
        list->setColumnWidth(1, 160);
    }
    {
        // With signals blocked, this setup does not run OnSlider and so does not write
        // m_threshold. The range is set before the value, because a slider clamps its value to the
        // current range.
        const QSignalBlocker block(m_slider);
        m_slider->setRange(0, 100);
        m_slider->setValue(m_rate);
    }
    m_slider->setPageStep(10);
    m_slider->setEnabled(true);
    m_buttonResults->setEnabled(true);
    m_mode = m_pDocument->m_filterMode;
    m_ext = QString::fromStdString(m_pDocument->m_extension);
    m_extNot = QString::fromStdString(m_pDocument->m_excludedExtension);
    m_strongShape = m_pDocument->m_shapeCheck;
    Push();
}

// Members to controls, the reverse of Pull(). Only an m_strongShape of exactly 1 ticks the box.
void CConfigView::Push() {
    m_rateEdit->setText(QString::number(m_rate));
    for (int i = 0; i < 3; ++i) m_radio[i]->setChecked(m_mode == i);
    m_extEdit->setText(m_ext);
    m_extNotEdit->setText(m_extNot);
    m_shapeCheck->setChecked(m_strongShape == 1);
}

// Controls to members. When no radio button is checked, m_mode keeps its value. The rate is not
// read here, since OnSlider keeps m_rate current.
void CConfigView::Pull() {
    for (int i = 0; i < 3; ++i)
        if (m_radio[i]->isChecked()) m_mode = i;
    m_ext = m_extEdit->text();
    m_extNot = m_extNotEdit->text();
    m_strongShape = m_shapeCheck->isChecked() ? 1 : 0;
}

// Changes the document's threshold at once but sends no notification and saves nothing to the
// profile.
void CConfigView::OnSlider(int position) {
    m_rate = position;
    m_rateEdit->setText(QString::number(m_rate));
    if (m_pDocument) m_pDocument->m_threshold = m_rate;
}

// Qt has already checked the button when clicked arrives, so Pull() sees the new choice too.
void CConfigView::OnRadio(int mode) {
    Pull();
    m_pDocument->m_filterMode = mode;
    Profile::WriteProfileInt(QStringLiteral("settings"), QStringLiteral("JPEG_RADKAKU"), mode);
}

// Runs on every keystroke, so the document and the profile follow the text as it is typed.
// toStdString gives UTF-8, which fromStdString in OnInitialUpdate expects.
void CConfigView::OnExtensionEdited() {
    Pull();
    m_pDocument->m_extension = m_ext.toStdString();
    Profile::WriteProfileString(QStringLiteral("Settings"), QStringLiteral("JPEG_EDTKAKU"), m_ext);
}

void CConfigView::OnExcludedEdited() {
    Pull();
    m_pDocument->m_excludedExtension = m_extNot.toStdString();
    Profile::WriteProfileString(QStringLiteral("Settings"), QStringLiteral("JPEG_EDTNOT"), m_extNot);
}

// Pull() has reduced the box to 0 or 1, the values Push() understands.
void CConfigView::OnShapeClicked() {
    Pull();
    m_pDocument->m_shapeCheck = m_strongShape;
    Profile::WriteProfileInt(QStringLiteral("Settings"), QStringLiteral("CHK_FORM"), m_strongShape);
}

// Each path is emptied before its preview notification, so a receiver that reads the path finds it
// empty rather than the previous picture's. The candidate list is notified last with the view mode
// the document currently holds.
void CConfigView::RefreshResultLists() {
    CTessaraDoc* doc = m_pDocument;
    doc->NotifySourceList("", 102);
    doc->m_sourcePath.clear();
    doc->NotifySourcePreview(100);
    doc->m_candidatePath.clear();
    doc->NotifyCandidatePreview(100);
    doc->NotifyCandidateList(101);
    doc->NotifyCandidateList(doc->m_candidateViewMode);
}

// data must point to a std::string or be null, which counts as empty text. Other messages, and
// calls before a document is attached, are ignored; the result is 0 in every case.
long CConfigView::OnDocMessage(unsigned message, int code, void* data) {
    if (message != kMsgSettings || !m_pDocument) return 0;
    const std::string text = data ? *static_cast<const std::string*>(data) : std::string();
    switch (code) {
    case 0:
    case 1:
        // The information is loaded first because FillInfoList needs the resulting status. Code 0
        // fills the source list, code 1 the candidate list.
        m_pDocument->m_exifStatus = m_pDocument->LoadImageInfo(text);
        m_pDocument->FillInfoList(code == 0 ? m_sourceInfo : m_candidateInfo, m_pDocument->m_imageInfo,
                                  m_pDocument->m_exifStatus);
        break;
    case 10:
        // clear() removes the rows but keeps the header labels and column widths.
        m_sourceInfo->clear();
        m_candidateInfo->clear();
        break;
    case 100:
        RefreshResultLists();
        break;
    default:
        break;
    }
    return 0;
}

}  // namespace tessara
