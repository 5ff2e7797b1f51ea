#include "ui/fieldeditor/UBlobTypeUtil.h"

#include "data/UFieldDataLink.h"
#include "gui/UContentFormat.h"
#include "gui/UJpeg2000Handler.h"

bool IsRtfField(const TFieldDataLink &link)
{
    return !link.IsNull() && link.Head(10).contains("rtf");
}

bool IsPdfField(const TFieldDataLink &link)
{
    return !link.IsNull() && link.Head(4).startsWith("%PDF");
}

bool IsImageHeader(const QByteArray &head)
{
    // The same test the picture readers sniff with, so the Image tab opens only for a value it can show.
    RegisterJpeg2000Handler();
    const TContentFormat format = DetectContentFormat(head);
    return IsImageFormat(format) && CanDecodeImageFormat(format);
}

bool IsImageField(const TFieldDataLink &link)
{
    return !link.IsNull() && IsImageHeader(link.Head(ContentHeaderSize));
}
