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
        process.start(
            "gdbus", {"call", "--session", "--dest", VDdeServer::kService, "--object-path",
                      VDdeServer::kObject, "--method", QString(VDdeServer::kInterface) + ".Request",
                      QString::fromStdString(line)});
    }
    // Runs the event loop until the client has its answer (or the time is up).
    bool Wait(int ms = 10000) {
        QElapsedTimer clock;
        clock.start();
        while (process.state() != QProcess::NotRunning && clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return process.state() == QProcess::NotRunning;
    }
    std::string Output() { return process.readAllStandardOutput().trimmed().toStdString(); }
    std::string Errors() { return process.readAllStandardError().toStdString(); }
    int ExitCode() const { return process.exitCode(); }
    QProcess process;
};

void Spin(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

struct Server {
    Server()
        : server(
              [this](const std::string& line) {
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
    VDdeServer server;
};

TEST(VDdeServer, AnswersRequestsAndRefusesWhatTheHandlerRefuses) {
    Server s;
    ASSERT_TRUE(s.server.start());
    Client first("GETPOINT 1");
    ASSERT_TRUE(first.Wait());
    EXPECT_EQ(first.Output(), "('GETPOINT', '1 1')") << first.Errors();
    Client refused("");
    ASSERT_TRUE(refused.Wait());
    EXPECT_NE(refused.ExitCode(), 0);
    EXPECT_NE(refused.Errors().find(VDdeServer::kRefused), std::string::npos) << refused.Errors();
    Client bare("RESETLISTS");
    ASSERT_TRUE(bare.Wait());
    EXPECT_EQ(bare.Output(), "('RESETLISTS', '1 3')");
}

TEST(VDdeServer, RequestsWaitInOrderUntilTheProgramIsIdle) {
    Server s;
    ASSERT_TRUE(s.server.start());
    s.idle = false;
    Client a("A");
    Spin(300);
    Client b("B");
    Spin(300);
    EXPECT_EQ(a.process.state(), QProcess::Running);
    EXPECT_TRUE(s.lines.empty());
    EXPECT_EQ(s.server.pendingCount(), 2);
    s.idle = true;
    ASSERT_TRUE(a.Wait());
    ASSERT_TRUE(b.Wait());
    EXPECT_EQ(a.Output(), "('A', '1 1')");
    EXPECT_EQ(b.Output(), "('B', '1 2')");
    EXPECT_EQ(s.server.pendingCount(), 0);
}

TEST(VDdeServer, ASecondServerLeavesTheNameWithTheFirst) {
    QDBusConnection holder = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "holder");
    ASSERT_TRUE(holder.registerService(VDdeServer::kService));
    {
        Server s;
        EXPECT_FALSE(s.server.start());
        EXPECT_FALSE(s.server.isRunning());
    }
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
    s.reset();
    ASSERT_TRUE(waiting.Wait());
    EXPECT_NE(waiting.ExitCode(), 0);
    EXPECT_FALSE(
        QDBusConnection::sessionBus().interface()->isServiceRegistered(VDdeServer::kService));
}

}  // namespace
