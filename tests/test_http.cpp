// Downloads: outcomes arrive only between frames, on the caller's thread;
// cancelled requests say nothing; and against a hostile server on this
// machine every cap holds: size, time, low speed, redirects and the address
// rule for each redirect.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netdb.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/Http.h"
#include "platform/curl/CurlHttpClient.h"
#include "support/LocalHttpServer.h"
#include "support/TempDir.h"

// Name lookups of this test binary: the C library's, except that a lookup of
// "stalled.invalid" waits (up to 20 s) until the test lets it go, as a lookup
// does when the network's name server does not answer.
std::atomic<bool> lookupStalled{false}, lookupReleased{false};

extern "C" int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints, struct addrinfo** res) {
  using Lookup = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
  static const auto real = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getaddrinfo"));
  if (node && std::string(node) == "stalled.invalid") {
    lookupStalled = true;
    for (int i = 0; i < 2000 && !lookupReleased; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    lookupStalled = false;
    return EAI_AGAIN;
  }
  return real(node, service, hints, res);
}

namespace {

struct Outcome {
  bool done = false, ok = false;
  std::string data;
  std::vector<ts::Subscription> subs;
  ts::HttpRequestHandle request;  // held: dropping it cancels
  void watch(ts::HttpRequestHandle r) {
    request = r;
    subs.push_back(r->completed.connect([this](const std::string& body) { done = true, ok = true, data = body; }));
    subs.push_back(r->failed.connect([this](const std::string& why) { done = true, ok = false, data = why; }));
  }
};

// Delivers until the outcome is in (or a generous real-time bound passes, so
// a broken limit fails the test instead of hanging it).
void await(ts::HttpClient& http, Outcome& o, int boundMs = 30000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  while (!o.done && std::chrono::steady_clock::now() < until) {
    http.deliver();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

TEST(DirectoryHttpClient, ServesFilesBetweenFramesOnly) {
  const TempDir tmp;
  const auto& dir = tmp.path;
  std::filesystem::create_directories(dir / "reclm");
  std::ofstream(dir / "reclm" / "mobilegames.xml") << "<root/>";
  std::ofstream(dir / "big.bin") << std::string(ts::MAX_FEED_BYTES + 1, 'x');
  ts::DirectoryHttpClient http(dir.string());

  Outcome feed, missing, escape, refused, big, cancelled;
  feed.watch(http.getText("https://promo.example/reclm/mobilegames.xml?4321"));
  missing.watch(http.getText("https://promo.example/nothing.xml"));
  escape.watch(http.getText("https://promo.example/../etc/passwd"));
  refused.watch(http.getText("file:///etc/passwd"));
  big.watch(http.getText("https://promo.example/big.bin"));
  cancelled.watch(http.getText("https://promo.example/reclm/mobilegames.xml"));
  cancelled.request.reset();
  EXPECT_FALSE(feed.done);  // nothing inside get()
  EXPECT_EQ(http.inFlight(), 5);
  http.deliver();
  EXPECT_TRUE(feed.ok);
  EXPECT_EQ(feed.data, "<root/>");
  for (Outcome* o : {&missing, &escape, &refused, &big}) {
    EXPECT_TRUE(o->done);
    EXPECT_FALSE(o->ok);
  }
  EXPECT_FALSE(cancelled.done);
  EXPECT_EQ(http.inFlight(), 0);
  // The refused address never reached the files.
  for (const auto& url : http.requested()) EXPECT_NE(url.rfind("file:", 0), 0u) << url;
}

// The hostile server: each path misbehaves in its own way.
void hostile(int fd, const std::string& path, const std::atomic<bool>& stopping) {
  using S = LocalHttpServer;
  if (path == "/feed.xml") {
    S::respond(fd, "200 OK", "<root/>");
  } else if (path == "/huge") {  // 10 MiB, honestly announced
    S::respond(fd, "200 OK", std::string(10u << 20, 'x'));
  } else if (path == "/liar") {  // announces little, sends on and on
    S::send(fd, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
    const std::string chunk(64 << 10, 'x');
    while (!stopping && S::send(fd, chunk)) {
    }
  } else if (path == "/trickle") {  // 10 bytes a second
    S::send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n");
    while (S::pause(stopping, 100) && S::send(fd, "x")) {
    }
  } else if (path == "/silent") {  // never answers
    S::pause(stopping, 60000);
  } else if (path == "/to-file") {
    S::respond(fd, "302 Found", "", "Location: file:///etc/passwd\r\n");
  } else if (path == "/to-elsewhere") {
    S::respond(fd, "302 Found", "", "Location: http://promo.example/feed.xml\r\n");
  } else if (path.rfind("/hop", 0) == 0) {  // /hopN redirects N more times, then to the feed
    const int n = std::stoi(path.substr(4));
    S::respond(fd, "302 Found", "",
               "Location: " + std::string(n > 1 ? "/hop" + std::to_string(n - 1) : "/feed.xml") + "\r\n");
  } else if (path == "/gone") {
    S::respond(fd, "404 Not Found", "no");
  } else {
    S::respond(fd, "500 Internal Server Error", "");
  }
}

TEST(CurlHttpClient, HoldsEveryCapAgainstAHostileServer) {
  LocalHttpServer server(hostile);
  ts::CurlHttpClient http;
  ts::HttpLimits quick;  // the real limits, shortened so the test is brief
  quick.timeoutMs = 1500;
  quick.lowSpeedSeconds = 1;
  quick.lowSpeedBytesPerSecond = 100;
  struct Case {
    const char* path;
    bool ok;
  };
  const Case cases[] = {
      {"/feed.xml", true}, {"/huge", false},         {"/liar", false}, {"/trickle", false}, {"/silent", false},
      {"/to-file", false}, {"/to-elsewhere", false}, {"/hop3", true},  {"/hop4", false},    {"/gone", false},
  };
  std::vector<Outcome> outcomes(std::size(cases));
  std::vector<ts::HttpRequestHandle> requests;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    requests.push_back(http.get(server.url(cases[i].path), quick));
    outcomes[i].watch(requests.back());
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].path);
    await(http, outcomes[i]);
    ASSERT_TRUE(outcomes[i].done);
    EXPECT_EQ(outcomes[i].ok, cases[i].ok) << outcomes[i].data;
    if (cases[i].ok) {
      EXPECT_EQ(outcomes[i].data, "<root/>");
    }
  }
  EXPECT_EQ(http.inFlight(), 0);
}

TEST(CurlHttpClient, RefusedConnectionsFailAndDroppedRequestsSayNothing) {
  ts::CurlHttpClient http;
  int port = 0;
  {
    LocalHttpServer closed([](int, const std::string&, const std::atomic<bool>&) {});
    port = closed.port();
  }  // nothing listens there any more
  Outcome refused;
  refused.watch(http.getText("http://127.0.0.1:" + std::to_string(port) + "/feed.xml"));
  await(http, refused);
  EXPECT_TRUE(refused.done);
  EXPECT_FALSE(refused.ok);

  LocalHttpServer server(hostile);
  Outcome dropped;
  dropped.watch(http.getText(server.url("/silent")));
  dropped.request.reset();
  EXPECT_EQ(http.inFlight(), 0);
  for (int i = 0; i < 20; ++i) {
    http.deliver();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(dropped.done);
}

// Leaving the game does not wait for a name lookup that hangs: the client
// goes while the lookup is still stalled.
TEST(CurlHttpClient, GoesAtOnceWhileANameLookupHangs) {
  Outcome feed;
  {
    ts::CurlHttpClient http;
    feed.watch(http.getText("https://stalled.invalid/reclm/mobilegames.xml"));
    for (int i = 0; i < 2000 && !lookupStalled; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(lookupStalled) << "the lookup began";
  }
  EXPECT_TRUE(lookupStalled) << "the client waited for the lookup to end";
  lookupReleased = true;
  for (int i = 0; i < 2000 && lookupStalled; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(feed.done) << "nothing is delivered once the client is gone";
}

}  // namespace
