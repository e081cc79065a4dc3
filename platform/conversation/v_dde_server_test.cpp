/*
 * Tests the conversation server over a real session bus, with gdbus child processes as the
 * callers. The server lives in the test's own thread, so a client's wait has to pump the event
 * loop for the request to be handled at all. The Server fixture supplies the handler and the idle
 * test: the handler logs each line and answers with the running count, so the number in a reply
 * shows the order in which requests ran. A session bus and the gdbus program are needed.
 */
#include "platform/conversation/v_dde_server.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QProcess>
#include <vector>

namespace {

// A client in another process, as other programs are.
class Client {
  public:
    explicit Client(const std::string& line) {
        // The arguments go to gdbus as a list without a shell, so a line with spaces such as "MP 1
        // 7 10 20" stays one argument.
        process.start(
            "gdbus", {"call", "--session", "--dest", VDdeServer::kService, "--object-path",
                      VDdeServer::kObject, "--method", QString(VDdeServer::kInterface) + ".Request",
                      QString::fromStdString(line)});
    }
    // Runs the event loop until the client has its answer (or the time is up).
    bool wait(int ms = 10000) {
        QElapsedTimer clock;
        clock.start();
        // Blocking in waitForFinished would stop this thread's event loop, and with it the server
        // that has to answer.
        while (process.state() != QProcess::NotRunning && clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return process.state() == QProcess::NotRunning;
    }
    // Reading drains the buffer, so a second call returns nothing new. The trimming drops the line
    // end that gdbus prints.
    std::string output() { return process.readAllStandardOutput().trimmed().toStdString(); }
    std::string errors() { return process.readAllStandardError().toStdString(); }
    int exitCode() const { return process.exitCode(); }
    QProcess process;
};

// Pumps events for a fixed time, for steps that give no signal of their own, such as a request
// arriving.
void Spin(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

struct Server {
    Server()
        : server(
              [this](const std::string& line) {
                  // The line is logged before it is judged, so a refused line counts too.
                  lines.push_back(line);
                  VDdeServer::Reply r;
                  r.accepted = !line.empty();
                  r.item = line.substr(0, line.find(' '));
                  r.data = "1 " + std::to_string(lines.size());
                  return r;
              },
              [this] { return idle; }) {}
    std::vector<std::string> lines;
    bool idle = true;
    // Declared last and so destroyed first: the lambdas read lines and idle, which must outlive
    // the server.
    VDdeServer server;
};

TEST(VDdeServer, AnswersRequestsAndRefusesWhatTheHandlerRefuses) {
    Server s;
    ASSERT_TRUE(s.server.start());
    Client first("GETPOINT 1");
    ASSERT_TRUE(first.wait());
    EXPECT_EQ(first.output(), "('GETPOINT', '1 1')") << first.errors();
    Client refused("");
    ASSERT_TRUE(refused.wait());
    EXPECT_NE(refused.exitCode(), 0);
    EXPECT_NE(refused.errors().find(VDdeServer::kRefused), std::string::npos) << refused.errors();
    Client bare("RESETLISTS");
    ASSERT_TRUE(bare.wait());
    // The refused empty line was the second one logged, so this is the third.
    EXPECT_EQ(bare.output(), "('RESETLISTS', '1 3')");
}

TEST(VDdeServer, RequestsWaitInOrderUntilTheProgramIsIdle) {
    Server s;
    ASSERT_TRUE(s.server.start());
    s.idle = false;
    Client a("A");
    // Lets A reach the server before B is launched; two processes started together could arrive in
    // either order.
    Spin(300);
    Client b("B");
    Spin(300);
    EXPECT_EQ(a.process.state(), QProcess::Running);
    EXPECT_TRUE(s.lines.empty());
    EXPECT_EQ(s.server.pendingCount(), 2);
    s.idle = true;
    ASSERT_TRUE(a.wait());
    ASSERT_TRUE(b.wait());
    EXPECT_EQ(a.output(), "('A', '1 1')");
    EXPECT_EQ(b.output(), "('B', '1 2')");
    EXPECT_EQ(s.server.pendingCount(), 0);
}

// A caller that has had its time-out was told the request failed: it must
// not run once the program is idle again.
TEST(VDdeServer, ARequestThatWaitedPastItsTimeOutIsRefusedAndNeverRuns) {
    Server s;
    // Far below the 3000 ms the client is given, so the refusal comes from the server's limit.
    s.server.setWaitLimit(400);
    ASSERT_TRUE(s.server.start());
    s.idle = false;
    Client late("MP 1 7 10 20");
    ASSERT_TRUE(late.wait(3000));
    EXPECT_NE(late.exitCode(), 0);
    EXPECT_NE(late.errors().find(VDdeServer::kRefused), std::string::npos) << late.errors();
    EXPECT_EQ(s.server.pendingCount(), 0);
    s.idle = true;
    // Gives a request that was wrongly kept time to run.
    Spin(200);
    EXPECT_TRUE(s.lines.empty());
    Client next("GETPOINT 7");
    ASSERT_TRUE(next.wait());
    // The count of 1 shows that the late request never reached the handler.
    EXPECT_EQ(next.output(), "('GETPOINT', '1 1')");
}

TEST(VDdeServer, ASecondServerLeavesTheNameWithTheFirst) {
    // A connection of its own gives the holder a unique bus name to compare the owner with.
    QDBusConnection holder = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "holder");
    ASSERT_TRUE(holder.registerService(VDdeServer::kService));
    {
        Server s;
        EXPECT_FALSE(s.server.start());
        EXPECT_FALSE(s.server.isRunning());
    }
    // The failed server has been destroyed by now, and that must not have released the holder's
    // name.
    EXPECT_EQ(holder.interface()->serviceOwner(VDdeServer::kService).value(), holder.baseService());
    holder.unregisterService(VDdeServer::kService);
    QDBusConnection::disconnectFromBus("holder");
    Server after;
    EXPECT_TRUE(after.server.start());
}

TEST(VDdeServer, EndingTheServerRefusesWhatWaitsAndFreesTheName) {
    auto s = std::make_unique<Server>();
    ASSERT_TRUE(s->server.start());
    s->idle = false;
    Client waiting("A");
    Spin(300);
    // Destroys the server while A still waits.
    s.reset();
    ASSERT_TRUE(waiting.wait());
    EXPECT_NE(waiting.exitCode(), 0);
    EXPECT_FALSE(
        QDBusConnection::sessionBus().interface()->isServiceRegistered(VDdeServer::kService));
}

}  // namespace
