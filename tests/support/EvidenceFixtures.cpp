/*
 * Builds message rows backed by records, and numbered images. Each add call stores the record
 * first, then a row made from its address, and returns the row's own address; appending to a deque
 * leaves earlier elements where they are, so these pointers outlast later calls.
 */
#include "support/EvidenceFixtures.h"

#include "report/RecordDate.h"
#include "records/RecordWords.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace tw::test {

const report::MessageRow* EvidenceRows::addSms(const QString& datetime, const QString& text, bool sent,
                                               const QString& handle)
{
    // A sent message gets an empty handle, whatever the caller passed.
    sms.push_back({datetime, sent ? MessageDirection::Sent : MessageDirection::Received, QStringLiteral("c1"), sent ? QString() : handle, text,
                   {}, std::nullopt});
    report::MessageRow row(&sms.back());
    row.civil = report::recordCivil(datetime);
    rows.push_back(row);
    return &rows.back();
}

const report::MessageRow* EvidenceRows::addWhatsapp(const QString& datetime, const QString& text, bool sent)
{
    // Here the sender is absent in both directions, not merely empty.
    whatsapp.push_back({datetime, sent ? MessageDirection::Sent : MessageDirection::Received, QStringLiteral("w1"), std::nullopt, text, {},
                        std::nullopt});
    report::MessageRow row(&whatsapp.back());
    row.civil = report::recordCivil(datetime);
    rows.push_back(row);
    return &rows.back();
}

QByteArray numberedPng(int number, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0xF2, 0xF4, 0xF7));
    QPainter p(&image);
    p.fillRect(QRect(40, 40, width - 80, 120), QColor(0x0A, 0x84, 0xFF));
    QFont f;
    // The digits scale with the image: a height of 1400 gives 233 pixels.
    f.setPixelSize(height / 6);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(image.rect(), Qt::AlignCenter, QString::number(number));
    // Painting has to end before the image is saved.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}
