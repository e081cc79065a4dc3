#pragma once

#include <functional>
#include <memory>
#include <string>

// The conversation server on the session bus: other programs call
// Request(line) on object /Data of the bus name com.oru.Vantrel and get
// (item, data) back. Requests are answered on the GUI thread, one at a
// time and in order; while the program is not idle (a long operation
// pumping events, a modal dialog or tool) they wait and are answered once
// it is. A request that has waited nearly as long as a caller waits for its
// answer is refused and never runs: its caller would already have been told
// that it failed.
class VDdeServer {
  public:
    struct Reply {
        bool accepted = false;  // false: the request is refused with an error
        std::string item;
        std::string data;
    };
    using RequestHandler = std::function<Reply(const std::string& line)>;
    using IdleTest = std::function<bool()>;

    static constexpr const char* kService = "com.oru.Vantrel";
    static constexpr const char* kObject = "/Data";
    static constexpr const char* kInterface = "com.oru.Vantrel.Data";
    static constexpr const char* kRefused = "com.oru.Vantrel.Error.Refused";
    // Short of the 25 s a caller of the bus waits by default, so that a
    // request that runs is answered before its caller gives up.
    static constexpr int kDefaultWaitLimitMs = 20000;

    VDdeServer(RequestHandler handler, IdleTest idle);
    VDdeServer(const VDdeServer&) = delete;
    VDdeServer& operator=(const VDdeServer&) = delete;
    // Ends all conversations.
    ~VDdeServer();

    // Registers the object and takes the bus name. False without a session
    // bus or when another program holds the name (it keeps it).
    bool start();
    // Refuses what waits and leaves the bus.
    void endAllConversations();
    bool isRunning() const;
    // Requests waiting for the program to become idle.
    int pendingCount() const;
    // How long a request may wait before it is refused unrun.
    void setWaitLimit(int milliseconds);

  private:
    class Adaptor;
    std::unique_ptr<Adaptor> adaptor;
    bool running = false;
};
