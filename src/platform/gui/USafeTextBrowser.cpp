#include "platform/gui/USafeTextBrowser.h"

TSafeTextBrowser::TSafeTextBrowser(QWidget *parent) : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
    // Asked before loadResource, and before any default provider of the application.
    document()->setResourceProvider([this](const QUrl &name) { return loadResource(0, name); });
}

QVariant TSafeTextBrowser::loadResource(int, const QUrl &name)
{
    m_blocked.append(name);
    // Not a null variant: on a null answer the document would read a local file itself.
    return QVariant(QByteArray());
}

void TSafeTextBrowser::doSetSource(const QUrl &name, QTextDocument::ResourceType)
{
    m_blocked.append(name);
}
