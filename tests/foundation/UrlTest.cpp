#include "foundation/net/Url.hpp"

#include <gtest/gtest.h>

#include <set>

namespace karvex::foundation {
namespace {

TEST(UrlTest, EveryCharacterThatAUriMayHaveAndNoOtherMakesAUrl) {
  const std::string_view allowed =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~:/?#[]@!$&'()*+,;=";
  const std::set<char> inUris(allowed.begin(), allowed.end());
  for (int code = 0; code < 256; ++code) {
    const auto character = static_cast<char>(code);
    EXPECT_EQ(isUrl(std::string("a") + character + "b"), inUris.contains(character)) << code;
  }
}

TEST(UrlTest, APercentSignNeedsTwoHexDigits) {
  for (const auto* good :
       {"%20", "a%7fb", "%aF%00", "ab/c.hex", "https://example.com/a%20b?c=d#e", "http://[::1]/"}) {
    EXPECT_TRUE(isUrl(good)) << good;
  }
  for (const auto* bad : {"", "%", "%2", "a%g0", "%0g", "%%20", "a b", "%2 0", "\xc3\xa9.hex", "a%20b\n"}) {
    EXPECT_FALSE(isUrl(bad)) << bad;
  }
}

TEST(UrlTest, OnlyHttpAndHttpsAreOfTheWeb) {
  for (const auto* web : {"http://a", "https://a", "HTTPS://A/", "hTTp://"}) {
    EXPECT_TRUE(isWebUrl(web)) << web;
  }
  for (const auto* other :
       {"", "ab/c.hex", "http:a", "http:/a", "ftp://a", "file:///a", "httpss://a", " http://a"}) {
    EXPECT_FALSE(isWebUrl(other)) << other;
  }
}

TEST(UrlTest, TheHostIsToldWithoutTheRest) {
  EXPECT_EQ(hostOf("https://user:secret@service.example.com:8443/a?b"), "service.example.com");
  EXPECT_EQ(hostOf("http://[::1]:80/"), "[::1]");
  EXPECT_EQ(hostOf("file:///etc/passwd"), "");
  EXPECT_EQ(hostOf("ab/c.hex"), "");
}

TEST(UrlTest, CredentialsGoAndTheRestStays) {
  EXPECT_EQ(withoutCredentials("https://user:secret@example.com:8443/a%20b?c=d"),
            "https://example.com:8443/a%20b?c=d");
  EXPECT_EQ(withoutCredentials("http://example.com/list.php"), "http://example.com/list.php");
  EXPECT_EQ(withoutCredentials("list.php"), "");
}

}  // namespace
}  // namespace karvex::foundation
