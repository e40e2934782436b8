// The banner and interstitial policy. No ad service works on this build yet:
// the policy's calls are made where the game asks for the banner, and the
// service's side of them does nothing.
#include "Main.h"

void Main::setUpAds() {}

bool Main::adServiceWorks() const { return false; }

void Main::addAds() {
  if (!adServiceWorks() || adsExiste) return;
  adsExiste = true;
  showBanner();
}

void Main::showBanner() {}

void Main::hideBanner() {}
