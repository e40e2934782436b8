#pragma once
// The ad network, as the game sees it: one service for the whole run, obtained
// when Main is created. It answers whether it works on this device and takes
// the game's requests (ad units, banner, interstitial, release); it tells the
// game four things, as notices delivered on the game's thread between frames,
// never from inside a request: an interstitial was received (loaded), it was
// presented, it was dismissed, and the player left the application from it.
//
// Every request is counted and logged, whatever the service does with it, so
// scripted runs can check the ad policy on any service. A released service
// takes every later request and does nothing with it.
//
// Services of the desktop build: NoAdService (does not work on this device,
// the default) and HouseAdService (draws the game's own banner and
// interstitial, `--ads house`). A phone port adds the network's service.
#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "Signal.h"

namespace ts {

// The network's smart banner: as wide as the screen allows, its height chosen
// by the screen's size.
enum class BannerSize { Smart };
enum class BannerPosition { BottomCenter };

enum class InterstitialState { None, Loading, Ready, Showing };
const char* toString(InterstitialState state);

class AdService {
 public:
  AdService() = default;
  virtual ~AdService() = default;
  AdService(const AdService&) = delete;
  AdService& operator=(const AdService&) = delete;

  // Whether ads can be shown on this device at all (a question, not logged).
  virtual bool worksOnThisDevice() const = 0;

  // ---- requests ---------------------------------------------------------
  // The ad units of this build: one for the banner, one for interstitials.
  void setAdUnitIds(const std::string& bannerUnit, const std::string& interstitialUnit);
  // Asks for the banner; a banner already up stays as it is.
  void showBanner(BannerSize size, BannerPosition position);
  // Takes the banner off the screen; nothing happens when none is up.
  void hideBanner();
  // Starts loading an interstitial; nothing more while one is loading or ready.
  void loadInterstitial();
  // A question, not logged: an interstitial has loaded and not been shown.
  bool interstitialReady() const { return !released_ && interstitialState() == InterstitialState::Ready; }
  // Shows the loaded interstitial; nothing happens when none is ready.
  void showInterstitial();
  // Gives up the service for the rest of the run: what it shows goes, notices
  // not yet delivered are dropped, later requests are taken and do nothing.
  void release();

  // ---- notices ------------------------------------------------------------
  Signal<> interstitialReceived;
  Signal<> interstitialPresented;
  Signal<> interstitialDismissed;
  Signal<> leftApplication;

  // ---- state ------------------------------------------------------------
  bool released() const { return released_; }
  virtual bool bannerShown() const { return false; }
  virtual InterstitialState interstitialState() const { return InterstitialState::None; }
  // Requests received so far, by name ("showBanner", "hideBanner", ...).
  int requestCount(const std::string& request) const;
  // {works, released, bannerShown, interstitial, bannerUnit, interstitialUnit,
  //  requests: {name: count}, log: [[name, times in a row], ...], logDropped,
  //  noticesDelivered: {name: count}}, and what the service adds.
  nlohmann::json dump() const;

  // The log keeps this many runs of repeated requests; older ones are dropped
  // and counted in logDropped (a level's hide requests make one run).
  static constexpr std::size_t LOG_RUNS = 256;

 protected:
  enum class Notice { Received, Presented, Dismissed, LeftApplication };
  static constexpr std::size_t NOTICE_KINDS = 4;
  // Queues a notice for the next delivery.
  void post(Notice notice);
  // Delivers the notices queued before the call, in order. Services call it
  // between frames; a notice posted by a handler waits for the next delivery.
  void deliverNotices();
  bool hasPendingNotices() const { return !pending_.empty(); }

  // What each service does with a request that is not released.
  virtual void doSetAdUnitIds(const std::string&, const std::string&) {}
  virtual void doShowBanner(BannerSize, BannerPosition) {}
  virtual void doHideBanner() {}
  virtual void doLoadInterstitial() {}
  virtual void doShowInterstitial() {}
  virtual void doRelease() {}
  virtual void dumpOwn(nlohmann::json&) const {}

 private:
  enum class Request { SetAdUnitIds, ShowBanner, HideBanner, LoadInterstitial, ShowInterstitial, Release };
  static constexpr std::size_t REQUEST_KINDS = 6;
  // Logs the request; true when the service should act on it. Takes no memory
  // from the heap: the level update asks for the banner to go at every frame.
  bool take(Request request);

  // A run of the same request, oldest first from logStart_ on, in a ring.
  struct LogRun {
    Request request;
    int times;
  };

  bool released_ = false;
  std::string bannerUnit_, interstitialUnit_;
  std::array<int, REQUEST_KINDS> counts_{};
  std::array<LogRun, LOG_RUNS> log_{};
  std::size_t logStart_ = 0, logSize_ = 0;
  std::uint64_t logDropped_ = 0;
  std::vector<Notice> pending_, delivering_;
  std::array<int, NOTICE_KINDS> delivered_{};
};

// The service of a device without an ad network: it does not work here, and
// every request is taken and does nothing.
class NoAdService : public AdService {
 public:
  bool worksOnThisDevice() const override { return false; }
};

}  // namespace ts
