/*
 * Answers HTTP requests on a loopback port with whatever the public fields hold once a request's
 * head has arrived. The constructor wires it all through signals, so replies need a running event
 * loop. The server never compresses: a test packs the body with encoded() and sets contentEncoding
 * to match.
 */
#include "support/LocalHttpServer.h"

#include <QTcpSocket>
#include <QTimer>

#include <memory>

#include <zlib.h>

LocalHttpServer::LocalHttpServer(QObject* parent)
    : QObject(parent)
{
    // Port 0 lets the system pick a free port, which url() reads back; a failure shows only
    // through isListening().
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            // A head may arrive in several pieces, so each connection gathers its own until the
            // blank line.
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
                    + (contentEncoding.isEmpty() ? QByteArray() : "Content-Encoding: " + contentEncoding + "\r\n")
                    + "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
                    + "\r\nConnection: close\r\n\r\n";
                // Without a drip the reply goes out at once; disconnectFromHost() still sends
                // pending bytes before closing.
                if (dripMilliseconds <= 0) {
                    socket->write(head + body);
                    socket->disconnectFromHost();
                    return;
                }
                socket->write(head);
                // Owned by the socket, so a client that leaves early ends the drip too.
                auto* drip = new QTimer(socket);
                auto sent = std::make_shared<qsizetype>(0);
                // A copy, since the length is already announced and a test may change body
                // meanwhile.
                const QByteArray whole = body;
                connect(drip, &QTimer::timeout, socket, [socket, drip, sent, whole] {
                    // A body of 3 bytes takes four ticks: three send a byte each, the fourth
                    // closes.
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

QByteArray LocalHttpServer::encoded(const QByteArray& data, const QByteArray& encoding)
{
    z_stream stream{};
    // 15 bits of window: zlib's own wrapper ("deflate" in HTTP); 16 more: gzip's.
    const int windowBits = encoding == "gzip" ? 15 + 16 : 15;
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflateBound() gives the worst-case size, so one deflate() call with Z_FINISH is enough.
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return result == Z_STREAM_END ? out : QByteArray();
}
