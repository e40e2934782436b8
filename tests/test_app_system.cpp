// The program and its system: a warning that the app may be ended commits the
// progress as the last save point left it, at once; --offline makes no
// network request, a promotion server given or not.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app/App.h"
#include "platform/store/EncryptedFileStore.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// The first four bytes of a saved entry, as the game reads them.
int savedValue(const fs::path& dir, const std::string& key) {
  ts::EncryptedFileStore store(dir);
  const auto bytes = store.get(key);
  if (!bytes || bytes->size() < 4) return -1;
  return static_cast<int>((*bytes)[0]) << 24 | static_cast<int>((*bytes)[1]) << 16 |
         static_cast<int>((*bytes)[2]) << 8 | static_cast<int>((*bytes)[3]);
}

TEST(AppWarningsInAWindow, TheProgressIsCommittedAtOnceAsTheLastSavePointLeftIt) {
  TempDir tmp;
  const fs::path saved = tmp.path / ts::EncryptedFileStore::DATA_FILE;
  for (Uint32 warning : {SDL_APP_TERMINATING, SDL_APP_WILLENTERBACKGROUND, SDL_APP_LOWMEMORY}) {
    SCOPED_TRACE(warning);
    {
      AppOptions o;
      o.width = 400, o.height = 300, o.seed = 1, o.level = 1, o.offline = true;
      o.dataDir = tmp.path.string();
      App app(o);
      app.runTicks(3);
      ASSERT_TRUE(fs::exists(saved)) << "the start-up save";
      fs::remove(saved);
      // Chosen but not saved, as a car tapped in the garage.
      app.game().currentCar = 2;
      SDL_Event e{};
      e.type = warning;
      SDL_PushEvent(&e);
      EXPECT_TRUE(fs::exists(saved)) << "committed while the event was sent";
      app.runTicks(2);  // the game goes on
    }
    EXPECT_EQ(savedValue(tmp.path, "currentLevel"), 1);
    EXPECT_EQ(savedValue(tmp.path, "currentCar"), 1) << "a choice not saved stays unsaved";
  }
}

TEST(Offline, NoFeedOrPictureIsAskedFor) {
  const std::string promo = std::string(TIGHTSPOT_TEST_DIR) + "/fixtures/promo";
  for (bool offline : {false, true}) {
    SCOPED_TRACE(offline ? "offline" : "online");
    AppOptions o;
    o.headless = true, o.seed = 1;
    o.promoDir = promo;
    o.offline = offline;
    App app(o);
    std::ostringstream out, err;
    ScriptRunner runner(app, out, err);
    app.addGameCommands(runner);
    std::istringstream script("tick 180\nwait net 2000\ntick 2\n");
    ASSERT_EQ(runner.run(script), 0) << err.str();
    const nlohmann::json promotion = app.dumpState().at("promotion");
    if (offline) {
      EXPECT_EQ(promotion.at("XML_URL"), "");
      EXPECT_EQ(promotion.at("_total"), 0);
      EXPECT_EQ(promotion.at("_imagesMiniAd").size(), 0u);
    } else {
      EXPECT_NE(promotion.at("XML_URL"), "") << "the fixture's feed is asked for";
      EXPECT_GT(promotion.at("_total").get<int>(), 0);
    }
  }
}

// --offline and a promotion source together are a usage error.
TEST(Offline, TogetherWithAPromotionSourceIsAUsageError) {
  for (const char* source : {"--promo-dir /tmp", "--promo-server https://promo.example/"}) {
    const std::string cmd = std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ") + TIGHTSPOT_BINARY +
                            " --headless --script - --offline " + source + " </dev/null >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << source;
    EXPECT_EQ(WEXITSTATUS(status), 2) << source;
  }
}

}  // namespace
