#pragma once
// The views of one field editor, one per tab of the edit window, and the
// choice of the tab that suits the current value. A view that cannot be
// built keeps its place with a hidden tab, so list index = page index.
#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>

class QTabWidget;
class TDBViewForm;
class TFieldDataLink;

class TDBViewFormSelector {
public:
    struct TEntry {
        QString caption; // empty when the view failed to build
        QString className;
        TDBViewForm *form = nullptr;
    };

    virtual ~TDBViewFormSelector();

    QTabWidget *PageControl() const { return m_pageControl; }
    void SetPageControl(QTabWidget *pageControl) { m_pageControl = pageControl; }
    TFieldDataLink *DataLink() const { return m_dataLink; }
    void SetDataLink(TFieldDataLink *link) { m_dataLink = link; }
    const QList<TEntry> &Forms() const { return m_forms; }

    virtual int GetDefaultPageIndex() const = 0;
    virtual void AddForms() = 0;
    // Chooses the page for the current value (without the page control's signals).
    virtual void SelectPage() = 0;
    // Before the user leaves a page: its edits are applied and it is unbound.
    virtual void PageChanging(int leavingPage);

    // The tab pictures by image index (0 text ... 8 JSON); none past the list.
    static QIcon TabImage(int index);
    void AddForm(int imageIndex, const QString &className);
    TDBViewForm *GetActiveForm() const;
    TDBViewForm *FormAt(int page) const;
    // The first page of a view of that class that was built, -1 when none.
    int IndexOfFormClass(const QString &className) const;
    TDBViewForm *FindFormByClass(const QString &className) const;
    // Makes the page active without raising the page control's signals.
    void SetActivePage(int page);
    // Leaves a page whose view was not built for the first page whose view was.
    void KeepBuiltPage();

protected:
    QList<TEntry> m_forms;

private:
    QTabWidget *m_pageControl = nullptr;
    TFieldDataLink *m_dataLink = nullptr;
};

// String fields: "Text" and "Hex"; keeps the page the editor last closed on.
class TStringDBViewFormSelector : public TDBViewFormSelector {
public:
    int GetDefaultPageIndex() const override { return 0; }
    void AddForms() override;
    // Stays on the page it was on (a page that was not built: the first that was).
    void SelectPage() override { KeepBuiltPage(); }
};

// Bytes fields: "Hex".
class TBinaryDBViewFormSelector : public TDBViewFormSelector {
public:
    int GetDefaultPageIndex() const override { return 0; }
    void AddForms() override;
    void SelectPage() override { KeepBuiltPage(); }
};

// Large objects: all views; the page follows the value's type and first bytes.
class TBlobDBViewFormSelector : public TDBViewFormSelector {
public:
    int GetDefaultPageIndex() const override;
    void AddForms() override;
    void SelectPage() override;
    // The view class the value calls for (built or not).
    QString ChooseView() const;
};

// The class names of the views, as registered.
namespace ViewClass {
inline const QString Memo = QStringLiteral("TMemoDBViewForm");
inline const QString Rich = QStringLiteral("TRichDBViewForm");
inline const QString Xml = QStringLiteral("TXmlDBViewForm");
inline const QString Html = QStringLiteral("THtmlDBViewForm");
inline const QString Json = QStringLiteral("TJsonDBViewForm");
inline const QString Image = QStringLiteral("TImageDBViewForm");
inline const QString Pdf = QStringLiteral("TPdfDBViewForm");
inline const QString BlobHex = QStringLiteral("TBlobHexDBViewForm");
inline const QString StringHex = QStringLiteral("TStringHexDBViewForm");
inline const QString BinaryHex = QStringLiteral("TBinaryHexDBViewForm");
inline const QString Ext = QStringLiteral("TExtDBViewForm");
} // namespace ViewClass
