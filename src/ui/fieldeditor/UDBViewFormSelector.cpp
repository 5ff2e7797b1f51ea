/*
 * Builds the tabs of a field editor from registered view class names and picks the tab a field
 * value opens on. AddForm adds a tab and a list entry together, so each list index matches a page
 * index even when a view failed to build. FormAt, IndexOfFormClass and GetActiveForm translate
 * between pages and views. SetActivePage changes the tab with signals blocked, so the selector's
 * own page choice never triggers the edit window's page-change handling.
 */
#include "ui/fieldeditor/UDBViewFormSelector.h"

#include "data/UFieldDataLink.h"
#include "platform/Exceptions.h"
#include "ui/fieldeditor/UBlobTypeUtil.h"
#include "ui/fieldeditor/UDBViewForm.h"

#include <QPainter>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cstring>
#include <iterator>

TDBViewFormSelector::~TDBViewFormSelector() = default;

QIcon TDBViewFormSelector::TabImage(int index)
{
    // A small page with the view's mark: text, rich text, XML, HTML, image,
    // hex, open with, PDF, JSON.
    struct Mark {
        const char *text;
        QColor color;
    };
    static const Mark marks[] = {
        {"T", QColor(40, 40, 40)},      {"R", QColor(30, 90, 200)}, {"<>", QColor(0, 130, 60)},
        {"H", QColor(220, 100, 0)},     {"", QColor(40, 140, 210)}, {"0F", QColor(110, 60, 160)},
        {"\u2197", QColor(60, 60, 60)}, {"P", QColor(200, 20, 20)}, {"{}", QColor(150, 110, 0)},
    };
    if (index < 0 || index >= int(std::size(marks)))
        return QIcon();
    // Each call paints a new 16 by 16 pixmap. Index 4 draws a small picture; every other index
    // draws its mark as text.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(120, 120, 120));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(1.5, 0.5, 13, 15));
    const Mark &mark = marks[index];
    if (index == 4) {
        // A picture: sky and a hill.
        painter.setPen(Qt::NoPen);
        painter.setBrush(mark.color);
        painter.drawRect(QRectF(3, 3, 10, 6));
        painter.setBrush(QColor(60, 160, 60));
        painter.drawPolygon(QPolygonF({QPointF(3, 13), QPointF(7, 7), QPointF(13, 13)}));
    } else {
        QFont font = painter.font();
        // strlen counts UTF-8 bytes, so the two-character marks and the arrow (three bytes) get
        // the 7-pixel font, while single letters get 10.
        font.setPixelSize(std::strlen(mark.text) > 1 ? 7 : 10);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(mark.color);
        painter.drawText(QRectF(1, 1, 15, 15), Qt::AlignCenter, QString::fromUtf8(mark.text));
    }
    painter.end();
    return QIcon(pixmap);
}

void TDBViewFormSelector::AddForm(int imageIndex, const QString &className)
{
    auto *sheet = new QWidget;
    // The tab is added before CreateDBViewForm can throw. The caption is filled in only once the
    // view exists.
    const int page = m_pageControl->addTab(sheet, TabImage(imageIndex), QString());
    TEntry entry{QString(), className, nullptr};
    try {
        TDBViewForm *form = CreateDBViewForm(className, sheet);
        auto *layout = new QVBoxLayout(sheet);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(form);
        form->setVisible(true);
        m_pageControl->setTabText(page, form->windowTitle());
        entry.caption = form->windowTitle();
        entry.form = form;
    } catch (const std::exception &) {
        // A view that cannot be built: its tab stays hidden, the others work.
        m_pageControl->setTabVisible(page, false);
    }
    // Appended on both paths; a failed entry keeps an empty caption and a null form.
    m_forms.append(entry);
}

TDBViewForm *TDBViewFormSelector::FormAt(int page) const
{
    // Out-of-range pages, including -1 from IndexOfFormClass, give nullptr, and so do pages whose
    // view failed.
    return page >= 0 && page < m_forms.size() ? m_forms.at(page).form : nullptr;
}

TDBViewForm *TDBViewFormSelector::GetActiveForm() const
{
    return m_pageControl ? FormAt(m_pageControl->currentIndex()) : nullptr;
}

int TDBViewFormSelector::IndexOfFormClass(const QString &className) const
{
    // Entries whose view failed are skipped, so a class that failed to build reports -1 even
    // though its hidden tab exists.
    for (int i = 0; i < m_forms.size(); ++i)
        if (m_forms.at(i).form && m_forms.at(i).className == className)
            return i;
    return -1;
}

TDBViewForm *TDBViewFormSelector::FindFormByClass(const QString &className) const
{
    return FormAt(IndexOfFormClass(className));
}

void TDBViewFormSelector::SetActivePage(int page)
{
    // A negative page, such as -1 when no view of the wanted class was built, leaves the current
    // tab unchanged.
    if (!m_pageControl || page < 0)
        return;
    const QSignalBlocker block(m_pageControl);
    m_pageControl->setCurrentIndex(page);
}

void TDBViewFormSelector::KeepBuiltPage()
{
    // Nothing changes while the current tab holds a built view. When no view was built at all, the
    // tab stays where it is.
    if (GetActiveForm())
        return;
    for (int i = 0; i < m_forms.size(); ++i)
        if (m_forms.at(i).form) {
            SetActivePage(i);
            return;
        }
}

void TDBViewFormSelector::PageChanging(int leavingPage)
{
    if (TDBViewForm *form = FormAt(leavingPage)) {
        form->ApplyChanges();
        form->UnbindField();
    }
}

void TStringDBViewFormSelector::AddForms()
{
    AddForm(0, ViewClass::Memo);
    // The first argument picks the tab picture: 0 is text and 5 is hex.
    AddForm(5, ViewClass::StringHex);
    SetActivePage(0);
}

void TBinaryDBViewFormSelector::AddForms()
{
    AddForm(5, ViewClass::BinaryHex);
    SetActivePage(0);
}

void TBlobDBViewFormSelector::AddForms()
{
    AddForm(0, ViewClass::Memo);
    AddForm(1, ViewClass::Rich);
    AddForm(2, ViewClass::Xml);
    AddForm(3, ViewClass::Html);
    // Tab order is not picture order: JSON (picture 8) comes before Image (picture 4).
    AddForm(8, ViewClass::Json);
    AddForm(4, ViewClass::Image);
    AddForm(7, ViewClass::Pdf);
    AddForm(5, ViewClass::BlobHex);
    AddForm(6, ViewClass::Ext);
    SetActivePage(0);
}

int TBlobDBViewFormSelector::GetDefaultPageIndex() const
{
    // Gives -1 when the hex view failed to build; SetActivePage then ignores it.
    return IndexOfFormClass(ViewClass::BlobHex);
}

QString TBlobDBViewFormSelector::ChooseView() const
{
    // Requires SetDataLink to have been called, since the link is used without a check.
    const TFieldDataLink *link = DataLink();
    const TFieldType type = link->DataType();
    if (!IsBlobFieldType(type))
        throw Exception(QStringLiteral("Invalid class typecast: field ") + link->FieldName()
                        + QStringLiteral(" is not a BLOB field"));
    // A null value opens in hex whatever the field type.
    if (link->IsNull())
        return ViewClass::BlobHex;
    switch (type) {
    case ftMemo:
    case ftOraClob: return IsRtfField(*link) ? ViewClass::Rich : ViewClass::Memo;
    case ftFmtMemo: return ViewClass::Rich;
    case ftGraphic: return ViewClass::Image;
    // Generic BLOBs are tested in the order image, RTF, PDF, and the first match wins. A value
    // that passes both the image and RTF tests opens as Image; one that passes none opens as hex.
    case ftBlob:
    case ftOraBlob:
        if (IsImageField(*link))
            return ViewClass::Image;
        if (IsRtfField(*link))
            return ViewClass::Rich;
        if (IsPdfField(*link))
            return ViewClass::Pdf;
        return ViewClass::BlobHex;
    default: return ViewClass::BlobHex;
    }
}

void TBlobDBViewFormSelector::SelectPage()
{
    // ChooseView may name a view that failed to build, in which case IndexOfFormClass returns -1.
    int page = IndexOfFormClass(ChooseView());
    // A view that was not built: the hex page (the default) instead.
    if (page < 0)
        page = GetDefaultPageIndex();
    SetActivePage(page);
}
