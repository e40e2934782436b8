// The mixers: the simulated one keeps time with the clock, completes, loops
// and stops as the real one does; the SDL_mixer one plays the game's files
// and hands its completions to the game's thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>

#include "app/App.h"
#include "platform/DataFiles.h"
#include "platform/HeadlessSound.h"
#include "platform/sdl/DeferredSound.h"
#include "platform/sdl/SdlSound.h"
#include "support/TempDir.h"

namespace {

struct SimulatedMixer : ::testing::Test {
  std::int64_t now = 0;
  ts::HeadlessSound mixer{[this] { return now; }};
  // Advances the clock in frame-sized steps, delivering after each.
  void run(std::int64_t ms) {
    for (std::int64_t t = 0; t < ms; t += 10) {
      now += std::min<std::int64_t>(10, ms - t);
      mixer.deliverCompletions();
    }
  }
};

TEST_F(SimulatedMixer, PositionLoopsAndCompletionFollowTheClock) {
  const struct {
    double start;
    int loops;
    std::int64_t after;  // ms since the play
    double position;
    int loopsLeft;
    int completions;
  } cases[] = {
      {0, 0, 0, 0, 0, 0},         {0, 0, 400, 400, 0, 0},
      {0, 0, 999, 999, 0, 0},     {0, 0, 1000, 1000, 0, 1},  // the end: completed, position at the length
      {0, 0, 5000, 1000, 0, 1},                              // once only
      {250, 0, 500, 750, 0, 0},                              // from a position
      {250, 0, 750, 1000, 0, 1},  {600, 2, 100, 700, 2, 0},  // each pass from 600 ms to the end
      {600, 2, 500, 700, 1, 0},   {600, 2, 1150, 950, 0, 0},
      {600, 2, 1200, 1000, 0, 1}, {1000, 0, 0, 1000, 0, 0},   // from the very end: completes at the next delivery
      {1000, 0, 10, 1000, 0, 1},  {5000, 0, 10, 1000, 0, 1},  // past the end: held at the end
  };
  for (const auto& c : cases) {
    auto sound = mixer.createSoundOfLength("s", 1000);
    auto ch = sound->play(c.start, c.loops);
    int completions = 0;
    auto sub = ch->soundComplete.connect([&] { ++completions; });
    run(c.after);
    const std::string where =
        "start " + std::to_string(c.start) + " loops " + std::to_string(c.loops) + " after " + std::to_string(c.after);
    EXPECT_DOUBLE_EQ(ch->position(), c.position) << where;
    EXPECT_EQ(ch->loopsLeft(), c.loopsLeft) << where;
    EXPECT_EQ(completions, c.completions) << where;
    EXPECT_EQ(ch->playing(), c.completions == 0 && c.start < 1000) << where;
    mixer.stopAll();
  }
}

TEST_F(SimulatedMixer, CompletionsWaitForDeliveryAndStopsGiveNone) {
  auto sound = mixer.createSoundOfLength("s", 100);
  auto a = sound->play();
  auto b = sound->play();
  auto c = sound->play();
  int done = 0;
  auto sa = a->soundComplete.connect([&] { ++done; });
  auto sb = b->soundComplete.connect([&] { ++done; });
  auto sc = c->soundComplete.connect([&] { ++done; });
  now = 50;
  b->stop();
  EXPECT_DOUBLE_EQ(b->position(), 50);
  now = 200;
  EXPECT_EQ(done, 0) << "ended, but not yet delivered";
  ASSERT_EQ(mixer.playbacks().size(), 2u);
  EXPECT_DOUBLE_EQ(mixer.playbacks()[0].position, 100);
  mixer.deliverCompletions();
  EXPECT_EQ(done, 2);
  EXPECT_TRUE(mixer.playbacks().empty());
  EXPECT_DOUBLE_EQ(b->position(), 50) << "a stopped playback keeps where it stopped";

  auto d = sound->play();
  auto sd = d->soundComplete.connect([&] { ++done; });
  mixer.stopAll();
  now = 1000;
  mixer.deliverCompletions();
  EXPECT_EQ(done, 2);
  EXPECT_FALSE(d->playing());
}

TEST_F(SimulatedMixer, APlayStartedByACompletionHandlerStartsThenAndRunsOn) {
  auto sound = mixer.createSoundOfLength("Music", 100);
  std::shared_ptr<ts::SoundChannel> current = sound->play(40);
  std::vector<ts::Subscription> subs;
  int restarts = 0;
  std::function<void()> again = [&] {
    ++restarts;
    current = sound->play(0);
    subs.push_back(current->soundComplete.connect(again));
  };
  subs.push_back(current->soundComplete.connect(again));
  now = 70;
  mixer.deliverCompletions();
  EXPECT_EQ(restarts, 1);
  EXPECT_DOUBLE_EQ(current->position(), 0);
  EXPECT_EQ(mixer.playbacks().size(), 1u) << "the ended playback is gone, the new one live";
  mixer.deliverCompletions();
  EXPECT_EQ(restarts, 1) << "the new playback is not delivered in the same pass";
  now = 170;
  mixer.deliverCompletions();
  EXPECT_EQ(restarts, 2);
}

// The mixer reuses a channel once nobody holds it: the new playback neither
// runs the old one's handlers nor is disturbed by its old subscription.
TEST_F(SimulatedMixer, AChannelReusedRunsOnlyItsNewPlaybacksHandlers) {
  auto sound = mixer.createSoundOfLength("acc", 100);
  int oldDone = 0, newDone = 0;
  const ts::SoundChannel* first = nullptr;
  ts::Subscription oldSub;
  {
    auto ch = sound->play();
    first = ch.get();
    oldSub = ch->soundComplete.connect([&] { ++oldDone; });
    ch->stop();
  }
  mixer.deliverCompletions();  // the stopped playback leaves the live list
  auto held = sound->play();
  EXPECT_EQ(held.get(), first) << "the unheld channel is used again";
  auto other = sound->play();
  EXPECT_NE(other.get(), held.get()) << "a held channel is never handed out twice";
  auto newSub = held->soundComplete.connect([&] { ++newDone; });
  oldSub.reset();  // names a handler that is gone: removes nothing
  EXPECT_TRUE(held->playing());
  EXPECT_DOUBLE_EQ(held->position(), 0);
  now = 100;
  mixer.deliverCompletions();
  EXPECT_EQ(oldDone, 0);
  EXPECT_EQ(newDone, 1);
}

TEST(SoundFiles, TheGamesSoundsHaveTheirLengths) {
  auto length = [](const char* className) {
    return ts::oggVorbisLengthMs(ts::dataFiles().read(ts::SoundMixer::soundFile(className)).value_or(""));
  };
  EXPECT_NEAR(length("Music"), 64000, 1);
  EXPECT_NEAR(length("acc"), 3600, 1);
  EXPECT_NEAR(length("hit"), 600, 1);
  const std::string ogg = ts::dataFiles().read(ts::SoundMixer::soundFile("hit")).value_or("");
  for (std::size_t cut : {std::size_t(0), std::size_t(27), std::size_t(40)})
    EXPECT_EQ(ts::oggVorbisLengthMs(std::string_view(ogg).substr(0, cut)), 0) << "cut at " << cut;
  EXPECT_EQ(ts::oggVorbisLengthMs("not a sound at all, only some words that are long enough"), 0);
}

TEST(SoundFiles, AMissingSoundStaysSilentAndNeverCompletes) {
  std::int64_t now = 0;
  ts::HeadlessSound mixer([&] { return now; });
  testing::internal::CaptureStderr();
  auto sound = mixer.createSound("NoSuchSound", ts::SoundMixer::Kind::Effect);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("NoSuchSound"), std::string::npos);
  auto ch = sound->play();
  bool done = false;
  auto sub = ch->soundComplete.connect([&] { done = true; });
  now = 100000;
  mixer.deliverCompletions();
  EXPECT_FALSE(done);
  EXPECT_EQ(ch->position(), 0);
}

// The real mixer, on SDL's dummy audio driver (set for every test run).
TEST(SdlMixer, PlaysMusicFromAPositionAndDeliversCompletionsOnTheGameThread) {
  std::string error;
  auto mixer = ts::SdlSound::open(error);
  ASSERT_TRUE(mixer) << error;
  auto music = mixer->createSound("Music", ts::SoundMixer::Kind::Music);
  EXPECT_NEAR(music->length(), 64000, 50);
  auto ch = music->play(30000);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  mixer->deliverCompletions();
  EXPECT_GE(ch->position(), 30000);
  EXPECT_LT(ch->position(), 31500);
  ASSERT_EQ(mixer->playbacks().size(), 1u);
  EXPECT_EQ(mixer->playbacks()[0].sound, "Music");
  const double stoppedAt = ch->position();
  ch->stop();
  EXPECT_FALSE(ch->playing());
  EXPECT_DOUBLE_EQ(ch->position(), stoppedAt);

  // The stream's natural end, reported on the game's thread.
  auto ending = music->play(63700);
  bool musicEnded = false;
  std::thread::id endedOn;
  auto endSub = ending->soundComplete.connect([&] {
    musicEnded = true;
    endedOn = std::this_thread::get_id();
  });
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
       !musicEnded && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    mixer->deliverCompletions();
  }
  EXPECT_TRUE(musicEnded);
  EXPECT_EQ(endedOn, std::this_thread::get_id());
  EXPECT_FALSE(ending->playing());
  EXPECT_TRUE(mixer->playbacks().empty()) << "nobody played it on";

  // Played again from 0 by its completion handler, as the game does: the
  // stream runs on into its start.
  ending = music->play(63700);
  std::shared_ptr<ts::SoundChannel> again;
  endSub = ending->soundComplete.connect([&] { again = music->play(0); });
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
       !again && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    mixer->deliverCompletions();
  }
  ASSERT_TRUE(again);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  mixer->deliverCompletions();
  EXPECT_TRUE(again->playing());
  EXPECT_GT(again->position(), 0);
  EXPECT_LT(again->position(), 2000);
  ASSERT_EQ(mixer->playbacks().size(), 1u);
  again->stop();

  auto hit = mixer->createSound("hit", ts::SoundMixer::Kind::Effect);
  EXPECT_NEAR(hit->length(), 600, 5);
  auto engine = mixer->createSound("acc", ts::SoundMixer::Kind::Effect);
  auto steady = engine->play(1200, 999);
  EXPECT_EQ(steady->loopsLeft(), 999);
  auto crash = hit->play();
  const auto gameThread = std::this_thread::get_id();
  std::thread::id deliveredOn;
  int completions = 0;
  auto sub = crash->soundComplete.connect([&] {
    ++completions;
    deliveredOn = std::this_thread::get_id();
  });
  bool stoppedOneCompleted = false;
  auto steadySub = steady->soundComplete.connect([&] { stoppedOneCompleted = true; });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (completions == 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    mixer->deliverCompletions();
  }
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(deliveredOn, gameThread);
  EXPECT_FALSE(crash->playing());
  EXPECT_TRUE(steady->playing()) << "1000 passes of 2.4 s are far from over";
  EXPECT_GE(steady->position(), 1200);
  mixer->stopAll();
  mixer->deliverCompletions();
  EXPECT_FALSE(steady->playing());
  EXPECT_FALSE(stoppedOneCompleted);
  EXPECT_TRUE(mixer->playbacks().empty());
}

TEST(SdlMixer, WithoutAnAudioDeviceTheGameGoesOnSilentlyAfterOneLine) {
  const std::string driver = std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  std::int64_t now = 0;
  testing::internal::CaptureStderr();
  auto mixer = ts::openSoundMixer([&] { return now; });
  const std::string said = testing::internal::GetCapturedStderr();
  setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
  ASSERT_TRUE(mixer);
  EXPECT_STREQ(mixer->name(), "simulated");
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("no audio device"), std::string::npos) << said;
  // The game runs on as with sound: a sound still ends and completes.
  auto hit = mixer->createSound("hit", ts::SoundMixer::Kind::Effect);
  auto ch = hit->play();
  bool done = false;
  auto sub = ch->soundComplete.connect([&] { done = true; });
  now = 700;
  mixer->deliverCompletions();
  EXPECT_TRUE(done);
}

// The window's mixer opens its device off the way to the first frame.
TEST(DeferredMixer, WhileTheDeviceOpensNothingIsLostAndASoundWaitsForIt) {
  std::int64_t now = 0;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::thread::id openedOn;
  int opens = 0;
  ts::DeferredSoundMixer mixer([&] {
    ++opens;
    openedOn = std::this_thread::get_id();
    released.wait();  // a slow device
    return std::make_unique<ts::HeadlessSound>([&] { return now; });
  });
  mixer.beginOpening();
  mixer.beginOpening();
  EXPECT_STREQ(mixer.name(), "opening");
  EXPECT_EQ(mixer.opened(), nullptr);
  mixer.stopAll();  // nothing plays yet: neither waits
  mixer.deliverCompletions();
  EXPECT_TRUE(mixer.playbacks().empty());
  // Asked for before the device is open: the sound waits for it and plays.
  std::thread device([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    release.set_value();
  });
  auto hit = mixer.createSound("hit", ts::SoundMixer::Kind::Effect);
  device.join();
  EXPECT_EQ(opens, 1);
  EXPECT_NE(openedOn, std::this_thread::get_id());
  EXPECT_STREQ(mixer.name(), "simulated");
  auto ch = hit->play();
  bool done = false;
  auto sub = ch->soundComplete.connect([&] { done = true; });
  now = 700;
  mixer.deliverCompletions();
  EXPECT_TRUE(done);
}

TEST(DeferredMixer, ASoundAskedForBeforeTheOpeningBeganOpensTheDeviceThere) {
  std::thread::id openedOn;
  ts::DeferredSoundMixer mixer([&] {
    openedOn = std::this_thread::get_id();
    return std::make_unique<ts::HeadlessSound>([] { return std::int64_t{0}; });
  });
  auto music = mixer.createSound("Music", ts::SoundMixer::Kind::Music);
  EXPECT_EQ(openedOn, std::this_thread::get_id());
  EXPECT_NEAR(music->length(), 64000, 50);
  mixer.beginOpening();  // open already: nothing more
  EXPECT_STREQ(mixer.name(), "simulated");
}

// The real device opened on another thread: completions still reach the
// game's thread, and a stop there is no completion.
TEST(DeferredMixer, TheDeviceOpenedOnAThreadOfItsOwnServesTheGameThread) {
  const auto gameThread = std::this_thread::get_id();
  ts::DeferredSoundMixer mixer([gameThread] { return ts::openSoundMixer([] { return std::int64_t{0}; }, gameThread); });
  mixer.beginOpening();
  auto hit = mixer.createSound("hit", ts::SoundMixer::Kind::Effect);
  ASSERT_STREQ(mixer.name(), "sdl-mixer");
  int stoppedCompletions = 0, completions = 0;
  std::thread::id deliveredOn;
  auto stopped = hit->play();
  auto stoppedSub = stopped->soundComplete.connect([&] { ++stoppedCompletions; });
  stopped->stop();
  auto crash = hit->play();
  auto sub = crash->soundComplete.connect([&] {
    ++completions;
    deliveredOn = std::this_thread::get_id();
  });
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
       completions == 0 && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    mixer.deliverCompletions();
  }
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(deliveredOn, gameThread);
  EXPECT_EQ(stoppedCompletions, 0);
}

// A window run: the device opens after the first frame, and the music still
// starts with the title screen; a level started from the command line asks
// for its sounds before any frame and has them at once.
TEST(WindowSound, TheMusicStartsWithTheTitleAfterTheDeviceOpenedBehindTheFirstFrame) {
  const TempDir tmp;
  for (int level : {0, 1}) {
    AppOptions o;
    o.seed = 1;
    o.dataDir = (tmp.path / ("level" + std::to_string(level))).string();  // none saved yet
    o.level = level;
    App app(o);
    app.runTicks(1);
    nlohmann::json sound = app.dumpState()["sound"];
    EXPECT_EQ(sound["mixer"], level == 0 ? "opening" : "sdl-mixer") << "level " << level;
    if (level == 0) app.runTicks(176);  // the preloader's last tick: the title comes up
    sound = app.dumpState()["sound"];
    EXPECT_EQ(sound["mixer"], "sdl-mixer") << "level " << level;
    EXPECT_EQ(sound["soundisplaying"], true) << "level " << level;
    EXPECT_EQ(sound["musicCh"]["playing"], true) << "level " << level;
    EXPECT_EQ(app.dumpState()["flow"]["screens"].dump(), level == 0 ? R"(["titleScreen"])" : "[]");
  }
  {
    // Closed while the device is still opening: the closing waits for it.
    AppOptions o;
    o.seed = 1;
    o.dataDir = (tmp.path / "closed").string();
    App app(o);
    app.runTicks(2);
  }
}

}  // namespace
