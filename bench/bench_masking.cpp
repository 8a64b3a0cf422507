// bench_masking [--messages N] [--people P] [--rounds R] [--scripts]
// Times the excerpt preparation (author aliases, tables, masking every text, statistics) of a
// group conversation of N messages (default 60000) among P people (default 40), each with a
// joined name, an address-book nickname and an e-mail address, whose texts name them and give
// their numbers the way people write them; then the masking of one question R times (default
// 200). Prints the best of three preparations and the characters sent (masked) per second.
// --scripts gives every other person a name in Chinese, Japanese, Korean, Arabic, Cyrillic or
// Greek letters and mixes words of those scripts into the texts.

#include "BenchRun.h"
#include "assistant/AssistantService.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

using namespace tw;
using namespace tw::assistant;

namespace {

// Accents, a hyphen and the Turkish dotless i make matching harder than plain ASCII would: text()
// upper-cases first names, so Işıl also appears as IŞIL.
const QStringList kFirst = {"Marie", "Zoé", "Jürgen", "Işıl", "Jean-Pierre", "Chloé", "Søren", "Hélène", "Éric", "Noah"};
const QStringList kLast = {"Dupont", "Lefèvre", "Müller", "Aydın", "O'Brien", "Strauß", "Schröder", "Durand", "Åberg",
                           "Martin"};
// Fillers that name nobody, though some carry digits, a link with percent escapes, a hashtag or a
// mention.
const QStringList kWords = {"bonjour", "demain", "on", "se", "voit", "à", "la", "gare", "avec", "et", "appelle", "vite",
                            "ce", "soir", "super", "rendez-vous", "chez", "ok", "le", "05/03/2024", "14h", "merci", "bises",
                            "https://example.org/search?q=caf%C3%A9+noir", "#weekend", "@bientot"};

// Each name needs exactly one space, because text() takes its two parts with section().
const QStringList kScriptNames = {"田中 太郎", "김 민준", "محمد الحسيني", "Дмитрий Соколов", "Γιώργος Παπαδόπουλος",
                                  "欧阳 建国"};
// Some entries come close to the names above: ومحمد is the first part of one with a letter joined
// in front, and Sokolov is another's last part in Latin letters.
const QStringList kScriptWords = {"今天", "さんへ", "왔어", "قال", "привет", "καλημέρα", "好", "ومحمد", "Sokolov"};

struct Person {
    // A French mobile number in international form; text() rebuilds the national form from its
    // last eight digits.
    QString key;
    QString name;
    QString nickname;
    QString email;
};

std::vector<Person> people(int count, bool scripts)
{
    std::vector<Person> out;
    for (int i = 0; i < count; ++i) {
        const QString first = kFirst[i % kFirst.size()];
        // The i / 10 term shifts the pairing by one for each ten people: person 0 is Marie Dupont,
        // person 10 Marie Lefèvre10. The number added from 10 on keeps these last names distinct.
        const QString last = kLast[(i / kFirst.size() + i) % kLast.size()] + (i >= 10 ? QString::number(i) : QString());
        // Script names carry no number, so they repeat every twelve people: persons 1 and 13 share
        // a name but not a key.
        const QString name = scripts && i % 2 ? kScriptNames[(i / 2) % kScriptNames.size()] : first + u' ' + last;
        out.push_back({QStringLiteral("+3361%1").arg(1000000 + i * 7919, 7, 10, QLatin1Char('0')), name,
                       QStringLiteral("Surnom%1").arg(i), QStringLiteral("contact%1@example.fr").arg(i)});
    }
    return out;
}

// A text of about a dozen words naming people and giving a number now and then.
QString text(const std::vector<Person>& all, quint32& seed, bool scripts)
{
    // A linear congruential generator modulo 2^32, giving 0 to n - 1; n must not be 0. The low
    // bits of such a generator repeat quickly, so the shift drops eight of them. The seed is the
    // caller's, so the same arguments give the same texts in every run.
    auto next = [&seed](quint32 n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    QString out;
    // Between 6 and 19 words; from seed 1 the first draw is 11, so the first text has 17.
    const int words = 6 + int(next(14));
    for (int w = 0; w < words; ++w) {
        if (w)
            out += u' ';
        // Kinds 0, 1 and 2 each come up about once in twenty words: a first name in capitals, a
        // hashtag such as #DupontMarie, and a number such as 06·11·00·79·19 for the key
        // +33611007919. With scripts, kinds 3 to 5 draw from kScriptWords.
        const quint32 kind = next(20);
        // Drawn even when the word names nobody; moving this draw would change all the text after
        // it.
        const Person& p = all[next(quint32(all.size()))];
        if (kind == 0)
            out += p.name.section(u' ', 0, 0).toUpper();
        else if (kind == 1)
            out += u'#' + p.name.section(u' ', 1, 1) + p.name.section(u' ', 0, 0);
        else if (kind == 2)
            out += QStringLiteral("06·") + p.key.right(8).left(2) + u'·' + p.key.right(6).left(2) + u'·'
                + p.key.right(4).left(2) + u'·' + p.key.right(2);
        else if (scripts && kind < 6)
            out += kScriptWords[next(quint32(kScriptWords.size()))];
        else
            out += kWords[next(quint32(kWords.size()))];
    }
    return out;
}

double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

}

int main(int argc, char** argv)
{
    using tw::bench::Value;
    tw::bench::checkArguments(argc, argv, "usage: bench_masking [--messages N] [--people P] [--rounds R]\n  messages (60000) and people (40) of the conversation, maskings of the question (200)\n",
                              {{"--messages", Value::Whole}, {"--people", Value::Whole}, {"--rounds", Value::Whole}});
    const tw::bench::RunFolder runFolder("bench_masking");
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({"messages", "messages of the conversation", "N", "60000"});
    parser.addOption({"people", "people of the conversation", "P", "40"});
    parser.addOption({"rounds", "maskings of the question", "R", "200"});
    parser.addOption({"scripts", "names and words in other scripts too"});
    parser.addHelpOption();
    parser.process(app);
    const int messageCount = parser.value("messages").toInt();
    // At least one person, since the code below takes remainders by the number of people and reads
    // all.front().
    const int peopleCount = std::max(1, parser.value("people").toInt());
    const int rounds = std::max(1, parser.value("rounds").toInt());

    const bool scripts = parser.isSet("scripts");
    const std::vector<Person> all = people(peopleCount, scripts);
    std::vector<ExcerptMessage> messages;
    messages.reserve(std::size_t(messageCount));
    quint32 seed = 1;
    qint64 chars = 0;
    for (int i = 0; i < messageCount; ++i) {
        const Person& p = all[std::size_t(i) % all.size()];
        const bool sent = i % 3 == 2;
        // Each part of the date cycles on its own, and days stop at 28 so that every month has
        // them. The messages are therefore not in time order: number 11 is 2024-12-12 11:11 and
        // number 12 is 2024-01-13 12:12.
        ExcerptMessage m{QStringLiteral("2024-%1-%2 %3:%4:00")
                             .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                             .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                             .arg(i % 24, 2, 10, QLatin1Char('0'))
                             .arg(i % 60, 2, 10, QLatin1Char('0')),
                         sent ? MessageDirection::Sent : MessageDirection::Received,
                         sent ? QString() : p.key,
                         sent ? QString() : p.name,
                         text(all, seed, scripts),
                         {p.nickname},
                         {p.email}};
        // Must come before the move, which may leave the text empty.
        chars += m.text.size();
        messages.push_back(std::move(m));
    }

    double best = 0;
    AiPayload payload;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer t;
        t.start();
        // Replacing the payload is inside the timed span, so the second and third runs also pay
        // for freeing the previous one. The last payload serves the question below.
        payload = AssistantService::prepare(messages, all.front().key, all.front().name);
        const double took = ms(t);
        best = run == 0 ? took : std::min(best, took);
    }
    // Names people in capitals, as a joined hashtag, plainly, and percent-encoded inside a link
    // (Zoé Lefèvre). With the default 40 people the phone number is nobody's key.
    const QString question = QStringLiteral("Qu'a dit MARIE à #DupontMarie et à Jürgen (06·12·34·56·78) de "
                                            "https://example.org/?q=Zo%C3%A9+Lef%C3%A8vre ?");
    QElapsedTimer t;
    t.start();
    qsizetype masked = 0;
    for (int i = 0; i < rounds; ++i)
        masked += payload.mask(question).size();
    const double maskMs = ms(t);

    // Counts the texts as the payload holds them, apart from chars, which counts them as
    // generated; the speed below uses this one.
    qint64 sentChars = 0;
    for (const auto& [number, message] : payload.numbered)
        sentChars += message.text.size();
    std::printf("messages %d, people %d, characters %lld, rows sent %zu (%lld characters)\n", messageCount, peopleCount,
                static_cast<long long>(chars), payload.messages.size(), static_cast<long long>(sentChars));
    // Characters per millisecond divided by 1,000 are millions per second: 3,000,000 in 100 ms
    // give 30.
    std::printf("prepare (best of 3):   %8.1f ms   %6.1f M characters sent/s\n", best, double(sentChars) / best / 1e3);
    std::printf("mask a question x%d: %8.1f ms   %6.3f ms each (%lld)\n", rounds, maskMs, maskMs / rounds,
                static_cast<long long>(masked));
    return 0;
}
