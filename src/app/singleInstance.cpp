// SPDX-License-Identifier: GPL-3.0-or-later
#include "singleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A caller that connects and then says nothing is dropped after this long.
constexpr int requestTimeoutMs = 2000;

QString absoluteFolder(const QString &folder)
{
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// A socket's path must fit the address of a local socket (108 bytes with its end).
constexpr qsizetype longestSocketPath = 100;

// `path` as a folder only this user can enter: made if missing, closed to
// others if it was open, refused when it is someone else's or not a folder.
bool privateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    ::mkdir(native.constData(), 0700);
    struct stat info;
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    return (info.st_mode & 0777) == 0700 || ::chmod(native.constData(), 0700) == 0;
}

} // namespace

singleInstance::singleInstance(const QString &folder, QObject *parent)
    : QObject(parent)
    , folder(folder)
    , lock(QDir(folder).filePath(QStringLiteral("kestro.lock")))
{
    // Only a start that died leaves a stale lock: the first start holds it for
    // hours, so its age says nothing.
    lock.setStaleLockTime(0);
}

singleInstance::~singleInstance() = default;

QString singleInstance::lockPath() const
{
    return QDir(folder).filePath(QStringLiteral("kestro.lock"));
}

QString singleInstance::serverName(const QString &folder)
{
    // Never in a folder others may write to, as the shared temporary folder:
    // whoever made the name first there would answer for this start.
    QDir().mkpath(folder);
    const QString own = absoluteFolder(folder) + QStringLiteral("/run");
    if (QFile::encodeName(own).size() + 14 <= longestSocketPath)
        return privateFolder(own) ? own + QStringLiteral("/kestro.socket") : QString();
    // A data folder too deep for a socket: the user's runtime folder, which
    // Qt makes and keeps private, with a name for this data folder.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const QByteArray digest
        = QCryptographicHash::hash(absoluteFolder(folder).toUtf8(), QCryptographicHash::Sha256).toHex();
    if (runtime.isEmpty() || !privateFolder(runtime))
        return QString();
    return runtime + QStringLiteral("/kestro-") + QString::fromLatin1(digest.left(24));
}

QString singleInstance::socketPath() const
{
    return server ? server->fullServerName() : QString();
}

QByteArray singleInstance::showRequest()
{
    return QByteArrayLiteral("kestro:show");
}

QByteArray singleInstance::showAnswer()
{
    return QByteArrayLiteral("kestro:shown");
}

bool singleInstance::claim()
{
    QDir().mkpath(folder);
    if (lock.tryLock(0))
        return listen();
    if (lock.error() == QLockFile::LockFailedError)
        return false;
    // No lock can be made here (a file in the way of the folder, a read-only
    // folder): the socket alone tells whether a start is running.
    if (answers())
        return false;
    return listen();
}

bool singleInstance::listen()
{
    server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = serverName(folder);
    if (name.isEmpty()) {
        qWarning("Kestro has no private folder for its socket in %s.", qPrintable(folder));
        return true;
    }
    // A socket file left by a start that died is in the way; whoever holds the
    // lock, or found nobody answering, may clear it.
    if (!server->listen(name)) {
        QLocalServer::removeServer(name);
        if (!server->listen(name)) {
            qWarning(
                "Kestro cannot listen for later starts on %s: %s", qPrintable(name), qPrintable(server->errorString()));
        }
    }
    connect(server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = server->nextPendingConnection())
            serve(socket);
    });
    // This start goes on either way; without the socket a later one cannot
    // reach it, but the lock still keeps it out.
    return true;
}

void singleInstance::serve(QLocalSocket *socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(requestTimeoutMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    auto received = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, received] {
        const QByteArray request = showRequest();
        // Never more than one byte past the request: enough to see it is not one.
        received->append(socket->read(request.size() + 1 - received->size()));
        if (*received == request) {
            socket->write(showAnswer());
            socket->disconnectFromServer();
            emit showRequested();
        } else if (!request.startsWith(*received)) {
            socket->abort();
            socket->deleteLater();
        }
    });
}

bool singleInstance::answers() const
{
    QLocalSocket socket;
    socket.connectToServer(serverName(folder));
    return socket.waitForConnected(requestTimeoutMs);
}

bool singleInstance::askToShow(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(serverName(folder));
        if (!socket.waitForConnected(int(deadline.remainingTime()))) {
            QThread::msleep(50);
            continue;
        }
        socket.write(showRequest());
        QByteArray answer;
        while (answer.size() < showAnswer().size() && socket.waitForReadyRead(int(deadline.remainingTime())))
            answer += socket.readAll();
        return answer == showAnswer();
    }
    return false;
}
