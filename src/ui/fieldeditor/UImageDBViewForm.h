#pragma once
// The "Image" view of a large object: the value decoded once (Qt's formats,
// the image format plugins, JPEG 2000) and shown scaled by the zoom, which
// only changes how it is drawn. Save writes the shown picture re-encoded in
// the format of the file's extension. A value that cannot be decoded (too
// large, damaged, not a picture) shows a notice saying why.
#include "ui/fieldeditor/UDBViewForm.h"

#include <QImage>

class QLabel;
class QScrollArea;
class QToolBar;
class TViewNotice;

class TImageDBViewForm : public TDBViewForm {
    Q_OBJECT
public:
    explicit TImageDBViewForm(QWidget *parent = nullptr);

    QString GetFileFilter() const override;
    void BindField(TFieldDataLink *link) override;
    void UnbindField() override;
    void SaveFieldToFile() override;

    int Zoom() const { return m_zoom; }
    // A zoom of 0 or less is ignored.
    void SetZoom(int percent);
    const QImage &Image() const { return m_image; }
    // Why the value is not shown; hidden while a picture is.
    TViewNotice *Notice() const { return m_notice; }

    QAction *btnZoomIn;
    QAction *btnZoomOut;
    QAction *btnFitHeight;
    QAction *btnFitWidth;
    QAction *btnNormalSize;

private:
    void showValue();
    void applyZoom();
    static QString UnreadableReason(const QByteArray &bytes, const QString &readerError);
    QToolBar *tlbImage;
    TViewNotice *m_notice;
    QScrollArea *m_scroll;
    QLabel *DBImage;
    QImage m_image;
    int m_zoom = 100;
    QMetaObject::Connection m_changed;
};

void RegisterImageDBViewForm();
