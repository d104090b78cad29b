#pragma once

#include <QByteArray>
#include <QTcpServer>
#include <QUrl>

// A tiny HTTP server on 127.0.0.1 for tests: answers every request with the
// body it was given. Nothing leaves the machine.
class LocalHttpServer : public QObject {
    Q_OBJECT
public:
    explicit LocalHttpServer(QObject* parent = nullptr);

    bool isListening() const { return server_.isListening(); }
    // http://127.0.0.1:<port><path>
    QUrl url(const QString& path) const;

    QByteArray body;
    int status = 200;
    QByteArray location;       // sent as a Location header when set (with a 3xx status)
    int dripMilliseconds = 0;  // when set, the body goes out one byte per interval
    QByteArray contentEncoding;  // sent as a Content-Encoding header when set ("gzip", "deflate")
    int requests = 0;
    QByteArray lastRequestLine;

    // `data` packed as a server sends it under `encoding` ("gzip" or "deflate").
    static QByteArray encoded(const QByteArray& data, const QByteArray& encoding);

private:
    QTcpServer server_;
};
