/*
 * Decodes the field's bytes once into m_image on binding and on each dataChanged, and shows the
 * result in a label inside a scroll area. The label is sized by the zoom percentage, so the zoom
 * buttons change only that size. A failed decode leaves m_image null, the label empty, and a
 * notice built by UnreadableReason. SaveFieldToFile re-encodes m_image in memory, in the format of
 * the chosen file's extension, before anything is written.
 */
#include "ui/fieldeditor/UImageDBViewForm.h"

#include "data/UFieldDataLink.h"
#include "gui/UCommandGuard.h"
#include "gui/UJpeg2000Handler.h"
#include "gui/UPromptService.h"
#include "platform/Exceptions.h"
#include "shell/UFileUtil.h"
#include "ui/fieldeditor/UDBViewFormSelector.h"
#include "ui/fieldeditor/UViewNotice.h"

#include <QAction>
#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Gives the action and its tool button the same object name, and gives the button the text as its
// accessible name. When the bar has no widget for the action, only the action is named.
QAction *AddButton(QToolBar *bar, const QString &name, const QString &text)
{
    QAction *action = bar->addAction(text);
    action->setObjectName(name);
    action->setToolTip(text);
    if (QWidget *button = bar->widgetForAction(action)) {
        button->setObjectName(name);
        button->setAccessibleName(text);
    }
    return action;
}

} // namespace

TImageDBViewForm::TImageDBViewForm(QWidget *parent)
    : TDBViewForm(parent), tlbImage(new QToolBar(this)), m_notice(new TViewNotice(this)),
      m_scroll(new QScrollArea(this)), DBImage(new QLabel)
{
    // Registered before any value is decoded, so JPEG 2000 values can be read by this view.
    RegisterJpeg2000Handler();
    setWindowTitle(QStringLiteral("Image"));
    tlbImage->setObjectName(QStringLiteral("tlbImage"));
    btnZoomIn = AddButton(tlbImage, QStringLiteral("btnZoomIn"), QStringLiteral("Zoom In"));
    btnZoomOut = AddButton(tlbImage, QStringLiteral("btnZoomOut"), QStringLiteral("Zoom Out"));
    btnFitHeight = AddButton(tlbImage, QStringLiteral("btnFitHeight"), QStringLiteral("Fit Height"));
    btnFitWidth = AddButton(tlbImage, QStringLiteral("btnFitWidth"), QStringLiteral("Fit Width"));
    btnNormalSize = AddButton(tlbImage, QStringLiteral("btnNormalSize"), QStringLiteral("Normal Size"));
    DBImage->setObjectName(QStringLiteral("DBImage"));
    DBImage->setAccessibleName(QStringLiteral("Image"));
    DBImage->setScaledContents(true); // zoom scales the drawing, the picture is decoded once
    m_scroll->setObjectName(QStringLiteral("ImageScroll"));
    // The scroll area takes ownership of the label, which was created without a parent.
    m_scroll->setWidget(DBImage);
    m_scroll->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tlbImage);
    layout->addWidget(m_notice);
    layout->addWidget(m_scroll);
    // Zoom moves in steps of 20 points. From 100, Zoom Out goes to 80, 60, 40 and 20 and then
    // stops, because SetZoom ignores 0. Zoom In has no upper bound.
    GuardedConnect(btnZoomIn, &QAction::triggered, this, [this] { SetZoom(m_zoom + 20); });
    GuardedConnect(btnZoomOut, &QAction::triggered, this, [this] { SetZoom(m_zoom - 20); });
    GuardedConnect(btnNormalSize, &QAction::triggered, this, [this] { SetZoom(100); });
    GuardedConnect(btnFitHeight, &QAction::triggered, this, [this] {
        // The zoom is the viewport height as a whole percent of the image height: a
        // 1000-pixel-high image in a 450-pixel viewport gives 45. A viewport under 1% of the image
        // height gives 0, which SetZoom ignores.
        if (!m_image.isNull())
            SetZoom(m_scroll->viewport()->height() * 100 / m_image.height());
    });
    GuardedConnect(btnFitWidth, &QAction::triggered, this, [this] {
        // The same for width: an 800-pixel-wide image in a 1200-pixel viewport gives 150.
        if (!m_image.isNull())
            SetZoom(m_scroll->viewport()->width() * 100 / m_image.width());
    });
}

QString TImageDBViewForm::GetFileFilter() const
{
    return QStringLiteral("Common Graphic Files (*.png *.jpg *.jpeg *.bmp *.gif *.tif *.tiff *.webp *.jp2 *.j2k)"
                          "|*.png;*.jpg;*.jpeg;*.bmp;*.gif;*.tif;*.tiff;*.webp;*.jp2;*.j2k|All Files (*.*)|*.*");
}

void TImageDBViewForm::SetZoom(int percent)
{
    // Zero and negative values are rejected, so the last valid zoom stays in effect.
    if (percent <= 0)
        return;
    m_zoom = percent;
    applyZoom();
}

void TImageDBViewForm::applyZoom()
{
    // With no picture, the label drops its old pixmap and takes no room in the scroll area.
    if (m_image.isNull()) {
        DBImage->clear();
        DBImage->resize(0, 0);
        return;
    }
    // The size is an integer percent of the decoded size, with at least 1 pixel per side. For
    // example, 640 x 480 at 120 gives 768 x 576, and a 3-pixel-wide image at 20 gives 0, which is
    // raised to 1. Scaled contents stretch the pixmap to this size.
    DBImage->resize(qMax(1, m_image.width() * m_zoom / 100), qMax(1, m_image.height() * m_zoom / 100));
}

void TImageDBViewForm::BindField(TFieldDataLink *link)
{
    // Disconnects the previous link first, so one link never has two dataChanged connections.
    UnbindField();
    TDBViewForm::BindField(link);
    if (link)
        m_changed = connect(link, &TFieldDataLink::dataChanged, this, &TImageDBViewForm::showValue);
    // Called even without a link, in which case it clears the view.
    showValue();
}

void TImageDBViewForm::UnbindField()
{
    // Disconnecting a connection that was never made does nothing.
    disconnect(m_changed);
    m_notice->Say(QString());
    m_image = QImage();
    applyZoom();
}

// Why a picture cannot be shown.
QString TImageDBViewForm::UnreadableReason(const QByteArray &bytes, const QString &readerError)
{
    // QBuffer needs a non-const array, hence the copy.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    // Reads only the dimensions from the header, not the pixels.
    const QSize size = QImageReader(&buffer).size();
    // The allocation limit is in megabytes, and 0 means no limit, in which case the size test is
    // skipped.
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    // Assumes four bytes per pixel. With a 256 MB limit (268,435,456 bytes), a 10000 x 10000
    // picture needs 400,000,000 bytes and is reported as too large. Any other failure reports the
    // reader's own error.
    if (size.isValid() && limit > 0 && qint64(size.width()) * size.height() * 4 > limit)
        return QStringLiteral("Too large to show (%1 x %2 pixels). The Hex view shows its bytes.")
            .arg(size.width())
            .arg(size.height());
    return QStringLiteral("Cannot show this picture: %1.").arg(readerError);
}

void TImageDBViewForm::showValue()
{
    TFieldDataLink *link = DataLink();
    // Reset first, so a null, inactive or undecodable value never leaves the previous picture on
    // screen.
    m_image = QImage();
    QString notice;
    if (link && link->Active() && !link->IsNull()) {
        QByteArray bytes = link->AsBytes();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        if (!reader.read(&m_image)) {
            m_image = QImage();
            notice = UnreadableReason(bytes, reader.errorString());
        }
    }
    m_notice->Say(notice);
    // The pixmap is set only for a decoded picture; otherwise applyZoom clears the label.
    if (!m_image.isNull())
        DBImage->setPixmap(QPixmap::fromImage(m_image));
    applyZoom();
}

void TImageDBViewForm::SaveFieldToFile()
{
    // With nothing decoded, the message tells an empty field apart from bytes that are not a
    // picture.
    if (m_image.isNull()) {
        const TFieldDataLink *link = DataLink();
        const bool empty = !link || !link->Active() || link->IsNull();
        Prompt()->Message(this, TPromptKind::Warning, QStringLiteral("Save"),
                          empty ? QStringLiteral("The field holds no picture to save.")
                                : QStringLiteral("The picture could not be decoded; there is nothing to save."));
        return;
    }
    const QString fileName = Prompt()->SaveFile(
        this, QStringLiteral("Save"), QString(),
        QStringLiteral(
            "PNG (*.png)|*.png|JPEG (*.jpg)|*.jpg|Windows BMP (*.bmp)|*.bmp|TIFF (*.tif)|*.tif|All (*.*)|*.*"),
        QString());
    // An empty file name ends the save with nothing written.
    if (fileName.isEmpty())
        return;
    // Encoded first, then written whole: a picture that cannot be written in
    // that format leaves a file already there as it was.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format comes from the lowercased extension: "Photo.JPG" is encoded as jpg.
    QImageWriter writer(&buffer, QFileInfo(fileName).suffix().toLower().toLatin1());
    if (!writer.write(m_image))
        throw EInOutError(QStringLiteral("Cannot write file ") + fileName + QStringLiteral(": ")
                          + writer.errorString());
    SaveWholeFile(fileName, bytes);
    Prompt()->Message(this, TPromptKind::Information, QStringLiteral("Quorvane"),
                      QStringLiteral("File ") + fileName + QStringLiteral(" saved."));
}

void RegisterImageDBViewForm()
{
    RegisterDBViewForm(ViewClass::Image, [](QWidget *parent) { return new TImageDBViewForm(parent); });
}
