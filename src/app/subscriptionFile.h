#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

class QIODevice;

// The plain-text list of subscription names that Export writes and Import
// merges: UTF-8, one name per line.
namespace subscriptionFile {

// "subscriptions-2010-3-7.txt" in the Desktop folder under `home`, or in
// `home` itself when there is no Desktop folder; native separators.
QString defaultExportPath(const QString &home, const QDate &today);
// The folder the import dialog starts in.
QString importFolder(const QString &home);

// The names one per line, without a line break after the last.
QString exportText(const QStringList &names);
// The names of a file read in text mode: each line up to a NUL byte, its
// line end removed. Empty lines name nothing and are left out.
QStringList readNames(QIODevice &file);

} // namespace subscriptionFile
