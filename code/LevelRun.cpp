// The level's life-cycle: building it (build), its per-level state
// (initiateEveryTime), the frame, and the tear-down; the walls from the level
// store (constructLevel, draw_box).
#include "LevelRun.h"

#include <box2d/box2d.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "../platform/PhysicsMemory.h"
#include "../widgets/ScreenControl.h"
#include "Car.h"
#include "DebugDraw.h"
#include "LevelStore.h"
#include "Main.h"
#include "custom_contact_listener.h"

namespace {

constexpr double DEGREES_TO_RADIANS = M_PI / 180.0;
constexpr double WALL_RESTITUTION = 0.2;
constexpr int16 WALL_GROUP = -1;  // shared with the wheels: they never meet
constexpr const char* RECTANGLE = "rectangle";
constexpr const char* DYNAMIC_BOX_NAME = "d";

}  // namespace

LevelRun::LevelRun(Main& main) : main_(main), state_(main) {}

LevelRun::~LevelRun() {
  if (running()) tearDown();
}

void LevelRun::build(int level) {
  auto container = std::make_unique<ts::Graphic>();
  container->name = "levelContainer";
  levelContainer = container.get();

  // Box2D's memory for the level comes from the physics heap's free lists, so
  // the running level never calls the system allocator.
  ts::reservePhysicsMemory();
  worldOwner_ = std::make_unique<b2World>(b2Vec2(0, 0));
  _world = worldOwner_.get();
  _world->SetAllowSleeping(true);
  contact_listener = std::make_unique<custom_contact_listener>(life, hit);
  _world->SetContactListener(contact_listener.get());

  createLevelArt(level);
  createCar();
  constructLevel(_world);
  if (main_.debug) {
    auto layer = std::make_unique<ts::Graphic>();
    layer->name = "debug";
    debugDraw_ = std::make_unique<DebugDraw>(levelContainer->addChild(std::move(layer)));
  }

  container->scaleX = container->scaleY = state_.rescaleRatio;
  main_.addChild(std::move(container));
  createHud();
  main_.addStage("ScreenControl");
  playerCar = masina->masinaGraphic;
  initiateEveryTime();
  dinamicObjects = {masina->bodyB, masina->rightWheel, masina->rightRearWheel, masina->leftRearWheel,
                    masina->leftWheel};
  if (debugDraw_) debugDraw_->redraw(*_world);
  main_.startGhost();
  main_.startReplayFrame();

  createGuide();
  updateSub_ = main_.stage().enterFrame.connect([this] { Update(); });
}

// The level art, unscaled, at the bottom of the container. Its background's
// car park is drawn once into a bitmap and afterwards only moved and
// stretched; the surroundings round it are tiles that share their bitmaps.
void LevelRun::createLevelArt(int level) {
  std::unique_ptr<ts::Graphic> art = ts::Graphic::create("Level" + std::to_string(level));
  art->name = "graphics";
  if (ts::Graphic* bg = art->child("bg")) {
    ts::Graphic* park = bg->child("park");
    (park ? park : bg)->cacheAsBitmap = true;
  }
  levelGraphics = &levelContainer->addChild(std::move(art));
}

// The car stands on the start marker. The container is neither scaled nor
// moved yet, so its coordinates are level coordinates.
void LevelRun::createCar() {
  b2Vec2 position(0, 0);
  double angle = 0;
  if (ts::Graphic* marker = levelGraphics->child("pozitieMasina")) {
    ts::Point p = levelContainer->globalToLocal(marker->localToGlobal(ts::Point{0, 0}));
    position.Set(static_cast<float>(p.x / GameState::world_scale), static_cast<float>(p.y / GameState::world_scale));
    angle = marker->rotation() * DEGREES_TO_RADIANS;
  }
  masina = std::make_unique<Car>(state_, _world, GameState::world_scale, levelContainer);
  masina->setProperties(state_.currentCar, position, angle);
}

void LevelRun::createHud() {
  interfata = main_.addStage("Interfata");
  ts::Graphic* buttons = interfata->child("topBtns");
  if (!buttons) return;
  if (ts::Graphic* reset = buttons->child("reset"))
    hudSubs_.push_back(reset->clicked.connect([this](ts::Graphic& clicked) { main_.buttonClick(clicked); }));
  if (ts::Graphic* pause = buttons->child("pauseBtn"))
    hudSubs_.push_back(pause->clicked.connect([this](ts::Graphic&) { main_.PauseG(); }));
  if (ts::Graphic* sound = buttons->child("soundBtn")) {
    hudSubs_.push_back(sound->clicked.connect([this](ts::Graphic&) { main_.processSound(); }));
    if (!state_.soundOn) sound->gotoAndStop(2);
  }
}

void LevelRun::initiateEveryTime() {
  main_.goToGarage = false;
  main_.accIsPlaying = false;
  poateIesi = false;
  state_.pauseGame = false;
  initialTime = main_.platform().millis();
  crashAt = -1;
  main_.crashStarts = 0;
  main_.engineRate = 1;
  shake = {0, 0};
  timeBeforEndScreen = 1;
  gameTime = 0;
  life = 40;
  main_.resetKeys();
  parkingNumber = 1;
  state_.steeringWheel = 0;
  changeVisibleThings(1);
  resetDreptunghi();
  state_.directionPedal = true;
  dinamicObjects.clear();
  createViewport();
  canShowResults = true;
}

// The level's frame, the one frame-tick handler of a running level; its steps
// run in this order and no other:
//   1. controls: the dashboard's step (the wheel follows its finger or the
//      pad, frozen or not), then every source merged into `controls`;
//   2. nothing more while frozen (paused, the exit prompt, the promotion panel,
//      the map held up); a frame that goes on is recorded for the replay, or
//      a playback hands its recorded controls and clock step over;
//   3. sound cues; the drive: the merged controls handed to the car, and its
//      drive step (forces, grip, steering motors) from them at once;
//   4. the HUD and the level clock;
//   5. the objectives: loss, the bays, the finish (a level that ends here
//      skips 6 to 8);
//   6. the camera; 7. the world step (damage is dealt inside it);
//   8. the poses: each body's graphic follows it;
//   9. the banner hidden.
void LevelRun::Update() {
  if (ScreenControl* dash = main_.dashboard()) dash->step();
  main_.takeControls();
  clearShake();  // the camera works on the level as it stands, unshaken
  if (state_.pauseGame || state_.exitScreenPop || state_.bigAdContainerOn) return;
  followMap();  // the map up freezes the level as well
  if (overview) return;
  main_.replayFrame();  // a playback's controls and clock, or this frame recorded
  main_.soundCues();
  if (masina) {
    const Controls& c = main_.controls;
    masina->getKeys(c.wheel, c.up, c.down, c.left, c.right, c.handBrake);
    masina->driveCar();
  }
  updateInterface();
  bool levelGoes = false;
  if (life <= 0 && canShowResults) {
    canShowResults = false;
    main_.endLevel();
    levelGoes = true;
  }
  if (!levelGoes) {
    if (checkParking(parkingNumber)) advanceStage();
    levelGoes = checkFinish();
  }
  // Whatever ended the level, nothing of it is touched any more.
  if (!levelGoes && _world) {
    modifyDreptunghi(state_.STAGEWIDTHScale / 2, state_.STAGEHEIGHTScale / 2);
    updateViewport();
    const double lifeBefore = life;
    _world->Step(static_cast<float>(main_.timeStep), main_.velocityIterations, main_.positionIterations);
    if (life < lifeBefore) startCrashFeedback();
    for (b2Body* body : dinamicObjects) followBody(body, GameState::world_scale);
    main_.ghostStep();
    // Box2D clears the forces at the end of its step already (auto-clear is
    // on): a second pass over every body would find nothing to clear.
    if (!_world->GetAutoClearForces()) _world->ClearForces();
    if (debugDraw_) debugDraw_->redraw(*_world);
    showCrashFeedback();
    updateGuide();
  }
  // The banner is not wanted while driving (nor over a result screen reached
  // from here): hidden at every update, whether or not one is up.
  main_.adsExiste = false;
  main_.hideBanner();
}

void LevelRun::tearDown() {
  releaseGuide();
  if (main_.accIsPlaying) main_.stopEngine();
  if (masina) masina->kill();
  updateSub_.reset();
  Main::removeAllChilds(main_);
  levelContainer = levelGraphics = playerCar = nullptr;
  interfata = nullptr;
  dinamicObjects.clear();
  releaseViewport();
  debugDraw_.reset();
  if (_world) {
    // Contacts still touching end here, with their bodies (the car's
    // identities are still alive for the contact rules to read).
    for (b2Body* body = _world->GetBodyList(); body;) {
      b2Body* next = body->GetNext();
      _world->DestroyBody(body);
      body = next;
    }
  }
  hit = false;
  hudSubs_.clear();
  // Nothing keeps pointing into a finished level: the car and the empty world go.
  masina.reset();
  worldOwner_.reset();
  _world = nullptr;
}

void LevelRun::constructLevel(b2World* world) {
  for (const LevelRecord& r : main_.levelStore.getLevel(state_.currentLevel))
    if (r.type == RECTANGLE) draw_box(world, r.x, r.y, r.width, r.height, r.rotation + M_PI / 2, r.name);
}

b2Body* LevelRun::draw_box(b2World* world, double x, double y, double width, double height, double angle,
                           const std::string& name) {
  b2BodyDef def;
  def.type = name == DYNAMIC_BOX_NAME ? b2_dynamicBody : b2_staticBody;
  def.position.Set(0, 0);
  def.angle = 0;
  b2PolygonShape shape;
  shape.SetAsBox(static_cast<float>(width), static_cast<float>(height),
                 b2Vec2(static_cast<float>(x), static_cast<float>(y)), static_cast<float>(angle));
  b2FixtureDef fixture;
  fixture.shape = &shape;
  fixture.density = 1;
  fixture.restitution = WALL_RESTITUTION;
  fixture.filter.groupIndex = WALL_GROUP;
  fixture.isSensor = false;
  b2Body* body = world->CreateBody(&def);
  body->CreateFixture(&fixture);
  return body;
}

std::size_t LevelRun::bodyCount() const {
  return _world ? static_cast<std::size_t>(_world->GetBodyCount()) : 0;
}
