/*
 * Fills the mask's four places %1 to %4 with the parts of m_fileName's version text and shows the
 * result as the label's text. The setters refresh the caption only on a change.
 */
#include "ui/dialogs/UVersionLabel.h"

#include "shell/UVersionUtil.h"

TVersionLabel::TVersionLabel(QWidget *parent)
    : QLabel(parent), m_mask(QStringLiteral("Version %1.%2 (Release %3 Build %4)"))
{
}

void TVersionLabel::SetFileName(const QString &fileName)
{
    if (fileName.compare(m_fileName, Qt::CaseInsensitive) == 0)
        return;
    // The argument is only compared; the name stored is always the application's own file.
    m_fileName = GetAppFileName();
    UpdateCaption();
}

void TVersionLabel::SetMask(const QString &mask)
{
    if (mask == m_mask)
        return;
    m_mask = mask;
    UpdateCaption();
}

void TVersionLabel::UpdateCaption()
{
    QString major, minor, release, build;
    SplitVersion(GetFileVersionText(m_fileName), major, minor, release, build);
    setText(m_mask.arg(major, minor, release, build));
}
