#pragma once

#include "records/Records.h"

#include <QString>

// The fixed French words that records carry. They are data, compared by the explorer and the
// assistant, and written exactly so whatever the interface language.
namespace tw::words {

inline const QString sent = QStringLiteral("envoyé");
inline const QString received = QStringLiteral("reçu");
inline const QString outgoing = QStringLiteral("sortant");
inline const QString incoming = QStringLiteral("entrant");
inline const QString missed = QStringLiteral("manqué");
inline const QString noName = QStringLiteral("(sans nom)");
inline const QString noTitle = QStringLiteral("(sans titre)");
inline const QString photo = QStringLiteral("Photo");
inline const QString video = QStringLiteral("Vidéo");
inline const QString favorite = QStringLiteral("★");
inline const QString voiceMessage = QStringLiteral("Message vocal");
inline const QString file = QStringLiteral("Fichier");

// Media kinds of a media map.
inline const QString kindImage = QStringLiteral("image");
inline const QString kindVideo = QStringLiteral("video");
inline const QString kindAudio = QStringLiteral("audio");
inline const QString kindFile = QStringLiteral("file");

// The text of a message that has only media of this kind.
inline const QString& placeholderFor(MediaKind kind)
{
    switch (kind) {
    case MediaKind::Audio: return voiceMessage;
    case MediaKind::Image: return photo;
    case MediaKind::Video: return video;
    case MediaKind::File: break;
    }
    return file;
}

}
