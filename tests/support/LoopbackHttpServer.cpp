/*
 * Serves canned HTTP answers to a client on the same machine from one background thread. The
 * constructor binds the socket before it starts the thread, so the port is known once the object
 * exists. Run accepts a connection, Serve reads the request and answers in the configured way, and
 * SendAll carries the bytes out. Waits are cut into short polls with a look at Stopping in
 * between, which lets the destructor join the thread in the middle of an answer.
 */
#include "support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Tolm::Testing {

namespace {

// Waits up to 50 ms for `fd` to become ready, so a stop request is seen quickly.
bool Ready(int fd, short events) {
    pollfd p{fd, events, 0};
    // A timeout and a poll error both give false, so callers loop and look at Stopping again.
    return ::poll(&p, 1, 50) > 0;
}

std::string Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

}  // namespace

// The deadline reads m_Options because `options` has already been moved from; this relies on
// m_Options being declared before m_End. If a socket step fails, m_Listener stays -1, ok() is
// false and no thread starts.
LoopbackHttpServer::LoopbackHttpServer(Options options)
    : m_Options(std::move(options)), m_End(std::chrono::steady_clock::now() + m_Options.lifetime) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return;
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname below reads back which one it chose.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return;
    }
    m_Listener = fd;
    m_Port = ntohs(address.sin_port);
    // Started last, because Run reads m_Listener without a lock.
    m_Thread = std::thread([this] { Run(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    m_Stop = true;
    // Joined before the listener is closed, or the thread could still be polling a closed
    // descriptor.
    if (m_Thread.joinable()) m_Thread.join();
    if (m_Listener >= 0) ::close(m_Listener);
}

std::string LoopbackHttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_Port) + path;
}

bool LoopbackHttpServer::Stopping() const {
    return m_Stop.load() || std::chrono::steady_clock::now() >= m_End;
}

bool LoopbackHttpServer::SendAll(int connection, const std::string& bytes) const {
    size_t sent = 0;
    while (sent < bytes.size()) {
        if (Stopping()) return false;
        if (!Ready(connection, POLLOUT)) continue;
        // send may take fewer bytes than offered, so the loop goes on from `sent`. MSG_NOSIGNAL
        // turns a client that hung up into an error return instead of a SIGPIPE that would end the
        // test process.
        const ssize_t n = ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

void LoopbackHttpServer::Run() {
    while (!Stopping()) {
        if (!Ready(m_Listener, POLLIN)) continue;
        const int connection = ::accept(m_Listener, nullptr, nullptr);
        if (connection < 0) continue;
        Serve(connection);
        ::close(connection);
    }
}

void LoopbackHttpServer::Serve(int connection) {
    std::string request;
    char buffer[4096];
    // The head may arrive in pieces and ends at the blank line. A client that leaves before that
    // is not counted as a request.
    while (request.find("\r\n\r\n") == std::string::npos) {
        if (Stopping()) return;
        if (!Ready(connection, POLLIN)) continue;
        const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        request.append(buffer, static_cast<size_t>(n));
    }
    ++m_Requests;
    // For "GET /a.png HTTP/1.1" the path starts at 4 and the next space is at 10, which gives the
    // 6 characters "/a.png".
    const size_t pathStart = request.find(' ') + 1;
    const std::string path = request.substr(pathStart, request.find(' ', pathStart) - pathStart);
    const Options& o = m_Options;
    // A length of -1 announces none: the body then ends when the connection closes.
    auto head = [](int status, long long length, const std::string& extra) {
        const std::string announced = length >= 0 ? "Content-Length: " + std::to_string(length) + "\r\n" : "";
        return "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n" + announced +
               "Connection: close\r\n" + extra + "\r\n";
    };
    auto size = [](size_t n) { return static_cast<long long>(n); };
    switch (o.behaviour) {
        case Behaviour::Answer: {
            const std::string extra = o.location.empty() ? "" : "Location: " + o.location + "\r\n";
            if (o.paths.empty()) {
                SendAll(connection, head(o.status, size(o.body.size()), extra) + o.body);
            } else if (auto found = o.paths.find(path); found != o.paths.end()) {
                SendAll(connection, head(o.status, size(found->second.size()), extra) + found->second);
            } else {
                SendAll(connection, head(404, 0, ""));
            }
            break;
        }
        case Behaviour::Truncated:
            // A body of 9 bytes is announced as 9 and sent as 4; Run then closes the connection.
            SendAll(connection, head(200, size(o.body.size()), "") + o.body.substr(0, o.body.size() / 2));
            break;
        case Behaviour::Silent:
            while (!Stopping()) Ready(connection, POLLIN);
            break;
        // At the default 1000 ms a byte, 4096 bytes would take over an hour, so the client or the
        // server's lifetime ends it first.
        case Behaviour::Trickle: {
            const std::string body(4096, ' ');
            if (!SendAll(connection, head(200, size(body.size()), ""))) return;
            for (char c : body) {
                const auto next = std::chrono::steady_clock::now() + o.trickleInterval;
                while (!Stopping() && std::chrono::steady_clock::now() < next) Ready(connection, 0);
                if (!SendAll(connection, std::string(1, c))) return;
            }
            break;
        }
        case Behaviour::Huge: {
            const long long length = o.announceLength ? size(o.hugeBytes) : -1;
            if (!SendAll(connection, head(200, length, ""))) return;
            const std::string chunk(64 * 1024, 'x');
            // The last chunk is cut to fit: 100000 bytes go out as 65536 and 34464.
            for (size_t sent = 0; sent < o.hugeBytes; sent += chunk.size())
                if (!SendAll(connection, chunk.substr(0, std::min(chunk.size(), o.hugeBytes - sent)))) return;
            break;
        }
        case Behaviour::RedirectLoop:
            SendAll(connection, head(302, 0, "Location: " + path + "\r\n"));
            break;
    }
}

}  // namespace Tolm::Testing
