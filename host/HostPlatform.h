#pragma once

class QWidget;

namespace tw::host {

#ifdef Q_OS_WIN
// Attaches to the parent's console, or opens one under a debugger, for diagnostic output.
void attachConsole();
// Keeps the window's title bar in the system's light or dark app mode, also when it changes.
void followSystemTitleBarTheme(QWidget& window);
#else
inline void attachConsole() {}
inline void followSystemTitleBarTheme(QWidget&) {}
#endif

}
