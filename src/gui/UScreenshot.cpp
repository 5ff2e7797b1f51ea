/*
 * Both functions create the file's folder, grab the window's current contents and save them as
 * PNG, or as JPEG at quality 70. An empty grab or a failed save raises EInOutError with the native
 * path.
 */
#include "gui/UScreenshot.h"

#include "platform/Exceptions.h"

#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QWidget>

void SaveScreenshot(QWidget *window, const QString &fileName)
{
    // mkpath also succeeds when the folder already exists.
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    const QPixmap picture = window->grab();
    if (picture.isNull() || !picture.save(fileName, "PNG"))
        throw EInOutError(
            QStringLiteral("Can not save the screenshot \"%1\".").arg(QDir::toNativeSeparators(fileName)));
}

void CaptureWindowToJpeg(QWidget *window, const QString &fileName)
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    const QPixmap picture = window->grab();
    if (picture.isNull() || !picture.save(fileName, "JPEG", 70))
        throw EInOutError(
            QStringLiteral("Can not save the screenshot \"%1\".").arg(QDir::toNativeSeparators(fileName)));
}
