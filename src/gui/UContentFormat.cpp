/*
 * Recognises a file type from fixed byte signatures at the start of a buffer or device, tried in
 * turn with the first match winning. It also says whether a recognised format is an image and
 * whether the running Qt has a reader for it. A buffer shorter than a signature fails that check,
 * so a short or empty head gives Unknown.
 */
#include "gui/UContentFormat.h"

#include <QIODevice>
#include <QImageReader>

namespace {

bool StartsWith(QByteArrayView head, QByteArrayView magic, qsizetype at = 0)
{
    // The length test comes first so that sliced never reads past the end; at lets a signature sit
    // at an offset, as WEBP does at 8.
    return head.size() >= at + magic.size() && head.sliced(at, magic.size()) == magic;
}

} // namespace

TContentFormat DetectContentFormat(QByteArrayView head)
{
    if (StartsWith(head, "\x89PNG\r\n\x1a\n"))
        return TContentFormat::Png;
    if (StartsWith(head, "\xff\xd8\xff"))
        return TContentFormat::Jpeg;
    if (StartsWith(head, "GIF87a") || StartsWith(head, "GIF89a"))
        return TContentFormat::Gif;
    // "BM" alone matches too much text; a bitmap's header size field follows at 14.
    if (StartsWith(head, "BM") && head.size() >= 18 && head[15] == 0 && head[16] == 0 && head[17] == 0
        && static_cast<unsigned char>(head[14]) >= 12)
        return TContentFormat::Bmp;
    // Signatures holding zero bytes are given with an explicit length, since a view built from a
    // plain literal stops at its first zero byte.
    if (StartsWith(head, QByteArrayView("II*\0", 4)) || StartsWith(head, QByteArrayView("MM\0*", 4)))
        return TContentFormat::Tiff;
    if (StartsWith(head, "RIFF") && StartsWith(head, "WEBP", 8))
        return TContentFormat::WebP;
    if (StartsWith(head, QByteArrayView("\0\0\0\x0cjP  \r\n\x87\n", 12)))
        return TContentFormat::Jp2;
    if (StartsWith(head, "\xff\x4f\xff\x51"))
        return TContentFormat::J2k;
    if (StartsWith(head, "%PDF"))
        return TContentFormat::Pdf;
    if (StartsWith(head, "{\\rtf"))
        return TContentFormat::Rtf;
    // An icon directory: reserved 0, type 1, at least one picture, whose entry's reserved byte is 0.
    if (StartsWith(head, QByteArrayView("\0\0\1\0", 4)) && head.size() >= 10 && (head[4] != 0 || head[5] != 0)
        && head[9] == 0)
        return TContentFormat::Ico;
    return TContentFormat::Unknown;
}

TContentFormat DetectContentFormat(QIODevice *device)
{
    if (!device || !device->isReadable())
        return TContentFormat::Unknown;
    // peek leaves the read position alone; a file shorter than ContentHeaderSize yields fewer
    // bytes and fails the longer checks.
    return DetectContentFormat(device->peek(ContentHeaderSize));
}

bool IsImageFormat(TContentFormat format)
{
    switch (format) {
    case TContentFormat::Png:
    case TContentFormat::Jpeg:
    case TContentFormat::Gif:
    case TContentFormat::Bmp:
    case TContentFormat::Tiff:
    case TContentFormat::WebP:
    case TContentFormat::Jp2:
    case TContentFormat::J2k:
    case TContentFormat::Ico: return true;
    default: return false;
    }
}

bool CanDecodeImageFormat(TContentFormat format)
{
    QByteArray name;
    switch (format) {
    case TContentFormat::Png: name = "png"; break;
    case TContentFormat::Jpeg: name = "jpeg"; break;
    case TContentFormat::Gif: name = "gif"; break;
    case TContentFormat::Bmp: name = "bmp"; break;
    case TContentFormat::Tiff: name = "tiff"; break;
    case TContentFormat::WebP: name = "webp"; break;
    case TContentFormat::Jp2: name = "jp2"; break;
    case TContentFormat::J2k: name = "j2k"; break;
    case TContentFormat::Ico: name = "ico"; break;
    default: return false;
    }
    // supportedImageFormats lists the readers loaded at run time, so a plugin missing from the
    // installation makes this false even for a recognised image.
    return QImageReader::supportedImageFormats().contains(name);
}
