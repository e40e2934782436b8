/*
 * Stands between the game and a concrete ad service. Each request goes through take(), which
 * counts and logs it and then says whether the service's own do... method may run. In the other
 * direction the service queues notices with post(), and deliverNotices() turns them into signals
 * later, so handlers do not run inside a request. Once release() has run, both ways are shut, but
 * the counting goes on.
 */
#include "AdService.h"

#include <array>

namespace ts {

namespace {

// Both name lists are indexed by the enum's value, so they must keep the order of Notice and
// Request.
constexpr std::array<const char*, 4> NOTICE_NAMES = {"received", "presented", "dismissed", "leftApplication"};
constexpr std::array<const char*, 6> REQUEST_NAMES = {"setAdUnitIds",     "showBanner",       "hideBanner",
                                                      "loadInterstitial", "showInterstitial", "release"};

}  // namespace

const char* toString(InterstitialState state) {
  switch (state) {
    case InterstitialState::None:
      return "none";
    case InterstitialState::Loading:
      return "loading";
    case InterstitialState::Ready:
      return "ready";
    case InterstitialState::Showing:
      return "showing";
  }
  return "none";
}

// Repeats of the newest request only raise its run's `times`, so a request made at every frame
// fills one slot.
bool AdService::take(Request request) {
  ++counts_[static_cast<std::size_t>(request)];
  LogRun* last = logSize_ > 0 ? &log_[(logStart_ + logSize_ - 1) % LOG_RUNS] : nullptr;
  if (last && last->request == request) {
    ++last->times;
  } else {
    // When full, the start moves on and the freed slot is written next: from start 0 and size 256
    // they become 1 and 255, and (1 + 255) % 256 is slot 0.
    if (logSize_ == LOG_RUNS) {
      // The oldest run goes to make room.
      logStart_ = (logStart_ + 1) % LOG_RUNS;
      --logSize_;
      ++logDropped_;
    }
    log_[(logStart_ + logSize_) % LOG_RUNS] = LogRun{request, 1};
    ++logSize_;
  }
  return !released_;
}

void AdService::setAdUnitIds(const std::string& bannerUnit, const std::string& interstitialUnit) {
  if (!take(Request::SetAdUnitIds)) return;
  bannerUnit_ = bannerUnit;
  interstitialUnit_ = interstitialUnit;
  doSetAdUnitIds(bannerUnit, interstitialUnit);
}

void AdService::showBanner(BannerSize size, BannerPosition position) {
  if (take(Request::ShowBanner)) doShowBanner(size, position);
}

void AdService::hideBanner() {
  if (take(Request::HideBanner)) doHideBanner();
}

void AdService::loadInterstitial() {
  if (take(Request::LoadInterstitial)) doLoadInterstitial();
}

void AdService::showInterstitial() {
  if (take(Request::ShowInterstitial)) doShowInterstitial();
}

void AdService::release() {
  if (!take(Request::Release)) return;
  doRelease();
  // Set after doRelease(), so a notice posted during it is still queued; clearing pending_ then
  // drops it.
  released_ = true;
  pending_.clear();
}

int AdService::requestCount(const std::string& request) const {
  for (std::size_t i = 0; i < REQUEST_KINDS; ++i)
    if (request == REQUEST_NAMES[i]) return counts_[i];
  return 0;
}

void AdService::post(Notice notice) {
  if (!released_) pending_.push_back(notice);
}

void AdService::deliverNotices() {
  if (pending_.empty()) return;
  // Both lists keep their room; a notice posted by a handler waits in
  // pending_ for the next delivery.
  std::vector<Notice> now = std::move(delivering_);
  now.clear();
  // The queued notices move to `now`, and pending_ gets the emptied list, so handlers can post
  // without disturbing the loop.
  now.swap(pending_);
  for (Notice n : now) {
    // A handler may release the service; what was queued after it goes too.
    if (released_) break;
    // Counted before the handlers run, so a dump made by one includes its own notice.
    ++delivered_[static_cast<std::size_t>(n)];
    switch (n) {
      case Notice::Received:
        interstitialReceived.emit();
        break;
      case Notice::Presented:
        interstitialPresented.emit();
        break;
      case Notice::Dismissed:
        interstitialDismissed.emit();
        break;
      case Notice::LeftApplication:
        leftApplication.emit();
        break;
    }
  }
  now.clear();
  delivering_ = std::move(now);
}

nlohmann::json AdService::dump() const {
  nlohmann::json log = nlohmann::json::array();
  for (std::size_t i = 0; i < logSize_; ++i) {
    const LogRun& run = log_[(logStart_ + i) % LOG_RUNS];
    log.push_back({REQUEST_NAMES[static_cast<std::size_t>(run.request)], run.times});
  }
  // Only what was asked for or delivered at least once, by name.
  nlohmann::json requests = nlohmann::json::object(), delivered = nlohmann::json::object();
  for (std::size_t i = 0; i < REQUEST_KINDS; ++i)
    if (counts_[i] > 0) requests[REQUEST_NAMES[i]] = counts_[i];
  for (std::size_t i = 0; i < NOTICE_KINDS; ++i)
    if (delivered_[i] > 0) delivered[NOTICE_NAMES[i]] = delivered_[i];
  nlohmann::json out = {
      {"works", worksOnThisDevice()},    {"released", released_},
      {"bannerShown", bannerShown()},    {"interstitial", toString(interstitialState())},
      {"bannerUnit", bannerUnit_},       {"interstitialUnit", interstitialUnit_},
      {"requests", std::move(requests)}, {"log", std::move(log)},
      {"logDropped", logDropped_},       {"noticesDelivered", std::move(delivered)},
  };
  // Comes last, so a service can add to the common fields or replace them.
  dumpOwn(out);
  return out;
}

}  // namespace ts
