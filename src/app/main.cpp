// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <cstdio>
#include <cstring>
#include <optional>

#include "app/appCore.h"
#include "app/backupFile.h"
#include "app/desktopSession.h"
#include "app/kestro.h"
#include "app/quitSignals.h"
#include "app/singleInstance.h"
#include "store/localStore.h"
#include "store/settingsTable.h"
#include "text/uiLanguage.h"

namespace {

// How long an ending program waits for work it cannot stop.
constexpr std::chrono::seconds endingLimit { 5 };

const char *const helpText = QT_TRANSLATE_NOOP("main",
    "Usage: kestro [-quiet]\n"
    "       kestro --export-backup FILE\n"
    "       kestro -h | --help | --version\n"
    "Keeps a schedule of TV episodes in the system tray.\n"
    "\n"
    "  -quiet               start with only the tray icon\n"
    "  --export-backup FILE write the subscriptions, chosen zones and watched marks\n"
    "                       to FILE as File > Export Backup does, and end; works\n"
    "                       while Kestro runs\n"
    "  -h, --help           print this help and end\n"
    "  --version            print the version and end\n"
    "\n"
    "Guides come from TVmaze (or the guide site, chosen in Preferences). Only the\n"
    "first three arguments are looked at. The store is ~/.kestro/kestro.db, with a\n"
    "copy from the last start in ~/.kestro/kestro.db.bak; ~/.kestro/kestro.ics is\n"
    "a calendar of the schedule. The keys and the environment variables that\n"
    "replace the guide addresses are in kestro(1).\n");

// What is said on the terminal comes before the store is open, so it follows
// the system's languages rather than the Language setting; `say` runs with
// that translation installed.
template<typename Say> auto inSystemLanguage(int &argc, char *argv[], Say say)
{
    QCoreApplication app(argc, argv);
    const uiTranslations translations(uiLanguage::chosen(QString()));
    return say();
}

// Answers --help and --version on the terminal, before anything opens a
// display, claims the home or touches the store. Returns whether it answered.
bool answeredOnTerminal(const QStringList &arguments, int &argc, char *argv[])
{
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("--version")) {
            std::fputs("Kestro " KESTRO_VERSION "\n", stdout);
            return true;
        }
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            inSystemLanguage(argc, argv,
                [] { return std::fputs(qPrintable(QCoreApplication::translate("main", helpText)), stdout); });
            return true;
        }
    }
    return false;
}

// kestro --export-backup FILE: reads the store and writes the backup, with
// no display and without the claim on the home, so it runs beside a running
// Kestro. No value when the option is not given.
std::optional<int> exportedOnTerminal(int &argc, char *argv[])
{
    // Only the first three arguments are looked at, as for every option.
    for (int i = 1; i < argc && i <= 3; ++i) {
        if (std::strcmp(argv[i], "--export-backup") != 0)
            continue;
        // The SQL driver is a plug-in, which wants the application object this makes.
        return inSystemLanguage(argc, argv, [i, argc, argv] {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                std::fputs(qPrintable(QCoreApplication::translate(
                               "main", "kestro: --export-backup needs the FILE to write\n")),
                    stderr);
                return 2;
            }
            const QString problem = backupFile::exportStore(QString::fromLocal8Bit(argv[i + 1]));
            if (problem.isEmpty())
                return 0;
            std::fputs(qPrintable(QCoreApplication::translate("main", "kestro: no backup was written: %1\n")
                                      .arg(problem.simplified())),
                stderr);
            return 1;
        });
    }
    return std::nullopt;
}

// The Language setting, read once: a choice applies at the next start.
QString storedLanguage(appCore &core)
{
    QMutexLocker lock(&core.dbLock());
    return settingsTable::readText(core.store().database(), setting::language);
}

} // namespace

int main(int argc, char *argv[])
{
    const QStringList arguments = kestro::argumentList(argc, argv);
    if (answeredOnTerminal(arguments, argc, argv))
        return 0;
    if (const std::optional<int> exported = exportedOnTerminal(argc, argv))
        return *exported;
    QStringList commandLine;
    for (int i = 1; i < argc; ++i)
        commandLine << QString::fromLocal8Bit(argv[i]);
    // Qt would abort with advice to reinstall; say what is missing instead.
    if (!desktopSession::unreachable(commandLine).isEmpty()) {
        // Asked again to be told in the user's language.
        inSystemLanguage(argc, argv, [&commandLine] {
            return std::fprintf(stderr, "%s\n", qPrintable(desktopSession::unreachable(commandLine)));
        });
        return 1;
    }
    QApplication app(argc, argv);
    // The name a desktop's tray and notifications give the program.
    QCoreApplication::setApplicationName(QStringLiteral("Kestro"));
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(KESTRO_APP_ID));

    // A second start for the same home only brings the first one forward; it
    // must not open the store the first one is writing.
    singleInstance instance(localStore::folderPath());
    if (!instance.claim()) {
        if (instance.askToShow())
            qInfo("Kestro is already running for %s; its window was asked to show.",
                qPrintable(localStore::folderPath()));
        else
            qWarning("Kestro is already running for %s but did not answer.", qPrintable(localStore::folderPath()));
        return 0;
    }

    // A logout or a stop of the service ends Kestro as Exit does; a signal
    // that comes during the start waits for the window.
    quitSignals endAsked;
    int result = 0;
    {
        // The window is built around the data, and goes before it.
        appCore core;
        // Before the window, so that every text it makes is in the language chosen.
        const uiTranslations translations(uiLanguage::chosen(storedLanguage(core)));
        kestro window(core, arguments);
        QObject::connect(&endAsked, &quitSignals::quitRequested, &window, &kestro::exit);
        QObject::connect(&window, &kestro::ending, [] { endWithin(endingLimit); });
        window.followInstance(instance);
        window.showAsStarted();
        result = QApplication::exec();
        // However the loop ended, the end is bounded.
        endWithin(endingLimit);
    }
    return result;
}
