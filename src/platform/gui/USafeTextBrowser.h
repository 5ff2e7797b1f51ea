#pragma once
// An HTML view for content that comes from a database: it runs no scripts
// (QTextBrowser has none), follows no links and loads no resource, remote
// or local (images, style sheets, frames). What the page asked for is kept
// in BlockedResources.
#include <QList>
#include <QTextBrowser>
#include <QUrl>

class TSafeTextBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit TSafeTextBrowser(QWidget *parent = nullptr);
    QVariant loadResource(int type, const QUrl &name) override;
    QList<QUrl> BlockedResources() const { return m_blocked; }
    void ClearBlockedResources() { m_blocked.clear(); }

protected:
    // Navigation (a link, setSource, back/forward) opens nothing.
    void doSetSource(const QUrl &name, QTextDocument::ResourceType type) override;

private:
    QList<QUrl> m_blocked;
};
