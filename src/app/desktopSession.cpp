// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktopSession.h"

#include <QCoreApplication>
#include <dlfcn.h>

namespace {

// The display libraries are the ones Qt's own platforms load; opened here by
// name, so Kestro links neither, and a computer without one has no such display.
struct library
{
    explicit library(const char *name)
        : handle(dlopen(name, RTLD_NOW | RTLD_LOCAL))
    {
    }
    ~library()
    {
        if (handle)
            dlclose(handle);
    }
    library(const library &) = delete;
    library &operator=(const library &) = delete;
    template<typename F> F *symbol(const char *name) const
    {
        return handle ? reinterpret_cast<F *>(dlsym(handle, name)) : nullptr;
    }
    void *handle;
};

// Why the X display `name` cannot be used, or empty when it can.
QString xProblem(const QByteArray &name)
{
    if (name.isEmpty())
        return QCoreApplication::translate("desktopSession", "X11: DISPLAY is not set");
    const QString display = QString::fromLocal8Bit(name);
    const library xcb("libxcb.so.1");
    auto *connect = xcb.symbol<void *(const char *, int *)>("xcb_connect");
    auto *hasError = xcb.symbol<int(void *)>("xcb_connection_has_error");
    auto *disconnect = xcb.symbol<void(void *)>("xcb_disconnect");
    if (!connect || !hasError || !disconnect)
        return QCoreApplication::translate("desktopSession", "X11 display \"%1\": libxcb is not installed")
            .arg(display);
    // A connection that failed is still an object to free.
    void *connection = connect(name.constData(), nullptr);
    const bool failed = hasError(connection) != 0;
    disconnect(connection);
    return failed ? QCoreApplication::translate("desktopSession", "X11 display \"%1\": cannot be reached").arg(display)
                  : QString();
}

// Why the Wayland display `name` cannot be used, or empty when it can.
QString waylandProblem(const QByteArray &name)
{
    if (name.isEmpty())
        return QCoreApplication::translate("desktopSession", "Wayland: WAYLAND_DISPLAY is not set");
    const QString shown = QString::fromLocal8Bit(name);
    // The library would say so on the terminal itself.
    if (!name.startsWith('/') && qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return QCoreApplication::translate("desktopSession", "Wayland display \"%1\": XDG_RUNTIME_DIR is not set")
            .arg(shown);
    const library client("libwayland-client.so.0");
    auto *connect = client.symbol<void *(const char *)>("wl_display_connect");
    auto *disconnect = client.symbol<void(void *)>("wl_display_disconnect");
    if (!connect || !disconnect)
        return QCoreApplication::translate(
            "desktopSession", "Wayland display \"%1\": libwayland-client is not installed")
            .arg(shown);
    void *display = connect(name.constData());
    if (!display)
        return QCoreApplication::translate("desktopSession", "Wayland display \"%1\": cannot be reached").arg(shown);
    disconnect(display);
    return QString();
}

// The platform named on the command line ("-platform NAME") or in
// QT_QPA_PLATFORM, the command line first, as Qt reads them.
QString chosenPlatform(const QStringList &arguments)
{
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("-platform") || arguments[i] == QLatin1String("--platform"))
            return arguments[i + 1];
    }
    return qEnvironmentVariable("QT_QPA_PLATFORM");
}

} // namespace

QString desktopSession::unreachable(const QStringList &arguments)
{
    const QString chosen = chosenPlatform(arguments);
    bool x = chosen.isEmpty();
    bool wayland = chosen.isEmpty();
    // A list is tried in its order; the first that opens is used.
    for (const QString &entry : chosen.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString base = entry.section(QLatin1Char(':'), 0, 0);
        if (base == QLatin1String("xcb"))
            x = true;
        else if (base.startsWith(QLatin1String("wayland")))
            wayland = true;
        else
            return QString(); // offscreen, vnc and the like need no desktop
    }
    QStringList problems;
    if (wayland) {
        const QString problem = waylandProblem(qgetenv("WAYLAND_DISPLAY"));
        if (problem.isEmpty())
            return problem;
        problems << problem;
    }
    if (x) {
        const QString problem = xProblem(qgetenv("DISPLAY"));
        if (problem.isEmpty())
            return problem;
        problems << problem;
    }
    return QCoreApplication::translate("desktopSession", "Kestro needs a graphical desktop session; tried %1.")
        .arg(problems.join(QLatin1String("; ")));
}
