/*
 * Sniffs a field's leading bytes to tell RTF, PDF and image content apart. Each field test reports
 * false for a null value without reading it.
 */
#include "ui/UBlobTypeUtil.h"

#include "ui/data/UFieldDataLink.h"

bool IsRtfField(const TFieldDataLink &link)
{
    // A loose test: "rtf" anywhere in the first 10 bytes counts.
    return !link.IsNull() && link.Head(10).contains("rtf");
}

bool IsPdfField(const TFieldDataLink &link)
{
    return !link.IsNull() && link.Head(4).startsWith("%PDF");
}

// Matches by prefix against each signature in turn. A head shorter than a signature can never
// match it.
bool IsImageHeader(const QByteArray &head)
{
    static const QByteArray signatures[] = {
        QByteArray("\x89PNG\r\n\x1a\n", 8),
        QByteArray("\xff\xd8\xff", 3),
        QByteArray("GIF87a"),
        QByteArray("GIF89a"),
        QByteArray("BM"),
        QByteArray("II*\0", 4),
        QByteArray("MM\0*", 4),
        QByteArray("\0\0\0\x0cjP  \r\n\x87\n", 12), // JPEG 2000 file
        QByteArray("\xff\x4f\xff\x51", 4),          // JPEG 2000 code stream
        QByteArray("\0\0\1\0", 4),                  // icon
    };
    for (const QByteArray &s : signatures)
        if (head.startsWith(s))
            return true;
    return false;
}

bool IsImageField(const TFieldDataLink &link)
{
    // 16 bytes cover the longest signature, which is 12 bytes.
    return !link.IsNull() && IsImageHeader(link.Head(16));
}
