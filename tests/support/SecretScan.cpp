/*
 * Searches a body for a fixture's secrets whatever their spelling. findSecrets() first gathers the
 * strings of the JSON, or takes the whole body when it does not parse. Each string is then
 * compared twice: names against its folded forms, numbers against its digits alone. Names from the
 * sheet go through the same scanFold() as the text, so they may be listed with or without accents.
 */
#include "support/SecretScan.h"

#include <QUrl>

#include <nlohmann/json.hpp>

namespace tw::test {

namespace {

// Walks objects and arrays recursively. Keys are taken from objects only, since items() gives an
// array's indexes as keys.
void strings(const nlohmann::ordered_json& value, QStringList& out)
{
    if (value.is_string()) {
        out << QString::fromStdString(value.get<std::string>());
    } else if (value.is_structured()) {
        for (const auto& [key, item] : value.items()) {
            if (value.is_object())
                out << QString::fromStdString(key);
            strings(item, out);
        }
    }
}

}

QString scanFold(const QString& text)
{
    // Decomposing first splits an accented letter into letter and mark, so the loop can drop the
    // mark: "Été" becomes "ete".
    const QString decomposed = text.normalized(QString::NormalizationForm_D).toCaseFolded();
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : decomposed) {
        if (c.isMark() || c.category() == QChar::Other_Format)
            continue;
        // The dotless i has no decomposition, so it needs a case of its own.
        out += c == u'\u0131' ? QChar(u'i') : c;
    }
    // Composes again what was split but not dropped, such as Hangul syllables.
    return out.normalized(QString::NormalizationForm_C);
}

// The text with its percent escapes decoded and "+" read as a blank.
QString percentDecoded(const QString& text)
{
    // "+" is replaced before decoding, so that an encoded plus, %2B, stays a plus.
    QByteArray bytes = text.toUtf8();
    bytes.replace('+', ' ');
    return QUrl::fromPercentEncoding(bytes);
}

QStringList findSecrets(const QByteArray& body, const SecretSheet& sheet)
{
    QStringList texts;
    const auto json = nlohmann::ordered_json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (json.is_discarded())
        texts << QString::fromUtf8(body);
    else
        strings(json, texts);
    QStringList found;
    for (const QString& text : texts) {
        // The line break keeps a name from matching across the end of one form and the start of
        // the other.
        const QString folded = scanFold(text) + u'\n' + scanFold(percentDecoded(text));
        // Separators vanish, so "(06) 12-34-56-78" gives 0612345678, in which the suffix 612345678
        // is found.
        QString digits;
        for (const char32_t c : text.toUcs4()) {
            // Circled and other compatibility digits read as the digit they decompose to.
            const QString compatible = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD);
            const char32_t d = compatible.size() == 1 ? compatible.front().unicode() : c;
            if (QChar::category(d) == QChar::Number_DecimalDigit)
                digits += QChar(u'0' + QChar::digitValue(d));
        }
        for (const QString& name : sheet.names)
            if (folded.contains(scanFold(name)))
                found << name + QStringLiteral(" in ") + text.left(200);
        for (const QString& number : sheet.numbers)
            if (digits.contains(number))
                found << number + QStringLiteral(" in ") + text.left(200);
    }
    return found;
}

}
