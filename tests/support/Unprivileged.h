#pragma once

#include <QString>

namespace tw::test {

// Permissions do not restrict root. A test that needs an unreadable file runs its check in a child:
// this test program again, with only `function` and the folder of its fixture, in a user namespace
// when this process is root (the files are then not the namespace's own, so their permission bits
// hold). The child's exit code (0: passed), or kNoUserNamespace when no namespace could be made.
inline constexpr int kNoUserNamespace = 77;
int runTestFunctionUnprivileged(const QString& function, const QString& fixture);

// In that child: the folder of the fixture that the parent prepared; empty in the parent.
QString unprivilegedFixture();

}
