/*
 * Keeps one tab per field view form, built by class name, and picks which tab shows a field.
 * m_forms runs parallel to the tabs: entry i belongs to page i, and its form is null when building
 * failed. Every lookup therefore goes through FormAt, which gives null for such pages and for
 * out-of-range indexes. Subclasses add their views in AddForms, and the large-object selector
 * chooses a page from the field's type and content.
 */
#include "ui/UDBViewFormSelector.h"

#include "platform/Exceptions.h"
#include "ui/UBlobTypeUtil.h"
#include "ui/UDBViewForm.h"
#include "ui/data/UFieldDataLink.h"

#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

TDBViewFormSelector::~TDBViewFormSelector() = default;

void TDBViewFormSelector::AddForm(int imageIndex, const QString &className)
{
    Q_UNUSED(imageIndex) // tabs carry captions only
    auto *sheet = new QWidget;
    const int page = m_pageControl->addTab(sheet, QString());
    // The entry is appended even when the form fails, which keeps m_forms aligned with the tab
    // indexes.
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
    m_forms.append(entry);
}

TDBViewForm *TDBViewFormSelector::FormAt(int page) const
{
    // -1 (no current tab, or no class found) and failed forms both give null.
    return page >= 0 && page < m_forms.size() ? m_forms.at(page).form : nullptr;
}

TDBViewForm *TDBViewFormSelector::GetActiveForm() const
{
    return m_pageControl ? FormAt(m_pageControl->currentIndex()) : nullptr;
}

int TDBViewFormSelector::IndexOfFormClass(const QString &className) const
{
    // Only built forms count, so a class whose form failed gives -1.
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
    if (!m_pageControl || page < 0)
        return;
    // With signals blocked, the tab widget emits no change signal for this switch made in code.
    const QSignalBlocker block(m_pageControl);
    m_pageControl->setCurrentIndex(page);
}

// When the current page has no form, moves to the first page that has one. It does nothing if no
// form was built.
void TDBViewFormSelector::KeepBuiltPage()
{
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
    // Pending changes are applied first, while the form is still bound to the field, and only then
    // is the field unbound.
    if (TDBViewForm *form = FormAt(leavingPage)) {
        form->ApplyChanges();
        form->UnbindField();
    }
}

void TStringDBViewFormSelector::AddForms()
{
    // Page 0 is the memo view, since it is added first.
    AddForm(0, ViewClass::Memo);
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
    // Tab order follows the order of these calls. The first arguments are passed to AddForm but
    // not used there.
    AddForm(0, ViewClass::Memo);
    AddForm(1, ViewClass::Rich);
    AddForm(2, ViewClass::Xml);
    AddForm(3, ViewClass::Html);
    AddForm(8, ViewClass::Json);
    AddForm(4, ViewClass::Image);
    AddForm(7, ViewClass::Pdf);
    AddForm(5, ViewClass::BlobHex);
    AddForm(6, ViewClass::Ext);
    SetActivePage(0);
}

int TBlobDBViewFormSelector::GetDefaultPageIndex() const
{
    // -1 when the hex form was not built, and SetActivePage then does nothing.
    return IndexOfFormClass(ViewClass::BlobHex);
}

QString TBlobDBViewFormSelector::ChooseView() const
{
    const TFieldDataLink *link = DataLink();
    const TFieldType type = link->DataType();
    // Non-BLOB field types are refused with an exception rather than mapped to a view.
    if (!IsBlobFieldType(type))
        throw Exception(QStringLiteral("Invalid class typecast: field ") + link->FieldName() +
                        QStringLiteral(" is not a BLOB field"));
    // A null value has no content to sniff, so it goes to the hex view.
    if (link->IsNull())
        return ViewClass::BlobHex;
    switch (type) {
    case ftMemo:
    case ftOraClob:
        return IsRtfField(*link) ? ViewClass::Rich : ViewClass::Memo;
    case ftFmtMemo:
        return ViewClass::Rich;
    case ftGraphic:
        return ViewClass::Image;
    case ftBlob:
    case ftOraBlob:
        // The content tests run in this order: image, then RTF, then PDF. For example, a BLOB that
        // starts with "%PDF", has no image signature and has no "rtf" in its first 10 bytes lands
        // on the Pdf view.
        if (IsImageField(*link))
            return ViewClass::Image;
        if (IsRtfField(*link))
            return ViewClass::Rich;
        if (IsPdfField(*link))
            return ViewClass::Pdf;
        return ViewClass::BlobHex;
    default:
        return ViewClass::BlobHex;
    }
}

void TBlobDBViewFormSelector::SelectPage()
{
    // For example, a PDF BLOB whose Pdf view failed to build gives -1 here and falls back to the
    // hex page.
    int page = IndexOfFormClass(ChooseView());
    // A view that was not built: the hex page (the default) instead.
    if (page < 0)
        page = GetDefaultPageIndex();
    SetActivePage(page);
}
