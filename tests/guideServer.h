// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>
#include <utility>

// A stand-in for the guide site on 127.0.0.1: serves fixture pages from
// tests/data/guide, or a chosen failure, per request target.
class guideServer : public QObject
{

public:
    struct answer
    {
        int status = 200;
        QByteArray body;
        QByteArray location; // for redirects
        bool hangUp = false; // close the connection without a reply
        int delayMs = 0;
        QByteArray retryAfter; // the Retry-After header, when given
        int dripMs = 0; // send the body one byte at a time, this far apart
        qint64 streamBytes = 0; // a body of this many bytes made up as it goes; -1: endless
        bool held = false; // not even begun until letGo()
    };

    guideServer()
    {
        server.listen(QHostAddress::LocalHost, 0);
        clock.start();
        connect(&server, &QTcpServer::newConnection, this, &guideServer::accept);
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()); }
    QString flags() const { return base() + QStringLiteral("flags/"); }

    // Points Kestro at this server as the guide site, and makes the site the
    // source of the store in HOME; call before the data layer is built.
    void useForGuide() const
    {
        qputenv("KESTRO_GUIDE_URL", base().toUtf8());
        qputenv("KESTRO_FLAG_URL", flags().toUtf8());
        chooseSource(QStringLiteral("site"));
    }
    // Points Kestro at this server as TVmaze's API, the default source.
    void useForTvmaze() const { qputenv("KESTRO_TVMAZE_URL", base().toUtf8()); }

    // Writes the guide_source setting into the store in HOME, making the file if need be.
    static void chooseSource(const QString &source)
    {
        QDir().mkpath(QDir::homePath() + QStringLiteral("/.kestro"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("guideServerSeed"));
            db.setDatabaseName(QDir::homePath() + QStringLiteral("/.kestro/kestro.db"));
            db.open();
            QSqlQuery q(db);
            q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS settings (name PRIMARY KEY NOT NULL, value)"));
            q.prepare(QStringLiteral("insert or replace into settings values ('guide_source', ?)"));
            q.addBindValue(source);
            q.exec();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("guideServerSeed"));
    }

    // target: the decoded path and query, e.g. "/search.php?search=Alpha Show".
    void page(const QString &target, const QString &fixture)
    {
        answer a;
        a.body = fixtureText(fixture).toUtf8();
        answers.insert(target, a);
    }
    void set(const QString &target, const answer &a) { answers.insert(target, a); }
    // Answers given in turn, the last one again and again.
    void sequence(const QString &target, const QList<answer> &list)
    {
        answers.insert(target, list.last());
        turns.insert(target, list);
    }
    void json(const QString &target, const QByteArray &body)
    {
        answer a;
        a.body = body;
        answers.insert(target, a);
    }

    QString fixtureText(const QString &fixture) const
    {
        QFile file(QStringLiteral(KESTRO_TEST_DATA "/guide/") + fixture);
        file.open(QIODevice::ReadOnly);
        QString text = QString::fromUtf8(file.readAll());
        text.replace(QStringLiteral("@BASE@"), base());
        text.replace(QStringLiteral("@FLAGS@"), flags());
        return text;
    }

    int hits(const QString &target) const { return requests.count(target); }

    // Sends the held answers, and those asked for from now on, as any other.
    void letGo()
    {
        letGone = true;
        for (const auto &reply : std::exchange(heldBack, {}))
            reply();
    }

    QStringList requests; // decoded targets, in arrival order
    QStringList rawRequests; // as sent
    QList<qint64> arrivals; // ms since the server started, per request
    QList<QByteArray> userAgents;

private:
    void accept()
    {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
        const qsizetype agent = buffer.indexOf("\r\nUser-Agent: ");
        userAgents << (agent < 0 ? QByteArray()
                                 : buffer.mid(agent + 14, buffer.indexOf("\r\n", agent + 2) - agent - 14));
        buffers.remove(socket);
        const QByteArray raw = requestLine.value(1);
        const QString target = QUrl::fromPercentEncoding(raw);
        rawRequests << QString::fromLatin1(raw);
        requests << target;
        arrivals << clock.elapsed();

        answer a;
        if (turns.contains(target) && !turns[target].isEmpty())
            a = turns[target].takeFirst();
        else if (answers.contains(target))
            a = answers.value(target);
        else
            a.status = 404;
        QPointer<QTcpSocket> guard(socket);
        const auto reply
            = [this, guard, a] { QTimer::singleShot(a.delayMs, this, [this, guard, a] { send(guard, a); }); };
        if (a.held && !letGone)
            heldBack << reply;
        else
            reply();
    }

    void send(QPointer<QTcpSocket> guard, const answer &a)
    {
        if (!guard)
            return;
        if (a.hangUp) {
            guard->abort();
            return;
        }
        if (a.dripMs > 0 || a.streamBytes != 0) {
            slowReply(guard, a);
            return;
        }
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(a.status) + " Status\r\n";
        reply += "Content-Type: text/html; charset=utf-8\r\n";
        if (!a.location.isEmpty())
            reply += "Location: " + a.location + "\r\n";
        if (!a.retryAfter.isEmpty())
            reply += "Retry-After: " + a.retryAfter + "\r\n";
        reply += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\nConnection: close\r\n\r\n";
        reply += a.body;
        guard->write(reply);
        guard->disconnectFromHost();
    }

    // Drips the body, or streams a made-up one in chunks as the socket drains.
    void slowReply(QPointer<QTcpSocket> socket, const answer &a)
    {
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n";
        if (a.streamBytes > 0)
            head += "Content-Length: " + QByteArray::number(a.streamBytes) + "\r\n";
        else if (a.dripMs > 0)
            head += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n";
        socket->write(head + "Connection: close\r\n\r\n");
        if (a.dripMs > 0) {
            auto *timer = new QTimer(socket);
            auto sent = std::make_shared<qsizetype>(0);
            connect(timer, &QTimer::timeout, socket, [socket, timer, sent, body = a.body] {
                if (*sent >= body.size()) {
                    timer->stop();
                    socket->disconnectFromHost();
                    return;
                }
                socket->write(body.mid((*sent)++, 1));
            });
            timer->start(a.dripMs);
            return;
        }
        auto left = std::make_shared<qint64>(a.streamBytes);
        const QByteArray chunk(1 << 20, 'x');
        const auto more = [socket, left, chunk] {
            if (!socket || socket->bytesToWrite() > chunk.size())
                return;
            if (*left == 0) {
                socket->disconnectFromHost();
                return;
            }
            const qint64 n = *left < 0 ? chunk.size() : qMin<qint64>(*left, chunk.size());
            socket->write(chunk.left(n));
            if (*left > 0)
                *left -= n;
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, more);
        more();
    }

    QTcpServer server;
    QHash<QString, answer> answers;
    QHash<QString, QList<answer>> turns;
    QElapsedTimer clock;
    QHash<QTcpSocket *, QByteArray> buffers;
    bool letGone = false;
    QList<std::function<void()>> heldBack;
};
