#pragma once
// Content tests on a field's first bytes; none reads the whole value.
#include <QByteArray>

class TFieldDataLink;

// "rtf" within the first 10 characters (case-sensitive): "{\rtf1..." passes.
bool IsRtfField(const TFieldDataLink &link);
// The value starts "%PDF".
bool IsPdfField(const TFieldDataLink &link);
// The value starts with the header of an image format the image view can
// decode here (PNG, JPEG, GIF, BMP, TIFF, WebP, JPEG 2000, icon).
bool IsImageField(const TFieldDataLink &link);
bool IsImageHeader(const QByteArray &head);
