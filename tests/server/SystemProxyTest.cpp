// The proxy a request takes from a proxy setting as Windows keeps it: one
// proxy for every scheme or one per scheme, and the exceptions.
#include <gtest/gtest.h>

#include <string>

#include "CSystemProxy.h"

namespace {

TEST(SystemProxyTest, ProxyForARequest_followsTheSchemeEntriesAndTheExceptions) {
    const struct {
        const char* proxies;
        const char* exceptions;
        const char* url;
        const char* proxy;  // "" goes direct
    } cases[] = {
        {"", "", "http://quelby.net/x", ""},
        {"127.0.0.1:3128", "", "http://quelby.net/x", "127.0.0.1:3128"},
        {"127.0.0.1:3128", "", "https://quelby.net/x", "127.0.0.1:3128"},
        {"http=web:80;https=secure:443", "", "https://quelby.net/x", "secure:443"},
        {"http=web:80 https=secure:443", "", "http://quelby.net/x", "web:80"},
        {"HTTP=web:80", "", "http://quelby.net/x", "web:80"},
        // Windows sends HTTPS direct when only HTTP has a proxy.
        {"http=web:80", "", "https://quelby.net/x", ""},
        {"ftp=files:21;socks=socks:1080", "", "https://quelby.net/x", "socks4://socks:1080"},
        {"proxy:8080", "<local>", "http://intranet/x", ""},
        {"proxy:8080", "<local>", "http://quelby.net/x", "proxy:8080"},
        {"proxy:8080", "<local>", "http://[::1]:8080/x", "proxy:8080"},
        {"proxy:8080", "*.quelby.net", "https://www.QUELBY.net:8443/x", ""},
        {"proxy:8080", "*.quelby.net", "https://quelby.net/x", "proxy:8080"},
        {"proxy:8080", "10.*; 192.168.1.5", "http://10.1.2.3/x", ""},
        {"proxy:8080", "10.*; 192.168.1.5", "http://192.168.1.50/x", "proxy:8080"},
        {"proxy:8080", "quelby.net:8443", "https://quelby.net:8443/x", ""},
        {"proxy:8080", "quelby.net", "http://pilot:secret@quelby.net/x", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.proxies) + " | " + c.exceptions + " | " + c.url);
        EXPECT_EQ(CSystemProxy::choose(c.proxies, c.exceptions, c.url), c.proxy);
    }
}

}  // namespace
