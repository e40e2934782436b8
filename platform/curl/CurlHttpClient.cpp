#include "CurlHttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <thread>

namespace ts {
namespace {

struct Job {
  std::uint64_t id = 0;
  std::string url;
  HttpLimits limits;
  std::weak_ptr<const void> alive;
  int redirects = 0;
};

// One transfer in the multi handle; the address may be a redirect's.
struct Transfer {
  Job job;
  CURL* easy = nullptr;
  std::string body;
  bool tooLarge = false;
};

// libcurl's write callback: returning fewer bytes than given aborts the transfer. With a limit of
// 1000 and 900 bytes held, a piece of 100 is kept and one of 200 is refused. tooLarge lets end()
// tell this from other write errors; it stays false when the request was cancelled.
std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  // Counted as the bytes arrive: a body longer than announced is cut here.
  if (t->body.size() + n > t->job.limits.maxBytes || t->job.alive.expired()) {
    t->tooLarge = !t->job.alive.expired();
    return 0;  // ends the transfer with a write error
  }
  t->body.append(data, n);
  return n;
}

// Global setup has to precede other libcurl use, and call_once keeps several clients from
// repeating it.
void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

struct CurlHttpClient::Impl {
  CurlHttpClient* owner = nullptr;  // non-owning: the client owns this
  CURLM* multi = nullptr;
  std::thread worker;
  std::mutex lock;
  std::deque<Job> queued;       // guarded by lock
  bool stopping = false;        // guarded by lock
  // A list because libcurl keeps each Transfer's address, as private data and for onBody; elements
  // must not move when others are added or erased.
  std::list<Transfer> running;  // worker thread only

  void run();
  void begin(Job job);
  void end(Transfer& t, CURLcode code);
  void dropCancelled();
};

void CurlHttpClient::Impl::begin(Job job) {
  running.push_back(Transfer{std::move(job), curl_easy_init(), {}, false});
  Transfer& t = running.back();
  if (!t.easy) {
    owner->finish(t.job.id, false, "cannot start a download");
    running.pop_back();
    return;
  }
  const HttpLimits& l = t.job.limits;
  curl_easy_setopt(t.easy, CURLOPT_URL, t.job.url.c_str());
  curl_easy_setopt(t.easy, CURLOPT_PRIVATE, &t);
  curl_easy_setopt(t.easy, CURLOPT_NOSIGNAL, 1L);
  // A transfer that ends (cancelled, timed out, the client going as the game
  // leaves) while its name lookup hangs leaves the lookup to itself instead
  // of waiting for it: the worker, and leaving the game, never wait on a
  // name server (each such lookup keeps a few hundred bytes until it ends).
  curl_easy_setopt(t.easy, CURLOPT_QUICK_EXIT, 1L);
  curl_easy_setopt(t.easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(t.easy, CURLOPT_FOLLOWLOCATION, 0L);  // followed here, each address checked
  curl_easy_setopt(t.easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(t.easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(t.easy, CURLOPT_TIMEOUT_MS, l.timeoutMs);
  curl_easy_setopt(t.easy, CURLOPT_CONNECTTIMEOUT_MS, std::min(l.connectTimeoutMs, l.timeoutMs));
  curl_easy_setopt(t.easy, CURLOPT_LOW_SPEED_LIMIT, l.lowSpeedBytesPerSecond);
  curl_easy_setopt(t.easy, CURLOPT_LOW_SPEED_TIME, l.lowSpeedSeconds);
  curl_easy_setopt(t.easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(l.maxBytes));
  curl_easy_setopt(t.easy, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
  curl_easy_setopt(t.easy, CURLOPT_USERAGENT, "TightSpot/1");
  curl_easy_setopt(t.easy, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(t.easy, CURLOPT_WRITEDATA, &t);
  curl_multi_add_handle(multi, t.easy);
}

void CurlHttpClient::Impl::end(Transfer& t, CURLcode code) {
  long status = 0;
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
  const char* location = nullptr;
  curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_URL, &location);
  // Copied because the string belongs to the easy handle and is freed with it below.
  const std::string next = location ? location : "";
  curl_multi_remove_handle(multi, t.easy);
  curl_easy_cleanup(t.easy);
  // Marks the handle as released, so no later cleanup touches it again.
  t.easy = nullptr;
  if (t.job.alive.expired()) return;
  if (code != CURLE_OK) {
    owner->finish(t.job.id, false,
                  t.tooLarge || code == CURLE_FILESIZE_EXCEEDED
                      ? "larger than " + std::to_string(t.job.limits.maxBytes) + " bytes"
                      : curl_easy_strerror(code));
    return;
  }
  if (status >= 300 && status < 400) {
    if (next.empty()) {
      owner->finish(t.job.id, false, "a redirect without an address");
    } else if (t.job.redirects >= t.job.limits.maxRedirects) {
      owner->finish(t.job.id, false, "too many redirects");
    } else if (!isDownloadUrl(next)) {
      owner->finish(t.job.id, false, "a redirect to a refused address");
    } else {
      // A fresh Transfer carries the raised count on; the old one stays in the list until run()
      // erases it.
      Job job = t.job;
      job.url = next;
      ++job.redirects;
      begin(std::move(job));
    }
    return;
  }
  if (status < 200 || status >= 300) {
    owner->finish(t.job.id, false, "HTTP status " + std::to_string(status));
    return;
  }
  owner->finish(t.job.id, true, std::move(t.body));
}

// Transfers nobody waits for any more stop at once.
void CurlHttpClient::Impl::dropCancelled() {
  for (auto it = running.begin(); it != running.end();) {
    if (it->easy && it->job.alive.expired()) {
      curl_multi_remove_handle(multi, it->easy);
      curl_easy_cleanup(it->easy);
      it = running.erase(it);
    } else {
      ++it;
    }
  }
}

void CurlHttpClient::Impl::run() {
  for (;;) {
    std::deque<Job> jobs;
    {
      const std::lock_guard<std::mutex> hold(lock);
      if (stopping) break;
      // Swapped out under the lock so that start() need not wait while transfers are set up.
      jobs.swap(queued);
    }
    for (Job& job : jobs) begin(std::move(job));
    int active = 0;
    curl_multi_perform(multi, &active);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      Transfer* t = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
      // Read before end(), since removing the easy handle invalidates the message.
      const CURLcode code = msg->data.result;
      if (!t) continue;
      end(*t, code);
      // Matched by address, as end() may have appended a redirect's transfer behind this one.
      running.remove_if([t](const Transfer& r) { return &r == t; });
    }
    dropCancelled();
    // Wakes for network activity, a new request, the end of the client, or
    // after a short while to notice cancelled requests.
    curl_multi_poll(multi, nullptr, 0, running.empty() ? 1000 : 100, nullptr);
  }
  // On shutdown, unfinished transfers are released without a result, as are jobs still queued.
  for (Transfer& t : running) {
    if (!t.easy) continue;
    curl_multi_remove_handle(multi, t.easy);
    curl_easy_cleanup(t.easy);
  }
  running.clear();
}

CurlHttpClient::CurlHttpClient() : impl_(std::make_unique<Impl>()) {
  initCurlOnce();
  impl_->owner = this;
  impl_->multi = curl_multi_init();
  // Started last, because run() uses owner and multi. Without a multi handle there is no worker,
  // and start() reports the failure itself.
  if (impl_->multi) impl_->worker = std::thread([impl = impl_.get()] { impl->run(); });
}

CurlHttpClient::~CurlHttpClient() {
  {
    const std::lock_guard<std::mutex> hold(impl_->lock);
    impl_->stopping = true;
  }
  // Ends the worker's poll early, which could otherwise sleep for up to a second. The join must
  // come before the multi handle is cleaned up, as the worker uses it until it exits.
  if (impl_->multi) curl_multi_wakeup(impl_->multi);
  if (impl_->worker.joinable()) impl_->worker.join();
  if (impl_->multi) curl_multi_cleanup(impl_->multi);
}

void CurlHttpClient::start(std::uint64_t id, const std::string& url, const HttpLimits& limits,
                           std::weak_ptr<const void> alive) {
  if (!impl_->multi) {
    finish(id, false, "downloads are not available");
    return;
  }
  {
    const std::lock_guard<std::mutex> hold(impl_->lock);
    impl_->queued.push_back(Job{id, url, limits, std::move(alive), 0});
  }
  // One of the few multi calls allowed from another thread. A wakeup sent before the worker polls
  // is remembered, so the new job does not wait out the timeout.
  curl_multi_wakeup(impl_->multi);
}

}  // namespace ts
