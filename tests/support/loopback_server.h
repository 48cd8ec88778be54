#pragma once
#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTcpServer>

namespace kova::test {

// A small HTTP/1.1 server on 127.0.0.1 at a free port, run by the test's own event loop. Each
// path answers with what was set for it (404 otherwise); every connection is closed after one answer.
class LoopbackServer : public QObject {
    Q_OBJECT
public:
    struct Route {
        int status = 200;
        QByteArray body;
        bool content_length = true;  // false: the body simply ends when the connection closes
        QByteArray location;         // sent as Location (redirects)
    };

    LoopbackServer();
    // http://127.0.0.1:{port}{path}
    QString url(const QString& path) const;
    void set(const QString& path, int status, const QByteArray& body, bool content_length = true,
             const QByteArray& location = {}) {
        routes_[path] = Route{status, body, content_length, location};
    }
    // Requests seen for a path.
    int hits(const QString& path) const { return hits_.value(path); }
    // The User-Agent of the last request.
    QByteArray last_user_agent() const { return user_agent_; }

private:
    void answer(class QTcpSocket* socket);

    QTcpServer server_;
    QMap<QString, Route> routes_;
    QMap<QString, int> hits_;
    QByteArray user_agent_;
};

}  // namespace kova::test
