#pragma once
// JPEG 2000 (.jp2 files and raw .j2k code streams) for QImageReader, over
// libopenjp2. The bytes come from a database: sizes in them are checked
// before anything is allocated.
#include <QImageIOHandler>

class TJpeg2000Handler : public QImageIOHandler {
public:
    bool canRead() const override;
    bool read(QImage *image) override;
    static bool canRead(QIODevice *device);
    // Why the picture would be refused, from its header alone (nothing is
    // decoded); empty when it can be read.
    static QString HeaderProblem(const QByteArray &data);
};

// Makes QImageReader (and QImage::loadFromData) know "jp2" and "j2k".
// Safe to call more than once.
void RegisterJpeg2000Handler();
