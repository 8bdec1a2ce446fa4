#pragma once

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

// A small HTTP server on 127.0.0.1: each path answers with a status and a
// body, or with an announced length larger than what it sends, or never.
class TestHttpServer : public QObject
{
public:
    struct Answer
    {
        int status = 200;
        QByteArray body;
        qint64 announced = -1; // Content-Length sent; -1: the body's size
        bool silent = false;   // never answers
        bool closeEarly = false;
    };

    TestHttpServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        });
        m_server.listen(QHostAddress::LocalHost);
    }

    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

    QHash<QString, Answer> answers;
    QStringList requested;

private:
    void serve(QTcpSocket *socket)
    {
        const QByteArray request = socket->readAll();
        const QString path = QString::fromLatin1(request.split(' ').value(1));
        requested.append(path);
        const Answer answer = answers.value(path, Answer{404, "missing"});
        if (answer.silent)
            return;
        const qint64 length = answer.announced >= 0 ? answer.announced : answer.body.size();
        socket->write("HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\nContent-Length: "
                      + QByteArray::number(length) + "\r\nConnection: close\r\n\r\n" + answer.body);
        if (answer.closeEarly || answer.announced < 0)
            socket->disconnectFromHost();
    }

    QTcpServer m_server;
};
