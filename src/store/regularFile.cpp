// SPDX-License-Identifier: GPL-3.0-or-later
#include "regularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace regularFile {

namespace {

    found typeOf(mode_t mode)
    {
        if (S_ISREG(mode))
            return found::regular;
        return S_ISDIR(mode) ? found::folder : found::other;
    }

    // Takes the error code as an argument because a later call could change errno. `error` may be
    // null.
    found failed(QString *error, int code)
    {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(code));
        // Only ENOENT counts as missing, which includes a link whose target is gone; a denied path
        // (EACCES) is unreadable.
        return code == ENOENT ? found::missing : found::unreadable;
    }

} // namespace

found openForReading(QFile &file, const QString &path, QString *error)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info
    {
    };
    // Opening some devices already does something: their type is read first.
    if (::stat(name.constData(), &info) != 0)
        return failed(error, errno);
    // stat() follows links, so a link to a regular file passes. For a folder or other type `error`
    // stays untouched.
    if (typeOf(info.st_mode) != found::regular)
        return typeOf(info.st_mode);
    // Without waiting: a pipe put there since is found by its type below.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return failed(error, errno);
    if (::fstat(fd, &info) != 0) {
        // Saved first, since close() may overwrite errno.
        const int code = errno;
        ::close(fd);
        return failed(error, code);
    }
    if (typeOf(info.st_mode) != found::regular) {
        ::close(fd);
        return typeOf(info.st_mode);
    }
    // On success `file` owns the descriptor and closes it with itself; on failure it is still ours
    // to close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (error)
            *error = file.errorString();
        return found::unreadable;
    }
    return found::regular;
}

} // namespace regularFile
