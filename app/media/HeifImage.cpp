#include "media/HeifImage.h"

#include <QFile>

#ifdef TW_HAVE_LIBHEIF
#include <libheif/heif.h>
#endif

#include <memory>

namespace tw::media {

bool heifDecoderAvailable()
{
#ifdef TW_HAVE_LIBHEIF
    return true;
#else
    return false;
#endif
}

bool looksLikeHeif(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(12);
    if (head.size() < 12 || head.mid(4, 4) != "ftyp")
        return false;
    const QByteArray brand = head.mid(8, 4);
    for (const char* b : {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"})
        if (brand == b)
            return true;
    return false;
}

QImage decodeHeif(const QString& path)
{
#ifdef TW_HAVE_LIBHEIF
    std::unique_ptr<heif_context, decltype(&heif_context_free)> ctx(heif_context_alloc(), heif_context_free);
    if (!ctx)
        return {};
    if (heif_context_read_from_file(ctx.get(), QFile::encodeName(path).constData(), nullptr).code != heif_error_Ok)
        return {};
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(ctx.get(), &rawHandle).code != heif_error_Ok)
        return {};
    std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(rawHandle, heif_image_handle_release);
    heif_image* rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code
        != heif_error_Ok)
        return {};
    std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage, heif_image_release);
    const int w = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int h = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t* data = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!data || w <= 0 || h <= 0)
        return {};
    // The picture keeps the decoded planes and releases them with itself.
    heif_image* planes = image.release();
    return QImage(data, w, h, stride, QImage::Format_RGB888,
                  [](void* p) { heif_image_release(static_cast<heif_image*>(p)); }, planes);
#else
    Q_UNUSED(path);
    return {};
#endif
}

QImage heifInSquare(const QString& source, int size)
{
    QImage image = decodeHeif(source);
    if (image.isNull())
        return {};
    if (image.width() > size || image.height() > size)
        image = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

}
