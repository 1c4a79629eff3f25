// http_server.h - a small HTTP/1.1 server on Boost.Beast for zikhost's live view: one thread
// accepts, one thread serves each connection, every answer is made by one handler.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace zikhost {

struct HttpRequest {
    std::string method;                        // "GET", "POST", ...
    std::string path;                          // the target without its query
    std::map<std::string, std::string> query;  // decoded
    std::string host;                          // the Host header, empty when it is missing
    std::string body;
};

struct HttpReply {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
    std::map<std::string, std::string> headers;  // further headers
};

using HttpHandler = std::function<HttpReply(const HttpRequest&)>;

class HttpServer {
public:
    // Listens on `address` (an IPv4 or IPv6 literal) and `port` (0: one the system chooses);
    // std::runtime_error with the system's reason when it cannot.
    HttpServer(const std::string& address, uint16_t port, HttpHandler handler);
    // Closes the listening socket and every connection, and waits for their threads.
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    uint16_t Port() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// "%41b" -> "Ab", "+" -> " ": a query component as a form sends it.
std::string DecodeQueryComponent(const std::string& text);

}  // namespace zikhost
