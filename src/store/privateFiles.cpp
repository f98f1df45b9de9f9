// SPDX-License-Identifier: GPL-3.0-or-later
#include "privateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace privateFiles {

namespace {

    constexpr mode_t groupAndOthers = S_IRWXG | S_IRWXO;

    // Drops group's and others' bits from what `path` names, when it is not
    // a link and belongs to this user. Whether it is the user's folder.
    bool tighten(const QByteArray &path, bool folder)
    {
        struct stat info;
        if (::lstat(path.constData(), &info) != 0 || info.st_uid != ::geteuid())
            return false;
        if (folder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode))
            return false;
        if (info.st_mode & groupAndOthers)
            ::chmod(path.constData(), info.st_mode & 07777 & ~groupAndOthers);
        return true;
    }

    // Whether the folder that holds `path` is reached through a link: the
    // user placed it, and its modes are the user's to choose.
    bool linkedFolder(const QString &path)
    {
        struct stat info;
        return ::lstat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &info) == 0
            && S_ISLNK(info.st_mode);
    }

} // namespace

bool makeFolder(const QString &folder)
{
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) == 0)
        return true;
    if (!QDir(folder).exists())
        return false;
    // An older Kestro made the folder and its files for everyone to read.
    if (tighten(native, true)) {
        const QDir dir(folder);
        for (const QString &name :
            dir.entryList({ QStringLiteral("kestro*") }, QDir::Files | QDir::Hidden | QDir::System))
            tighten(QFile::encodeName(dir.filePath(name)), false);
    }
    return true;
}

void keepPrivate(const QString &path)
{
    if (!linkedFolder(path))
        tighten(QFile::encodeName(path), false);
}

void createFile(const QString &path)
{
    const mode_t mode = linkedFolder(path) ? 0666 : 0600;
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0)
        ::close(fd);
}

} // namespace privateFiles
