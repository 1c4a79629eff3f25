// http_get.cpp - the tests' HTTP client, on Boost.Beast as the server is.
#include "tests/zikhost/http_get.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <thread>

namespace zikhost_test {

namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;

// Runs one blocking exchange: connect, write, read, copy. Network failures are not thrown, because
// each socket call takes an error code; the caller sees status 0 with `error` starting "connect: "
// or "request: " for the stage that failed. `method` has to be a verb Beast knows, such as GET.
HttpAnswer HttpRequestTo(uint16_t port, const std::string& method, const std::string& target, const std::string& host) {
    HttpAnswer answer;
    boost::asio::io_context context;
    tcp::socket socket(context);
    boost::system::error_code failed;
    socket.connect(tcp::endpoint(boost::asio::ip::address_v4::loopback(), port), failed);
    if (failed) {
        answer.error = "connect: " + failed.message();
        return answer;
    }
    // The 11 is Beast's way of writing HTTP/1.1, a version in which a request must carry a Host
    // header.
    http::request<http::empty_body> request{http::string_to_verb(method), target, 11};
    request.set(http::field::host, host.empty() ? "127.0.0.1:" + std::to_string(port) : host);
    // One connection serves one request, so the server is told not to wait for another.
    request.keep_alive(false);
    http::write(socket, request, failed);
    boost::beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // Beast's default limit for a response body is 8 MB, and a longer body fails the read; 64 MiB
    // leaves room for large answers.
    parser.body_limit(64 * 1024 * 1024);
    // Skipped after a failed write, so `failed` still holds the first error for the check below.
    if (!failed) http::read(socket, buffer, parser, failed);
    if (failed) {
        answer.error = "request: " + failed.message();
        return answer;
    }
    const auto& response = parser.get();
    answer.status = static_cast<int>(response.result_int());
    answer.contentType = std::string(response[http::field::content_type]);
    answer.body = response.body();
    return answer;
}

// The order of the members matters: the socket is built from the context, so the context has to be
// constructed first and destroyed last. Keeping the struct here spares the header the Boost
// includes.
struct RawConnection::State {
    boost::asio::io_context context;
    tcp::socket socket{context};
    bool connected = false;
};

// A refused connection does not throw; it only leaves Connected() false.
RawConnection::RawConnection(uint16_t port) : state_(std::make_unique<State>()) {
    boost::system::error_code failed;
    state_->socket.connect(tcp::endpoint(boost::asio::ip::address_v4::loopback(), port), failed);
    state_->connected = !failed;
}

// Defined here because the unique_ptr needs the complete State to delete it.
RawConnection::~RawConnection() {
    boost::system::error_code ignored;
    state_->socket.close(ignored);
}

bool RawConnection::Connected() const { return state_->connected; }

// Blocks until the system has taken all the bytes or reports an error; true does not mean that the
// server has read them. Call it before ClosedWithin, which leaves the socket non-blocking.
bool RawConnection::Send(const std::string& bytes) {
    boost::system::error_code failed;
    boost::asio::write(state_->socket, boost::asio::buffer(bytes), failed);
    return !failed;
}

// Polls in steps of 20 ms: a timeout of 100 gives six reads, at counts 0, 20, 40, 60, 80 and 100.
// Bytes that arrive are overwritten by the next read, and only an error other than would_block
// counts as closed.
bool RawConnection::ClosedWithin(unsigned timeoutMs) {
    boost::system::error_code failed;
    state_->socket.non_blocking(true, failed);
    if (failed) return false;
    char bytes[4096];
    for (unsigned waited = 0; waited <= timeoutMs; waited += 20) {
        state_->socket.read_some(boost::asio::buffer(bytes), failed);
        if (failed == boost::asio::error::would_block) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        if (failed) return true;  // the end of the stream, or a reset
    }
    return false;
}

}  // namespace zikhost_test
