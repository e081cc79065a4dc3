// GETNEXTPOINT over the session bus, 10,000 requests a round from a client
// in another thread, against the bare round trip of an empty method served
// by the same transport in the same run. Run under dbus-run-session:
//   dbus-run-session -- build/bench/conversation_bench

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <atomic>
#include <cstdlib>
#include <thread>

#include "conversation/conversation_test_support.h"
#include "conversation/dde_manager.h"
#include "platform/conversation/v_dde_server.h"

namespace {

constexpr int kRequests = 10000;

// Sends the line kRequests times from its own connection while this thread
// keeps the server's events going; false when a reply was not as expected.
bool Round(const QString& line, bool (*good)(const QDBusMessage&)) {
    std::atomic<bool> done{false};
    std::atomic<bool> ok{true};
    std::thread client([&] {
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "bench");
        for (int i = 0; i < kRequests && ok; ++i) {
            QDBusMessage call = QDBusMessage::createMethodCall(
                VDdeServer::kService, VDdeServer::kObject, VDdeServer::kInterface, "Request");
            call << line;
            if (!good(bus.call(call, QDBus::Block, 5000))) ok = false;
        }
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    client.join();
    QDBusConnection::disconnectFromBus("bench");
    return ok;
}

struct World {
    World() {
        for (int i = 0; i < kRequests; ++i)
            fixture.AddPoint()->SetApproximation(
                Point3DRandom(RandomVariable(i * 0.01), RandomVariable(1.0), RandomVariable(2.0)));
        manager.SetProject(&fixture.project);
    }
    convtest::Fixture fixture;
    DDEManager manager;
};

void Serve(benchmark::State& state, bool empty) {
    static World world;
    VDdeServer server(
        [empty](const std::string& line) {
            if (empty) return VDdeServer::Reply{true, "", ""};
            DdeReply r = world.manager.Execute(line);
            return VDdeServer::Reply{r.accepted, r.item, r.data};
        },
        nullptr);
    if (!server.start()) {
        state.SkipWithError("no session bus");
        return;
    }
    for (auto _ : state) {
        world.manager.Execute("RESETLISTS");
        bool ok = Round(empty ? "" : "GETNEXTPOINT", [](const QDBusMessage& reply) {
            return reply.type() == QDBusMessage::ReplyMessage;
        });
        if (!ok) state.SkipWithError("a request failed");
    }
    state.counters["requests/s"] =
        benchmark::Counter(static_cast<double>(kRequests) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

void BM_GetNextPointOverTheBus(benchmark::State& state) {
    Serve(state, false);
}
void BM_EmptyMethodOverTheBus(benchmark::State& state) {
    Serve(state, true);
}
BENCHMARK(BM_EmptyMethodOverTheBus)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GetNextPointOverTheBus)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
