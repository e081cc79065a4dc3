/*
 * Answers text requests over the D-Bus session bus, one at a time and in order of arrival. A
 * request that arrives while the program is idle goes straight to the handler; otherwise it joins
 * a queue that a timer looks through until the program is idle or the request has waited too long.
 * VDdeServer owns the Adaptor that does this and handles the registration on the bus. Ending the
 * conversations refuses what still waits before the name and object are withdrawn.
 */
#include "platform/conversation/v_dde_server.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <deque>

namespace {

// What a client sees when it introspects the object. It has to agree with the checks in
// handleMessage and with the two strings that answer sends back.
const char* const kIntrospection =
    "  <interface name=\"com.oru.Vantrel.Data\">\n"
    "    <method name=\"Request\">\n"
    "      <arg name=\"line\" type=\"s\" direction=\"in\"/>\n"
    "      <arg name=\"item\" type=\"s\" direction=\"out\"/>\n"
    "      <arg name=\"data\" type=\"s\" direction=\"out\"/>\n"
    "    </method>\n"
    "  </interface>\n";

// How often waiting requests look whether the program has become idle.
constexpr int kRetryMilliseconds = 20;

}  // namespace

class VDdeServer::Adaptor : public QDBusVirtualObject {
  public:
    Adaptor(RequestHandler handler, IdleTest idle)
        : handler(std::move(handler)), idle(std::move(idle)) {
        retry.setInterval(kRetryMilliseconds);
        // The timer belongs to the adaptor and stops with it, so the captured pointer cannot
        // outlive its object.
        QObject::connect(&retry, &QTimer::timeout, [this] { answerWaiting(); });
    }

    QString introspect(const QString& /*path*/) const override {
        return QString::fromLatin1(kIntrospection);
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // Returning false tells Qt that the message was not handled here.
        if (message.interface() != QLatin1String(kInterface) ||
            message.member() != QLatin1String("Request") || message.signature() != "s")
            return false;
        // Order is kept: a request never overtakes one that waits.
        if (!waiting.empty() || !canAnswer()) {
            // Tells Qt not to generate a reply of its own; the real one is sent later from the
            // stored message and connection.
            message.setDelayedReply(true);
            QElapsedTimer since;
            // The wait is measured from arrival, separately for each request.
            since.start();
            waiting.push_back({message, connection, since});
            if (!retry.isActive()) retry.start();
            return true;
        }
        answer(message, connection);
        return true;
    }

    void refuseWaiting() {
        retry.stop();
        for (Waiting& w : waiting)
            w.connection.send(w.message.createErrorReply(QString::fromLatin1(kRefused),
                                                         QStringLiteral("The server has ended")));
        waiting.clear();
    }

    int waitingCount() const { return static_cast<int>(waiting.size()); }

    int waitLimitMs = kDefaultWaitLimitMs;

  private:
    struct Waiting {
        QDBusMessage message;
        QDBusConnection connection;
        QElapsedTimer since;
    };

    // Nested event loops (modal dialogs, message boxes) hold requests back
    // as the program's own test of idleness does.
    bool canAnswer() const {
        // Loop level 1 is the main event loop and anything higher is nested. An empty idle test
        // counts as idle.
        return !answering && QThread::currentThread()->loopLevel() <= 1 && (!idle || idle());
    }

    void answerWaiting() {
        refuseExpired();
        // Idleness is tested again before each request, since the previous handler may have
        // changed it.
        while (!waiting.empty() && canAnswer()) {
            // Copied and removed before the handler runs, because requests arriving meanwhile are
            // added to the same queue.
            Waiting next = waiting.front();
            waiting.pop_front();
            answer(next.message, next.connection);
        }
        if (waiting.empty()) retry.stop();
    }

    // The caller of a request that waited this long has had its time-out:
    // running the request now would do what it was told had failed. Runs
    // during modal dialogs too, so callers hear of it at once.
    void refuseExpired() {
        // The queue is in order of arrival, so the front has waited longest and the search can
        // stop at the first request still within the limit. With a limit of 1000 ms and arrivals
        // at 0 and 500, a look at 1100 refuses only the first.
        while (!waiting.empty() && waiting.front().since.hasExpired(waitLimitMs)) {
            const Waiting& w = waiting.front();
            w.connection.send(w.message.createErrorReply(QString::fromLatin1(kRefused),
                                                         QStringLiteral("The program was busy")));
            waiting.pop_front();
        }
    }

    // A handler that pumps events may see further requests arrive: they wait.
    void answer(const QDBusMessage& message, const QDBusConnection& connection) {
        const QByteArray line = message.arguments().value(0).toString().toUtf8();
        answering = true;
        Reply reply;
        try {
            reply = handler(std::string(line.constData(), static_cast<std::size_t>(line.size())));
        } catch (...) {
            // Cleared on this path too; otherwise canAnswer would stay false and each later
            // request would wait until refused.
            answering = false;
            connection.send(message.createErrorReply(QString::fromLatin1(kRefused),
                                                     QStringLiteral("The request failed")));
            return;
        }
        answering = false;
        if (!reply.accepted) {
            connection.send(message.createErrorReply(QString::fromLatin1(kRefused),
                                                     QStringLiteral("Empty request")));
            return;
        }
        // The lengths are passed explicitly, so a null character inside the item or data does not
        // cut it short.
        connection.send(message.createReply(
            {QString::fromUtf8(reply.item.data(), static_cast<qsizetype>(reply.item.size())),
             QString::fromUtf8(reply.data.data(), static_cast<qsizetype>(reply.data.size()))}));
    }

    RequestHandler handler;
    IdleTest idle;
    std::deque<Waiting> waiting;
    QTimer retry;
    bool answering = false;
};

VDdeServer::VDdeServer(RequestHandler handler, IdleTest idle)
    : adaptor(std::make_unique<Adaptor>(std::move(handler), std::move(idle))) {}

VDdeServer::~VDdeServer() {
    // Done while the adaptor still exists, as the bus holds a plain pointer to it and waiting
    // callers still need their replies.
    endAllConversations();
}

bool VDdeServer::start() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    // The object is registered before the name, so a client that finds the name also finds the
    // object behind it.
    if (!bus.registerVirtualObject(QString::fromLatin1(kObject), adaptor.get(),
                                   QDBusConnection::SingleNode))
        return false;
    // Without replacement: a second instance leaves the name with the first.
    if (!bus.registerService(QString::fromLatin1(kService))) {
        // Undoes the first step, so a failed start leaves nothing registered.
        bus.unregisterObject(QString::fromLatin1(kObject));
        return false;
    }
    running = true;
    return true;
}

void VDdeServer::endAllConversations() {
    adaptor->refuseWaiting();
    // Makes repeated calls harmless, such as an explicit end followed by the destructor.
    if (!running) return;
    running = false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(QString::fromLatin1(kService));
    bus.unregisterObject(QString::fromLatin1(kObject));
}

bool VDdeServer::isRunning() const {
    return running;
}

int VDdeServer::pendingCount() const {
    return adaptor->waitingCount();
}

void VDdeServer::setWaitLimit(int milliseconds) {
    // Also applies to requests already waiting, as the limit is read at each look at the queue.
    adaptor->waitLimitMs = milliseconds;
}
