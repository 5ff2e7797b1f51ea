/*
 * Listens on a port the system picks on the loopback address and gives each accepted socket its
 * own heap buffer, which grows with every readyRead. On each read, tryAnswer parses the buffer
 * once the headers and the whole Content-Length body are in. The request is appended to requests
 * before any reply, so a dropped connection is still recorded. status, reply and dropConnection
 * are read at answer time, so a test sets them before the client sends. parts() works separately
 * on a recorded request, splitting its body by the boundary named in its Content-Type.
 */
#pragma once
// A small HTTP server of the test's own on 127.0.0.1: it records every
// request (method, target, headers, body) and answers each with the status
// and body set for the next replies. Multipart bodies can be taken apart.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

struct THttpRequest {
    QByteArray method;
    QByteArray target;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

struct TMultipartPart {
    QByteArray name;
    QByteArray fileName;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray data;
};

class LocalHttpServer : public QObject {
public:
    LocalHttpServer()
    {
        // Port 0 lets the system choose a free port, which base() and port() then report.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // The buffer is owned by the socket's two lambdas and freed on disconnect. The
                // socket is the context of both connections, so they end with it, and it is freed
                // through deleteLater because it is still emitting.
                auto *buffer = new QByteArray;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    tryAnswer(socket, *buffer);
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
                    delete buffer;
                    socket->deleteLater();
                });
            }
        });
    }

    // Used for every answer until changed; the reason phrase is always "Status" and the type is
    // always HTML.
    int status = 200;
    QByteArray reply;
    // Closes the connection without an answer.
    bool dropConnection = false;
    QList<THttpRequest> requests;

    QString base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort()); }
    quint16 port() const { return m_server.serverPort(); }

    static QList<TMultipartPart> parts(const THttpRequest &request)
    {
        QList<TMultipartPart> out;
        const QByteArray type = request.headers.value("content-type");
        const qsizetype at = type.indexOf("boundary=");
        if (at < 0)
            return out;
        // 9 is the length of "boundary="; a quoted boundary loses its first and last character.
        QByteArray boundary = type.mid(at + 9);
        if (boundary.startsWith('"'))
            boundary = boundary.mid(1, boundary.size() - 2);
        // For the boundary abc the delimiter is "--abc", and each chunk is what follows one
        // delimiter up to the next.
        const QByteArray delimiter = "--" + boundary;
        const QList<QByteArray> chunks = split(request.body, delimiter);
        for (QByteArray chunk : chunks) {
            // The closing delimiter "--abc--" leaves a chunk that starts with "--", so parsing
            // stops there.
            if (chunk.startsWith("--"))
                break;
            if (chunk.startsWith("\r\n"))
                chunk.remove(0, 2);
            if (chunk.endsWith("\r\n"))
                chunk.chop(2);
            const qsizetype end = chunk.indexOf("\r\n\r\n");
            if (end < 0)
                continue;
            TMultipartPart part;
            // Splitting on '\n' leaves a '\r' at each line end, which trimmed() removes.
            for (const QByteArray &line : chunk.left(end).split('\n')) {
                const qsizetype colon = line.indexOf(':');
                if (colon > 0)
                    part.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
            }
            part.data = chunk.mid(end + 4);
            const QByteArray disposition = part.headers.value("content-disposition");
            // For form-data; name="f"; filename="a.txt" this gives "f" and "a.txt". Because field
            // matches key plus "=" at the start of a piece, "name" never matches "filename=".
            part.name = field(disposition, "name");
            part.fileName = field(disposition, "filename");
            out.append(part);
        }
        return out;
    }

private:
    static QByteArray field(const QByteArray &header, const QByteArray &key)
    {
        for (const QByteArray &piece : header.split(';')) {
            const QByteArray p = piece.trimmed();
            if (p.startsWith(key + "=")) {
                QByteArray v = p.mid(key.size() + 1);
                if (v.startsWith('"'))
                    v = v.mid(1, v.size() - 2);
                return v;
            }
        }
        return QByteArray();
    }
    static QList<QByteArray> split(const QByteArray &body, const QByteArray &delimiter)
    {
        QList<QByteArray> out;
        qsizetype from = body.indexOf(delimiter);
        while (from >= 0) {
            const qsizetype start = from + delimiter.size();
            const qsizetype next = body.indexOf(delimiter, start);
            // Text before the first delimiter is dropped, and the last chunk runs to the end of
            // the body.
            out.append(body.mid(start, next < 0 ? -1 : next - start));
            from = next;
        }
        return out;
    }

    void tryAnswer(QTcpSocket *socket, const QByteArray &buffer)
    {
        // Until the blank line after the headers has arrived, nothing is parsed and the method
        // simply waits for the next read.
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        THttpRequest request;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        // A missing Content-Length counts as 0. If the headers end at offset 100, the body starts
        // at 104, so a length of 10 waits until the buffer holds 114 bytes.
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        if (buffer.size() - end - 4 < length)
            return;
        request.body = buffer.mid(end + 4, length);
        requests.append(request);
        if (dropConnection) {
            // abort closes at once, so the client gets no reply at all.
            socket->abort();
            return;
        }
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(status)
            + " Status\r\n"
              "Content-Type: text/html; charset=utf-8\r\n"
              "Content-Length: "
            + QByteArray::number(reply.size())
            + "\r\n"
              "Connection: close\r\n\r\n"
            + reply;
        socket->write(answer);
        // The reply says Connection: close, and disconnectFromHost closes once the written bytes
        // are sent.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
};
