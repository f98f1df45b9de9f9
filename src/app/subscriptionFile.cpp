#include "subscriptionFile.h"

#include <QDir>
#include <QIODevice>

namespace subscriptionFile {

QString defaultExportPath(const QString &home, const QDate &today)
{
    const QString name
        = QStringLiteral("subscriptions-%1-%2-%3.txt").arg(today.year()).arg(today.month()).arg(today.day());
    // The save dialog would open somewhere unexpected for a folder that is not there.
    const QString desktop = home + QStringLiteral("/Desktop");
    const QString folder = QDir(desktop).exists() ? desktop : home;
    return QDir::toNativeSeparators(folder + QLatin1Char('/') + name);
}

QString importFolder(const QString &home)
{
    return QDir::toNativeSeparators(home + QStringLiteral("/Desktop"));
}

QString exportText(const QStringList &names)
{
    return names.join(QLatin1Char('\n'));
}

QStringList readNames(QIODevice &file)
{
    QStringList names;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        const qsizetype nul = line.indexOf('\0');
        if (nul >= 0)
            line.truncate(nul);
        QString name = QString::fromUtf8(line);
        name.remove(QLatin1Char('\n'));
        name.remove(QLatin1Char('\r'));
        // A subscription without a name could never be found, nor told apart in a menu.
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

} // namespace subscriptionFile
