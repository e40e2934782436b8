/*
 * Decides which addresses may be downloaded and carries each outcome back to the game's thread.
 * get() files the request under a new id and passes that id to start(), or queues a failure itself
 * when the address is refused. finish() only appends to a locked queue; deliver() empties the
 * queue, matches ids to requests and emits their signals.
 */
#include "Http.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "Picture.h"

namespace ts {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// "host" of "scheme://host:port/path", brackets kept for IPv6.
std::string_view authority(std::string_view url) {
  const auto start = url.find("://");
  if (start == std::string_view::npos) return {};
  url.remove_prefix(start + 3);
  return url.substr(0, url.find_first_of("/?#"));
}

std::string_view hostOf(std::string_view auth) {
  // "[::1]:8080" gives "[::1]". Without a closing bracket find() returns npos, npos + 1 wraps to
  // 0, and isDownloadUrl() refuses the empty host.
  if (!auth.empty() && auth.front() == '[') return auth.substr(0, auth.find(']') + 1);
  return auth.substr(0, auth.find(':'));
}

}  // namespace

bool isDownloadUrl(std::string_view url) {
  if (url.empty() || url.size() > 2048) return false;
  if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; })) return false;
  const std::string head = lower(url.substr(0, 8));
  const bool https = head.rfind("https://", 0) == 0, http = head.rfind("http://", 0) == 0;
  if (!https && !http) return false;
  const std::string_view auth = authority(url);
  if (auth.empty() || auth.find('@') != std::string_view::npos) return false;
  const std::string host = lower(hostOf(auth));
  if (host.empty()) return false;
  return https || host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

std::string urlPath(std::string_view url) {
  const auto start = url.find("://");
  if (start == std::string_view::npos) return {};
  url.remove_prefix(start + 3);
  const auto slash = url.find_first_of("/?#");
  if (slash == std::string_view::npos || url[slash] != '/') return "/";
  url.remove_prefix(slash);
  return std::string(url.substr(0, url.find_first_of("?#")));
}

HttpRequestHandle HttpClient::get(const std::string& url, const HttpLimits& limits) {
  auto request = std::make_shared<HttpRequest>(url);
  const std::uint64_t id = nextId_++;
  // Filed before the address check, so that a refusal also finds its request in deliver(). The
  // map's weak reference does not keep the request alive.
  pending_[id] = request;
  if (!isDownloadUrl(url))
    finish(id, false, "not an https address (nor http to this machine)");
  else
    start(id, url, limits, std::weak_ptr<const void>(request));
  return request;
}

HttpRequestHandle HttpClient::getText(const std::string& url) {
  return get(url, HttpLimits{});
}

HttpRequestHandle HttpClient::getBytes(const std::string& url) {
  HttpLimits limits;
  limits.maxBytes = MAX_PICTURE_BYTES;
  return get(url, limits);
}

void HttpClient::finish(std::uint64_t id, bool ok, std::string bodyOrError) {
  const std::lock_guard<std::mutex> hold(arrivedLock_);
  arrived_.push_back(Outcome{id, ok, std::move(bodyOrError)});
}

void HttpClient::deliver() {
  std::vector<Outcome> arrived;
  {
    // Swapped out so that handlers run without the lock: one that calls get() may reach finish(),
    // which would block on the same mutex.
    const std::lock_guard<std::mutex> hold(arrivedLock_);
    arrived.swap(arrived_);
  }
  for (Outcome& o : arrived) {
    auto it = pending_.find(o.id);
    if (it == pending_.end()) continue;
    HttpRequestHandle request = it->second.lock();
    // Erased before emitting, as a handler may change the map through get(). The local handle
    // keeps the request alive while its handlers run.
    pending_.erase(it);
    if (!request) continue;  // cancelled
    request->done_ = true;
    if (o.ok)
      request->completed.emit(o.data);
    else
      request->failed.emit(o.data);
  }
  // Forgets cancelled requests whose outcome has not come; a later finish() for such an id is
  // skipped above.
  std::erase_if(pending_, [](const auto& entry) { return entry.second.expired(); });
}

int HttpClient::inFlight() const {
  return static_cast<int>(
      std::count_if(pending_.begin(), pending_.end(), [](const auto& e) { return !e.second.expired(); }));
}

void DirectoryHttpClient::start(std::uint64_t id, const std::string& url, const HttpLimits& limits,
                                std::weak_ptr<const void>) {
  requested_.push_back(url);
  const std::string path = urlPath(url);
  const bool plain = std::all_of(path.begin(), path.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_';
  });
  if (!plain || path.find("..") != std::string::npos) {
    finish(id, false, "no such file");
    return;
  }
  std::ifstream in(std::filesystem::path(root_) / path.substr(1), std::ios::binary);
  if (!in || std::filesystem::is_directory(std::filesystem::path(root_) / path.substr(1))) {
    finish(id, false, "no such file");
    return;
  }
  // One byte over the cap tells the cases apart: with a cap of 100, a file of 100 bytes reads 100
  // and passes, a longer one reads 101 and fails.
  std::string body(limits.maxBytes + 1, '\0');
  in.read(body.data(), static_cast<std::streamsize>(body.size()));
  body.resize(static_cast<std::size_t>(in.gcount()));
  if (body.size() > limits.maxBytes)
    finish(id, false, "larger than " + std::to_string(limits.maxBytes) + " bytes");
  else
    finish(id, true, std::move(body));
}

}  // namespace ts
