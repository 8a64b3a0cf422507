#include "support/HeifFixture.h"

#include <QFile>

#ifdef TW_HAVE_LIBHEIF
#include <libheif/heif.h>
#endif

#include <cstring>

namespace tw::test {

bool writeHeic(const QString& path, const QImage& source, int thumbnailSide)
{
#ifdef TW_HAVE_LIBHEIF
    const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
    heif_context* ctx = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    bool ok = heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &encoder).code == heif_error_Ok;
    heif_image* image = nullptr;
    if (ok)
        ok = heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image).code
            == heif_error_Ok;
    if (ok)
        ok = heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8).code == heif_error_Ok;
    if (ok) {
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < rgb.height(); ++y)
            std::memcpy(plane + y * stride, rgb.constScanLine(y), size_t(rgb.width()) * 3);
        heif_encoder_set_lossy_quality(encoder, 80);
        heif_encoder_set_parameter_string(encoder, "preset", "ultrafast");
        heif_image_handle* handle = nullptr;
        ok = heif_context_encode_image(ctx, image, encoder, nullptr, &handle).code == heif_error_Ok;
        if (ok && thumbnailSide > 0)
            ok = heif_context_encode_thumbnail(ctx, image, handle, encoder, nullptr, thumbnailSide, nullptr).code
                == heif_error_Ok;
        if (handle)
            heif_image_handle_release(handle);
    }
    if (ok)
        ok = heif_context_write_to_file(ctx, QFile::encodeName(path).constData()).code == heif_error_Ok;
    if (image)
        heif_image_release(image);
    if (encoder)
        heif_encoder_release(encoder);
    heif_context_free(ctx);
    return ok;
#else
    Q_UNUSED(path);
    Q_UNUSED(source);
    Q_UNUSED(thumbnailSide);
    return false;
#endif
}

}
