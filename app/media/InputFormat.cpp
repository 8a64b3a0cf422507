/*
 * Picks the name of the demuxer ffmpeg is to use for a file, or none when no format is settled on.
 * ffmpegInputFormat accepts only a regular file that is not a link, reads its first bytes and
 * turns away text that looks like a playlist or another list of files. After that the leading
 * bytes decide, and the extension counts only when they match nothing known. The list check has to
 * come before the extension, which would otherwise give such a text a media format.
 */
#include "media/InputFormat.h"

#include <QFile>

#include <array>
#include <cstring>

#ifdef Q_OS_WIN
#include <QFileInfo>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tw::media {

namespace {

bool at(QByteArrayView lead, qsizetype offset, const char* magic)
{
    const QByteArrayView m(magic, qsizetype(std::strlen(magic)));
    // The size is tested first because sliced needs a range inside the view. The magic's length
    // comes from strlen, so one that contains a zero byte cannot be given here and is compared
    // through byte instead.
    return lead.size() >= offset + m.size() && lead.sliced(offset, m.size()) == m;
}

quint8 byte(QByteArrayView lead, qsizetype i)
{
    // A missing byte reads as 0 and so equals a wanted zero; the tests built on this also ask for
    // a non-zero byte, which a lead that is too short cannot give.
    return i < lead.size() ? quint8(lead[i]) : 0;
}

// The text after a byte order mark and leading blanks.
QByteArrayView textStart(QByteArrayView lead)
{
    if (at(lead, 0, "\xEF\xBB\xBF"))
        lead = lead.sliced(3);
    qsizetype i = 0;
    while (i < lead.size() && (lead[i] == ' ' || lead[i] == '\t' || lead[i] == '\r' || lead[i] == '\n'))
        ++i;
    return lead.sliced(i);
}

bool startsWithNoCase(QByteArrayView text, const char* word)
{
    const qsizetype n = qsizetype(std::strlen(word));
    // Only the text is lowered, so `word` must be given in lower case.
    return text.size() >= n && text.first(n).toByteArray().toLower() == QByteArray(word);
}

}

bool looksLikeFileList(QByteArrayView lead)
{
    const QByteArrayView t = textStart(lead);
    // The lone "/" catches a text that begins with an absolute path.
    for (const char* head : {"#extm3u", "#ext-x-", "#extinf", "ffconcat", "file ", "file\t", "[playlist]", "<?xml",
                             "<mpd", "<smil", "<asx", "<rss", "http:", "https:", "file:", "/"})
        if (startsWithNoCase(t, head))
            return true;
    return false;
}

std::optional<QString> formatFromLeadingBytes(QByteArrayView lead)
{
    if (looksLikeFileList(lead))
        return std::nullopt;
    // ISO base media (MP4, MOV, M4A, 3GP, HEIF) and QuickTime's older leading atoms.
    for (const char* atom : {"ftyp", "moov", "mdat", "wide", "free", "skip", "pnot"})
        if (at(lead, 4, atom))
            return QStringLiteral("mov");
    // RIFF is a shared container whose kind stands at offset 8. An unknown kind gives no format
    // here, which leaves the choice to the extension.
    if (at(lead, 0, "RIFF")) {
        if (at(lead, 8, "WAVE"))
            return QStringLiteral("wav");
        if (at(lead, 8, "AVI "))
            return QStringLiteral("avi");
        if (at(lead, 8, "WEBP"))
            return QStringLiteral("webp_pipe");
        return std::nullopt;
    }
    if (at(lead, 0, "FORM") && (at(lead, 8, "AIFF") || at(lead, 8, "AIFC")))
        return QStringLiteral("aiff");
    if (at(lead, 0, "\x1A\x45\xDF\xA3"))
        return QStringLiteral("matroska");
    if (at(lead, 0, "OggS"))
        return QStringLiteral("ogg");
    if (at(lead, 0, "caff"))
        return QStringLiteral("caf");
    if (at(lead, 0, "#!AMR"))
        return QStringLiteral("amr");
    if (at(lead, 0, "fLaC"))
        return QStringLiteral("flac");
    if (at(lead, 0, "ID3"))
        return QStringLiteral("mp3");
    if (at(lead, 0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11"))
        return QStringLiteral("asf");
    if (at(lead, 0, "FLV\x01"))
        return QStringLiteral("flv");
    if (byte(lead, 0) == 0 && byte(lead, 1) == 0 && byte(lead, 2) == 1 && byte(lead, 3) == 0xBA)
        return QStringLiteral("mpeg");
    // Transport stream packets are 188 bytes long, so the sync byte 0x47 is due again at offset
    // 188. A lead of 188 bytes or fewer has no second one to check and passes on the first.
    if (byte(lead, 0) == 0x47 && (lead.size() <= 188 || byte(lead, 188) == 0x47))
        return QStringLiteral("mpegts");
    if (at(lead, 0, "\xFF\xD8\xFF"))
        return QStringLiteral("jpeg_pipe");
    if (at(lead, 0, "\x89PNG\r\n\x1A\n"))
        return QStringLiteral("png_pipe");
    if (at(lead, 0, "GIF87a") || at(lead, 0, "GIF89a"))
        return QStringLiteral("gif");
    // Two letters are a weak sign, so the lead must also be as long as the 14-byte BMP file
    // header.
    if (at(lead, 0, "BM") && lead.size() >= 14)
        return QStringLiteral("bmp_pipe");
    if (at(lead, 0, "II*") || (at(lead, 0, "MM") && byte(lead, 2) == 0 && byte(lead, 3) == 0x2A))
        return QStringLiteral("tiff_pipe");
    // MPEG audio frames: ADTS AAC has layer 0, MP3 layer III.
    if (byte(lead, 0) == 0xFF && (byte(lead, 1) & 0xE0) == 0xE0) {
        // For FF F1, (0xF1 >> 1) & 3 is 0, which gives aac; for FF FB, (0xFB >> 1) & 3 is 1, which
        // gives mp3. The other non-zero layer values also go to mp3.
        const int layer = (byte(lead, 1) >> 1) & 3;
        if ((byte(lead, 1) & 0xF0) == 0xF0 && layer == 0)
            return QStringLiteral("aac");
        if (layer != 0)
            return QStringLiteral("mp3");
    }
    return std::nullopt;
}

std::optional<QString> formatFromExtension(const QString& ext)
{
    struct Entry {
        const char* format;
        std::initializer_list<const char*> extensions;
    };
    static const std::array<Entry, 19> table = {{
        {"mov", {"mov", "mp4", "m4v", "3gp", "3g2", "m4a", "m4r", "m4b", "heic", "heif", "hif", "heics", "heifs"}},
        {"avi", {"avi"}},
        {"matroska", {"mkv", "webm", "mka"}},
        {"mpegts", {"ts", "mts", "m2ts"}},
        {"mpeg", {"mpg", "mpeg"}},
        {"asf", {"wmv", "wma", "asf"}},
        {"flv", {"flv"}},
        {"wav", {"wav"}},
        {"caf", {"caf"}},
        {"amr", {"amr"}},
        {"mp3", {"mp3"}},
        {"aac", {"aac"}},
        {"ogg", {"ogg", "oga", "ogv", "opus"}},
        {"flac", {"flac"}},
        {"aiff", {"aif", "aiff", "aifc"}},
        {"tiff_pipe", {"tif", "tiff", "dng"}},
        {"jpeg_pipe", {"jpg", "jpeg"}},
        {"png_pipe", {"png"}},
        {"gif", {"gif"}},
    }};
    // The table's extensions have no dot, so `ext` must come without one; its case does not
    // matter.
    const QString e = ext.toLower();
    for (const Entry& entry : table)
        for (const char* x : entry.extensions)
            if (e == QLatin1String(x))
                return QString::fromLatin1(entry.format);
    if (e == u"bmp")
        return QStringLiteral("bmp_pipe");
    if (e == u"webp")
        return QStringLiteral("webp_pipe");
    return std::nullopt;
}

std::optional<QString> ffmpegInputFormat(const QString& path, const QString& ext)
{
    QByteArray lead(kLeadingBytes, Qt::Uninitialized);
    qsizetype got = 0;
#ifdef Q_OS_WIN
    if (!QFileInfo(path).isFile() || QFileInfo(path).isSymLink())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    got = file.read(lead.data(), lead.size());
#else
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer, and O_NOFOLLOW refuses
    // a path whose last part is a symbolic link. The type is then checked on the open descriptor,
    // so the check and the reads concern the same file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    // One read may give fewer bytes than asked for, so it goes on until the buffer is full, the
    // file ends or an error comes; a read interrupted by a signal is tried again.
    while (got < lead.size()) {
        const ssize_t n = ::read(fd, lead.data() + got, size_t(lead.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
#endif
    // Only QFile::read can leave a negative count. An empty file gives 0 and is judged by its
    // extension.
    if (got < 0)
        return std::nullopt;
    // Cuts off the uninitialized rest of the buffer, so that the tests see only bytes of the file.
    lead.truncate(got);
    // formatFromLeadingBytes gives the same empty answer for a list as for unknown bytes, so the
    // list is caught here, before the extension gets its turn.
    if (looksLikeFileList(lead))
        return std::nullopt;
    if (auto format = formatFromLeadingBytes(lead))
        return format;
    return formatFromExtension(ext);
}

}
