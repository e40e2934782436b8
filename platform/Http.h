#pragma once
// HTTP downloads: a GET of a text document (the promotion feed) or of bytes
// (its pictures). The game starts a download and subscribes to its request's
// `completed` and `failed` signals; exactly one of them is emitted, later, on
// the game's thread, when the game loop calls deliver() between two frames
// (never inside get()). No frame ever waits on the network.
//
// Every download is held to limits: a size cap counted as the bytes arrive
// (a body longer than it announced is cut at the cap and fails), a time cap,
// a low-speed limit (a trickling body ends), and at most a few redirects,
// each checked like the first address. Only https is fetched, and plain http
// to this machine's loopback address (local sample servers); every other
// address or scheme fails without a connection being made.
//
// A request lives as long as the caller holds its handle; dropping the handle
// cancels the download and nothing is emitted.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Signal.h"

namespace ts {

inline constexpr std::size_t MAX_FEED_BYTES = 256u << 10;  // 256 KiB

struct HttpLimits {
  std::size_t maxBytes = MAX_FEED_BYTES;
  long timeoutMs = 10000;  // the whole download
  long connectTimeoutMs = 5000;
  long lowSpeedBytesPerSecond = 512;  // slower than this ...
  long lowSpeedSeconds = 4;           // ... for this long ends the download
  int maxRedirects = 3;
};

// https to any host, or http to 127.0.0.1, [::1] or localhost; no spaces or
// control characters, no user name or password in the address.
bool isDownloadUrl(std::string_view url);

class HttpRequest {
 public:
  explicit HttpRequest(std::string url) : url_(std::move(url)) {}
  const std::string& url() const { return url_; }
  Signal<const std::string&> completed;  // the body
  Signal<const std::string&> failed;     // what went wrong, for messages
  bool done() const { return done_; }

 private:
  friend class HttpClient;
  std::string url_;
  bool done_ = false;
};

using HttpRequestHandle = std::shared_ptr<HttpRequest>;

class HttpClient {
 public:
  virtual ~HttpClient() = default;

  HttpRequestHandle get(const std::string& url, const HttpLimits& limits);
  // The feed: at most MAX_FEED_BYTES.
  HttpRequestHandle getText(const std::string& url);
  // A picture: at most MAX_PICTURE_BYTES (Picture.h).
  HttpRequestHandle getBytes(const std::string& url);

  // Emits what has arrived since the last call, in order of arrival. Game
  // thread only.
  void deliver();
  // Downloads started, still wanted, and not yet delivered.
  int inFlight() const;

 protected:
  // Starts the download; the implementation calls finish(id, ...) once, from
  // any thread, and may stop early once `alive` has expired.
  virtual void start(std::uint64_t id, const std::string& url, const HttpLimits& limits,
                     std::weak_ptr<const void> alive) = 0;
  // Thread-safe: queues the outcome for the next deliver().
  void finish(std::uint64_t id, bool ok, std::string bodyOrError);

 private:
  struct Outcome {
    std::uint64_t id;
    bool ok;
    std::string data;
  };
  std::uint64_t nextId_ = 1;
  std::map<std::uint64_t, std::weak_ptr<HttpRequest>> pending_;  // game thread only
  std::mutex arrivedLock_;
  std::vector<Outcome> arrived_;  // guarded by arrivedLock_
};

// Serves downloads from files under a directory, for tests and offline runs:
// the path of the address (without its query) names a file below `root`. The
// address rules and the size cap hold as for real downloads; a missing file
// fails. Outcomes arrive at once, to be emitted at the next deliver().
class DirectoryHttpClient : public HttpClient {
 public:
  explicit DirectoryHttpClient(std::string root) : root_(std::move(root)) {}
  // Every address fetched, in order.
  const std::vector<std::string>& requested() const { return requested_; }

 protected:
  void start(std::uint64_t id, const std::string& url, const HttpLimits& limits,
             std::weak_ptr<const void> alive) override;

 private:
  std::string root_;
  std::vector<std::string> requested_;
};

// The address without scheme and host: "/a/b.png" of "https://h:1/a/b.png?x".
std::string urlPath(std::string_view url);

}  // namespace ts
