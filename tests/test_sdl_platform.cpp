// The window platform: SDL events become the stage's own input (keys,
// mouse, fingers, life-cycle), the loop runs one tick and one drawing a frame,
// and the window's own keys switch full screen.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Stage.h"
#include "platform/sdl/SdlPlatform.h"
#include "platform/sdl/SdlRenderer.h"
#include "platform/sdl/SdlSystem.h"

using namespace ts;

namespace {

// Feeds made-up SDL events to the window platform and checks what comes out of the Stage. The
// helpers key, mouse and finger put events in SDL's global queue, pumpEvents translates them, and
// handlers connected in SetUp write each resulting signal into a log. Nothing reaches the logs
// until the queue is pumped, so a test queues a whole sequence, pumps once and compares the log in
// order. The loop test instead lets runLoop do the pumping, ticking and drawing.
class SdlPlatformTest : public ::testing::Test {
 protected:
  // Finger positions are fractions of this size, and the ones used come out as whole pixels: 0.25
  // and 0.5 give 100,150.
  static constexpr int W = 400, H = 300;
  Stage stage;
  std::unique_ptr<SdlPlatform> platform;
  std::vector<std::string> downs, ups, touches;
  // Holds the connections for the length of a test; dropping an entry disconnects its handler.
  std::vector<Subscription> subs;

  void SetUp() override {
    platform = std::make_unique<SdlPlatform>(stage, W, H, "test");
    subs.push_back(stage.keyDown.connect([this](KeyEvent& e) { downs.push_back(e.key); }));
    subs.push_back(stage.keyUp.connect([this](KeyEvent& e) { ups.push_back(e.key); }));
    // Builds a handler that tags its entries, so three signals share one log and their relative
    // order can be checked. An entry reads "begin 1 100,50": the kind, the finger id, then the
    // position cut to whole pixels. Only string literals are passed, so keeping the bare pointer
    // is enough.
    auto log = [this](const char* what) {
      return [this, what](const TouchEvent& t) {
        touches.push_back(std::string(what) + " " + std::to_string(t.id) + " " + std::to_string(int(t.x)) + "," +
                          std::to_string(int(t.y)));
      };
    };
    subs.push_back(stage.touchBegin.connect(log("begin")));
    subs.push_back(stage.touchMove.connect(log("move")));
    subs.push_back(stage.touchEnd.connect(log("end")));
  }
  // Handlers go first, so that closing the window cannot write to the logs, and the platform goes
  // while the stage it was built on still exists.
  void TearDown() override {
    subs.clear();
    platform.reset();
  }

  // SDL copies a pushed event, so a local one is enough. Zero initialisation leaves the modifiers
  // empty, which matters because Alt changes what Enter does.
  static void key(Uint32 type, SDL_Keycode sym, int repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.repeat = static_cast<Uint8>(repeat);
    SDL_PushEvent(&e);
  }
  static void mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    // Motion and button events are different members of SDL's union, so only the one that fits the
    // type may be filled. The motion carries the left button mask to read as a drag.
    if (type == SDL_MOUSEMOTION) {
      e.motion.which = which, e.motion.x = x, e.motion.y = y;
      e.motion.state = SDL_BUTTON_LMASK;
    } else {
      e.button.which = which, e.button.x = x, e.button.y = y;
      e.button.button = SDL_BUTTON_LEFT;
    }
    SDL_PushEvent(&e);
  }
  // x and y are fractions of the window from 0 to 1, as SDL reports touches, not pixels.
  static void finger(Uint32 type, SDL_TouchID device, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = device, e.tfinger.fingerId = id, e.tfinger.x = x, e.tfinger.y = y;
    SDL_PushEvent(&e);
  }
};

// Full screen without a size measures the display, in landscape, and the
// orientation is hinted for phones; a window needs a size.
TEST(SdlPlatformSize, FullScreenWithoutASizeIsTheDisplaysInLandscape) {
  Stage stage;
  SdlPlatform platform(stage, 0, 0, "test", true);
  SDL_DisplayMode display;
  // Asked only after the platform exists, since SDL can report display modes only once its video
  // is started.
  ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &display), 0) << SDL_GetError();
  EXPECT_EQ(platform.width(), std::max(display.w, display.h));
  EXPECT_EQ(platform.height(), std::min(display.w, display.h));
  EXPECT_STREQ(SDL_GetHint(SDL_HINT_ORIENTATIONS), "LandscapeLeft LandscapeRight");
  // A size given together with full screen wins over the display's.
  SdlPlatform sized(stage, 640, 360, "test", true);
  EXPECT_EQ(sized.width(), 640);
  EXPECT_EQ(sized.height(), 360);
  // A window has no display size to fall back on, so zero by zero is an error there.
  EXPECT_THROW(SdlPlatform(stage, 0, 0, "test"), std::runtime_error);
}

TEST_F(SdlPlatformTest, KeysGetTheGameNamesAndRepeatsAreIgnored) {
  // Drops what creating the window has queued, so that the logs hold only the events pushed here.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  key(SDL_KEYDOWN, SDLK_UP);
  key(SDL_KEYDOWN, SDLK_UP, 1);
  key(SDL_KEYDOWN, SDLK_SPACE);
  key(SDL_KEYDOWN, SDLK_a);
  key(SDL_KEYUP, SDLK_UP);
  key(SDL_KEYUP, SDLK_LEFT);
  platform->pumpEvents();
  // The held-down repeat adds no second "Up", and the letter arrives in upper case.
  EXPECT_EQ(downs, (std::vector<std::string>{"Up", "Space", "A"}));
  // A release is passed on even when its press was never seen, as with Left here.
  EXPECT_EQ(ups, (std::vector<std::string>{"Up", "Left"}));
  EXPECT_FALSE(platform->exitRequested());
}

TEST_F(SdlPlatformTest, BackLeavesUnlessAHandlerPreventsIt) {
  Subscription stopper = stage.keyDown.connect([](KeyEvent& e) { e.preventDefault(); });
  key(SDL_KEYDOWN, SDLK_AC_BACK);
  platform->pumpEvents();
  EXPECT_FALSE(platform->exitRequested()) << "prevented";
  stopper.reset();
  key(SDL_KEYDOWN, SDLK_AC_BACK);
  platform->pumpEvents();
  EXPECT_TRUE(platform->exitRequested());
  EXPECT_EQ(downs.back(), "Back");
}

// Escape is a key of its own on the desktop (pause, back one screen): it
// never leaves the game by itself.
TEST_F(SdlPlatformTest, EscapeIsNoBackKey) {
  key(SDL_KEYDOWN, SDLK_ESCAPE);
  platform->pumpEvents();
  EXPECT_EQ(downs.back(), "Escape");
  EXPECT_FALSE(platform->exitRequested());
}

TEST_F(SdlPlatformTest, MouseIsFingerOneAndTouchesAreTakenOnce) {
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  mouse(SDL_MOUSEBUTTONDOWN, 100, 50);
  mouse(SDL_MOUSEBUTTONDOWN, 101, 51, SDL_TOUCH_MOUSEID);    // a touch seen as the mouse
  finger(SDL_FINGERDOWN, 7, 0, 0.5f, 0.5f);                  // SDL finger ids may be 0
  finger(SDL_FINGERDOWN, SDL_MOUSE_TOUCHID, 0, 0.1f, 0.1f);  // the mouse seen as a touch
  // Ids 1 and 2 are held by the mouse and the first finger, so this one becomes 3. The two
  // duplicates above must not use up an id.
  finger(SDL_FINGERDOWN, 7, 1, 0.25f, 0.5f);
  mouse(SDL_MOUSEMOTION, 110, 60);
  finger(SDL_FINGERMOTION, 7, 0, 0.75f, 0.5f);
  finger(SDL_FINGERUP, 7, 0, 0.75f, 0.5f);
  mouse(SDL_MOUSEBUTTONUP, 110, 60);
  finger(SDL_FINGERDOWN, 7, 2, 0.5f, 0.25f);  // takes the lowest free id
  platform->pumpEvents();
  // The last entry has id 1 although 2 is free as well: both were released before it, and the
  // lowest is taken. Its position is 0.5 * 400 = 200 and 0.25 * 300 = 75.
  EXPECT_EQ(touches, (std::vector<std::string>{"begin 1 100,50", "begin 2 200,150", "begin 3 100,150", "move 1 110,60",
                                               "move 2 300,150", "end 2 300,150", "end 1 110,60", "begin 1 200,75"}));
}

TEST_F(SdlPlatformTest, TheMouseNeverTakesTheIdOfAFingerThatIsDown) {
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  finger(SDL_FINGERDOWN, 7, 0, 0.5f, 0.5f);  // finger 1
  mouse(SDL_MOUSEBUTTONDOWN, 10, 20);        // then the mouse: 2
  mouse(SDL_MOUSEMOTION, 11, 21);
  finger(SDL_FINGERUP, 7, 0, 0.5f, 0.5f);
  // The number belongs to whoever is down, not to the kind of device: the mouse keeps 2 until its
  // button is released, even after 1 has become free.
  finger(SDL_FINGERDOWN, 7, 1, 0.25f, 0.5f);  // 1 again; 2 is the mouse's
  mouse(SDL_MOUSEBUTTONUP, 12, 22);
  finger(SDL_FINGERUP, 7, 1, 0.25f, 0.5f);
  platform->pumpEvents();
  EXPECT_EQ(touches, (std::vector<std::string>{"begin 1 200,150", "begin 2 10,20", "move 2 11,21", "end 1 200,150",
                                               "begin 1 100,150", "end 2 12,22", "end 1 100,150"}));
}

TEST_F(SdlPlatformTest, LifeCycleEventsActivateAndDeactivate) {
  int activated = 0, deactivated = 0;
  Subscription a = stage.activated.connect([&] { ++activated; });
  Subscription d = stage.deactivated.connect([&] { ++deactivated; });
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  // Losing and regaining focus is the desktop form of leaving and returning; the application
  // events below are the phone form. Each pair adds one to both counters, which makes two.
  for (Uint8 w : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED}) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = w;
    SDL_PushEvent(&e);
  }
  for (Uint32 t : {SDL_APP_WILLENTERBACKGROUND, SDL_APP_DIDENTERFOREGROUND}) {
    SDL_Event e{};
    e.type = t;
    SDL_PushEvent(&e);
  }
  platform->pumpEvents();
  EXPECT_EQ(deactivated, 2);
  EXPECT_EQ(activated, 2);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  platform->pumpEvents();
  EXPECT_TRUE(platform->exitRequested()) << "the window's close button";
}

// An unchanging stage is presented once, and again when the window is exposed.
TEST_F(SdlPlatformTest, LoopRunsOneTickAFrameAndPresentsWhatChanged) {
  // Pumped before counting, because a leftover expose event would cause an extra drawing and shift
  // the expected numbers.
  platform->pumpEvents();  // the window's own first events
  int ticks = 0;
  Subscription t = stage.enterFrame.connect([&] { ++ticks; });
  std::vector<int> presented;
  int after = 0;
  // The callback runs after a frame's tick and before its drawing, so it sees the count of earlier
  // frames. Frame 1 sees 0 and is then drawn; frame 2 sees 1 and queues the expose event; frame 3
  // still sees 1 and is redrawn because of it; frame 4 sees 2 and leaves.
  platform->runLoop([&] {
    presented.push_back(platform->renderer().framesPresented());
    if (++after == 2) {
      SDL_Event exposed{};
      exposed.type = SDL_WINDOWEVENT;
      exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
      SDL_PushEvent(&exposed);
    }
    if (after == 4) platform->exitApplication();
  });
  EXPECT_EQ(ticks, 4);
  EXPECT_EQ(presented, (std::vector<int>{0, 1, 1, 2})) << "drawn first, not again until exposed";
  EXPECT_EQ(platform->renderer().framesPresented(), 2) << "the tick that asks to leave is not drawn";
  // Four ticks have three intervals between them, at least 3 * 1000 / 30 = 100 ms. There is no
  // upper bound, since a busy machine may be slower.
  EXPECT_GE(platform->millis(), 3 * 1000 / 30) << "frames are paced at the frame rate";
}

}  // namespace

namespace {

// The window's own keys switch full screen and reach no game handler; the
// mouse's right button reaches the stage as its own signal.
TEST_F(SdlPlatformTest, F11AndAltEnterSwitchFullScreenAndTheRightButtonReachesTheStage) {
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  ASSERT_FALSE(platform->fullscreen());
  std::vector<bool> switched;  // told to the game, which keeps it in the settings
  subs.push_back(stage.fullscreenSwitched.connect([&](bool on) { switched.push_back(on); }));
  key(SDL_KEYDOWN, SDLK_F11);
  key(SDL_KEYUP, SDLK_F11);
  platform->pumpEvents();
  EXPECT_TRUE(platform->fullscreen());
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_RETURN;
  e.key.keysym.mod = KMOD_LALT;
  SDL_PushEvent(&e);
  e.type = SDL_KEYUP;
  SDL_PushEvent(&e);
  platform->pumpEvents();
  EXPECT_FALSE(platform->fullscreen());
  EXPECT_EQ(switched, (std::vector<bool>{true, false}));
  EXPECT_TRUE(downs.empty()) << downs.front();
  EXPECT_TRUE(ups.empty()) << ups.front();
  key(SDL_KEYDOWN, SDLK_RETURN);
  platform->pumpEvents();
  EXPECT_EQ(downs, std::vector<std::string>{"Return"}) << "Enter alone is the game's";

  std::vector<bool> right;
  subs.push_back(stage.secondaryButton.connect([&](bool down) { right.push_back(down); }));
  for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    SDL_Event b{};
    b.type = type;
    b.button.button = SDL_BUTTON_RIGHT;
    SDL_PushEvent(&b);
  }
  platform->pumpEvents();
  EXPECT_EQ(right, (std::vector<bool>{true, false}));
  EXPECT_TRUE(touches.empty()) << "the right button is no finger";
}

// The desktop shows the game under its own name: the application and its
// audio stream as "Tight Spot", the window's class as the menu entry's
// StartupWMClass; Android's Back key is the game's.
TEST_F(SdlPlatformTest, TheWindowAndItsSoundGoUnderTheGamesName) {
  EXPECT_STREQ(SDL_GetHint(SDL_HINT_APP_NAME), "Tight Spot");
  EXPECT_STREQ(SDL_GetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME), "Tight Spot");
  EXPECT_STREQ(SDL_GetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME), "Tight Spot");
  EXPECT_STREQ(SDL_GetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON), "1");
  ASSERT_TRUE(std::getenv("SDL_VIDEO_X11_WMCLASS"));
  EXPECT_STREQ(std::getenv("SDL_VIDEO_X11_WMCLASS"), "tightspot");
  std::ifstream entry(std::string(TIGHTSPOT_TEST_DIR) + "/../packaging/org.tightspot.TightSpot.desktop");
  std::string line;
  bool named = false;
  while (std::getline(entry, line)) named = named || line == "StartupWMClass=tightspot";
  EXPECT_TRUE(named) << "the menu entry names the window's class";
}

// The system's warnings reach the game at once, each by its kind; other
// events do not. One sent from another thread (Android sends them from its UI
// thread) waits until the game's thread is between ticks.
TEST_F(SdlPlatformTest, SystemWarningsReachTheGameBetweenTicks) {
  std::vector<AppWarning> got;
  std::atomic<int> count{0};
  {
    AppWarnings warnings([&](AppWarning w) {
      got.push_back(w);
      ++count;
    });
    for (Uint32 t : {SDL_APP_LOWMEMORY, SDL_APP_DIDENTERFOREGROUND, SDL_APP_WILLENTERBACKGROUND, SDL_APP_TERMINATING}) {
      SDL_Event e{};
      e.type = t;
      SDL_PushEvent(&e);
    }
    EXPECT_EQ(
        got, (std::vector<AppWarning>{AppWarning::LowMemory, AppWarning::EnteringBackground, AppWarning::Terminating}));
    std::thread system;
    {
      std::lock_guard<std::recursive_mutex> ticking(AppWarnings::gameLock());
      system = std::thread([] {
        SDL_Event e{};
        e.type = SDL_APP_LOWMEMORY;
        SDL_PushEvent(&e);
      });
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      EXPECT_EQ(count.load(), 3) << "handed over in the middle of a tick";
    }
    system.join();
    EXPECT_EQ(count.load(), 4);
  }
  SDL_Event e{};
  e.type = SDL_APP_TERMINATING;
  SDL_PushEvent(&e);
  EXPECT_EQ(count.load(), 4) << "the watch is gone with its owner";
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// Routed to the system's log (as on a phone), what the game writes to
// standard error arrives there a line at a time; put back, it goes to
// standard error again.
TEST(SystemLog, MessagesGoThroughSdlLogALineAtATime) {
  static std::vector<std::string> lines;
  lines.clear();
  SDL_LogOutputFunction before = nullptr;
  void* beforeData = nullptr;
  SDL_LogGetOutputFunction(&before, &beforeData);
  SDL_LogSetOutputFunction([](void*, int, SDL_LogPriority, const char* m) { lines.emplace_back(m); }, nullptr);
  routeMessagesToSystemLog(true);
  std::cerr << "tightspot: first " << 1 << "\nsecond";
  EXPECT_EQ(lines, std::vector<std::string>{"tightspot: first 1"});
  std::cerr << std::flush;
  restoreMessages();
  SDL_LogSetOutputFunction(before, beforeData);
  EXPECT_EQ(lines, (std::vector<std::string>{"tightspot: first 1", "second"}));
  std::streambuf* standardError = std::cerr.rdbuf();
  routeMessagesToSystemLog();  // the desktop keeps standard error
  EXPECT_EQ(std::cerr.rdbuf(), standardError);
  restoreMessages();
}

}  // namespace
