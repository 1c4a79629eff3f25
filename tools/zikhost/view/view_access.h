// view_access.h - who may use the live view: a request that names the address zikhost listens on
// in its Host header (a page of another site that a rebound name points here names its own) and
// carries the random token printed with the address (another local user does not know it).
#pragma once

#include <cstdint>
#include <string>

namespace zikhost {

// 32 hexadecimal digits from the system's random source.
std::string NewAccessToken();

class ViewAccess {
public:
    ViewAccess(std::string address, uint16_t port, std::string token);

    // "" when the request may pass, else why it may not.
    std::string Refusal(const std::string& host, const std::string& token) const;
    // http://ADDRESS:PORT/?token=TOKEN (IPv6 addresses in brackets)
    std::string Url() const;
    const std::string& Token() const { return token_; }

private:
    bool HostMatches(const std::string& host) const;

    std::string authority_;  // ADDRESS:PORT as a client names it
    std::string hostName_;   // ADDRESS alone, as a client names it when the port is the default one
    bool wildcard_;          // listening on every address: any IP literal with the port
    bool loopback_;          // listening on a loopback address: "localhost" names it too
    std::string port_;
    std::string token_;
};

}  // namespace zikhost
