#pragma once

#include "assistant/ExcerptMessage.h"

#include <QStringList>

#include <vector>

namespace tw::test {

// One received message ("salut") by each person, in order; a person is written
// "handle|name|known name|…" (the names the address book knows besides).
std::vector<assistant::ExcerptMessage> peopleWriting(const QStringList& people);

}
