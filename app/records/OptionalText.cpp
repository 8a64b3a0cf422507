/*
 * Counts the holders of a shared text block, and the last one to let go deletes it.
 */
#include "records/OptionalText.h"

namespace tw {

OptionalText::OptionalText(const QString& text)
    : _d(new Block{QAtomicInt(1), text})
{
}

OptionalText::OptionalText(const OptionalText& other) noexcept
    : _d(other._d)
{
    if (_d)
        _d->ref.ref();
}

OptionalText& OptionalText::operator=(const OptionalText& other) noexcept
{
    // Taking the new reference before reset() keeps the block alive when an object is assigned to
    // itself and is its only holder.
    if (other._d)
        other._d->ref.ref();
    reset();
    _d = other._d;
    return *this;
}

OptionalText& OptionalText::operator=(OptionalText&& other) noexcept
{
    if (this != &other) {
        reset();
        _d = other._d;
        other._d = nullptr;
    }
    return *this;
}

const QString& OptionalText::value() const
{
    if (!_d)
        throw std::bad_optional_access();
    return _d->text;
}

void OptionalText::reset() noexcept
{
    if (_d && !_d->ref.deref())
        delete _d;
    _d = nullptr;
}

}
