// http_server.cpp - the live view's HTTP server: Beast parses and writes the messages, this file
// only accepts, hands each request to the handler and keeps the threads it started.
#include "tools/zikhost/view/http_server.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace zikhost {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

namespace {

using Clock = std::chrono::steady_clock;

// A request body larger than this is refused: the page sends feature values, no more.
constexpr uint64_t kBodyLimit = 64 * 1024;
// Connections served at once, so that no client ties up threads without bound; a page needs two or
// three. At the limit a new connection takes the place of the one that has waited longest without
// a request (or, when none waits, of the one whose answer has been stuck longest in its write), so
// that clients which send half a request or never read cannot lock the page out.
constexpr size_t kMaxConnections = 32;
// One peer address may hold at most this many, leaving room for the others.
constexpr size_t kMaxPerPeer = 24;
// How long a connection may take to send a request's header, then its body, and a client to take
// each answer; a connection that takes longer is closed. The handler's own time is not limited.
constexpr Clock::duration kHeaderTime = std::chrono::seconds(5);
constexpr Clock::duration kBodyTime = std::chrono::seconds(5);
constexpr Clock::duration kWriteTime = std::chrono::seconds(10);
// How often the deadlines are looked at.
constexpr std::chrono::milliseconds kWatchPeriod{50};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::map<std::string, std::string> ParseQuery(const std::string& query) {
    std::map<std::string, std::string> fields;
    size_t begin = 0;
    while (begin < query.size()) {
        size_t end = query.find('&', begin);
        if (end == std::string::npos) end = query.size();
        const std::string pair = query.substr(begin, end - begin);
        const size_t equals = pair.find('=');
        if (!pair.empty())
            fields[DecodeQueryComponent(pair.substr(0, equals))] =
                equals == std::string::npos ? std::string() : DecodeQueryComponent(pair.substr(equals + 1));
        begin = end + 1;
    }
    return fields;
}

HttpRequest ToRequest(const http::request<http::string_body>& message) {
    HttpRequest request;
    request.method = std::string(message.method_string());
    const std::string target(message.target());
    const size_t question = target.find('?');
    request.path = target.substr(0, question);
    if (question != std::string::npos) request.query = ParseQuery(target.substr(question + 1));
    const auto host = message.find(http::field::host);
    if (host != message.end()) request.host = std::string(host->value());
    request.body = message.body();
    return request;
}

http::response<http::string_body> ToMessage(const HttpReply& reply, unsigned version, bool keepAlive) {
    http::response<http::string_body> message{static_cast<http::status>(reply.status), version};
    message.set(http::field::server, "zikhost");
    message.set(http::field::content_type, reply.contentType);
    // Every answer is live: nothing of the camera's may come from a cache.
    message.set(http::field::cache_control, "no-store");
    for (const auto& header : reply.headers) message.set(header.first, header.second);
    message.body() = reply.body;
    message.keep_alive(keepAlive);
    message.prepare_payload();
    return message;
}

}  // namespace

std::string DecodeQueryComponent(const std::string& text) {
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            decoded += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
            decoded += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

struct HttpServer::State {
    asio::io_context context;
    tcp::acceptor acceptor{context};
    HttpHandler handler;
    std::mutex mutex;  // guards `connections`, each one's phase and deadline, and `stopping`
    std::condition_variable stopped;
    enum class Phase { kWaiting, kReading, kHandling, kWriting, kClosed };
    struct Connection {
        tcp::socket socket;
        asio::ip::address peer;
        std::thread thread;
        bool done = false;
        Phase phase = Phase::kWaiting;
        Clock::time_point since;     // of the phase
        Clock::time_point deadline;  // of the phase; max while the handler answers
    };
    std::list<Connection> connections;
    bool stopping = false;
    std::thread acceptThread;
    std::thread watchThread;

    void Accept();
    void Watch();
    void Serve(Connection& connection);
    void Enter(Connection& connection, Phase phase, Clock::duration allowed);
    // Makes room for a connection of `peer`: false when there is none to be made.
    bool MakeRoom(const asio::ip::address& peer);
    void ForgetFinished();
};

// Called with `mutex` not held.
void HttpServer::State::Enter(Connection& connection, Phase phase, Clock::duration allowed) {
    std::lock_guard<std::mutex> lock(mutex);
    if (connection.phase == Phase::kClosed) return;  // closed by the watch or for room: its calls fail
    connection.phase = phase;
    connection.since = Clock::now();
    connection.deadline = allowed == Clock::duration::max() ? Clock::time_point::max() : connection.since + allowed;
}

// Called with `mutex` held. Closing a socket's both directions ends the read or write its thread
// is blocked in.
bool HttpServer::State::MakeRoom(const asio::ip::address& peer) {
    size_t open = 0, ofPeer = 0;
    for (const Connection& c : connections) {
        if (c.phase == Phase::kClosed) continue;
        ++open;
        if (c.peer == peer) ++ofPeer;
    }
    const bool peerFull = ofPeer >= kMaxPerPeer;
    if (open < kMaxConnections && !peerFull) return true;
    // The one waiting longest for a request, else the one longest in a write; of the same peer
    // when that peer is at its own limit.
    Connection* oldest = nullptr;
    for (const Phase phase : {Phase::kWaiting, Phase::kReading, Phase::kWriting}) {
        for (Connection& c : connections)
            if (c.phase == phase && (!peerFull || c.peer == peer) && (!oldest || c.since < oldest->since)) oldest = &c;
        if (oldest) break;
    }
    if (!oldest) return false;
    boost::system::error_code ignored;
    oldest->socket.shutdown(tcp::socket::shutdown_both, ignored);
    oldest->phase = Phase::kClosed;
    return true;
}

void HttpServer::State::Watch() {
    std::unique_lock<std::mutex> lock(mutex);
    while (!stopping) {
        const Clock::time_point now = Clock::now();
        for (Connection& c : connections) {
            if (c.phase == Phase::kClosed || c.phase == Phase::kHandling || now < c.deadline) continue;
            boost::system::error_code ignored;
            c.socket.shutdown(tcp::socket::shutdown_both, ignored);
            c.phase = Phase::kClosed;
        }
        stopped.wait_for(lock, kWatchPeriod);
    }
}

void HttpServer::State::Accept() {
    while (true) {
        tcp::socket socket(context);
        boost::system::error_code failed;
        acceptor.accept(socket, failed);
        std::lock_guard<std::mutex> lock(mutex);
        if (stopping) return;
        if (failed) {
            // Out of descriptors, say: not at full speed until they are back.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        ForgetFinished();
        const asio::ip::address peer = socket.remote_endpoint(failed).address();
        if (failed || !MakeRoom(peer)) continue;  // the socket closes as it goes
        const Clock::time_point now = Clock::now();
        connections.push_back(
            Connection{std::move(socket), peer, std::thread(), false, Phase::kWaiting, now, now + kHeaderTime});
        Connection& connection = connections.back();
        connection.thread = std::thread([this, &connection] { Serve(connection); });
    }
}

// One request after another on the connection until the client or the server closes it.
void HttpServer::State::Serve(Connection& connection) {
    boost::beast::flat_buffer buffer;
    boost::system::error_code failed;
    bool first = true;
    while (true) {
        // The header's time runs from the end of the last answer (or the connection's start).
        if (!first) Enter(connection, Phase::kWaiting, kHeaderTime);
        first = false;
        http::request_parser<http::string_body> parser;
        parser.body_limit(kBodyLimit);
        http::read_header(connection.socket, buffer, parser, failed);
        if (failed) break;
        if (!parser.is_done()) {
            Enter(connection, Phase::kReading, kBodyTime);
            http::read(connection.socket, buffer, parser, failed);
            if (failed) break;
        }
        const http::request<http::string_body>& message = parser.get();
        Enter(connection, Phase::kHandling, Clock::duration::max());
        HttpReply reply;
        try {
            reply = handler(ToRequest(message));
        } catch (const std::exception& error) {
            reply = HttpReply{500, "text/plain; charset=utf-8", error.what(), {}};
        }
        const bool keepAlive = message.keep_alive();
        Enter(connection, Phase::kWriting, kWriteTime);
        http::write(connection.socket, ToMessage(reply, message.version(), keepAlive), failed);
        if (failed || !keepAlive) break;
    }
    connection.socket.shutdown(tcp::socket::shutdown_send, failed);
    std::lock_guard<std::mutex> lock(mutex);
    connection.phase = Phase::kClosed;
    connection.done = true;
}

// Joins the threads of closed connections; called with `mutex` held.
void HttpServer::State::ForgetFinished() {
    for (auto it = connections.begin(); it != connections.end();) {
        if (!it->done) {
            ++it;
            continue;
        }
        it->thread.join();
        it = connections.erase(it);
    }
}

HttpServer::HttpServer(const std::string& address, uint16_t port, HttpHandler handler)
    : state_(std::make_unique<State>()) {
    state_->handler = std::move(handler);
    boost::system::error_code failed;
    const asio::ip::address ip = asio::ip::make_address(address, failed);
    if (failed) throw std::runtime_error("\"" + address + "\" is no IP address: " + failed.message());
    const tcp::endpoint endpoint(ip, port);
    tcp::acceptor& acceptor = state_->acceptor;
    acceptor.open(endpoint.protocol(), failed);
    if (!failed) acceptor.bind(endpoint, failed);
    if (!failed) acceptor.listen(asio::socket_base::max_listen_connections, failed);
    if (failed)
        throw std::runtime_error("cannot listen on " + address + ":" + std::to_string(port) + ": " + failed.message());
    state_->acceptThread = std::thread([this] { state_->Accept(); });
    state_->watchThread = std::thread([this] { state_->Watch(); });
}

HttpServer::~HttpServer() {
    State& state = *state_;
    boost::system::error_code ignored;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.stopping = true;
        state.stopped.notify_all();
    }
    state.watchThread.join();
    // A blocking accept does not return when its socket is closed on every system; a connection of
    // our own wakes it, and it sees that the server stops.
    tcp::endpoint self = state.acceptor.local_endpoint(ignored);
    if (self.address().is_unspecified())
        self.address(self.protocol() == tcp::v6() ? asio::ip::address(asio::ip::address_v6::loopback())
                                                  : asio::ip::address(asio::ip::address_v4::loopback()));
    tcp::socket waker(state.context);
    waker.connect(self, ignored);
    state.acceptThread.join();
    state.acceptor.close(ignored);
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        for (State::Connection& connection : state.connections)
            connection.socket.shutdown(tcp::socket::shutdown_both, ignored);
    }
    for (State::Connection& connection : state.connections) connection.thread.join();
}

uint16_t HttpServer::Port() const { return state_->acceptor.local_endpoint().port(); }

}  // namespace zikhost
