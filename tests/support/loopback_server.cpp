/*
 * Serves canned HTTP answers to tests on a free localhost port. The constructor listens and hooks
 * each accepted socket's readyRead to answer, which waits for the whole header, counts the hit for
 * the path, keeps the User-Agent and writes the route set for that path. Routes and hit counts
 * live in maps shared with set() and hits(), so a test sets routes before pointing a client at
 * url().
 */
#include "support/loopback_server.h"

#include <QTcpSocket>
#include <gtest/gtest.h>

namespace kova::test {

LoopbackServer::LoopbackServer() {
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0)) << server_.errorString().toStdString();
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
        }
    });
}

QString LoopbackServer::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
}

void LoopbackServer::answer(QTcpSocket* socket) {
    // Partial reads are kept on the socket as a dynamic property, so a header split over several
    // readyRead signals is joined first; nothing is answered until the blank line arrives.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    const qsizetype end = request.indexOf("\r\n\r\n");
    if (end < 0) return;
    const QList<QByteArray> lines = request.left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    const QString path = QString::fromLatin1(first.value(1));
    for (const QByteArray& line : lines)
        if (line.toLower().startsWith("user-agent:")) user_agent_ = line.mid(11).trimmed();
    hits_[path] += 1;

    const auto it = routes_.constFind(path);
    // A path with no route falls back to 404 with body "not found" and a Content-Length.
    const Route route = it == routes_.constEnd() ? Route{404, "not found", true, {}} : *it;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + " X\r\nConnection: close\r\n";
    if (route.content_length) head += "Content-Length: " + QByteArray::number(route.body.size()) + "\r\n";
    if (!route.location.isEmpty()) head += "Location: " + route.location + "\r\n";
    socket->write(head + "\r\n" + route.body);
    socket->disconnectFromHost();
}

}  // namespace kova::test
