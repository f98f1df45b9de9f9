// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QLockFile>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// One Kestro per data folder. The first start holds a lock file in the folder
// and listens on a local socket in a private folder inside it; a later start finds the
// lock, asks the first through the socket to show its window and ends without
// touching the store, so two starts never fetch and store the same shows.
class singleInstance : public QObject
{
    Q_OBJECT

public:
    explicit singleInstance(const QString &folder, QObject *parent = nullptr);
    ~singleInstance() override;

    // True when this is the first start for the folder: it then holds the lock
    // (taking over one left by a start that died) and answers later starts.
    // False when a running start holds it.
    bool claim();
    // Asks the first start to show its window, waiting at most `timeoutMs`
    // (it may hold the lock a moment before it listens). True once it answered.
    bool askToShow(int timeoutMs = 5000);

    QString lockPath() const;
    // The socket's path, in a folder of the data folder that only this user
    // may enter (made so if needed), so starts for other homes never meet and
    // no other user can stand in for the first start. Empty when there is no
    // such folder.
    static QString serverName(const QString &folder);
    // The socket's file while this start listens, else empty.
    QString socketPath() const;

    // The whole of a request, and the whole of its answer; anything else is dropped.
    static QByteArray showRequest();
    static QByteArray showAnswer();

signals:
    // A later start asked for the window.
    void showRequested();

private:
    bool listen();
    // Whether a running start answers on the socket.
    bool answers() const;
    void serve(QLocalSocket *socket);

    QString folder;
    QLockFile lock;
    QLocalServer *server = nullptr;
};
