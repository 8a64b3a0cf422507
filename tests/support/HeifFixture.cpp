/*
 * Encodes a picture into a HEIC file with libheif, or returns false when built without it.
 * writeHeic() gets an HEVC encoder from a new context, has imageOf() lay out the picture's planes,
 * encodes the main image and then the thumbnail, which needs the main image's handle. One `ok`
 * flag carries a failure past the remaining steps to the releases at the end, so these run on each
 * path.
 */
#include "support/HeifFixture.h"

#include <QFile>

#ifdef TW_HAVE_LIBHEIF
#include <libheif/heif.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tw::test {

#ifdef TW_HAVE_LIBHEIF

namespace {

// `source` as the encoder takes it: interleaved RGB for 8 bits without alpha; else as a phone
// stores it, luma and 4:2:0 chroma planes (full-range BT.601) of `bits` bits, with an Alpha plane
// of the same depth when `alpha` is set.
heif_image* imageOf(const QImage& source, int bits, bool alpha)
{
    // The caller releases the returned image; when a plane cannot be added, it is released here
    // and null is returned.
    heif_image* image = nullptr;
    const int w = source.width(), h = source.height();
    if (bits == 8 && !alpha) {
        const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
        if (heif_image_create(w, h, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image).code != heif_error_Ok)
            return nullptr;
        if (heif_image_add_plane(image, heif_channel_interleaved, w, h, 8).code != heif_error_Ok) {
            heif_image_release(image);
            return nullptr;
        }
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        // Copied row by row, as the two images may pad their rows differently.
        for (int y = 0; y < h; ++y)
            std::memcpy(plane + y * stride, rgb.constScanLine(y), size_t(w) * 3);
        return image;
    }
    const QImage argb = source.convertToFormat(QImage::Format_ARGB32);
    if (heif_image_create(w, h, heif_colorspace_YCbCr, heif_chroma_420, &image).code != heif_error_Ok)
        return nullptr;
    // Maps the 8-bit range onto the full range of `bits`: for 10 bits it is 1023 / 255, so 255
    // becomes 1023 and 128 becomes 514.
    const double scale = double((1 << bits) - 1) / 255.0;
    // The clamp matters for chroma: pure blue gives a Cb of about 255.4. The stride counts bytes
    // even for 16-bit samples, so the row is found before the cast.
    auto put = [bits](uint8_t* plane, int stride, int x, int y, double v8, double scale) {
        const int v = int(std::lround(std::clamp(v8, 0.0, 255.0) * scale));
        if (bits == 8)
            plane[qint64(y) * stride + x] = uint8_t(v);
        else
            reinterpret_cast<uint16_t*>(plane + qint64(y) * stride)[x] = uint16_t(v);
    };
    // Rounded up, so that an odd last column or row keeps its chroma: a width of 5 gives 3
    // samples.
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    const struct {
        heif_channel channel;
        int width, height;
    } planes[] = {{heif_channel_Y, w, h}, {heif_channel_Cb, cw, ch}, {heif_channel_Cr, cw, ch}, {heif_channel_Alpha, w, h}};
    uint8_t* data[4] = {};
    int strides[4] = {};
    // Alpha stands last in the table, so stopping at three leaves it out.
    for (int c = 0; c < (alpha ? 4 : 3); ++c) {
        if (heif_image_add_plane(image, planes[c].channel, planes[c].width, planes[c].height, bits).code != heif_error_Ok) {
            heif_image_release(image);
            return nullptr;
        }
        data[c] = heif_image_get_plane(image, planes[c].channel, &strides[c]);
    }
    auto luma = [](QRgb p) { return 0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p); };
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            put(data[0], strides[0], x, y, luma(line[x]), scale);
            if (alpha)
                put(data[3], strides[3], x, y, qAlpha(line[x]), scale);
        }
    }
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
            // Averages the pixels of a 2x2 block. At an odd right or bottom edge only one or two
            // of them exist, hence the division by the number counted; rounding the chroma size up
            // ensures at least one.
            double cb = 0, cr = 0;
            int n = 0;
            for (int dy = 0; dy < 2 && 2 * y + dy < h; ++dy)
                for (int dx = 0; dx < 2 && 2 * x + dx < w; ++dx) {
                    const QRgb p = argb.pixel(2 * x + dx, 2 * y + dy);
                    const double l = luma(p);
                    cb += 128.0 + (qBlue(p) - l) * 0.564;
                    cr += 128.0 + (qRed(p) - l) * 0.713;
                    ++n;
                }
            put(data[1], strides[1], x, y, cb / n, scale);
            put(data[2], strides[2], x, y, cr / n, scale);
        }
    return image;
}

}

#endif

bool writeHeic(const QString& path, const QImage& source, int thumbnailSide)
{
    return writeHeic(path, source, HeicLayout{thumbnailSide, 8, false});
}

bool writeHeic(const QString& path, const QImage& source, const HeicLayout& layout)
{
#ifdef TW_HAVE_LIBHEIF
    heif_context* ctx = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    bool ok = heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &encoder).code == heif_error_Ok;
    heif_image* image = ok ? imageOf(source, layout.bits, layout.alpha) : nullptr;
    ok = ok && image;
    if (ok) {
        heif_encoder_set_lossy_quality(encoder, 80);
        heif_encoder_set_parameter_string(encoder, "preset", "ultrafast");
        heif_image_handle* handle = nullptr;
        ok = heif_context_encode_image(ctx, image, encoder, nullptr, &handle).code == heif_error_Ok;
        if (ok && layout.thumbnailSide > 0)
            ok = heif_context_encode_thumbnail(ctx, image, handle, encoder, nullptr, layout.thumbnailSide, nullptr).code
                == heif_error_Ok;
        // Releasing the handle does not remove the encoded image from the context, which is
        // written out below.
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
    Q_UNUSED(layout);
    return false;
#endif
}

}
