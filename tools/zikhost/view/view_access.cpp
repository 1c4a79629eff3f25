// view_access.cpp - the live view's token and Host check.
#include "tools/zikhost/view/view_access.h"

#include <cstdio>
#include <random>

namespace zikhost {

namespace {

bool IsIpLiteral(const std::string& host) {
    if (!host.empty() && host.front() == '[') return host.back() == ']';
    return !host.empty() && host.find_first_not_of("0123456789.") == std::string::npos;
}

// Compares every character, so that the time taken does not tell how much of a guess was right.
bool SameText(const std::string& a, const std::string& b) {
    unsigned difference = a.size() == b.size() ? 0u : 1u;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

}  // namespace

std::string NewAccessToken() {
    std::random_device source;
    std::string token;
    for (int i = 0; i < 4; ++i) {
        char part[9];
        std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(source()));
        token += part;
    }
    return token;
}

ViewAccess::ViewAccess(std::string address, uint16_t port, std::string token)
    : wildcard_(address == "0.0.0.0" || address == "::"),
      loopback_(address.rfind("127.", 0) == 0 || address == "::1"),
      port_(std::to_string(port)),
      token_(std::move(token)) {
    const bool v6 = address.find(':') != std::string::npos;
    hostName_ = v6 ? "[" + address + "]" : address;
    authority_ = hostName_ + ":" + port_;
}

bool ViewAccess::HostMatches(const std::string& host) const {
    // A browser leaves out the scheme's default port: "127.0.0.1" names 127.0.0.1:80.
    const bool defaultPort = port_ == "80";
    // The name and the port the Host header gives (an IPv6 literal keeps its brackets).
    const size_t colon = host.rfind(':');
    const bool hasPort = colon != std::string::npos && host.find(']', colon) == std::string::npos;
    const std::string name = hasPort ? host.substr(0, colon) : host;
    if (hasPort ? host.substr(colon + 1) != port_ : !defaultPort) return false;
    if (wildcard_) return IsIpLiteral(name);
    return name == hostName_ || (loopback_ && name == "localhost");
}

std::string ViewAccess::Refusal(const std::string& host, const std::string& token) const {
    if (!HostMatches(host))
        return "refused: the request names the host \"" + host + "\", this live view answers only to " +
               (wildcard_ ? "an IP address with port " + port_ : authority_);
    if (token.empty()) return "refused: the request carries no token; open the address zikhost printed at its start";
    if (!SameText(token, token_)) return "refused: the token is not the one zikhost printed at its start";
    return "";
}

std::string ViewAccess::Url() const { return "http://" + authority_ + "/?token=" + token_; }

}  // namespace zikhost
