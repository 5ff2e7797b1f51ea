/*
 * Decodes JPEG 2000 bytes into a QImage through openjpeg and registers the decoder as a static Qt
 * image plugin for QImageReader. TOpened sets up a codec and an in-memory stream over the bytes
 * and reads the header, which HeaderProblem checks before Decode decodes any sample. ToQImage then
 * maps one to four components to 8-bit gray or RGB, with alpha for two or four components.
 */
#define QT_STATICPLUGIN
#include "gui/UJpeg2000Handler.h"

#include "gui/UContentFormat.h"

#include <QIODevice>
#include <QImage>
#include <QImageIOPlugin>
#include <QImageReader>
#include <QThread>

#include <openjpeg.h>

#include <cstring>
#include <memory>

namespace {

// Larger pictures are refused rather than decoded: Qt's own image
// allocation limit (256 MB of 32-bit pixels unless the application changed it).
quint64 MaxPixels()
{
    // A limit of 0 turns Qt's check off, and the picture is then still held to 1 << 26 pixels, the
    // same count the default 256 MB gives (256 * 1024 * 1024 / 4).
    const quint64 limitMb = quint64(qMax(0, QImageReader::allocationLimit()));
    return limitMb == 0 ? quint64(1) << 26 : limitMb * 1024 * 1024 / 4;
}
// Above 1 GiB a device whose size is known is not read, and a sequential device gives at most this
// many bytes.
constexpr qint64 MaxInputBytes = qint64(1) << 30;

// A read position over a byte array the caller keeps alive; the stream callbacks below move Pos.
struct TMemorySource {
    const QByteArray *Data;
    qint64 Pos = 0;
};

OPJ_SIZE_T ReadBytes(void *buffer, OPJ_SIZE_T size, void *user)
{
    auto *src = static_cast<TMemorySource *>(user);
    const qint64 left = src->Data->size() - src->Pos;
    // Returning (OPJ_SIZE_T)-1 tells openjpeg that the stream has ended.
    if (left <= 0)
        return OPJ_SIZE_T(-1);
    const qint64 n = qMin<qint64>(left, qint64(size));
    std::memcpy(buffer, src->Data->constData() + src->Pos, size_t(n));
    src->Pos += n;
    return OPJ_SIZE_T(n);
}

OPJ_OFF_T SkipBytes(OPJ_OFF_T count, void *user)
{
    auto *src = static_cast<TMemorySource *>(user);
    // The target is clamped to the data and the distance actually moved is returned, so a skip
    // past the end stops at the end.
    const qint64 to = qBound<qint64>(0, src->Pos + count, src->Data->size());
    const OPJ_OFF_T moved = to - src->Pos;
    src->Pos = to;
    return moved;
}

OPJ_BOOL SeekTo(OPJ_OFF_T pos, void *user)
{
    auto *src = static_cast<TMemorySource *>(user);
    // Positions outside 0..size fail the seek; size itself is allowed, as the end.
    if (pos < 0 || pos > src->Data->size())
        return OPJ_FALSE;
    src->Pos = pos;
    return OPJ_TRUE;
}

void Quiet(const char *, void *) {}

struct TCodecDeleter {
    void operator()(opj_codec_t *c) const { opj_destroy_codec(c); }
};
struct TStreamDeleter {
    void operator()(opj_stream_t *s) const { opj_stream_destroy(s); }
};
struct TImageDeleter {
    void operator()(opj_image_t *i) const { opj_image_destroy(i); }
};

int To8Bit(const opj_image_comp_t &comp, OPJ_INT32 v)
{
    // Signed samples are shifted up by half their range so the minimum maps to 0, then the
    // precision is scaled to 8 bits: a 12-bit 4095 gives 4095 >> 4 = 255, a 4-bit 15 gives 15 << 4
    // = 240, and a signed 12-bit -2048 gives 0.
    if (comp.sgnd)
        v += OPJ_INT32(1) << (comp.prec - 1);
    if (comp.prec > 8)
        v >>= (comp.prec - 8);
    else if (comp.prec < 8)
        v <<= (8 - comp.prec);
    return qBound(0, int(v), 255);
}

// Every component must cover the picture at its own subsampling and carry
// the samples openjpeg promised; anything else is a damaged file.
bool ComponentsUsable(const opj_image_t &img, quint32 w, quint32 h)
{
    if (img.numcomps == 0 || img.numcomps > 4 || !img.comps)
        return false;
    for (OPJ_UINT32 c = 0; c < img.numcomps; ++c) {
        const opj_image_comp_t &comp = img.comps[c];
        if (!comp.data || comp.dx == 0 || comp.dy == 0 || comp.prec < 1 || comp.prec > 31)
            return false;
        // A component subsampled by dx covers w pixels when comp.w * dx reaches w: for w = 101 and
        // dx = 2, comp.w must be at least 51.
        if (quint64(comp.w) * comp.dx < w || quint64(comp.h) * comp.dy < h)
            return false;
    }
    return true;
}

QImage ToQImage(const opj_image_t &img)
{
    const quint32 w = img.x1 - img.x0;
    const quint32 h = img.y1 - img.y0;
    // Checked again after decoding, since only now are the samples and the component sizes known.
    if (w == 0 || h == 0 || quint64(w) * h > MaxPixels() || !ComponentsUsable(img, w, h))
        return {};
    const int n = int(img.numcomps);
    // Two components are taken as gray plus alpha and four as RGB plus alpha; one is gray and
    // three are RGB.
    const bool alpha = n == 2 || n == 4;
    QImage out(int(w), int(h), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (out.isNull())
        return {};
    auto sample = [&](int c, quint32 x, quint32 y) {
        const opj_image_comp_t &comp = img.comps[c];
        // The pixel position is divided by the component's subsampling, so a half-size plane
        // repeats each sample over two pixels.
        const quint32 cx = x / comp.dx, cy = y / comp.dy;
        return To8Bit(comp, comp.data[quint64(cy) * comp.w + cx]);
    };
    for (quint32 y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(int(y)));
        for (quint32 x = 0; x < w; ++x) {
            if (n <= 2) {
                const int g = sample(0, x, y);
                line[x] = qRgba(g, g, g, alpha ? sample(1, x, y) : 255);
            } else {
                line[x] = qRgba(sample(0, x, y), sample(1, x, y), sample(2, x, y), alpha ? sample(3, x, y) : 255);
            }
        }
    }
    return out;
}

// What the header promises is checked before any sample is decoded: a picture
// that would be refused afterwards is never decoded at all.
QString HeaderProblem(const opj_image_t &img)
{
    if (img.x1 <= img.x0 || img.y1 <= img.y0)
        return QStringLiteral("The picture has no pixels");
    // Width and height are unsigned 32-bit, so the product is taken in 64 bits before it is
    // compared.
    const quint64 pixels = quint64(img.x1 - img.x0) * (img.y1 - img.y0);
    if (pixels > MaxPixels())
        return QStringLiteral("The picture has %1 pixels, more than %2").arg(pixels).arg(MaxPixels());
    if (img.numcomps == 0 || img.numcomps > 4 || !img.comps)
        return QStringLiteral("The picture has %1 components; 1 to 4 can be shown").arg(img.numcomps);
    for (OPJ_UINT32 c = 0; c < img.numcomps; ++c) {
        const opj_image_comp_t &comp = img.comps[c];
        if (comp.dx == 0 || comp.dy == 0 || comp.prec < 1 || comp.prec > 31)
            return QStringLiteral("Component %1 of the picture is damaged").arg(c + 1);
    }
    return QString();
}

// A code stream over the bytes with its header read.
struct TOpened {
    TMemorySource Source;
    std::unique_ptr<opj_codec_t, TCodecDeleter> Codec;
    std::unique_ptr<opj_stream_t, TStreamDeleter> Stream;
    std::unique_ptr<opj_image_t, TImageDeleter> Image;
    QString Problem; // empty once the header was read

    explicit TOpened(const QByteArray &data) : Source{&data}
    {
        // Problem is set before each step, so a return at any step leaves that step's reason; only
        // a header read to the end replaces it with HeaderProblem's answer.
        Problem = QStringLiteral("Not a JPEG 2000 picture");
        const TContentFormat kind = DetectContentFormat(data);
        if (kind != TContentFormat::Jp2 && kind != TContentFormat::J2k)
            return;
        Problem = QStringLiteral("The JPEG 2000 header can not be read");
        Codec.reset(opj_create_decompress(kind == TContentFormat::Jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
        if (!Codec)
            return;
        opj_set_info_handler(Codec.get(), Quiet, nullptr);
        opj_set_warning_handler(Codec.get(), Quiet, nullptr);
        opj_set_error_handler(Codec.get(), Quiet, nullptr);
        opj_dparameters_t params;
        opj_set_default_decoder_parameters(&params);
        if (!opj_setup_decoder(Codec.get(), &params))
            return;
        // Between one and four decoding threads, as many as the machine suggests.
        opj_codec_set_threads(Codec.get(), qBound(1, QThread::idealThreadCount(), 4));
        Stream.reset(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
        if (!Stream)
            return;
        // The stream reads through Source, a member of this object, so the object must not move
        // and the bytes must stay alive while the stream is used.
        opj_stream_set_user_data(Stream.get(), &Source, nullptr);
        opj_stream_set_user_data_length(Stream.get(), OPJ_UINT64(data.size()));
        opj_stream_set_read_function(Stream.get(), ReadBytes);
        opj_stream_set_skip_function(Stream.get(), SkipBytes);
        opj_stream_set_seek_function(Stream.get(), SeekTo);
        opj_image_t *raw = nullptr;
        if (!opj_read_header(Stream.get(), Codec.get(), &raw))
            return;
        Image.reset(raw);
        Problem = HeaderProblem(*Image);
    }
};

QImage Decode(const QByteArray &data)
{
    TOpened opened(data);
    if (!opened.Problem.isEmpty())
        return {};
    // Both the sample decode and the end of decompression must succeed, or the result is a null
    // image.
    if (!opj_decode(opened.Codec.get(), opened.Stream.get(), opened.Image.get())
        || !opj_end_decompress(opened.Codec.get(), opened.Stream.get()))
        return {};
    return ToQImage(*opened.Image);
}

class TJpeg2000Plugin : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "UJpeg2000Handler.json")
public:
    Capabilities capabilities(QIODevice *device, const QByteArray &format) const override
    {
        // A named format is accepted without looking at the device; with no name, an open device
        // is sniffed.
        if (format == "jp2" || format == "j2k")
            return CanRead;
        if (!format.isEmpty() || !device || !device->isOpen())
            return {};
        return TJpeg2000Handler::canRead(device) ? CanRead : Capabilities();
    }
    QImageIOHandler *create(QIODevice *device, const QByteArray &format) const override
    {
        auto *handler = new TJpeg2000Handler;
        handler->setDevice(device);
        handler->setFormat(format.isEmpty() ? QByteArray("jp2") : format);
        return handler;
    }
};

} // namespace

QString TJpeg2000Handler::HeaderProblem(const QByteArray &data)
{
    // Only the header is read; codec, stream and image are released with the temporary.
    return TOpened(data).Problem;
}

bool TJpeg2000Handler::canRead(QIODevice *device)
{
    const TContentFormat kind = DetectContentFormat(device);
    return kind == TContentFormat::Jp2 || kind == TContentFormat::J2k;
}

bool TJpeg2000Handler::canRead() const
{
    return canRead(device());
}

bool TJpeg2000Handler::read(QImage *image)
{
    QIODevice *dev = device();
    if (!dev || !image)
        return false;
    // What is left to read; a sequential device's size shows only what is buffered, so only other
    // devices are refused by size here.
    const qint64 size = dev->size() - dev->pos();
    if (!dev->isSequential() && size > MaxInputBytes)
        return false;
    const QByteArray data = dev->read(MaxInputBytes);
    QImage decoded = Decode(data);
    if (decoded.isNull())
        return false;
    *image = std::move(decoded);
    return true;
}

// Defined through Q_PLUGIN_METADATA above, because QT_STATICPLUGIN is set before the includes.
extern const QStaticPlugin qt_static_plugin_TJpeg2000Plugin();

void RegisterJpeg2000Handler()
{
    // The function-local static is initialized on the first call only, so the plugin is registered
    // once however often this runs.
    static const bool once = [] {
        qRegisterStaticPluginFunction(qt_static_plugin_TJpeg2000Plugin());
        return true;
    }();
    Q_UNUSED(once);
}

#include "UJpeg2000Handler.moc"
