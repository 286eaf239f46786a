/*
 * Checks for a display in two stages. missingDisplay looks only at arguments and environment,
 * before Qt starts, and connects to nothing. StartGuard then covers the start itself by swapping
 * in a message handler, which ends the program on a fatal message and holds back window-system
 * messages until the guard is destroyed. Handler and guard share one global state, and its being
 * null means that no guard is active.
 */
#include "platform/core/display.h"

#include <QByteArray>
#include <QFileInfo>
#include <QList>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace platform::display {

namespace {

QString environment(const char* name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

// The window systems Qt tries, in order: the names of the -platform
// argument or of QT_QPA_PLATFORM (";"-separated, each with ":options"), else
// the desktop's default.
QStringList platformsTried(int argc, const char* const* argv)
{
    QString named;
    bool given = false;
    // Stops one short of the end, so a closing -platform without a value is ignored; when it is
    // given twice, the last one wins.
    for (int i = 1; i + 1 < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "-platform" || argument == "--platform") {
            named = QString::fromLocal8Bit(argv[i + 1]);
            given = true;
        }
    }
    if (!given) {
        named = environment("QT_QPA_PLATFORM");
        given = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    }
    QStringList platforms;
    // For example, "wayland;xcb:option" gives wayland and xcb.
    for (const QString& entry : named.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = entry.section(QLatin1Char(':'), 0, 0).trimmed();
        if (!name.isEmpty())
            platforms << name;
    }
    // Also reached when the text held separators but no name, such as ";".
    if (platforms.isEmpty()) {
        // A Wayland session is tried first, then X.
        if (environment("XDG_SESSION_TYPE") == QLatin1String("wayland"))
            platforms << QStringLiteral("wayland");
        platforms << QStringLiteral("xcb");
    }
    return platforms;
}

bool waylandNamed()
{
    if (!environment("WAYLAND_DISPLAY").isEmpty())
        return true;
    const QString runtime = environment("XDG_RUNTIME_DIR");
    // Wayland clients use the socket wayland-0 when WAYLAND_DISPLAY is not set.
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/wayland-0"));
}

// Whether the window system may start: the two that need a display server
// need one named; the others (offscreen, a frame buffer, VNC ...) need none.
bool mayStart(const QString& platform)
{
    if (platform == QLatin1String("xcb"))
        return !environment("DISPLAY").isEmpty();
    // The prefix also covers variants such as wayland-egl.
    if (platform.startsWith(QLatin1String("wayland")))
        return waylandNamed();
    return true;
}

const char* const HowToName =
    "name one with DISPLAY (an X display, for example DISPLAY=:0) or QT_QPA_PLATFORM (for example "
    "QT_QPA_PLATFORM=wayland)";

struct Guarded {
    QString program;
    QtMessageHandler previous = nullptr;
    struct Held {
        QtMsgType type;
        QByteArray category;
        QString message;
    };
    QList<Held> held;
};

// Global because Qt's message handler is a plain function pointer and can carry no state.
std::unique_ptr<Guarded> guarded;

void guardMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QByteArray category(context.category ? context.category : "");
    // Tested before the category, so a fatal message of any category ends the program here, and
    // the held messages are dropped with it.
    if (guarded && type == QtFatalMsg) {
        const QString display = environment("DISPLAY");
        const QString line = guarded->program +
                             QStringLiteral(": a display is needed to show the window, and the window system could "
                                            "not start%1: ")
                                 .arg(display.isEmpty() ? QString() : QStringLiteral(" on DISPLAY=") + display) +
                             QString::fromLatin1(HowToName) + QLatin1Char('\n');
        std::fputs(line.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        // Leaves without destructors or exit handlers, hence the flush above; returning would let
        // Qt abort.
        std::_Exit(NoDisplayStatus);
    }
    if (guarded && category.startsWith("qt.qpa.")) {
        // The category is held as a copy, since the context's pointers are only good during this
        // call.
        guarded->held.append({type, category, message});
        return;
    }
    if (guarded && guarded->previous)
        guarded->previous(type, context, message);
    else if (guarded)
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

}  // namespace

QString missingDisplay(const QString& program, int argc, const char* const* argv)
{
    // One window system that may start is enough, as Qt goes on to the next when one fails.
    for (const QString& platform : platformsTried(argc, argv))
        if (mayStart(platform))
            return {};
    return program + QStringLiteral(": a display is needed to show the window, and none is named: ") +
           QString::fromLatin1(HowToName);
}

StartGuard::StartGuard(const QString& program)
{
    // A second guard leaves owner_ false, so its destructor leaves the first one's handler and
    // messages alone.
    if (guarded)
        return;
    owner_ = true;
    // Made before the handler is installed, because the handler prints nothing while this is null.
    guarded = std::make_unique<Guarded>();
    guarded->program = program;
    guarded->previous = qInstallMessageHandler(guardMessage);
}

StartGuard::~StartGuard()
{
    if (!owner_)
        return;
    // Taking the state out leaves guarded null, so a later StartGuard can begin anew.
    const std::unique_ptr<Guarded> ended = std::move(guarded);
    qInstallMessageHandler(ended->previous);
    // The start succeeded: what Qt said about it goes out as it would have.
    for (const Guarded::Held& held : ended->held) {
        // File, line and function were not kept, so only type, category and text are passed on.
        const QMessageLogContext context(nullptr, 0, nullptr, held.category.constData());
        if (ended->previous)
            ended->previous(held.type, context, held.message);
        else
            std::fprintf(stderr, "%s\n", held.message.toLocal8Bit().constData());
    }
}

}  // namespace platform::display
