#pragma once

#include "media/ScaledImage.h"

#include <QFuture>
#include <QImage>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <functional>

namespace tw::media {

// The box a picture to show is wanted for, and how it fits it.
struct Box {
    QSize size;
    BoxFit fit = BoxFit::Inside;
};

// Runs a step that may start ffmpeg when it is let, giving it what to call when it is done.
using Release = std::function<void()>;
using Step = std::function<void(Release)>;
using Gate = std::function<void(Step)>;

// The gate that lets a step run at once.
void atOnce(Step step);

// Takes the picture to show of a conversion, on any thread, once; null when there is none.
using OnPicture = std::function<void(QImage)>;

// Order of the whole decodes: what a viewer or a thread waits for before the grid's thumbnails.
constexpr int kWholeDisplayPriority = 2;
constexpr int kWholeThumbnailPriority = 0;

// One frame of `source` as a JPEG at `output`, at most `size` pixels on its longer side. Pictures
// this process reads are scaled on `pool` (a HEIF picture without a thumbnail image large enough is
// decoded whole on its own lane, at `wholePriority`): with an `onPicture`, it gets the picture
// fitted to `box` at once, and the file is written apart from the decodes. ffmpeg, when
// `ffmpegGate` lets it, takes videos and the pictures nothing else reads; its file is then decoded
// on `pool` for `onPicture`.
struct JpegJob {
    QString source;
    QString output;
    int size = 0;
    bool video = false;
    QString ext;
    QThreadPool* pool = nullptr;
    Box box;
    OnPicture onPicture;
    Gate ffmpegGate = atOnce;
    int wholePriority = kWholeThumbnailPriority;
};

// Makes the JPEG of `job`; true when its file is there.
QFuture<bool> convertToJpeg(JpegJob job);

// Whether a JPEG can be made of a file of that extension that the window does not draw: by ffmpeg,
// or a HEIF picture by libheif.
bool canConvert(const QString& ext);

}
