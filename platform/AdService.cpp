#include "AdService.h"

namespace ts {

namespace {

const char* noticeName(int notice) {
  static const char* const names[] = {"received", "presented", "dismissed", "leftApplication"};
  return names[notice];
}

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

bool AdService::take(const char* request) {
  ++counts_[request];
  if (!log_.empty() && log_.back().first == request) {
    ++log_.back().second;
  } else {
    log_.emplace_back(request, 1);
    if (log_.size() > LOG_RUNS) {
      log_.pop_front();
      ++logDropped_;
    }
  }
  return !released_;
}

void AdService::setAdUnitIds(const std::string& bannerUnit, const std::string& interstitialUnit) {
  if (!take("setAdUnitIds")) return;
  bannerUnit_ = bannerUnit;
  interstitialUnit_ = interstitialUnit;
  doSetAdUnitIds(bannerUnit, interstitialUnit);
}

void AdService::showBanner(BannerSize size, BannerPosition position) {
  if (take("showBanner")) doShowBanner(size, position);
}

void AdService::hideBanner() {
  if (take("hideBanner")) doHideBanner();
}

void AdService::loadInterstitial() {
  if (take("loadInterstitial")) doLoadInterstitial();
}

void AdService::showInterstitial() {
  if (take("showInterstitial")) doShowInterstitial();
}

void AdService::release() {
  if (!take("release")) return;
  doRelease();
  released_ = true;
  pending_.clear();
}

int AdService::requestCount(const std::string& request) const {
  auto it = counts_.find(request);
  return it == counts_.end() ? 0 : it->second;
}

void AdService::post(Notice notice) {
  if (!released_) pending_.push_back(notice);
}

void AdService::deliverNotices() {
  if (pending_.empty()) return;
  std::vector<Notice> now;
  now.swap(pending_);
  for (Notice n : now) {
    // A handler may release the service; what was queued after it goes too.
    if (released_) return;
    ++delivered_[noticeName(static_cast<int>(n))];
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
}

nlohmann::json AdService::dump() const {
  nlohmann::json log = nlohmann::json::array();
  for (const auto& [request, times] : log_) log.push_back({request, times});
  nlohmann::json out = {
      {"works", worksOnThisDevice()}, {"released", released_},
      {"bannerShown", bannerShown()}, {"interstitial", toString(interstitialState())},
      {"bannerUnit", bannerUnit_},    {"interstitialUnit", interstitialUnit_},
      {"requests", counts_},          {"log", std::move(log)},
      {"logDropped", logDropped_},    {"noticesDelivered", delivered_},
  };
  dumpOwn(out);
  return out;
}

}  // namespace ts
