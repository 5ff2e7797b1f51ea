#pragma once
// Tells a value's kind from its first bytes only, so a view can decide
// without reading (or decoding) a whole large object.
#include <QByteArrayView>

class QIODevice;

enum class TContentFormat { Unknown, Png, Jpeg, Gif, Bmp, Tiff, WebP, Jp2, J2k, Pdf, Rtf, Ico };

// Bytes a caller needs to hand in for a certain answer.
constexpr int ContentHeaderSize = 32;

TContentFormat DetectContentFormat(QByteArrayView head);
// Peeks at the device's first bytes; the read position stays where it was.
TContentFormat DetectContentFormat(QIODevice *device);
bool IsImageFormat(TContentFormat format);
// An image format this program can decode (its image reader is present).
bool CanDecodeImageFormat(TContentFormat format);
