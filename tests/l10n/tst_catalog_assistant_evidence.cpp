// Texts of the assistant and the evidence builder in all six languages.
#include "l10n/Catalog.h"
#include "l10n/MessageFormat.h"

#include <QtTest>

#include <algorithm>
#include <array>
#include <vector>

using namespace l10n;

// QTest columns and QFETCH carry values by their meta type; this declares Lang for the "lang"
// column of textsFixedPerLanguage.
Q_DECLARE_METATYPE(l10n::Lang)

namespace {

// The position in this array is part of the contract: catalog() uses the numeric value of Lang as
// the index, so the order de, en, es, fr, it, pt has to match the order of the enumerators.
const std::array<AppLocalizations, 6>& catalogs()
{
    // A function-local static is built on the first call and lives until the program ends, so the
    // references handed out here and by catalog() stay valid between test slots.
    static const std::array<AppLocalizations, 6> all = {
        AppLocalizationsDe(), AppLocalizationsEn(), AppLocalizationsEs(),
        AppLocalizationsFr(), AppLocalizationsIt(), AppLocalizationsPt(),
    };
    return all;
}

// The index is not range-checked. Lang::en, for example, has to have the value 1 to reach
// AppLocalizationsEn; a new language needs its entry in catalogs() at the matching place.
const AppLocalizations& catalog(Lang lang) { return catalogs()[static_cast<int>(lang)]; }

bool inFiles(const KeyInfo& key)
{
    // Held as a QByteArray so that == compares the characters of the file name, not an address.
    const QByteArray file = key.file;
    return file == "assistant.json" || file == "evidence.json";
}

// Narrows the whole key table to the two files tested here. The result holds pointers to the
// elements of allKeys(), not copies, so it relies on that table outliving the call.
std::vector<const KeyInfo*> ownKeys()
{
    std::vector<const KeyInfo*> out;
    for (const KeyInfo& key : allKeys())
        if (inFiles(key)) out.push_back(&key);
    return out;
}

// Linear search by content that returns the first match, or nullptr for an unknown name. Callers
// check the pointer before they use it.
const KeyInfo* findKey(const QByteArray& name)
{
    for (const KeyInfo& key : allKeys())
        if (name == key.name) return &key;
    return nullptr;
}

// The marker is built from the parameter's own name, so a parameter called "total" becomes
// ⟦total⟧. It contains no curly braces, which lets everyTextIsComplete treat a { or } in the
// output as a placeholder left unfilled.
QString sampleText(const KeyParam& p) { return u"⟦"_qs + QString::fromLatin1(p.name) + u"⟧"_qs; }

// A distinct integer per parameter position, far from any count used below.
qint64 sampleInt(int position) { return 5678 + 1111 * position; }

// One call's worth of input for KeyInfo::invoke.
struct Sample {
    // In the order of key.params, so args[i] belongs to params[i].
    QVariantList args;
    bool otherForm; // the count is one that every language sends to the "other" form
};

// Plural keys get counts 0, 1, 2 and 1234; every other key one set of values.
std::vector<Sample> samples(const KeyInfo& key)
{
    const bool plural = key.kind == KeyKind::Plural;
    // The -1 only makes the loop run once for keys without a plural; it never reaches the
    // arguments, because the branch that inserts count requires plural.
    const std::vector<qint64> counts = plural ? std::vector<qint64>{0, 1, 2, 1234} : std::vector<qint64>{-1};
    std::vector<Sample> out;
    for (qint64 count : counts) {
        // Counts 0 and 1 are left out of the "other" form because languages differ there: French
        // says "0 message", and some keys have a wording of their own for zero. Keys that are not
        // plural count as "other" with their single sample.
        Sample s{{}, !plural || count >= 2};
        for (int i = 0; i < int(key.params.size()); ++i) {
            // Text parameters get a marker, the parameter that drives the plural gets the count,
            // and further integers get a value from their position: 5678 at 0, 6789 at 1, 7900 at
            // 2. Two integers in one text therefore never share a value.
            const KeyParam& p = key.params[i];
            if (!p.isInt) s.args << sampleText(p);
            else if (plural && QByteArray(p.name) == key.pluralParam) s.args << count;
            else s.args << sampleInt(i);
        }
        out.push_back(s);
    }
    return out;
}

// Gives the digits a text is expected to show. With 12345 in German a grouped parameter reads
// 12.345, an ungrouped one 12345.
QString formatted(Lang lang, const KeyParam& p, qint64 value)
{
    return p.grouped ? detail::grouped(lang, value) : QString::number(value);
}

// An empty sameAsEnglish list yields false, so by default a translation has to differ from
// English.
bool declaredSame(const KeyInfo& key, Lang lang)
{
    return std::find(key.sameAsEnglish.begin(), key.sameAsEnglish.end(), lang) != key.sameAsEnglish.end();
}

// The characters Windows does not allow in a file name; the slash is also the path separator on
// other systems.
const QString kForbiddenInFileNames = u"/\\:*?\"<>|"_qs;

}

// QTest calls the private slots in the order of declaration and pairs a slot with the one of the
// same name ending in _data. The slots share no state; each reads the key table and the catalogs
// afresh.
class TestCatalogAssistantEvidence : public QObject {
    Q_OBJECT
private slots:
    void everyKeyIsPresent()
    {
        int assistant = 0, evidence = 0;
        // ownKeys() has already dropped other files, so whatever is not from assistant.json
        // belongs to evidence.json.
        for (const KeyInfo* key : ownKeys())
            (QByteArray(key->file) == "assistant.json" ? assistant : evidence)++;
        // Both totals are exact: adding or removing a key in either JSON file means changing the
        // number here as well.
        QCOMPARE(assistant, 53);
        QCOMPARE(evidence, 58);
    }

    // Renders each own key with each sample in each language and checks the result in stages: not
    // blank, no braces, the values shown, not the English text. The first failure leaves the slot,
    // so the message has to identify the text by itself.
    void everyTextIsComplete()
    {
        for (const KeyInfo* key : ownKeys()) {
            for (const Sample& s : samples(*key)) {
                // Rendered with the same arguments as the translations, so a difference found
                // below comes from the language and not from the input.
                const QString english = key->invoke(catalog(Lang::en), s.args);
                for (const AppLocalizations& cat : catalogs()) {
                    const QString text = key->invoke(cat, s.args);
                    // Key, locale and first argument; the last tells the plural samples apart when
                    // the count comes first. value(0) gives an empty string for a key without
                    // parameters, where args[0] would be out of range.
                    const QString where = QString::fromLatin1(key->name) + u' ' + cat.localeName() + u' '
                        + s.args.value(0).toString();
                    QVERIFY2(!text.trimmed().isEmpty(), qPrintable(where));
                    QVERIFY2(!text.contains(u'{') && !text.contains(u'}'), qPrintable(where + u": "_qs + text));
                    // Singular and zero wordings may leave a value out, so the values are only
                    // demanded where the "other" form applies.
                    if (s.otherForm) {
                        for (int i = 0; i < int(key->params.size()); ++i) {
                            const KeyParam& p = key->params[i];
                            // Integers are looked up in the format of the language under test, not
                            // as raw digits.
                            const QString value = p.isInt ? formatted(cat.lang(), p, s.args[i].toLongLong())
                                                          : sampleText(p);
                            QVERIFY2(text.contains(value), qPrintable(where + u": "_qs + text + u" lacks "_qs + value));
                        }
                    }
                    // Runs for every sample, so the zero and singular wordings must differ from
                    // English too, not just the "other" form.
                    if (cat.lang() != Lang::en && !declaredSame(*key, cat.lang()))
                        QVERIFY2(text != english, qPrintable(where + u" is the English text"_qs));
                }
            }
        }
    }

    void textsFixedPerLanguage_data()
    {
        QTest::addColumn<Lang>("lang");
        QTest::addColumn<QByteArray>("key");
        // Arguments are listed in parameter order, as invoke expects them.
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QString>("expected");

        // The narrow no-break space that groups digits in the French texts. It is built from its
        // code point because in a literal it would look like an ordinary space.
        const QString nnbsp = QString(QChar(0x202F));
        // Assistant
        QTest::newRow("partial fr, both grouped") << Lang::fr << QByteArray("assistantMessagesAnalyzedPartial")
            << QVariantList{1234, 56789}
            << u"1"_qs + nnbsp + u"234 messages analysés (les plus récents sur 56"_qs + nnbsp + u"789)"_qs;
        // The count picks the singular "Nachricht analysiert" while the total, 12345, is grouped
        // independently of it.
        QTest::newRow("partial de, one") << Lang::de << QByteArray("assistantMessagesAnalyzedPartial")
            << QVariantList{1, 12345} << u"1 Nachricht analysiert (die neuesten von 12.345)"_qs;
        // French treats 0 like 1, so the noun stays singular; the German or English habit of a
        // plural after zero would fail here.
        QTest::newRow("analyzed fr 0 is singular") << Lang::fr << QByteArray("assistantMessagesAnalyzed")
            << QVariantList{0} << u"0 message analysé"_qs;
        QTest::newRow("analyzed es grouping") << Lang::es << QByteArray("assistantMessagesAnalyzed")
            << QVariantList{12345} << u"12.345 mensajes analizados"_qs;
        QTest::newRow("citation en") << Lang::en << QByteArray("assistantCitationNumber") << QVariantList{7} << u"#7"_qs;
        QTest::newRow("citation fr") << Lang::fr << QByteArray("assistantCitationNumber") << QVariantList{7} << u"n°7"_qs;
        QTest::newRow("citation es") << Lang::es << QByteArray("assistantCitationNumber") << QVariantList{7} << u"n.º 7"_qs;
        // Message numbers stay ungrouped: 1234, whereas the history count two rows further down
        // reads 1.234.
        QTest::newRow("citation title pt") << Lang::pt << QByteArray("assistantCitationTitle")
            << QVariantList{1234} << u"Mensagem nº 1234"_qs;
        QTest::newRow("history it") << Lang::it << QByteArray("assistantHistorySubtitle") << QVariantList{1234}
            << u"1.234 domande su questo backup · conservate solo su questo computer"_qs;
        QTest::newRow("history pt one") << Lang::pt << QByteArray("assistantHistorySubtitle") << QVariantList{1}
            << u"1 pergunta sobre este backup · guardada só neste computador"_qs;

        // Evidence builder
        QTest::newRow("selection de") << Lang::de << QByteArray("evidenceSelection") << QVariantList{1, u"9 Nachrichten"_qs}
            << u"1 Chat · 9 Nachrichten"_qs;
        QTest::newRow("selection fr 0") << Lang::fr << QByteArray("evidenceSelection") << QVariantList{0, u"x"_qs}
            << u"0 conversation · x"_qs;
        QTest::newRow("selection es") << Lang::es << QByteArray("evidenceSelection") << QVariantList{3, u"x"_qs}
            << u"3 conversaciones · x"_qs;
        // Zero has a wording of its own here, in contrast to evidenceSelection, where 0 runs
        // through the ordinary plural rule.
        QTest::newRow("chosen es 0") << Lang::es << QByteArray("evidenceChosenCount") << QVariantList{0} << u"Ninguna marcada"_qs;
        QTest::newRow("chosen fr 0") << Lang::fr << QByteArray("evidenceChosenCount") << QVariantList{0} << u"Aucune cochée"_qs;
        QTest::newRow("chosen fr 1") << Lang::fr << QByteArray("evidenceChosenCount") << QVariantList{1} << u"1 cochée"_qs;
        QTest::newRow("chosen it 2") << Lang::it << QByteArray("evidenceChosenCount") << QVariantList{2} << u"2 selezionate"_qs;
        QTest::newRow("results pt 0") << Lang::pt << QByteArray("evidenceResults") << QVariantList{0}
            << u"Nenhuma mensagem encontrada"_qs;
        QTest::newRow("results fr 1") << Lang::fr << QByteArray("evidenceResults") << QVariantList{1} << u"1 message relevé"_qs;
        QTest::newRow("results en plain") << Lang::en << QByteArray("evidenceResults") << QVariantList{1234}
            << u"1234 messages found"_qs;
        QTest::newRow("message count pt") << Lang::pt << QByteArray("evidenceMessageCount") << QVariantList{1234}
            << u"1234 mensagens"_qs;
        QTest::newRow("generate fr 0") << Lang::fr << QByteArray("evidenceGenerate") << QVariantList{0}
            << u"Créer le PDF (0 capture)"_qs;
        // Portuguese also uses the singular for zero, hence "0 captura".
        QTest::newRow("generate pt 0") << Lang::pt << QByteArray("evidenceGenerate") << QVariantList{0}
            << u"Criar o PDF (0 captura)"_qs;
        QTest::newRow("generate fr 1") << Lang::fr << QByteArray("evidenceGenerate") << QVariantList{1}
            << u"Créer le PDF (1 capture)"_qs;
        QTest::newRow("generate it 2") << Lang::it << QByteArray("evidenceGenerate") << QVariantList{2}
            << u"Crea il PDF (2 screenshot)"_qs;
        QTest::newRow("generate de 1") << Lang::de << QByteArray("evidenceGenerate") << QVariantList{1}
            << u"PDF erstellen (1 Screenshot)"_qs;
        // Only the first argument selects the form; the two texts are inserted as given.
        QTest::newRow("pdf count es") << Lang::es << QByteArray("evidencePdfCount") << QVariantList{3, u"A"_qs, u"B"_qs}
            << u"3 mensajes, del A al B"_qs;
        QTest::newRow("pdf count de one") << Lang::de << QByteArray("evidencePdfCount") << QVariantList{1, u"A"_qs, u"B"_qs}
            << u"1 Nachricht, vom A bis B"_qs;
        QTest::newRow("pdf count pt 0") << Lang::pt << QByteArray("evidencePdfCount") << QVariantList{0, u"A"_qs, u"B"_qs}
            << u"0 mensagem, de A a B"_qs;
        QTest::newRow("shown fr") << Lang::fr << QByteArray("evidenceShown") << QVariantList{3, 12} << u"3 sur 12"_qs;
        QTest::newRow("capturing it") << Lang::it << QByteArray("evidenceCapturing") << QVariantList{2, 10}
            << u"Screenshot 2 di 10…"_qs;
        // One string carries the whole header row, with | between the headings.
        QTest::newRow("columns it") << Lang::it << QByteArray("evidencePdfColumns") << QVariantList{}
            << u"N.|Data|Ora|Fonte|Da|Tema|Messaggio|Pagina"_qs;
        QTest::newRow("columns pt") << Lang::pt << QByteArray("evidencePdfColumns") << QVariantList{}
            << u"Nº|Data|Hora|Fonte|De|Tema|Mensagem|Página"_qs;
        QTest::newRow("notes columns de") << Lang::de << QByteArray("evidencePdfNotesColumns") << QVariantList{}
            << u"Nr.|Thema|Kontext und Erklärung|Seite"_qs;
        QTest::newRow("notes columns es") << Lang::es << QByteArray("evidencePdfNotesColumns") << QVariantList{}
            << u"N.º|Tema|Contexto y explicación|Página"_qs;
    }

    void textsFixedPerLanguage()
    {
        QFETCH(Lang, lang);
        QFETCH(QByteArray, key);
        QFETCH(QVariantList, args);
        QFETCH(QString, expected);
        const KeyInfo* info = findKey(key);
        // A failed QVERIFY2 returns from the slot, so a misspelt key is reported by name and the
        // null pointer is not dereferenced below.
        QVERIFY2(info, key.constData());
        QCOMPARE(info->invoke(catalog(lang), args), expected);
    }

    // Guards the keys whose zero case is a sentence such as "Ninguna marcada" instead of a number.
    void exactZeroFormsShowNoNumber()
    {
        for (const char* name : {"evidenceChosenCount", "evidenceResults"}) {
            const KeyInfo* info = findKey(name);
            QVERIFY(info);
            for (const AppLocalizations& cat : catalogs()) {
                const QString zero = info->invoke(cat, {0});
                // Without its own zero form a language would fall back to its plural rule and
                // print "0", which this catches.
                QVERIFY2(std::none_of(zero.begin(), zero.end(), [](QChar c) { return c.isDigit(); }),
                         qPrintable(cat.localeName() + u": "_qs + zero));
                // Rules out a text that shows no digit merely because it ignores the count.
                QVERIFY(zero != info->invoke(cat, {1}));
            }
        }
    }

    void pdfColumnListsSplitIntoHeadings()
    {
        for (const AppLocalizations& cat : catalogs()) {
            // split keeps empty parts, so a doubled | raises the count and a missing one lowers
            // it; either breaks the sizes expected below.
            const QStringList index = cat.evidencePdfColumns().split(u'|');
            const QStringList notes = cat.evidencePdfNotesColumns().split(u'|');
            QCOMPARE(index.size(), 8);
            QCOMPARE(notes.size(), 4);
            // Blanks around a | would end up inside a heading, so they are rejected along with
            // empty headings.
            for (const QString& heading : index + notes)
                QVERIFY2(!heading.trimmed().isEmpty() && heading == heading.trimmed(), qPrintable(cat.localeName()));
        }
    }

    void pdfFileNameWordIsSafeInFileNames()
    {
        for (const AppLocalizations& cat : catalogs()) {
            const QString word = cat.evidencePdfFileName();
            // Besides the listed characters, control characters below the space are refused.
            QVERIFY2(std::none_of(word.begin(), word.end(), [](QChar c) { return kForbiddenInFileNames.contains(c) || c < u' '; }),
                     qPrintable(cat.localeName() + u": "_qs + word));
        }
    }

    // English decides what is required: a name found in the English text must appear unchanged in
    // the other languages.
    void fixedNamesStayInEveryLanguage()
    {
        const QStringList names = {u"Tallywick"_qs, u"iPhone"_qs, u"PDF"_qs, u"WhatsApp"_qs, u"SMS"_qs,
                                   u"Claude by Anthropic"_qs};
        for (const KeyInfo* key : ownKeys()) {
            // The last sample has count 1234 for plural keys and is the only one for the rest, so
            // the "other" form is compared. samples() returns at least one entry, which back()
            // needs.
            const QVariantList args = samples(*key).back().args;
            const QString english = key->invoke(catalog(Lang::en), args);
            for (const QString& name : names) {
                if (!english.contains(name)) continue;
                for (const AppLocalizations& cat : catalogs())
                    QVERIFY2(key->invoke(cat, args).contains(name),
                             qPrintable(QString::fromLatin1(key->name) + u' ' + cat.localeName() + u" lacks "_qs + name));
            }
        }
    }
};

// Supplies a main() with a QCoreApplication, so no display is needed. The .moc is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCatalogAssistantEvidence)
#include "tst_catalog_assistant_evidence.moc"
