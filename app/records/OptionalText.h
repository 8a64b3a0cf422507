/*
 * Keeps an optional text as a pointer to a reference-counted block, with null for no text. Copying
 * shares the block and moving empties the source; the accessors give the text out as const, so no
 * holder can change it for the others. An empty text still has a block and counts as a value.
 */
#pragma once

#include <QAtomicInt>
#include <QString>

#include <optional>

namespace tw {

// An optional text held in one pointer and shared by its copies, as std::optional<QString> reads:
// the names the enrichment gives repeat over many records.
class OptionalText {
public:
    OptionalText() = default;
    OptionalText(std::nullopt_t) {}
    OptionalText(const QString& text);
    OptionalText(const char* utf8) : OptionalText(QString::fromUtf8(utf8)) {}
    // _d is null before the body runs, so the move assignment has nothing to release.
    OptionalText(const std::optional<QString>& text) { if (text) *this = OptionalText(*text); }
    OptionalText(const OptionalText& other) noexcept;
    OptionalText(OptionalText&& other) noexcept : _d(other._d) { other._d = nullptr; }
    OptionalText& operator=(const OptionalText& other) noexcept;
    OptionalText& operator=(OptionalText&& other) noexcept;
    ~OptionalText() { reset(); }

    bool has_value() const { return _d != nullptr; }
    explicit operator bool() const { return _d != nullptr; }
    // This and operator-> need a text to be present; value() throws instead.
    const QString& operator*() const { return _d->text; }
    const QString* operator->() const { return &_d->text; }
    const QString& value() const;
    QString value_or(const QString& other) const { return _d ? _d->text : other; }
    void reset() noexcept;
    operator std::optional<QString>() const { return _d ? std::optional<QString>(_d->text) : std::nullopt; }

    friend bool operator==(const OptionalText& a, const OptionalText& b)
    {
        // Sharing a block, or having none on both sides, settles it without reading the text.
        return a._d == b._d || (a._d && b._d && a._d->text == b._d->text);
    }
    friend bool operator==(const OptionalText& a, const std::optional<QString>& b) { return a == OptionalText(b); }
    // No text differs from an empty one.
    friend bool operator==(const OptionalText& a, const QString& b) { return a._d && a._d->text == b; }
    friend bool operator==(const OptionalText& a, const char* b) { return a == QString::fromUtf8(b); }
    friend bool operator==(const OptionalText& a, std::nullopt_t) { return !a._d; }

private:
    struct Block {
        QAtomicInt ref;
        QString text;
    };
    Block* _d = nullptr;
};

}
