// The promotion panel and the mini tiles, driven as the game drives them:
// downloads from a directory standing in for the server, delivered between
// frames, and the virtual clock of a headless run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "code/LevelRun.h"
#include "code/Main.h"
#include "platform/HeadlessPlatform.h"
#include "platform/Http.h"
#include "platform/Picture.h"
#include "platform/Random.h"
#include "platform/Stage.h"
#include "widgets/BigAdContainerHolder.h"
#include "widgets/mobileSmallAd.h"

namespace {

namespace fs = std::filesystem;

// A PNG header of the size; the size-only decoder needs no more.
std::string png(std::uint32_t w, std::uint32_t h) {
  std::string s("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (std::uint32_t v : {w, h})
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xff);
  return s + std::string("\x08\x06\0\0\0", 5) + "crc!";
}

// Spaces in the title become dashes in the link, so "Kart Canyon" leads to the page Kart-Canyon
// and a test can tell from the link which entry is on show. The file is a name in the server's
// directory; one that is not there makes the download fail.
std::string image(const std::string& title, const std::string& file) {
  std::string page = title;
  std::replace(page.begin(), page.end(), ' ', '-');
  return "<image TITLE=\"" + title + "\" URL=\"https://promo.example/" + file + "\" LINK=\"https://store.example/" +
         page + "\"/>";
}

std::string cat(const std::string& images, const std::string& name = "car-bike") {
  return "<cat NAME=\"" + name + "\">" + images + "</cat>";
}

// Both entries are always active for this device, so an empty miniCats still gives an active mini
// entry, only without a list. The delay is text so that a test can pass something that is not a
// number.
std::string feed(const std::string& bigCats, const std::string& miniCats = "", const std::string& delay = "3") {
  return "<root><ads><ad TYPE=\"android\" ACTIVE=\"true\">" + bigCats +
         "</ad></ads><miniads><ad TYPE=\"android\" ACTIVE=\"true\" DELAY=\"" + delay + "\">" + miniCats +
         "</ad></miniads></root>";
}

// The order fixes the slots the tests count with: Harbor Haul is 0, Kart Canyon 1 and Moto Ridge
// 2.
const std::string THREE = image("Harbor Haul", "a.png") + image("Kart Canyon", "b.png") + image("Moto Ridge", "c.png");

// A server made of files, standing before the game starts: its downloads
// and pictures are what the promotion panel works with.
struct PromoServer {
  fs::path dir;
  // True only for a directory made here; the destructor goes by it, so the sample fixtures are not
  // deleted. Members are built in the order they are declared, so dir has to stay before http,
  // which takes its path from it.
  bool ownDir;
  ts::DirectoryHttpClient http;
  ts::SizeOnlyPictureDecoder sizeOnly;

  // The process id keeps parallel runs apart, and the counter keeps apart the games within one
  // run. Deleting first clears what an earlier process with the same id may have left.
  static fs::path freshDir() {
    static int n = 0;
    fs::path d = fs::temp_directory_path() / ("ts-promo-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
    fs::remove_all(d);
    fs::create_directories(d / "reclm");
    for (const char* f : {"a.png", "b.png", "c.png", "d.png", "e.png"})
      std::ofstream(d / f, std::ios::binary) << png(300, 200);
    std::ofstream(d / "gif.png", std::ios::binary) << "GIF89a\x10\0\x10\0\x80\0\0";
    return d;
  }
  // An empty document writes no feed file, so the feed's download fails. With samples given the
  // document is ignored and the directory's own feed is served.
  PromoServer(const std::string& document, fs::path samples)
      : dir(samples.empty() ? freshDir() : samples), ownDir(samples.empty()), http(dir.string()) {
    if (ownDir && !document.empty()) std::ofstream(dir / "reclm" / "mobilegames.xml") << document;
  }
  ~PromoServer() {
    if (ownDir) fs::remove_all(dir);
  }
};

// The game as start-up brings it up, the promotion graphic above Main, with
// the server standing before it: as GameFixture makes its game, the server
// handed to Main before start-up (the headless platform is the clock of the
// tiles' timers and the browser).
struct PromoGame : PromoServer {
  // The server is the base class, so its client and decoder, whose addresses Main is given, are
  // built before these members and destroyed after them. The platform stands before the stage so
  // that it outlives it.
  ts::HeadlessPlatform platform;
  ts::Stage stage;
  Main* main = nullptr;  // owned by the stage
  BigAdContainerHolder* panel = nullptr;

  explicit PromoGame(const std::string& document, int width = 1280, int height = 720,
                     ts::PictureDecoder* decoder = nullptr, fs::path samples = {})
      : PromoServer(document, std::move(samples)) {
    auto m = std::make_unique<Main>(platform, stage);
    main = m.get();
    main->showPreloader = false;
    // Only the decoder's address is handed on, so one passed in by a test must outlive the game.
    // The base address is the one image() puts before its file names.
    main->setPromotion({&platform, &http, decoder ? decoder : &sizeOnly, "https://promo.example/"});
    stage.addChild(std::move(m));
    stage.resize(width, height);
    panel =
        main->bigAdContainer ? dynamic_cast<BigAdContainerHolder*>(main->bigAdContainer->child("container")) : nullptr;
  }
  // Takes the children off from the top while stage, platform and server are all still whole, so
  // that nothing a child does on leaving meets a half-destroyed stage.
  ~PromoGame() {
    while (stage.numChildren() > 0) stage.removeChildAt(stage.numChildren() - 1);
  }
  // A copy would point to the first game's Main and panel, and both games would delete the same
  // directory.
  PromoGame(const PromoGame&) = delete;
  PromoGame& operator=(const PromoGame&) = delete;

  // One frame without the downloads: virtual time passes and the stage ticks.
  void tick(int count = 1) {
    for (int i = 0; i < count; ++i) {
      platform.advanceFrame(stage.frameRate);
      stage.tick();
    }
  }
  // Frames as the game loop runs them: downloads delivered, then the tick.
  void frames(int count = 1) {
    // Delivery comes before the tick, so what arrives in a frame is there for that frame's tick.
    // Requests made while the feed is delivered wait for the next frame, which is why the tests
    // count one frame for the feed and a second for the pictures.
    for (int i = 0; i < count; ++i) {
      platform.advanceFrame(stage.frameRate);
      http.deliver();
      stage.tick();
    }
  }
  // The bounds are in stage coordinates and the touch goes through the stage, so a graphic lying
  // above g takes the tap instead. A sliding g is tapped where it is at this moment.
  void tapCentreOf(ts::Graphic& g) {
    const ts::Rect b = g.getBounds(nullptr);
    stage.tap(b.x + b.width / 2, b.y + b.height / 2);
  }
  // Needs a panel and a path that exists, as both pointers are followed without a test.
  ts::Graphic& part(const char* path) { return *panel->find(path); }
  int shownPictures() { return static_cast<int>(part("container/ad").numChildren()); }
  // A tile on screen, as a menu screen's art would hold it.
  mobileSmallAd* addTile() {
    // When this is called decides what the tile does: before the feed, while the pictures load, or
    // once they are ready. Main owns the tile, so the pointer returned holds only as long as the
    // tile is kept.
    auto t = ts::Graphic::create("mobileSmallAd");
    auto* tile = dynamic_cast<mobileSmallAd*>(t.get());
    main->addChild(std::move(t));
    return tile;
  }
};

TEST(PromotionPanel, SetsUpClosedOnceEveryPictureHasArrived) {
  PromoGame g(feed(cat(image("tight SPOT", "d.png") + THREE)));
  ASSERT_TRUE(g.panel);
  EXPECT_FALSE(g.panel->visible);
  EXPECT_EQ(g.http.inFlight(), 1);
  EXPECT_EQ(g.panel->XML_URL.rfind("https://promo.example/reclm/mobilegames.xml?", 0), 0u);
  const int number = std::stoi(g.panel->XML_URL.substr(g.panel->XML_URL.find('?') + 1));
  EXPECT_GE(number, 1000);
  EXPECT_LE(number, 9999);
  g.frames(1);                    // the feed
  EXPECT_EQ(g.panel->_total, 3);  // the game's own entry is left out
  EXPECT_FALSE(g.panel->isSetUp());
  g.frames(1);  // the pictures
  EXPECT_EQ(g.panel->_counter, 3);
  ASSERT_TRUE(g.panel->isSetUp());
  EXPECT_TRUE(g.panel->visible);
  EXPECT_EQ(g.panel->x, BigAdContainerHolder::CLOSED_X);
  EXPECT_TRUE(g.part("openBtn").visible);
  EXPECT_FALSE(g.part("closeBtn").visible);
  EXPECT_EQ(g.shownPictures(), 1);
  EXPECT_EQ(g.panel->_text, g.panel->_images[static_cast<std::size_t>(g.panel->_next)].LINK);
  const ts::Rect ad = g.part("container/ad").getBounds(g.panel);
  EXPECT_NEAR(ad.width, BigAdContainerHolder::AD_WIDTH, 1e-6);
  EXPECT_NEAR(ad.height, BigAdContainerHolder::AD_HEIGHT, 1e-6);
}

TEST(PromotionPanel, NeverSetsUpWithoutAPictureToShow) {
  const std::pair<const char*, std::string> cases[] = {
      {"only this game's own entry", feed(cat(image("TIGHT SPOT", "a.png")))},
      {"every picture missing", feed(cat(image("A", "none1.png") + image("B", "none2.png")))},
      {"no picture decodes", feed(cat(image("A", "gif.png")))},
      {"no category of this game", feed(cat(THREE, "strategy"))},
      {"a feed that is not XML", "<root><ads>"},
      {"no feed at all", ""},
  };
  for (const auto& [what, document] : cases) {
    SCOPED_TRACE(what);
    PromoGame g(document);
    g.frames(5);
    EXPECT_FALSE(g.panel->isSetUp());
    EXPECT_FALSE(g.panel->visible);
    EXPECT_EQ(g.shownPictures(), 0);
    EXPECT_EQ(g.main->bigAdContainer->hitTarget(2, 360), nullptr);  // where the tab would be
  }
}

TEST(PromotionPanel, StartsAtRandomAndEachCloseShowsTheNextWrapping) {
  std::set<int> firsts;
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    // Seeded before the game is made, as the first picture is drawn while the panel sets up. Fixed
    // seeds make the spread checked at the end the same on every run.
    ts::Random::seed(seed);
    PromoGame g(feed(cat(THREE)));
    g.frames(2);
    ASSERT_TRUE(g.panel->isSetUp());
    const int first = g.panel->_next;
    firsts.insert(first);
    // Four closes over three pictures pass the end at least once: starting at 2 they give 0, 1, 2,
    // 0.
    for (int k = 1; k <= 4; ++k) {
      g.panel->Open();
      g.frames(10);
      g.panel->Close();
      g.frames(10);
      EXPECT_EQ(g.panel->_next, (first + k) % 3);
      EXPECT_EQ(g.panel->_text, g.panel->_images[static_cast<std::size_t>(g.panel->_next)].LINK);
      EXPECT_EQ(g.shownPictures(), 1);
    }
  }
  EXPECT_GT(firsts.size(), 1u);
}

TEST(PromotionPanel, AFailedPictureCountsAndItsSlotIsPassedOver) {
  PromoGame g(feed(cat(image("A", "a.png") + image("B", "missing.png") + image("C", "c.png"))));
  g.frames(2);
  // A failed download has to count as well, or the counter would stay at 2 of 3 and the panel
  // would wait for ever.
  EXPECT_EQ(g.panel->_counter, 3);
  ASSERT_TRUE(g.panel->isSetUp());
  // The slot stays empty instead of closing up, so that an index means the same entry in _loaders
  // and _images.
  EXPECT_FALSE(g.panel->_loaders[1]);
  // Close is called on a closed panel with no frame between, since it moves on at once. Only slots
  // 0 and 2 hold a picture, so the two alternate.
  for (int k = 0; k < 5; ++k) {
    EXPECT_NE(g.panel->_next, 1);
    EXPECT_EQ(g.shownPictures(), 1);
    g.panel->Close();
  }
}

TEST(PromotionPanel, OpenAndCloseSlideAndHoldTheFreezeFlag) {
  PromoGame g(feed(cat(THREE)));
  g.frames(2);
  ASSERT_TRUE(g.panel->isSetUp());
  g.tapCentreOf(g.part("openBtn"));
  EXPECT_TRUE(g.main->bigAdContainerOn);  // at once
  EXPECT_FALSE(g.part("openBtn").visible);
  EXPECT_TRUE(g.part("closeBtn").visible);
  g.frames(4);
  EXPECT_GT(g.panel->x, BigAdContainerHolder::CLOSED_X);
  EXPECT_LT(g.panel->x, BigAdContainerHolder::OPEN_X);
  g.frames(5);  // 0.3 s: 9 frames
  EXPECT_EQ(g.panel->x, BigAdContainerHolder::OPEN_X);
  const int before = g.panel->_next;
  g.tapCentreOf(g.part("closeBtn"));
  EXPECT_FALSE(g.main->bigAdContainerOn);       // at once, while it slides out
  EXPECT_EQ(g.panel->_next, (before + 1) % 3);  // the next picture is in place already
  EXPECT_TRUE(g.part("openBtn").visible);
  g.frames(9);
  EXPECT_EQ(g.panel->x, BigAdContainerHolder::CLOSED_X);
}

// The exit prompt and the panel, in both orders, over the title and during a
// level: the prompt is never beneath the open panel, and a touch on its no
// button always gets out (the level runs again).
TEST(PromotionPanel, TheExitPromptIsNeverBeneathIt) {
  for (const bool inLevel : {false, true}) {
    // Both orders must end alike: Back over an open panel closes it, and a request to open while
    // the prompt is up is refused.
    for (const bool panelFirst : {true, false}) {
      SCOPED_TRACE(std::string(inLevel ? "in a level, " : "over the title, ") +
                   (panelFirst ? "the panel, then Back" : "Back, then the panel"));
      PromoGame g(feed(cat(THREE)));
      g.frames(2);
      ASSERT_TRUE(g.panel->isSetUp());
      if (inLevel) g.main->playGame(1);
      if (panelFirst) {
        g.tapCentreOf(g.part("openBtn"));
        g.frames(10);
        ASSERT_TRUE(g.main->bigAdContainerOn);
      }
      g.stage.pressKey("Back");
      ASSERT_TRUE(g.main->exitScreenPop);
      if (!panelFirst) {
        g.tapCentreOf(g.part("openBtn"));
        // The tap alone could come to nothing because the prompt covers the button; the direct
        // call shows that Open itself refuses.
        g.panel->Open();  // however it is asked to
      }
      g.frames(10);  // past any slide
      EXPECT_FALSE(g.main->bigAdContainerOn);
      EXPECT_EQ(g.panel->x, BigAdContainerHolder::CLOSED_X);
      ts::Graphic* no = g.main->exitScreen.get() ? g.main->exitScreen.get()->child("noBtn") : nullptr;
      ASSERT_NE(no, nullptr);
      const ts::Rect b = no->getBounds(nullptr);
      // Looked up before the tap, so that a failure tells a covered button from one that does not
      // react. The hit may be a part inside the button, hence the contains.
      ts::Graphic* hit = g.stage.hitTarget(b.x + b.width / 2, b.y + b.height / 2);
      EXPECT_TRUE(hit && (hit == no || no->contains(*hit))) << "nothing covers the no button";
      g.stage.tap(b.x + b.width / 2, b.y + b.height / 2);
      EXPECT_FALSE(g.main->exitScreenPop) << "the touch got out";
      // And the panel opens again once the prompt has gone.
      g.tapCentreOf(g.part("openBtn"));
      EXPECT_TRUE(g.main->bigAdContainerOn);
    }
  }
}

TEST(PromotionPanel, TappingThePictureOpensItsLink) {
  PromoGame g(feed(cat(THREE)));
  g.frames(2);
  g.panel->Open();
  g.frames(9);
  g.tapCentreOf(g.part("container/ad"));
  ASSERT_FALSE(g.platform.openedUrls.empty());
  EXPECT_EQ(g.platform.openedUrls.back(), g.panel->_text);
  EXPECT_EQ(g.platform.openedUrls.back().rfind("https://store.example/", 0), 0u);
}

TEST(PromotionPanel, OpeningItStopsTheCarAndTheWorldWhileTheClockCountsOn) {
  PromoGame g(feed(cat(THREE)));
  g.frames(2);
  g.main->playGame(1);
  g.main->keyboard.hold(ControlAction::Up, true);
  g.frames(20);
  g.panel->Open();
  g.frames(1);
  const nlohmann::json car = g.main->dumpCar();
  const double clockBefore = g.main->run->gameTime;
  g.frames(60);
  EXPECT_EQ(g.main->dumpCar()["hull"], car["hull"]);
  EXPECT_EQ(g.main->run->gameTime, clockBefore);
  g.panel->Close();
  g.frames(1);
  // gameTime stands still while the panel is open and catches up in the first frame after it
  // closes: 60 frames at 30 a second are 2000 ms. Opening the panel therefore costs the player
  // time.
  EXPECT_GE(g.main->run->gameTime, clockBefore + 60 * 1000.0 / 30);
  g.frames(5);
  EXPECT_NE(g.main->dumpCar()["hull"], car["hull"]);  // driving again
}

TEST(PromotionPanel, SeveralMatchingListsRestartTheDownloadsAndEarlierOnesStillCount) {
  PromoGame g(feed(cat(image("A", "a.png") + image("B", "b.png")) +
                   cat(image("C", "c.png") + image("D", "d.png") + image("E", "e.png"))));
  g.frames(2);
  // _total is that of the last list, 3, while _counter also takes in the two pictures of the first
  // list, 2 + 3 = 5. The two need not agree once the panel is set up.
  EXPECT_EQ(g.panel->_total, 3);
  EXPECT_EQ(g.panel->_counter, 5);
  ASSERT_TRUE(g.panel->isSetUp());
  for (int k = 0; k < 3; ++k) {
    EXPECT_TRUE(g.panel->_text == "https://store.example/C" || g.panel->_text == "https://store.example/D" ||
                g.panel->_text == "https://store.example/E")
        << g.panel->_text;
    g.panel->Close();
  }
}

// ---- the mini tiles ----------------------------------------------------------

const std::string MINI3 = feed("", cat(THREE), "3");
// The "3" seconds of MINI3 at 30 frames a second, so 90 frames. It has to change along with either
// number.
constexpr int DELAY_FRAMES = 3 * 30;

bool shows(mobileSmallAd& t) {
  return t.child("adHolder")->visible && t.child("frame")->visible;
}

// Pictures that decode large are taken until all of them together would pass
// the promotion's memory; the ones past it are skipped like pictures that do
// not decode, and the panel shows those it took.
TEST(PromotionPanel, PicturesPastTheMemoryOfAllTogetherAreSkipped) {
  std::string big, mini;
  for (int i = 0; i < 6; ++i) big += image("Big " + std::to_string(i), "big" + std::to_string(i) + ".png");
  for (int i = 0; i < 2; ++i) mini += image("Mini " + std::to_string(i), "mini" + std::to_string(i) + ".png");
  // The feed is asked for here, but the pictures only once it is delivered in the first frame, so
  // the files written below are in time.
  PromoGame g(feed(cat(big), cat(mini)));
  ASSERT_TRUE(g.panel);
  // 1024 x 1024 decodes to 4 MiB: four of them fill the 16 MiB.
  for (int i = 0; i < 6; ++i)
    std::ofstream(g.dir / ("big" + std::to_string(i) + ".png"), std::ios::binary) << png(1024, 1024);
  // Each takes only 64 x 64 x 4 bytes, or 16 KiB, but the four big ones already make exactly 16
  // MiB, so not even these fit.
  for (int i = 0; i < 2; ++i)
    std::ofstream(g.dir / ("mini" + std::to_string(i) + ".png"), std::ios::binary) << png(64, 64);
  testing::internal::CaptureStderr();
  g.frames(3);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(g.panel->_counter, 6);
  std::size_t taken = 0, memory = 0;
  for (const auto& p : g.panel->_loaders)
    if (p) ++taken, memory += static_cast<std::size_t>(p->width()) * static_cast<std::size_t>(p->height()) * 4;
  EXPECT_EQ(taken, 4u);
  EXPECT_LE(memory, BigAdContainerHolder::MAX_PICTURE_MEMORY);
  EXPECT_NE(said.find("is skipped"), std::string::npos) << said;
  EXPECT_TRUE(g.panel->isSetUp());
  EXPECT_TRUE(g.panel->mMiniAdsReady);
  for (const auto& p : g.panel->_loadersMiniAd) EXPECT_EQ(p, nullptr) << "past the memory too";
}

TEST(MiniTile, BeforeTheFeedItStaysHiddenWithoutATimer) {
  PromoGame g(MINI3);
  mobileSmallAd* tile = g.addTile();
  EXPECT_FALSE(tile->_timer.running());
  // Two frames make the pictures ready, and 270 more are three whole delays. A tile added before
  // the feed is not started by what arrives later.
  g.frames(2 + 3 * DELAY_FRAMES);
  EXPECT_TRUE(g.panel->mMiniAdsReady);
  EXPECT_FALSE(shows(*tile));
  EXPECT_FALSE(tile->newAD);
}

TEST(MiniTile, WhileLoadingTheFirstTickShowsPictureOne) {
  PromoGame g(MINI3);
  g.frames(1);  // the feed; the pictures are on their way
  ASSERT_TRUE(g.panel->mMiniAdsActive);
  ASSERT_FALSE(g.panel->mMiniAdsReady);
  mobileSmallAd* tile = g.addTile();
  EXPECT_TRUE(tile->_timer.running());
  EXPECT_FALSE(shows(*tile));
  g.frames(DELAY_FRAMES);
  EXPECT_EQ(tile->_timer.count(), 1);
  EXPECT_TRUE(shows(*tile));
  // Slot 0 is passed over in this first round, so Kart Canyon in slot 1 is the first picture seen.
  EXPECT_EQ(tile->_next, 1);
  EXPECT_EQ(tile->_textMiniAd, "https://store.example/Kart-Canyon");
}

TEST(MiniTile, AfterTheyAreReadyItStartsAtRandomAndMovesOnWrapping) {
  std::set<int> firsts;
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    ts::Random::seed(seed);
    PromoGame g(MINI3);
    g.frames(2);
    mobileSmallAd* tile = g.addTile();
    ASSERT_TRUE(shows(*tile));
    const int k = tile->_next;
    firsts.insert(k);
    const ts::Rect area = tile->child("adHolder")->getBounds(tile);
    EXPECT_NEAR(area.width, mobileSmallAd::HOLDER_WIDTH, 1e-6);
    EXPECT_NEAR(area.height, mobileSmallAd::HOLDER_HEIGHT, 1e-6);
    for (int step = 1; step <= 4; ++step) {
      g.frames(DELAY_FRAMES);
      EXPECT_EQ(tile->_next, (k + step) % 3);
      EXPECT_EQ(tile->child("adHolder")->numChildren(), 1u);  // the one before is gone
    }
  }
  EXPECT_GT(firsts.size(), 1u);
}

TEST(MiniTile, WithOnePicture) {
  {
    SCOPED_TRACE("not ready when the tile started: never shown");
    PromoGame g(feed("", cat(image("A", "a.png"))));
    g.frames(1);
    mobileSmallAd* tile = g.addTile();
    // One frame for the picture, then three delays. With a single picture there is no other to
    // move on to, so the ticks never bring it up.
    g.frames(1 + 3 * DELAY_FRAMES);
    EXPECT_TRUE(g.panel->mMiniAdsReady);
    EXPECT_FALSE(shows(*tile));
  }
  {
    SCOPED_TRACE("ready: shown, and the timer changes nothing");
    PromoGame g(feed("", cat(image("A", "a.png"))));
    g.frames(2);
    mobileSmallAd* tile = g.addTile();
    ASSERT_TRUE(shows(*tile));
    ts::Graphic* shown = tile->newAD;
    g.frames(3 * DELAY_FRAMES);
    EXPECT_EQ(tile->_timer.count(), 3);
    EXPECT_EQ(tile->newAD, shown);
    EXPECT_EQ(tile->_next, 0);
  }
}

TEST(MiniTile, AnActiveEntryWithoutThisCategoryStartsTheTimerAndStaysHidden) {
  PromoGame g(feed("", cat(THREE, "strategy")));
  g.frames(2);
  ASSERT_TRUE(g.panel->mMiniAdsActive);
  // The timer hangs on the entry being active and on its delay, not on there being pictures.
  mobileSmallAd* tile = g.addTile();
  EXPECT_TRUE(tile->_timer.running());
  g.frames(2 * DELAY_FRAMES);
  EXPECT_FALSE(shows(*tile));
}

TEST(MiniTile, ADelayOfZeroKeepsTheFirstPicture) {
  // "none" is read as 0 and -2 stays negative. Neither may start a timer, yet a picture shows at
  // once because all were ready when the tile was added.
  for (const char* delay : {"0", "-2", "none"}) {
    SCOPED_TRACE(delay);
    PromoGame g(feed("", cat(THREE), delay));
    g.frames(2);
    mobileSmallAd* tile = g.addTile();
    ASSERT_TRUE(shows(*tile));
    const int first = tile->_next;
    EXPECT_FALSE(tile->_timer.running());
    g.frames(60);
    EXPECT_EQ(tile->_next, first);
  }
}

TEST(MiniTile, AFailedPictureIsNeverShown) {
  PromoGame g(feed("", cat(image("A", "a.png") + image("B", "missing.png") + image("C", "c.png"))));
  g.frames(2);
  EXPECT_TRUE(g.panel->mMiniAdsReady);
  mobileSmallAd* tile = g.addTile();
  for (int step = 0; step < 6; ++step) {
    // Checked before the frames run, so that the random first picture is covered as well as the
    // five moves after it.
    EXPECT_NE(tile->_next, 1);
    EXPECT_TRUE(shows(*tile));
    g.frames(DELAY_FRAMES);
  }
}

TEST(MiniTile, TappingItOpensItsLinkAndARemovedTileActsNoMore) {
  PromoGame g(MINI3);
  g.frames(2);
  mobileSmallAd* tile = g.addTile();
  g.tapCentreOf(*tile->child("adHolder"));
  ASSERT_FALSE(g.platform.openedUrls.empty());
  EXPECT_EQ(g.platform.openedUrls.back(), tile->_textMiniAd);
  // Off the screen (kept alive here to look at it).
  auto removed = g.main->removeChild(*tile);
  // Read after the removal. The tile now belongs to removed, so the pointer stays valid, and three
  // delays later nothing may have changed.
  const int next = tile->_next, ticks = tile->_timer.count();
  g.frames(3 * DELAY_FRAMES);
  EXPECT_EQ(tile->_next, next);
  EXPECT_EQ(tile->_timer.count(), ticks);
  EXPECT_FALSE(tile->_timer.running());
}

TEST(Promotion, TheDumpShowsThePanelUnderItsOwnNames) {
  PromoGame g(feed(cat(THREE), cat(THREE)));
  g.frames(2);
  const nlohmann::json d = g.main->dump();
  ASSERT_TRUE(d.contains("promotion"));
  const nlohmann::json& p = d["promotion"];
  EXPECT_EQ(p["_total"], 3);
  EXPECT_EQ(p["_counter"], 3);
  EXPECT_EQ(p["_totalMiniAd"], 3);
  EXPECT_EQ(p["mMiniAdsReady"], true);
  EXPECT_EQ(p["_delayMiniAds"], 3);
  EXPECT_EQ(p["_text"], g.panel->_text);
  EXPECT_EQ(p["mobileBigAd"]["children"][0]["name"], "container");
}

}  // namespace

// ---- on screen -----------------------------------------------------------------

#include <SDL.h>
#include <SDL_image.h>

#include "platform/Renderer.h"
#include "platform/sdl/SdlPictureDecoder.h"

namespace {

TEST(PromotionOnScreen, TheOpenPanelShowsTheDownloadedPicture) {
  const fs::path samples = fs::path(TIGHTSPOT_TEST_DIR) / "fixtures" / "promo";
  for (auto [w, h] : {std::pair{800, 480}, std::pair{1280, 720}, std::pair{2560, 1440}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    ts::SdlPictureDecoder decoder;
    PromoGame g("", w, h, &decoder, samples);
    BigAdContainerHolder* panel = g.panel;
    ASSERT_TRUE(panel);
    g.frames(3);
    ASSERT_TRUE(panel->isSetUp());
    // Named for this process: other runs of the suite may share the directory.
    const std::string run = std::to_string(::getpid()) + "-" + std::to_string(w);
    const fs::path closed = fs::temp_directory_path() / ("ts-promo-closed-" + run + ".png");
    const fs::path open = fs::temp_directory_path() / ("ts-promo-open-" + run + ".png");
    auto renderer = ts::createOffscreenRenderer(w, h);
    std::string error;
    ASSERT_TRUE(renderer->screenshot(g.stage, closed.string(), error)) << error;
    panel->Open();
    // Uses tick and not frames, as the pictures are there already. Ten frames cover the slide of
    // nine.
    g.tick(10);
    ASSERT_TRUE(renderer->screenshot(g.stage, open.string(), error)) << error;
    // A pixel of the picture's title band, where the screen shows it.
    const auto* shown = dynamic_cast<const ts::PictureGraphic*>(panel->find("container/ad")->childAt(0));
    ASSERT_TRUE(shown);
    // The point is chosen in the picture's own pixels and carried over to the stage's. Those are
    // also the screenshot's pixels, because stage and renderer are both w by h.
    const ts::Point at = shown->localToGlobal(ts::Point{40, 40});
    // Row 40, column 40 of pixels stored row by row: in a picture 900 wide that is index 40 * 900
    // + 40 = 36040.
    const std::uint32_t want =
        shown->picture()->pixels()[40 * static_cast<std::size_t>(shown->picture()->width()) + 40];
    SDL_Surface* s = IMG_Load(open.string().c_str());
    ASSERT_TRUE(s);
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    // pitch is the length of a row in bytes and may be more than the width needs, so the row step
    // is pitch / 4 pixels and not the width.
    const auto got = static_cast<const std::uint32_t*>(
        rgb->pixels)[static_cast<int>(at.y) * (rgb->pitch / 4) + static_cast<int>(at.x)];
    // Blue, green and red in turn; alpha is left out. The picture is scaled on its way to the
    // screen, so each channel may be off by up to 12 of 255.
    for (int shift : {0, 8, 16})
      EXPECT_NEAR(static_cast<int>((got >> shift) & 0xff), static_cast<int>((want >> shift) & 0xff), 12);
    SDL_FreeSurface(rgb);
    SDL_FreeSurface(s);
    fs::remove(closed);
    fs::remove(open);
  }
}

}  // namespace
