#pragma once

#include <QProcessEnvironment>
#include <QStringList>

class QTemporaryDir;

namespace tw::test {

// The environment for running the real application headless in a private home: no inherited ZQ_
// variable, no usage-event server, then the given "NAME=value" variables.
QProcessEnvironment appEnvironment(const QTemporaryDir& home, const QStringList& variables);

// Runs build/Tallywick in that environment; its exit code, or -1 when it had to be killed after
// limitMs.
int runApp(const QTemporaryDir& home, const QStringList& variables, int limitMs);

}
