#include "support/LocalHttpServer.h"

#include <QTcpSocket>
#include <QTimer>

#include <memory>

LocalHttpServer::LocalHttpServer(QObject* parent)
    : QObject(parent)
{
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            auto received = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
                received->append(socket->readAll());
                if (!received->contains("\r\n\r\n"))
                    return;
                ++requests;
                lastRequestLine = received->left(received->indexOf("\r\n"));
                const QByteArray reason = status == 200 ? "OK" : "Error";
                const QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n"
                    + (location.isEmpty() ? QByteArray() : "Location: " + location + "\r\n")
                    + "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
                    + "\r\nConnection: close\r\n\r\n";
                if (dripMilliseconds <= 0) {
                    socket->write(head + body);
                    socket->disconnectFromHost();
                    return;
                }
                socket->write(head);
                auto* drip = new QTimer(socket);
                auto sent = std::make_shared<qsizetype>(0);
                const QByteArray whole = body;
                connect(drip, &QTimer::timeout, socket, [socket, drip, sent, whole] {
                    if (*sent >= whole.size()) {
                        drip->stop();
                        socket->disconnectFromHost();
                        return;
                    }
                    socket->write(whole.mid((*sent)++, 1));
                });
                drip->start(dripMilliseconds);
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QUrl LocalHttpServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
}
