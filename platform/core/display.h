#pragma once

#include <QString>

// Whether a program that shows windows can reach a display. Qt ends a
// program whose window system can't start with an abort and a page of
// advice; a program asks here first and says in one line what is missing.
namespace platform::display {

// The exit status of a program that needs a display and finds none.
inline constexpr int NoDisplayStatus = 4;

// Empty when the window system Qt is to use (the -platform argument, else
// QT_QPA_PLATFORM, else the desktop's) may start: its display is named, or it
// needs none. Else the one line that says a display is needed and how to name
// one, beginning with the program's name.
QString missingDisplay(const QString& program, int argc, const char* const* argv);

// While it lives (around the making of the application object): a window
// system that fails to start after all (a display named that can't be
// reached) ends the program with a line like the one above and
// NoDisplayStatus, in place of Qt's abort; Qt's own messages about its
// window system are held back, and passed on once the start has succeeded.
// One at a time.
class StartGuard {
public:
    explicit StartGuard(const QString& program);
    ~StartGuard();
    StartGuard(const StartGuard&) = delete;
    StartGuard& operator=(const StartGuard&) = delete;

private:
    bool owner_ = false;
};

}  // namespace platform::display
