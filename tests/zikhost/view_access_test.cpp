// The live view's Host check: the names a browser gives the listening address pass, with and
// without the default port, and `localhost` for a loopback address; other names and ports do not.
#include <gtest/gtest.h>

#include "tools/zikhost/view/view_access.h"

namespace {

// The token test below cuts and extends this by position and relies on its length of 32
// characters.
const char* const kToken = "0123456789abcdef0123456789abcdef";

// The right token goes with each row, so only the Host header can cause a refusal.
TEST(ViewAccess, TheHostHeaderNamesTheListeningAddress) {
    struct Row {
        const char* address;
        uint16_t port;
        const char* host;
        bool passes;
    };
    const Row rows[] = {
        {"127.0.0.1", 8080, "127.0.0.1:8080", true},
        {"127.0.0.1", 8080, "localhost:8080", true},
        {"127.0.0.1", 8080, "127.0.0.1", false},  // port 80
        {"127.0.0.1", 8080, "127.0.0.1:80", false},
        {"127.0.0.1", 8080, "rebound.test:8080", false},
        {"127.0.0.1", 8080, "", false},
        {"127.0.0.1", 80, "127.0.0.1", true},
        {"127.0.0.1", 80, "127.0.0.1:80", true},
        {"127.0.0.1", 80, "localhost", true},
        {"127.0.0.1", 80, "rebound.test", false},
        {"::1", 8080, "[::1]:8080", true},
        {"::1", 8080, "localhost:8080", true},
        {"::1", 80, "[::1]", true},
        {"::1", 8080, "[::1]", false},
        {"192.168.7.2", 8080, "192.168.7.2:8080", true},
        {"192.168.7.2", 8080, "localhost:8080", false},  // not a loopback address
        {"0.0.0.0", 8080, "127.0.0.1:8080", true},
        {"0.0.0.0", 8080, "[::1]:8080", true},
        {"0.0.0.0", 8080, "rebound.test:8080", false},
        {"0.0.0.0", 8080, "127.0.0.1:8081", false},
        {"::", 8080, "[::1]:8080", true},
        {"::", 8080, "127.0.0.1:8080", true},
        {"::", 8080, "rebound.test:8080", false},
        {"::", 80, "127.0.0.1", true},
    };
    for (const Row& row : rows) {
        const zikhost::ViewAccess access(row.address, row.port, kToken);
        // Refusal returns the reason as text, and an empty text means that the request may pass.
        EXPECT_EQ(access.Refusal(row.host, kToken).empty(), row.passes)
            << row.address << ":" << row.port << " asked as \"" << row.host << "\"";
    }
}

// The host is right throughout, so only the token decides.
TEST(ViewAccess, OnlyTheWholeTokenPasses) {
    const zikhost::ViewAccess access("127.0.0.1", 8080, kToken);
    const std::string token = kToken;
    // The wrong tokens are empty, a prefix, a suffix, one character short, one too long, and of
    // the right length with other content. A comparison of only the common part or only the length
    // would let one of them through.
    for (const std::string& wrong :
         {std::string(), token.substr(0, 1), token.substr(1), token.substr(0, 31), token + "0", std::string(32, '0')})
        EXPECT_FALSE(access.Refusal("127.0.0.1:8080", wrong).empty()) << "\"" << wrong << "\"";
    // Shows that the refusals above come from the tokens and not from a check that refuses
    // everything.
    EXPECT_EQ(access.Refusal("127.0.0.1:8080", token), "");
}

}  // namespace
