// http_get.h - one plain HTTP/1.1 request to a server on this machine, for the live view's tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace zikhost_test {

struct HttpAnswer {
    int status = 0;  // 0: no answer (with `error` saying why)
    std::string contentType;
    std::string body;
    std::string error;
};

// `method` `target` to 127.0.0.1:`port`, with `host` as the Host header (empty: 127.0.0.1:port).
HttpAnswer HttpRequestTo(uint16_t port, const std::string& method, const std::string& target,
                         const std::string& host = "");

// A connection to 127.0.0.1:`port` that sends what it is given and reads nothing: a client that
// sends half a request, or never takes its answers.
class RawConnection {
public:
    explicit RawConnection(uint16_t port);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;
    bool Connected() const;
    bool Send(const std::string& bytes);
    // Whether the server closes the connection within `timeoutMs` (what it sends is dropped).
    bool ClosedWithin(unsigned timeoutMs);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace zikhost_test
