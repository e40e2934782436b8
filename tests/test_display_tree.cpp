// The display tree: transforms, bounds, conversions, hit tests, lookup, frames.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ArtLibrary.h"
#include "platform/Graphic.h"
#include "platform/GraphicRef.h"
#include "platform/Stage.h"

using ts::Graphic;

namespace {

const char* kArt = R"({
  "palette": {"red": "#ff0000"},
  "classes": {
    "Box": {"draw": [{"rect": [-10, -5, 20, 10], "fill": "$red"}]},
    "Panel": {"draw": [{"rect": [0, 0, 100, 100], "fill": "#00ff00"}],
              "children": [{"name": "btn", "class": "Btn", "at": [50, 50]},
                           {"name": "cover", "class": "Box", "at": [80, 80], "visible": false}]},
    "Btn": {"button": true, "draw": [{"rect": [-20, -10, 40, 20], "fill": "#0000ff"}],
            "children": [{"name": "label", "textField": {"box": [-18, -8, 36, 16], "text": "GO"}}]},
    "Switch": {"frames": 16, "stops": [1, 8, 16],
               "draw": [{"circle": [0, 0, 5], "fill": "#fff", "frames": [1, 1]},
                        {"circle": [0, 0, 9], "fill": "#fff", "frames": [2, 16]}]},
    "Key": {"button": true, "draw": [{"rect": [-20, -10, 40, 20], "fill": "#0000ff"}],
            "children": [{"name": "over", "class": "Box", "state": "over"},
                         {"name": "down", "class": "Box", "state": "down"},
                         {"name": "ring", "class": "Box", "state": "focus"}]},
    "MainKey": {"button": true, "primary": true, "draw": [{"rect": [-20, -10, 40, 20], "fill": "#0000ff"}],
                "children": [{"name": "ring", "class": "Box", "state": "focus"}]},
    "Menu": {"children": [{"name": "a", "class": "Key", "at": [50, 50]},
                          {"name": "b", "class": "Key", "at": [150, 50]},
                          {"name": "play", "class": "MainKey", "at": [100, 150]},
                          {"name": "far", "class": "Key", "at": [150, 160]},
                          {"name": "plain", "class": "Btn", "at": [250, 50]},
                          {"name": "away", "class": "Key", "at": [900, 50]}]},
    "Picture": {"children": [{"name": "kept", "class": "Box", "at": [10, 0], "rotation": 90, "keepProportions": true},
                             {"name": "plain", "class": "Box", "at": [10, 0], "rotation": 90}]},
    "Bays": {"children": [{"name": "parcare1", "class": "Box", "at": [10, 0]},
                          {"name": "parcare2", "class": "Box", "at": [50, 0]},
                          {"name": "only3", "class": "Box", "frames": [3, 3]}], "frames": 3, "stops": [1]}
  }
})";

class DisplayTree : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    library_ = new ts::ArtLibrary;
    library_->loadText(kArt, "fixture");
  }
  static void TearDownTestSuite() {
    delete library_;
    library_ = nullptr;
  }
  void SetUp() override { Graphic::setLibrary(library_); }
  void TearDown() override { Graphic::setLibrary(nullptr); }

  static ts::ArtLibrary* library_;
  ts::Stage stage;
};
ts::ArtLibrary* DisplayTree::library_ = nullptr;

void expectRect(const ts::Rect& r, double x, double y, double w, double h) {
  EXPECT_NEAR(r.x, x, 1e-9);
  EXPECT_NEAR(r.y, y, 1e-9);
  EXPECT_NEAR(r.width, w, 1e-9);
  EXPECT_NEAR(r.height, h, 1e-9);
}

TEST_F(DisplayTree, BoundsOfRotatedAndScaledNestedGraphics) {
  auto outer = std::make_unique<Graphic>();
  outer->x = 100;
  outer->y = 50;
  outer->scaleX = outer->scaleY = 2;
  Graphic& o = stage.addChild(std::move(outer));
  Graphic& box = o.addChild(Graphic::create("Box"));  // 20 x 10 around its origin
  box.x = 10;
  box.setRotation(90);

  // Rotated by 90 degrees the box stands 10 wide and 20 tall, then doubled.
  expectRect(box.getBounds(nullptr), 100 + 2 * (10 - 5), 50 + 2 * (-10), 20, 40);
  // In the outer graphic's own space: no doubling.
  expectRect(box.getBounds(&o), 5, -10, 10, 20);
  EXPECT_NEAR(box.width(), 10, 1e-9);
  EXPECT_NEAR(box.height(), 20, 1e-9);

  // At 45 degrees the box's corners reach out to (10+5)/sqrt(2) on each side.
  box.scaleX = box.scaleY = 1;
  box.setRotation(45);
  const double half = 15 / std::sqrt(2.0);
  expectRect(box.getBounds(&o), 10 - half, -half, 2 * half, 2 * half);
}

// Stretched twice as wide as tall, a child that keeps its proportions takes
// the smaller scale, at the place the stretch gives it, turned as its own;
// its siblings stretch. Unstretched, it is like any other.
TEST_F(DisplayTree, AChildKeepingItsProportionsIsNotStretched) {
  Graphic& pic = stage.addChild(Graphic::create("Picture"));
  pic.x = 100;
  pic.scaleX = 4;
  pic.scaleY = 2;
  // The box, 20 x 10, turned upright: 10 wide and 20 tall, then scaled.
  expectRect(pic.child("kept")->getBounds(nullptr), 100 + 40 - 10, -20, 20, 40);
  expectRect(pic.child("plain")->getBounds(nullptr), 100 + 40 - 20, -20, 40, 40);
  pic.scaleX = pic.scaleY = 3;
  expectRect(pic.child("kept")->getBounds(nullptr), 100 + 30 - 15, -30, 30, 60);
  // Its hit area follows what is drawn.
  pic.scaleX = 4;
  pic.scaleY = 2;
  EXPECT_TRUE(pic.child("kept")->hitTestPoint(140, -15));
  EXPECT_FALSE(pic.child("kept")->hitTestPoint(125, 0));
}

TEST_F(DisplayTree, SettingTheSizeScales) {
  auto box = Graphic::create("Box");
  box->setWidth(30);
  box->setHeight(5);
  EXPECT_NEAR(box->scaleX, 1.5, 1e-12);
  EXPECT_NEAR(box->scaleY, 0.5, 1e-12);
  EXPECT_NEAR(box->width(), 30, 1e-9);
}

TEST_F(DisplayTree, LocalAndScreenConversionsRoundTrip) {
  Graphic& parent = stage.addChild(std::make_unique<Graphic>());
  parent.x = 40;
  parent.y = -20;
  parent.scaleX = 1.5;
  parent.scaleY = 0.5;
  parent.setRotation(30);
  Graphic& child = parent.addChild(std::make_unique<Graphic>());
  child.x = 7;
  child.y = 3;
  child.setRotation(-75);
  child.scaleX = 2;

  for (ts::Point p : {ts::Point{0, 0}, ts::Point{10, -4}, ts::Point{-3.5, 8}}) {
    ts::Point screen = child.localToGlobal(p);
    ts::Point back = child.globalToLocal(screen);
    EXPECT_NEAR(back.x, p.x, 1e-9);
    EXPECT_NEAR(back.y, p.y, 1e-9);
  }
  // The child's origin lands where the parent puts (7, 3).
  ts::Point viaParent = parent.localToGlobal({7, 3});
  ts::Point origin = child.localToGlobal({0, 0});
  EXPECT_NEAR(origin.x, viaParent.x, 1e-9);
  EXPECT_NEAR(origin.y, viaParent.y, 1e-9);
}

TEST_F(DisplayTree, RotationIsHeldInRange) {
  Graphic g;
  const std::pair<double, double> cases[] = {{190, -170}, {-190, 170}, {540, 180}, {-720, 0}, {179.5, 179.5}};
  for (auto [in, out] : cases) {
    g.setRotation(in);
    EXPECT_NEAR(std::abs(g.rotation()), std::abs(out), 1e-9) << in;
    EXPECT_LE(std::abs(g.rotation()), 180.0);
  }
}

TEST_F(DisplayTree, ClicksNameTheButtonAndSkipTransparentAndHiddenParts) {
  Graphic& panel = stage.addChild(Graphic::create("Panel"));
  Graphic* btn = panel.child("btn");
  ASSERT_NE(btn, nullptr);

  // The button takes its label's clicks as its own.
  EXPECT_EQ(stage.hitTarget(50, 50), btn);
  // Outside the button but on the panel.
  EXPECT_EQ(stage.hitTarget(10, 10), &panel);
  // A hidden graphic over the panel takes nothing.
  EXPECT_EQ(stage.hitTarget(80, 80), &panel);

  // A click-transparent panel lets clicks through to what lies beneath.
  Graphic& under = stage.addChildAt(Graphic::create("Box"), 0);
  under.x = 10;
  under.y = 10;
  panel.mouseEnabled = false;
  EXPECT_EQ(stage.hitTarget(10, 10), &under);
  EXPECT_EQ(stage.hitTarget(50, 50), btn);  // its children still take clicks
  panel.mouseChildren = false;              // ...until they are turned off too
  EXPECT_EQ(stage.hitTarget(50, 50), nullptr);

  // The point test uses the screen-space box.
  EXPECT_TRUE(btn->hitTestPoint(31, 41));
  EXPECT_FALSE(btn->hitTestPoint(29, 41));
}

TEST_F(DisplayTree, TapClicksTheTargetAndBubblesToItsParents) {
  Graphic& panel = stage.addChild(Graphic::create("Panel"));
  std::vector<std::string> seen;
  auto s1 = panel.child("btn")->clicked.connect([&](Graphic& t) { seen.push_back("btn:" + t.name); });
  auto s2 = panel.clicked.connect([&](Graphic& t) { seen.push_back("panel:" + t.name); });
  stage.tap(50, 50);
  EXPECT_EQ(seen, (std::vector<std::string>{"btn:btn", "panel:btn"}));

  // A press that moves off the button before release is no click.
  seen.clear();
  stage.pointerDown(1, 50, 50);
  stage.pointerUp(1, 5, 5);
  EXPECT_TRUE(seen.empty());
}

TEST_F(DisplayTree, ChildrenAreFoundByBuiltNamesAndPaths) {
  Graphic& panel = stage.addChild(Graphic::create("Bays"));
  panel.name = "level";
  for (int i = 1; i <= 2; ++i) EXPECT_NE(panel.child("parcare" + std::to_string(i)), nullptr) << i;
  EXPECT_EQ(panel.child("parcare3"), nullptr);
  EXPECT_EQ(stage.find("level/parcare2"), panel.child("parcare2"));
  EXPECT_EQ(stage.find("level/nothing"), nullptr);
}

TEST_F(DisplayTree, PlayingStopsByItselfAtTheEndOfEachPart) {
  auto sw = Graphic::create("Switch");
  EXPECT_FALSE(sw->isPlaying());  // frame 1 is a stop: a new switch stays put
  sw->gotoAndPlay(2);
  for (int i = 0; i < 20; ++i) sw->advanceFrame();
  EXPECT_EQ(sw->currentFrame(), 8);
  sw->gotoAndPlay(9);
  for (int i = 0; i < 20; ++i) sw->advanceFrame();
  EXPECT_EQ(sw->currentFrame(), 16);
  // Playing on from the last frame wraps to the first, which stops.
  sw->play();
  sw->advanceFrame();
  EXPECT_EQ(sw->currentFrame(), 1);
  EXPECT_FALSE(sw->isPlaying());
  // Bounds follow the frame's drawing.
  EXPECT_NEAR(sw->contentBounds().width, 10, 1e-9);
  sw->gotoAndStop(5);
  EXPECT_NEAR(sw->contentBounds().width, 18, 1e-9);
}

TEST_F(DisplayTree, TheStageTickAdvancesEveryPlayingTimelineWhereverItStands) {
  // Switches deep under still graphics, started before and after joining the
  // tree, moved between branches, stopped.
  Graphic& left = stage.addChild(std::make_unique<Graphic>());
  Graphic& right = stage.addChild(Graphic::create("Panel"));
  Graphic& holder = left.addChild(std::make_unique<Graphic>());
  Graphic& deep = holder.addChild(Graphic::create("Switch"));
  auto early = Graphic::create("Switch");
  early->gotoAndPlay(2);
  Graphic& started = right.addChild(std::move(early));
  deep.gotoAndPlay(2);
  stage.tick();
  EXPECT_EQ(deep.currentFrame(), 3);
  EXPECT_EQ(started.currentFrame(), 3);
  // Off the stage a timeline waits; back on, under another branch, it plays on.
  std::unique_ptr<Graphic> moved = left.removeChild(holder);
  stage.tick();
  EXPECT_EQ(deep.currentFrame(), 3);
  right.child("btn")->addChild(std::move(moved));
  stage.tick();
  EXPECT_EQ(deep.currentFrame(), 4);
  EXPECT_EQ(started.currentFrame(), 5);
  deep.stop();
  for (int i = 0; i < 10; ++i) stage.tick();
  EXPECT_EQ(deep.currentFrame(), 4);
  EXPECT_EQ(started.currentFrame(), 8);  // a stop frame
  EXPECT_FALSE(started.isPlaying());
  // A parent's timeline passing through frames with their own children, and
  // a stopped one started again.
  Graphic& bays = stage.addChild(Graphic::create("Bays"));
  bays.gotoAndPlay(2);
  stage.tick();
  ASSERT_EQ(bays.currentFrame(), 3);
  ASSERT_NE(bays.child("only3"), nullptr);
  deep.gotoAndPlay(9);
  stage.tick();
  EXPECT_EQ(deep.currentFrame(), 10);
}

TEST_F(DisplayTree, ChildrenOfAFrameComeAndGoWithIt) {
  auto bays = Graphic::create("Bays");
  EXPECT_EQ(bays->child("only3"), nullptr);
  bays->gotoAndStop(3);
  ASSERT_NE(bays->child("only3"), nullptr);
  // Declared order is kept: the frame's child comes after the earlier ones.
  EXPECT_EQ(bays->childIndex(*bays->child("only3")), 2);
  bays->child("parcare1")->visible = false;
  bays->gotoAndStop(1);
  EXPECT_EQ(bays->child("only3"), nullptr);
  EXPECT_FALSE(bays->child("parcare1")->visible);  // children of every frame stay as they are
}

TEST_F(DisplayTree, StageNotificationsFollowTheTree) {
  auto g = std::make_unique<Graphic>();
  Graphic& inner = g->addChild(std::make_unique<Graphic>());
  int added = 0, removed = 0;
  auto a = inner.addedToStage.connect([&] { ++added; });
  auto r = inner.removedFromStage.connect([&] { ++removed; });
  Graphic& outer = stage.addChild(std::move(g));
  EXPECT_EQ(added, 1);
  EXPECT_EQ(inner.stage(), &stage);
  auto taken = stage.removeChild(outer);
  EXPECT_EQ(removed, 1);
  EXPECT_EQ(inner.stage(), nullptr);
}

// A graphic held by reference is there while it lives, through being taken
// off and put back, and nullptr once it or its parent is destroyed.
TEST_F(DisplayTree, AGraphicRefEndsWithItsGraphic) {
  ts::GraphicRef none;
  EXPECT_EQ(none.get(), nullptr);
  EXPECT_FALSE(none.gone());

  auto screen = std::make_unique<Graphic>();
  Graphic& button = screen->addChild(std::make_unique<Graphic>());
  Graphic& shown = stage.addChild(std::move(screen));
  ts::GraphicRef toScreen = &shown, toButton = &button;
  Graphic& back = stage.addChild(stage.removeChild(shown));
  EXPECT_EQ(toScreen.get(), &back);
  EXPECT_EQ(toButton.get(), &button);
  EXPECT_TRUE(toButton);

  { auto taken = stage.removeChild(back); }  // the screen is destroyed, its button with it
  EXPECT_EQ(toScreen.get(), nullptr);
  EXPECT_EQ(toButton.get(), nullptr);
  EXPECT_FALSE(toButton);
  EXPECT_TRUE(toButton.gone());
  toButton.reset();
  EXPECT_FALSE(toButton.gone());
}

TEST_F(DisplayTree, UnknownArtClassIsAnErrorNamingIt) {
  try {
    Graphic::create("NoSuchArt");
    FAIL() << "no error";
  } catch (const ts::ArtError& e) {
    EXPECT_NE(std::string(e.what()).find("NoSuchArt"), std::string::npos);
  }
}

TEST(ArtLibrary, MalformedDataNamesTheFileAndEntry) {
  ts::ArtLibrary lib;
  const std::pair<const char*, const char*> cases[] = {
      {R"({"classes": {"A": {"draw": [{"rect": [1, 2]}]}}})", "draw[0]"},
      {R"({"classes": {"A": {"draw": [{"rect": [0, 0, 1, 1], "fill": "$nope"}]}}})", "$nope"},
      {R"({"classes": {"A": {"draw": [{"path": "M 0 0 X 3"}]}}})", "X"},
      {R"({"classes": {"A": {"children": [{"name": "c", "at": "here"}]}}})", "child 'c'"},
      {R"({"classes": )", "not valid JSON"},
      {R"({"classes": {"A": {"frames": 1e999}}})", "not valid JSON"},  // past any double
  };
  for (auto [text, needle] : cases) {
    try {
      lib.loadText(text, "bad.json");
      ADD_FAILURE() << "accepted: " << text;
    } catch (const ts::ArtError& e) {
      std::string what = e.what();
      EXPECT_NE(what.find("bad.json"), std::string::npos) << what;
      EXPECT_NE(what.find(needle), std::string::npos) << what;
    }
  }
}

TEST(ArtLibrary, TheGamesOwnArtLoads) {
  ts::ArtLibrary lib;
  lib.loadDirectory(ts::ArtLibrary::defaultAssetsDir() / "art");
  for (const char* cls : {"TitleScreen", "Bginnterfete", "Button", "Marker"}) EXPECT_TRUE(lib.has(cls)) << cls;
}

}  // namespace

// ---- keyboard and pad focus, hover and pressed looks -------------------------

class Focus : public DisplayTree {
 protected:
  void SetUp() override {
    DisplayTree::SetUp();
    stage.fullScreenWidth = 700;
    stage.fullScreenHeight = 525;
    menu = &stage.addChild(Graphic::create("Menu"));
    stage.refreshFocus();
  }
  std::string focused() const { return stage.focused() ? stage.focused()->name : "none"; }
  bool ringShown(const char* name) const { return menu->find(std::string(name) + "/ring")->visible; }
  Graphic* menu = nullptr;
};

TEST_F(Focus, ThePrimaryButtonHasItFirstAndArrowsMoveToTheNearestThatWay) {
  EXPECT_EQ(focused(), "play");
  EXPECT_TRUE(ringShown("play"));
  EXPECT_FALSE(ringShown("a"));
  struct Step {
    const char* key;
    const char* to;
  } steps[] = {
      {"Up", "a"},      // both keys above lie beside the path as much: the nearer centre
      {"Right", "b"},   // the graphic without a focus ring (plain) and the one off screen (away) are skipped
      {"Right", "b"},   // nothing further that way: the focus stays
      {"Down", "far"},  // straight below wins over the primary down and to the left
      {"Left", "play"}, {"Down", "play"},
  };
  for (const Step& s : steps) {
    stage.pressKey(s.key);
    EXPECT_EQ(focused(), s.to) << "after " << s.key;
  }
  EXPECT_TRUE(ringShown("play"));
  EXPECT_FALSE(ringShown("far")) << "the ring goes with the focus";
}

TEST_F(Focus, EnterSpaceAndPadAPressTheFocusedButtonUnlessAHandlerTookTheKey) {
  std::vector<std::string> clicks;
  auto sub = menu->clicked.connect([&](Graphic& g) { clicks.push_back(g.name); });
  stage.pressKey("Return");
  stage.pressKey("Space");
  stage.padButtonChanged("dpleft", true);
  stage.padButtonChanged("dpleft", false);
  stage.padButtonChanged("a", true);
  stage.padButtonChanged("a", true);  // reported twice, pressed once
  EXPECT_EQ(clicks, (std::vector<std::string>{"play", "play", "a"}));
  auto taker = stage.keyDown.connect([](ts::KeyEvent& e) { e.stopImmediatePropagation(); });
  stage.pressKey("Return");
  stage.pressKey("Right");
  EXPECT_EQ(clicks.size(), 3u);
  EXPECT_EQ(focused(), "a");
}

TEST_F(Focus, AFingerLiftedAfterItsGraphicWentAndAModalCameClicksNothing) {
  // Pressed on a button of a screen that then goes, under a modal that comes.
  const ts::Rect b = menu->child("play")->getBounds(nullptr);
  stage.pointerDown(4, b.x + b.width / 2, b.y + b.height / 2);
  stage.removeChild(*menu);
  menu = nullptr;
  Graphic& prompt = stage.addChild(Graphic::create("Menu"));
  prompt.name = "prompt";
  stage.setModal(&prompt);
  int clicks = 0;
  ts::Subscription counted = prompt.clicked.connect([&](Graphic&) { ++clicks; });
  stage.pointerUp(4, b.x + b.width / 2, b.y + b.height / 2);  // the sanitizer build sees any use of the gone one
  EXPECT_EQ(clicks, 0);
}

TEST_F(Focus, TheFocusGoesBackToThePrimaryWhenItsGraphicGoesAndStaysInsideTheModal) {
  stage.pressKey("Up");
  ASSERT_EQ(focused(), "a");
  menu->child("a")->visible = false;
  stage.tick();
  EXPECT_EQ(focused(), "play");
  // A modal keeps the focus inside it.
  Graphic& prompt = stage.addChild(Graphic::create("Menu"));
  prompt.name = "prompt";
  prompt.y = 200;
  stage.setModal(&prompt);
  stage.tick();
  ASSERT_NE(stage.focused(), nullptr);
  EXPECT_TRUE(prompt.contains(*stage.focused()));
  for (const char* key : {"Up", "Up", "Left", "Down", "Right"}) {
    stage.pressKey(key);
    EXPECT_TRUE(prompt.contains(*stage.focused())) << key;
  }
  // The modal gone, the focus is back beneath.
  stage.removeChild(prompt);
  stage.tick();
  EXPECT_EQ(focused(), "play");
  EXPECT_TRUE(menu->contains(*stage.focused()));
  // A screen without anything focusable has no focus; Enter presses nothing.
  stage.removeChild(*menu);
  menu = nullptr;
  stage.tick();
  EXPECT_EQ(stage.focused(), nullptr);
  EXPECT_FALSE(stage.pressFocused());
}

// The stage counts what could take the focus as graphics come and go: a
// screen taken off and put back beneath another graphic is found again.
TEST_F(Focus, AScreenTakenOffAndPutBackBeneathAnotherIsFocusedAgain) {
  std::unique_ptr<Graphic> off = stage.removeChild(*menu);
  stage.tick();
  EXPECT_EQ(stage.focused(), nullptr);
  Graphic& holder = stage.addChild(std::make_unique<Graphic>());
  menu = &holder.addChild(std::move(off));
  stage.tick();
  EXPECT_EQ(focused(), "play");
  stage.pressKey("Up");
  EXPECT_EQ(focused(), "a");
}

TEST_F(Focus, HoverAndPressLooksFollowThePointer) {
  Graphic* a = menu->child("a");
  auto shown = [&](const char* part) { return a->child(part)->visible; };
  EXPECT_FALSE(shown("over"));
  stage.pointerHover(50, 50);
  EXPECT_TRUE(shown("over"));
  stage.pointerDown(1, 50, 50);
  EXPECT_TRUE(shown("down"));
  EXPECT_FALSE(shown("over")) << "pressed shows instead of hover";
  stage.pointerUp(1, 50, 50);
  EXPECT_FALSE(shown("down"));
  EXPECT_TRUE(shown("over"));
  EXPECT_EQ(focused(), "a") << "the keyboard goes on from what was clicked";
  stage.pointerHover(400, 400);
  EXPECT_FALSE(shown("over"));
  stage.pointerHover(150, 50);
  stage.pointerLeft();
  EXPECT_FALSE(menu->find("b/over")->visible);
}

TEST(ArtLibrary, AChildStateMustBeOneOfTheLooks) {
  ts::ArtLibrary lib;
  EXPECT_THROW(lib.loadText(R"({"classes": {"K": {"children": [{"name": "x", "state": "hovering"}]}}})", "bad.json"),
               ts::ArtError);
}

TEST(ArtLibrary, AClassThatContainsItselfIsRefusedWhenMade) {
  ts::ArtLibrary lib;
  lib.loadText(R"({"classes": {"Loop": {"children": [{"name": "inner", "class": "Again"}]},
                               "Again": {"children": [{"name": "back", "class": "Loop"}]}}})",
               "loop.json");
  ts::Graphic::setLibrary(&lib);
  EXPECT_THROW(ts::Graphic::create("Loop"), ts::ArtError);
  ts::Graphic::setLibrary(nullptr);
}
