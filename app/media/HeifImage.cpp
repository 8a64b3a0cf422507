/*
 * Reads HEIF pictures through libheif where the build has it; elsewhere the same functions answer
 * with 0, an invalid size or a null image. Each reading function opens the file anew and works
 * from its primary image, to give its size, the memory a decode would take, an embedded thumbnail
 * or a reduced picture. The reduced picture is decoded to 8-bit YCbCr planes, which averagePlane
 * brings to the output size before toRgb computes colour, so the colour step costs only as much as
 * the output has pixels.
 */
#include "media/HeifImage.h"

#include "media/ScaledImage.h"

#include <QFile>

#ifdef TW_HAVE_LIBHEIF
#include <libheif/heif.h>
#endif

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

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
    // Bytes 4 to 7 hold the box type and 8 to 11 the major brand. The compatible brands that
    // follow are not read, so a file naming a HEIF brand only among those gives false.
    const QByteArray head = file.read(12);
    if (head.size() < 12 || head.mid(4, 4) != "ftyp")
        return false;
    const QByteArray brand = head.mid(8, 4);
    for (const char* b : {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"})
        if (brand == b)
            return true;
    return false;
}

qint64 heifDecodeBytesPerPixel(int bits, bool alpha)
{
    const bool deep = bits > 8;
    // 8 bits give 6 bytes a pixel, or 8 with alpha; 10 bits give 16, or 22 with alpha. A 4000 ×
    // 3000 picture at 8 bits without alpha thus counts as 72,000,000 bytes.
    return (deep ? 16 : 6) + (alpha ? (deep ? 6 : 2) : 0);
}

#ifdef TW_HAVE_LIBHEIF

namespace {

using Context = std::unique_ptr<heif_context, decltype(&heif_context_free)>;
using Handle = std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)>;
using Image = std::unique_ptr<heif_image, decltype(&heif_image_release)>;

// Null when the context cannot be made or the file cannot be read. primaryOf accepts that null, so
// callers need to test only the handle.
Context openContext(const QString& path)
{
    Context ctx(heif_context_alloc(), heif_context_free);
    if (ctx && heif_context_read_from_file(ctx.get(), QFile::encodeName(path).constData(), nullptr).code != heif_error_Ok)
        ctx.reset();
    return ctx;
}

Handle primaryOf(heif_context* ctx)
{
    heif_image_handle* raw = nullptr;
    if (!ctx || heif_context_get_primary_image_handle(ctx, &raw).code != heif_error_Ok)
        raw = nullptr;
    return Handle(raw, heif_image_handle_release);
}

// A small picture (a thumbnail) decoded to interleaved RGB and copied into a QImage.
QImage decodeRgb(heif_image_handle* handle)
{
    heif_image* raw = nullptr;
    if (heif_decode_image(handle, &raw, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code != heif_error_Ok)
        return {};
    Image image(raw, heif_image_release);
    const int w = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int h = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t* data = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!data || w <= 0 || h <= 0)
        return {};
    // This QImage only borrows libheif's pixels, which are released with `image` on return; copy()
    // gives the result pixels of its own.
    return QImage(data, w, h, stride, QImage::Format_RGB888).copy();
}

// The columns (or rows) of a plane of `from` pixels that each of `to` output pixels averages: at
// least one, so a plane smaller than the output (subsampled chroma) is spread.
struct Spans {
    std::vector<int> first, last;  // [first, last)
};

Spans spansOf(int from, int to)
{
    Spans s;
    s.first.resize(size_t(to));
    s.last.resize(size_t(to));
    for (int i = 0; i < to; ++i) {
        // From 5 pixels to 2 the spans are [0, 2) and [2, 5); from 2 to 4 they are [0, 1), [0, 1),
        // [1, 2) and [1, 2). The product is taken in 64 bits so that large sizes do not overflow.
        const int a = int(qint64(i) * from / to);
        const int b = int(qint64(i + 1) * from / to);
        s.first[size_t(i)] = std::min(a, from - 1);
        // Never an empty span, so the count averagePlane divides by is at least 1.
        s.last[size_t(i)] = std::max(b, s.first[size_t(i)] + 1);
    }
    return s;
}

// An 8-bit plane averaged over each output pixel's area, into `out` (to.width() × to.height()).
void averagePlane(const uint8_t* plane, int stride, QSize from, QSize to, std::vector<uint8_t>& out)
{
    const Spans xs = spansOf(from.width(), to.width());
    const Spans ys = spansOf(from.height(), to.height());
    out.assign(size_t(to.width()) * size_t(to.height()), 0);
    // One running total for each output column, reset for each output row. 32 bits hold the sum of
    // about 16.8 million samples of 255.
    std::vector<uint32_t> sums(size_t(to.width()));
    for (int oy = 0; oy < to.height(); ++oy) {
        std::fill(sums.begin(), sums.end(), 0u);
        const int y0 = ys.first[size_t(oy)], y1 = ys.last[size_t(oy)];
        for (int y = y0; y < y1; ++y) {
            // The stride is the distance in bytes between rows and may exceed the width, so rows
            // are found by it and not by from.width().
            const uint8_t* row = plane + qint64(y) * stride;
            for (int ox = 0; ox < to.width(); ++ox) {
                uint32_t sum = 0;
                for (int x = xs.first[size_t(ox)]; x < xs.last[size_t(ox)]; ++x)
                    sum += row[x];
                sums[size_t(ox)] += sum;
            }
        }
        uint8_t* line = out.data() + size_t(oy) * size_t(to.width());
        for (int ox = 0; ox < to.width(); ++ox) {
            const uint32_t count = uint32_t(y1 - y0) * uint32_t(xs.last[size_t(ox)] - xs.first[size_t(ox)]);
            // Adding half the count first rounds to the nearest value: a sum of 10 over 4 samples
            // gives (10 + 2) / 4 = 3, where plain division would give 2.
            line[ox] = uint8_t((sums[size_t(ox)] + count / 2) / count);
        }
    }
}

// How the luma and chroma planes map to RGB.
struct Matrix {
    double kr = 0.299, kb = 0.114;
    bool fullRange = true;
};

Matrix matrixOf(heif_image_handle* handle, heif_image* image)
{
    Matrix m;
    heif_color_profile_nclx* nclx = nullptr;
    // The profile stored with the picture comes first; the decoded image's is asked for only when
    // there is none. `nclx` is set back to null after a failure, so the test below sees a pointer
    // only from a call that succeeded.
    if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code != heif_error_Ok || !nclx) {
        nclx = nullptr;
        if (heif_image_get_nclx_color_profile(image, &nclx).code != heif_error_Ok)
            nclx = nullptr;
    }
    if (!nclx)
        return m;  // libheif's own default: BT.601, full range
    switch (nclx->matrix_coefficients) {
    case heif_matrix_coefficients_ITU_R_BT_709_5:
        m.kr = 0.2126;
        m.kb = 0.0722;
        break;
    case heif_matrix_coefficients_ITU_R_BT_2020_2_non_constant_luminance:
    case heif_matrix_coefficients_ITU_R_BT_2020_2_constant_luminance:
        m.kr = 0.2627;
        m.kb = 0.0593;
        break;
    // Other matrices keep the BT.601 weights but still take their range from the profile.
    default:
        break;
    }
    m.fullRange = nclx->full_range_flag != 0;
    heif_nclx_color_profile_free(nclx);
    return m;
}

QImage toRgb(const std::vector<uint8_t>& y, const std::vector<uint8_t>& cb, const std::vector<uint8_t>& cr, QSize size,
             const Matrix& m)
{
    QImage out(size, QImage::Format_RGB32);
    if (out.isNull())
        return {};
    const double kg = 1.0 - m.kr - m.kb;
    // Limited range keeps luma in 16 to 235 and chroma in 16 to 240 around 128. Luma 235 becomes
    // (235 - 16) × 255 / 219 = 255, and chroma 240 becomes 112 × 255 / 224 = 127.5.
    const double ys = m.fullRange ? 1.0 : 255.0 / 219.0, yo = m.fullRange ? 0.0 : 16.0;
    const double cs = m.fullRange ? 1.0 : 255.0 / 224.0;
    auto clamp = [](double v) { return int(std::clamp(std::lround(v), 0L, 255L)); };
    for (int row = 0; row < size.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(row));
        const size_t base = size_t(row) * size_t(size.width());
        for (int col = 0; col < size.width(); ++col) {
            const size_t i = base + size_t(col);
            const double l = (y[i] - yo) * ys;
            const double u = (cb[i] - 128.0) * cs, v = (cr[i] - 128.0) * cs;
            const double r = l + 2.0 * (1.0 - m.kr) * v;
            const double b = l + 2.0 * (1.0 - m.kb) * u;
            // Green is what remains of l = kr·r + kg·g + kb·b, so it needs r and b before they are
            // clamped. With both chroma samples at 128, u and v are 0 and all three colours equal
            // l, a pure grey.
            const double g = (l - m.kr * r - m.kb * b) / kg;
            line[col] = qRgb(clamp(r), clamp(g), clamp(b));
        }
    }
    return out;
}

}

namespace {

qint64 decodeBytesOf(heif_image_handle* handle)
{
    // The width is widened first, so the product is computed in 64 bits.
    const qint64 pixels = qint64(heif_image_handle_get_width(handle)) * heif_image_handle_get_height(handle);
    if (pixels <= 0)
        return 0;
    // The deeper of the luma and chroma planes counts.
    const int bits = std::max(heif_image_handle_get_luma_bits_per_pixel(handle), heif_image_handle_get_chroma_bits_per_pixel(handle));
    return pixels * heifDecodeBytesPerPixel(bits, heif_image_handle_has_alpha_channel(handle) != 0);
}

}

qint64 heifDecodeBytes(const QString& source)
{
    Context ctx = openContext(source);
    Handle handle = primaryOf(ctx.get());
    return handle ? decodeBytesOf(handle.get()) : 0;
}

QSize heifSize(const QString& source)
{
    Context ctx = openContext(source);
    Handle handle = primaryOf(ctx.get());
    if (!handle)
        return {};
    return QSize(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()));
}

QImage heifThumbnailInSquare(const QString& source, int size, bool anySize)
{
    Context ctx = openContext(source);
    Handle primary = primaryOf(ctx.get());
    if (!primary)
        return {};
    const int count = heif_image_handle_get_number_of_thumbnails(primary.get());
    if (count <= 0)
        return {};
    std::vector<heif_item_id> ids(static_cast<size_t>(count));
    heif_image_handle_get_list_of_thumbnail_IDs(primary.get(), ids.data(), count);
    // The largest one.
    Handle best(nullptr, heif_image_handle_release);
    int bestSide = 0;
    for (heif_item_id id : ids) {
        heif_image_handle* raw = nullptr;
        if (heif_image_handle_get_thumbnail(primary.get(), id, &raw).code != heif_error_Ok)
            continue;
        // Owned from here on, so a thumbnail that is not kept as the best is released at the end
        // of its turn.
        Handle thumb(raw, heif_image_handle_release);
        const int side = std::max(heif_image_handle_get_width(raw), heif_image_handle_get_height(raw));
        if (side > bestSide) {
            bestSide = side;
            best = std::move(thumb);
        }
    }
    // For a square of 256 a longer side of 128 is enough, since 128 × 2 < 256 is false, while 127
    // is refused. `anySize` lifts that limit, but a file without a usable thumbnail still gives
    // null.
    if (!best || (!anySize && bestSide * 2 < size))
        return {};
    const QImage image = decodeRgb(best.get());
    return image.isNull() ? image : fittedInside(image, fitInSquare(image.size(), size));
}

QImage heifDecodedInSquare(const QString& source, int size, qint64 budget)
{
    Context ctx = openContext(source);
    Handle handle = primaryOf(ctx.get());
    if (!handle)
        return {};
    // Worked out from the handle alone, before heif_decode_image takes the memory. A result of 0,
    // for unusable dimensions, is refused like one over the budget.
    const qint64 bytes = decodeBytesOf(handle.get());
    if (bytes <= 0 || bytes > budget)
        return {};
    std::unique_ptr<heif_decoding_options, decltype(&heif_decoding_options_free)> options(heif_decoding_options_alloc(),
                                                                                          heif_decoding_options_free);
    // averagePlane reads one byte per sample, so deeper pictures are asked for at 8 bits; the
    // check of the three planes below refuses an image that still has another depth.
    options->convert_hdr_to_8bit = 1;
    heif_image* raw = nullptr;
    if (heif_decode_image(handle.get(), &raw, heif_colorspace_YCbCr, heif_chroma_420, options.get()).code != heif_error_Ok)
        return {};
    Image image(raw, heif_image_release);
    const heif_channel channels[] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
    for (heif_channel c : channels)
        if (heif_image_get_bits_per_pixel_range(image.get(), c) != 8)
            return {};
    const QSize full(heif_image_get_width(image.get(), heif_channel_Y), heif_image_get_height(image.get(), heif_channel_Y));
    if (full.isEmpty())
        return {};
    const QSize to = fitInSquare(full, size);
    std::vector<uint8_t> planes[3];
    for (int i = 0; i < 3; ++i) {
        int stride = 0;
        const uint8_t* data = heif_image_get_plane_readonly(image.get(), channels[i], &stride);
        const QSize from(heif_image_get_width(image.get(), channels[i]), heif_image_get_height(image.get(), channels[i]));
        if (!data || from.isEmpty())
            return {};
        // The 4:2:0 chroma planes have about half the luma's width and height, but all three are
        // brought to the same size here, which lets toRgb read them with a single index.
        averagePlane(data, stride, from, to, planes[i]);
    }
    const Matrix matrix = matrixOf(handle.get(), image.get());
    // Frees the full-size planes before toRgb allocates its picture. It has to come after
    // matrixOf, which may read the profile from this image.
    image.reset();
    return toRgb(planes[0], planes[1], planes[2], to, matrix);
}

#else

qint64 heifDecodeBytes(const QString&)
{
    return 0;
}

QSize heifSize(const QString&)
{
    return {};
}

QImage heifThumbnailInSquare(const QString&, int, bool)
{
    return {};
}

QImage heifDecodedInSquare(const QString&, int, qint64)
{
    return {};
}

#endif

}
