// The level run: building a level (initiateGame), its per-level state
// (initiateEveryTime), the frame update, and the tear-down; the walls from the
// level store (constructLevel, draw_box).
#include <box2d/box2d.h>

#include <cassert>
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

void Main::playGame(int level) {
  removeAllChilds(*this);
  initiateGame(level);
}

void Main::initiateGame(int level) {
  // Every caller has torn the previous level down; a level still running here
  // is a mistake, mended by tearing it down now.
  assert(!worldOwner_ && "initiateGame while a level runs");
  if (worldOwner_) resetLevel();

  auto container = std::make_unique<ts::Graphic>();
  container->name = "levelContainer";
  levelContainer = container.get();

  // Box2D's memory for the level comes from the physics heap's free lists, so
  // the running level never calls the system allocator.
  ts::reservePhysicsMemory();
  worldOwner_ = std::make_unique<b2World>(b2Vec2(0, 0));
  _world = worldOwner_.get();
  _world->SetAllowSleeping(true);
  _world->SetContactListener(contact_listener.get());

  createLevelArt(level);
  createCar();
  constructLevel(_world);
  if (debug) {
    auto layer = std::make_unique<ts::Graphic>();
    layer->name = "debug";
    debugDraw_ = std::make_unique<DebugDraw>(levelContainer->addChild(std::move(layer)));
  }

  container->scaleX = container->scaleY = rescaleRatio;
  addChild(std::move(container));
  createHud();
  addStage("ScreenControl");
  playerCar = masina->masinaGraphic;
  initiateEveryTime();
  dinamicObjects = {masina->bodyB, masina->rightWheel, masina->rightRearWheel, masina->leftRearWheel,
                    masina->leftWheel};
  if (debugDraw_) debugDraw_->redraw(*_world);

  createGuide();
  keyDownSub_ = stage_.keyDown.connect([this](ts::KeyEvent& e) { keyPressed_handler(e); });
  keyUpSub_ = stage_.keyUp.connect([this](ts::KeyEvent& e) { keyReleased_handler(e); });
  updateSub_ = stage_.enterFrame.connect([this] { Update(); });
  stage_.focus = true;
}

// The level art, unscaled, at the bottom of the container. Its background's
// car park is drawn once into a bitmap and afterwards only moved and
// stretched; the surroundings round it are tiles that share their bitmaps.
void Main::createLevelArt(int level) {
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
void Main::createCar() {
  b2Vec2 position(0, 0);
  double angle = 0;
  if (ts::Graphic* marker = levelGraphics->child("pozitieMasina")) {
    ts::Point p = levelContainer->globalToLocal(marker->localToGlobal(ts::Point{0, 0}));
    position.Set(static_cast<float>(p.x / world_scale), static_cast<float>(p.y / world_scale));
    angle = marker->rotation() * DEGREES_TO_RADIANS;
  }
  masina = std::make_unique<Car>(_world, world_scale, levelContainer);
  masina->setProperties(currentCar, position, angle);
}

void Main::createHud() {
  interfata = addStage("Interfata");
  ts::Graphic* buttons = interfata->child("topBtns");
  if (!buttons) return;
  if (ts::Graphic* reset = buttons->child("reset"))
    hudSubs_.push_back(reset->clicked.connect([this](ts::Graphic& clicked) { buttonClick(clicked); }));
  if (ts::Graphic* pause = buttons->child("pauseBtn"))
    hudSubs_.push_back(pause->clicked.connect([this](ts::Graphic&) { PauseG(); }));
  if (ts::Graphic* sound = buttons->child("soundBtn")) {
    hudSubs_.push_back(sound->clicked.connect([this](ts::Graphic&) { processSound(); }));
    if (!soundOn) sound->gotoAndStop(2);
  }
}

void Main::initiateEveryTime() {
  goToGarage = false;
  accIsPlaying = false;
  poateIesi = false;
  pauseGame = false;
  initialTime = platform_.millis();
  crashAt = -1;
  crashStarts = 0;
  engineRate = 1;
  shake = {0, 0};
  timeBeforEndScreen = 1;
  gameTime = 0;
  Car::life = 40;
  resetKeys();
  parkingNumber = 1;
  steeringWheel = 0;
  changeVisibleThings(1);
  resetDreptunghi();
  directionPedal = true;
  dinamicObjects.clear();
  createViewport();
  canShowResults = true;
}

// The level's frame, the one frame-tick handler of a running level; its steps
// run in this order and no other:
//   1. controls: the dashboard's step (the wheel follows its finger or the
//      pad, frozen or not), then every source merged into `controls`;
//   2. nothing more while frozen (paused, the exit prompt, the promotion panel);
//   3. sound cues; the drive: the merged controls handed to the car, and its
//      drive step (forces, grip, steering motors) from them at once;
//   4. the HUD and the level clock;
//   5. the objectives: loss, the bays, the finish (a level that ends here
//      skips 6 to 8);
//   6. the camera; 7. the world step (damage is dealt inside it);
//   8. the poses: each body's graphic follows it;
//   9. the banner hidden.
void Main::Update() {
  if (ScreenControl* dash = dashboard()) dash->step();
  takeControls();
  clearShake();  // the camera works on the level as it stands, unshaken
  if (pauseGame || exitScreenPop || bigAdContainerOn) return;
  followMap();  // the map up freezes the level as well
  if (overview) return;
  soundCues();
  if (masina) {
    masina->getKeys(controls.wheel, controls.up, controls.down, controls.left, controls.right, controls.handBrake);
    masina->driveCar();
  }
  updateInterface();
  bool levelGoes = false;
  if (Car::life <= 0 && canShowResults) {
    canShowResults = false;
    showResults();
    armInterstitial();
    showInterstitial();
    levelGoes = true;
  }
  if (!levelGoes) {
    if (checkParking(parkingNumber)) advanceStage();
    levelGoes = checkFinish();
  }
  // Whatever ended the level, nothing of it is touched any more.
  if (!levelGoes && _world) {
    modifyDreptunghi(STAGEWIDTHScale / 2, STAGEHEIGHTScale / 2);
    updateViewport();
    const double lifeBefore = Car::life;
    _world->Step(static_cast<float>(timeStep), velocityIterations, positionIterations);
    if (Car::life < lifeBefore) startCrashFeedback();
    for (b2Body* body : dinamicObjects) followBody(body, world_scale);
    // Box2D clears the forces at the end of its step already (auto-clear is
    // on): a second pass over every body would find nothing to clear.
    if (!_world->GetAutoClearForces()) _world->ClearForces();
    if (debugDraw_) debugDraw_->redraw(*_world);
    showCrashFeedback();
    updateGuide();
  }
  // The banner is not wanted while driving (nor over a result screen reached
  // from here): hidden at every update, whether or not one is up.
  adsExiste = false;
  hideBanner();
}

void Main::resetLevel() {
  releaseGuide();
  if (accIsPlaying) stopEngine();
  if (masina) masina->kill();
  keyDownSub_.reset();
  keyUpSub_.reset();
  updateSub_.reset();
  removeAllChilds(*this);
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
  custom_contact_listener::hit = false;
  hudSubs_.clear();
  releaseWorld();
}

// Nothing keeps pointing into a finished level: the car and the empty world go.
void Main::releaseWorld() {
  masina.reset();
  worldOwner_.reset();
  _world = nullptr;
}

void Main::constructLevel(b2World* world) {
  for (const LevelRecord& r : LevelStore::getLevel(currentLevel))
    if (r.type == RECTANGLE) draw_box(world, r.x, r.y, r.width, r.height, r.rotation + M_PI / 2, r.name);
}

b2Body* Main::draw_box(b2World* world, double x, double y, double width, double height, double angle,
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

std::size_t Main::bodyCount() const {
  return _world ? static_cast<std::size_t>(_world->GetBodyCount()) : 0;
}
