// A small HTTP/1.1 server for tests: 127.0.0.1 on a free port, one connection at a time, each
// answered in one of a few ways a real server can misbehave. It stops when destroyed or after
// its lifetime, whichever comes first.
#pragma once
#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>

namespace Tolm::Testing {

class LoopbackHttpServer {
public:
    enum class Behaviour {
        Answer,        // status and body as given
        Silent,        // reads the request and never answers
        Trickle,       // headers, then one byte of the body per `trickleInterval`
        Huge,          // 200 with a body of `hugeBytes` bytes
        RedirectLoop,  // 302 back to the same path, forever
        Truncated,     // announces the whole body, sends the first half, and hangs up
    };
    struct Options {
        Behaviour behaviour = Behaviour::Answer;
        int status = 200;
        std::string body;
        // Answer: the body of each path; a path not listed is 404. Empty: `body` for every path.
        std::map<std::string, std::string> paths;
        std::string location;  // for Answer with a 3xx status
        std::chrono::milliseconds trickleInterval{1000};
        size_t hugeBytes = 10 * 1024 * 1024;
        bool announceLength = true;  // false: the body ends when the connection closes
        std::chrono::seconds lifetime{30};
    };

    explicit LoopbackHttpServer(Options options);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    bool ok() const { return m_Listener >= 0; }
    int port() const { return m_Port; }
    std::string Url(const std::string& path = "/config.json") const;
    int requestCount() const { return m_Requests.load(); }

private:
    void Run();
    void Serve(int connection);
    bool Stopping() const;
    bool SendAll(int connection, const std::string& bytes) const;

    Options m_Options;
    int m_Listener = -1;
    int m_Port = 0;
    std::atomic<bool> m_Stop{false};
    std::atomic<int> m_Requests{0};
    std::chrono::steady_clock::time_point m_End;
    std::thread m_Thread;
};

}  // namespace Tolm::Testing
