#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tw::test {

// The names and numbers of a fixture that must never leave the machine.
struct SecretSheet {
    QStringList names;    // name pieces
    QStringList numbers;  // digit suffixes (nine digits)
};

// Lower case, no accents, no invisible format characters, the dotless i as i, NFC: the form in
// which texts and secrets are compared.
QString scanFold(const QString& text);

// The secrets found in any string of a JSON body (or in the text itself when it is no JSON): a name
// piece as a substring of the folded string or of its percent-decoded form, a number as a
// substring of the string's digits (of any script, compatibility digits such as circled ones
// included, read as ASCII digits).
QStringList findSecrets(const QByteArray& body, const SecretSheet& sheet);

}
