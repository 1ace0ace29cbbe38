#include "foundation/net/UrlSession.hpp"

#include <signal.h>
#include <sys/resource.h>

#include <fstream>
#include <iterator>
#include <latch>
#include <mutex>

#include "tests/foundation/UrlSessionFixture.hpp"

namespace karvex::foundation {
namespace {

using namespace std::string_literals;
using testing::ElementsAre;
using testing::MatchesRegex;
using testing::StartsWith;
using Connection = LoopbackServer::Connection;

class UrlSessionTest : public UrlSessionFixture<SystemRuntime> {};

/// Gives every request the same answer.
LoopbackServer::Handler always(std::string text) {
  return [text = std::move(text)](Connection& connection) {
    while (!connection.readRequest().empty() && connection.write(text)) {
    }
  };
}

/// Sends the beginning, and then the same piece for ever.
LoopbackServer::Handler endless(std::string begin, std::string piece) {
  return [begin = std::move(begin), piece = std::move(piece)](Connection& connection) {
    connection.readRequest();
    connection.write(begin);
    while (connection.write(piece)) {
    }
  };
}

std::string contentOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::filesystem::perms permissionsOf(const std::filesystem::path& path) {
  return std::filesystem::status(path).permissions();
}

TEST_F(UrlSessionTest, RequestsArriveByteForByteAndTellNothingElse) {
  std::string arrived;
  const LoopbackServer server([&arrived](Connection& connection) {
    arrived = connection.readRequest();
    connection.write(answer(200, ""));
  });
  const auto usual =
      "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\nUser-Agent: Karvex\r\nAccept: */*\r\n";
  const auto binary = "\0\xff\r\n%&"s;
  const auto form = "Content-Type: application/x-www-form-urlencoded\r\n"s;
  const struct {
    UrlRequest request;
    std::string expected;
  } cases[] = {
      {{.url = "/list.php?a=%20b"}, "GET /list.php?a=%20b HTTP/1.1\r\n" + usual + "\r\n"},
      {{.url = "/", .method = "HEAD"}, "HEAD / HTTP/1.1\r\n" + usual + "\r\n"},
      {{.url = "/p", .method = "POST", .body = "A=b%20c&D="},
       "POST /p HTTP/1.1\r\n" + usual + "Content-Length: 10\r\n" + form + "\r\nA=b%20c&D="},
      {{.url = "/p", .method = "POST"},
       "POST /p HTTP/1.1\r\n" + usual + "Content-Length: 0\r\n" + form + "\r\n"},
      {{.url = "/p",
        .method = "PUT",
        .headers = {{"Content-Type", "application/octet-stream"}, {"X-Empty", ""}, {"X-Text", "\xc3\xa9; b"}},
        .body = binary},
       "PUT /p HTTP/1.1\r\n" + usual +
           "Content-Type: application/octet-stream\r\nX-Empty:\r\nX-Text: \xc3\xa9; b\r\nContent-Length: "
           "6\r\n\r\n" +
           binary},
  };
  for (auto [request, expected] : cases) {
    request.url = server.url(request.url);
    EXPECT_EQ(send(request).error, "");
    EXPECT_EQ(arrived, expected);
  }
}

TEST_F(UrlSessionTest, ALargeBodyArrivesWholeAndWithoutAskingForLeave) {
  std::string body(3'000'000, 'x');
  for (std::size_t at = 0; at < body.size(); ++at) {
    body[at] = static_cast<char>(at * 31 % 251);
  }
  bool isWhole = false;
  bool asksForLeave = true;
  const LoopbackServer server([&](Connection& connection) {
    const auto request = connection.readRequest();
    isWhole = request.ends_with("\r\n\r\n" + body);
    asksForLeave = request.find("Expect:") != std::string::npos;
    connection.write(answer(200, "done"));
  });
  const auto outcome = send({.url = server.url("/"), .method = "POST", .body = body});
  ASSERT_TRUE(outcome.value) << outcome.error;
  EXPECT_EQ(outcome.value->body, "done");
  EXPECT_TRUE(isWhole);
  EXPECT_FALSE(asksForLeave);
}

TEST_F(UrlSessionTest, AnyStatusIsAnAnswer) {
  for (const int status : {200, 301, 404, 500, 999}) {
    const LoopbackServer server(always(answer(status, "a body\n\0with more"s)));
    const auto outcome = get("http://user:secret@127.0.0.1:" + std::to_string(server.port()) + "/a?b");
    ASSERT_TRUE(outcome.value) << outcome.error;
    EXPECT_EQ(outcome.value->status, status);
    EXPECT_EQ(outcome.value->url, server.url("/a?b"));
    EXPECT_EQ(outcome.value->body, "a body\n\0with more"s);
    EXPECT_EQ(outcome.value->description(), server.url("/a?b") + " answered " + std::to_string(status));
  }
}

TEST_F(UrlSessionTest, WhatCannotBeSentFailsWithAClearText) {
  std::uint16_t nobodysPort = 0;
  {
    const LoopbackServer gone(always(""));
    nobodysPort = gone.port();
  }
  const struct {
    UrlRequest request;
    const char* expected;
  } cases[] = {
      {{.url = "http://127.0.0.1:" + std::to_string(nobodysPort)},
       "127.0.0.1: Failed to connect to 127.0.0.1 port .*"},
      {{.url = "http://user:secret@example.invalid/"},
       "example.invalid: Could not resolve host: example.invalid"},
      {{.url = "ab/c.hex"}, "The address doesn't begin with http:// or https://: ab/c.hex"},
      {{.url = "ftp://a:secret@example.com/b"},
       "example.com: The address doesn't begin with http:// or https://: example.com/b"},
      {{.url = "file:///etc/passwd"},
       "The address doesn't begin with http:// or https://: file:///etc/passwd"},
      {{.url = "http://127.0.0.1/a b"}, ".*Not a valid address: http://127.0.0.1/a b"},
      {{.url = "http://a\r\nb"}, "Not a valid address: http://a  b"},
      {{.url = ""}, "Not a valid address: "},
      {{.url = "http://127.0.0.1:99999/"}, ".*(URL|[Pp]ort).*"},
      {{.url = "http://127.0.0.1/", .method = "GET /x HTTP/1.1\r\nA:"},
       "127.0.0.1: The request's method or .*"},
      {{.url = "http://127.0.0.1/", .headers = {{"A", "b\r\nC: d"}}},
       "127.0.0.1: The request's method or .*"},
      {{.url = "http://127.0.0.1/", .headers = {{"A: b\n", "c"}}}, "127.0.0.1: The request's method or .*"},
      {{.url = "http://127.0.0.1/" + std::string(1000, '%')},
       "127.0.0.1: Not a valid address: http.*%%\\.\\.\\."},
  };
  for (const auto& [request, expected] : cases) {
    const auto outcome = send(request);
    EXPECT_FALSE(outcome.value);
    EXPECT_THAT(outcome.error, MatchesRegex(expected));
    EXPECT_LE(outcome.error.size(), 300U);
  }
}

TEST_F(UrlSessionTest, AServerThatMisbehavesIsAFailureAndLeavesNoFile) {
  const struct {
    const char* expected;
    LoopbackServer::Handler handler;
  } cases[] = {
      {"Empty reply from server", [](Connection& connection) { connection.readRequest(); }},
      {"Recv failure: Connection reset by peer",
       [](Connection& connection) {
         connection.readRequest();
         connection.reset();
       }},
      {"transfer closed with 90 bytes remaining to read",
       [](Connection& connection) {
         connection.readRequest();
         connection.write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789");
       }},
      {"transfer closed with outstanding read data remaining",
       [](Connection& connection) {
         connection.readRequest();
         connection.write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n01234\r\n");
       }},
      {"Received HTTP/0.9 when not allowed", always("something else\n")},
      {"", endless("HTTP/1.1 200 OK\r\nX: ", "a long header without an end")},
      {"", endless("HTTP/1.1 200 OK\r\n", "X: one of many headers\r\n")},
      {"", endless("", "HTTP/1.1 103 Early Hints\r\nX: not yet\r\n\r\n")},
  };
  for (const auto& [expected, handler] : cases) {
    const LoopbackServer server(handler);
    UrlSession session(runtime);
    EXPECT_THAT(await(session.send({.url = server.url("/")})).error, StartsWith("127.0.0.1: "s + expected));
    EXPECT_THAT(await(session.download(server.url("/"))).error, StartsWith("127.0.0.1: "s + expected));
    EXPECT_EQ(filesLeft(), 0);
  }
}

TEST_F(UrlSessionTest, TooMuchIsStoppedAtTheLimit) {
  const TransferPolicy policy{.largestAnswer = 1000, .largestDownload = 1000};
  const auto chunk = "3e8\r\n" + std::string(1000, 'x') + "\r\n";
  const auto chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"s;
  const struct {
    const char* what;
    bool isEnough;
    LoopbackServer::Handler handler;
  } cases[] = {
      {"just as much as may be", true, always(answer(200, std::string(1000, 'x')))},
      {"in chunks", true, always(chunked + chunk + "0\r\n\r\n")},
      {"one byte more", false, always(answer(200, std::string(1001, 'x')))},
      {"one byte more in chunks", false, always(chunked + chunk + "1\r\ny\r\n0\r\n\r\n")},
      {"a length that is too large", false, always("HTTP/1.1 200 OK\r\nContent-Length: 1001\r\n\r\n")},
      {"chunks without an end", false, endless(chunked, chunk)},
      {"no length and no end", false, endless("HTTP/1.1 200 OK\r\n\r\n", chunk)},
      {"a redirect without an end", false,
       endless("HTTP/1.1 302 Found\r\nLocation: /b\r\nTransfer-Encoding: chunked\r\n\r\n", chunk)},
  };
  for (const auto& [what, isEnough, handler] : cases) {
    const LoopbackServer server(handler);
    UrlSession session(runtime, policy);
    const auto sent = await(session.send({.url = server.url("/")}));
    const auto fetched = await(session.download(server.url("/")));
    const auto* expected = isEnough ? "" : "127.0.0.1: The answer is larger than the limit of 1000 bytes";
    EXPECT_EQ(sent.error, expected) << what;
    EXPECT_EQ(fetched.error, expected) << what;
    EXPECT_EQ(filesLeft(), isEnough ? 1 : 0) << what;
  }
}

/// Answers "/N" with a redirect to "/N-1", "/0" with "the end", and keeps what it was asked.
class RedirectingServer {
 public:
  std::string url(const std::string& path) const { return server_.url(path); }
  std::vector<std::string> asked() {
    const std::lock_guard lock(mutex_);
    return asked_;
  }

 private:
  void handle(Connection& connection) {
    for (auto request = connection.readRequest(); !request.empty(); request = connection.readRequest()) {
      {
        const std::lock_guard lock(mutex_);
        asked_.push_back(request.substr(0, request.find(" HTTP")) +
                         request.substr(request.find("\r\n\r\n") + 4));
      }
      const int left = std::stoi(request.substr(request.find('/') + 1));
      connection.write(left == 0
                           ? answer(200, "the end")
                           : answer(301, "not this", "Location: /" + std::to_string(left - 1) + "\r\n"));
    }
  }

  std::mutex mutex_;
  std::vector<std::string> asked_;
  const LoopbackServer server_{[this](Connection& connection) { handle(connection); }};
};

TEST_F(UrlSessionTest, RedirectsAreFollowedAsOftenAsThePolicySays) {
  RedirectingServer server;
  UrlSession session(runtime, {.mostRedirects = 2});
  const auto sent = await(session.send({.url = server.url("/2"), .method = "POST", .body = "form"}));
  ASSERT_TRUE(sent.value) << sent.error;
  EXPECT_EQ(sent.value->body, "the end");
  EXPECT_EQ(sent.value->url, server.url("/0"));
  EXPECT_THAT(server.asked(), ElementsAre("POST /2form", "GET /1", "GET /0"));
  const auto fetched = await(session.download(server.url("/2")));
  ASSERT_TRUE(fetched.value) << fetched.error;
  EXPECT_EQ(contentOf(*fetched.value), "the end");
  EXPECT_EQ(await(session.download(server.url("/3"))).error,
            "127.0.0.1: The server redirects more than 2 times");
  EXPECT_EQ(filesLeft(), 1);
}

TEST_F(UrlSessionTest, RedirectsToOtherSchemesAreRefused) {
  for (const auto* location :
       {"file:///etc/passwd", "ftp://127.0.0.1/a", "gopher://127.0.0.1/", "smb://127.0.0.1/"}) {
    const LoopbackServer server(always(answer(302, "", "Location: "s + location + "\r\n")));
    EXPECT_EQ(get(server.url("/")).error,
              "127.0.0.1: The server redirects to an address that is neither http:// nor https://");
  }
}

TEST_F(UrlSessionTest, TrailersCountAsTheRestDoes) {
  const LoopbackServer server([](Connection& connection) {
    connection.readRequest();
    connection.write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n");
    for (int i = 0; i < 100; ++i) {
      connection.write("T: " + std::string(1000, 'x').append("\r\n"));
    }
    connection.awaitEnd();
  });
  EXPECT_EQ(get(server.url("/"), {.largestAnswer = 50'000}).error,
            "127.0.0.1: The answer is larger than the limit of 50000 bytes");
}

TEST_F(UrlSessionTest, AProxyOfTheEnvironmentIsUsedUnlessThePolicySaysOtherwise) {
  const LoopbackServer server(always(answer(200, "the server")));
  const LoopbackServer proxy(always(answer(200, "the proxy")));
  unsetenv("no_proxy");
  unsetenv("NO_PROXY");
  setenv("http_proxy", proxy.url("").c_str(), 1);
  const auto through = get(server.url("/"));
  const auto past = get(server.url("/"), {.usesProxy = false});
  unsetenv("http_proxy");
  ASSERT_TRUE(through.value && past.value) << through.error << past.error;
  EXPECT_EQ(through.value->body, "the proxy");
  EXPECT_EQ(past.value->body, "the server");
}

TEST_F(UrlSessionTest, DownloadsArePrivateFilesThatGoWithTheSession) {
  const auto hex = ":00000001FF\r\n\0\xff"s;
  const LoopbackServer server([&hex](Connection& connection) {
    for (auto request = connection.readRequest(); !request.empty(); request = connection.readRequest()) {
      connection.write(request.starts_with("GET /empty") ? answer(200, "") : answer(404, hex));
    }
  });
  std::filesystem::path path;
  {
    UrlSession session(runtime);
    const auto file = await(session.download(server.url("/firmware.hex")));
    const auto empty = await(session.download(server.url("/empty")));
    ASSERT_TRUE(file.value) << file.error;
    ASSERT_TRUE(empty.value) << empty.error;
    path = *file.value;
    EXPECT_EQ(contentOf(path), hex);
    EXPECT_EQ(contentOf(*empty.value), "");
    EXPECT_NE(path, *empty.value);
    EXPECT_EQ(permissionsOf(path), std::filesystem::perms(0600));
    EXPECT_EQ(permissionsOf(path.parent_path()), std::filesystem::perms(0700));
    EXPECT_EQ(filesLeft(), 2);
  }
  EXPECT_FALSE(std::filesystem::exists(path.parent_path()));
}

TEST_F(UrlSessionTest, AFileThatCannotBeWrittenIsAFailure) {
  const LoopbackServer server(always(answer(200, std::string(100'000, 'x'))));
  UrlSession session(runtime);
  rlimit usual{};
  getrlimit(RLIMIT_FSIZE, &usual);
  auto* const usualHandler = signal(SIGXFSZ, SIG_IGN);
  const rlimit small{.rlim_cur = 50'000, .rlim_max = usual.rlim_max};
  setrlimit(RLIMIT_FSIZE, &small);
  const auto tooLarge = await(session.download(server.url("/")));
  setrlimit(RLIMIT_FSIZE, &usual);
  signal(SIGXFSZ, usualHandler);
  EXPECT_EQ(tooLarge.error, "127.0.0.1: The temporary file can't be written: File too large");
  EXPECT_EQ(filesLeft(), 0);

  setenv("TMPDIR", "/nowhere", 1);
  UrlSession homeless(runtime);
  EXPECT_THAT(await(homeless.download(server.url("/"))).error,
              StartsWith("127.0.0.1: The temporary file can't be "));
}

TEST_F(UrlSessionTest, TransfersRunBesideEachOther) {
  std::latch bothAreHere(2);
  const LoopbackServer server([&bothAreHere](Connection& connection) {
    const auto request = connection.readRequest();
    bothAreHere.arrive_and_wait();
    connection.write(answer(200, request.substr(0, 6)));
  });
  UrlSession session(runtime);
  Outcome<UrlResponse> outcomes[2];
  int areOver = 0;
  const auto run = [&](int number) -> Task<> {
    UrlRequest request;
    request.url = server.url("/" + std::to_string(number));
    co_await take(runtime, session.send(std::move(request)), outcomes[number]);
    if (++areOver == 2) {
      runtime.stopMain();
    }
  };
  spawn(runtime.mainQueue(), run(0));
  spawn(runtime.mainQueue(), run(1));
  runtime.runMain();
  for (int number = 0; number < 2; ++number) {
    ASSERT_TRUE(outcomes[number].value) << outcomes[number].error;
    EXPECT_EQ(outcomes[number].value->body, "GET /" + std::to_string(number));
  }
}

}  // namespace
}  // namespace karvex::foundation
