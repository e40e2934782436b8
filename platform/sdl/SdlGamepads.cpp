/*
 * Turns SDL controller events into pad calls on the stage, for real pads and for one virtual
 * controller driven by code. Events arrive through handle, either from a window's loop or from
 * pump, which takes them off SDL's queue itself. The virtual controller takes the same road: its
 * setters change the SDL joystick's state and then pump, so the change comes back as an event and
 * reaches the stage as a real pad's would. Pads are opened in answer to events too, so
 * attachVirtual has to pump before it can use its controller.
 */
#include "SdlGamepads.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

#include "../Stage.h"

namespace ts {

struct SdlGamepads::Impl {
  Stage* stage = nullptr;  // not owned; outlives the pads
  bool started = false;
  // Open controllers, owned here until closed, by instance id: device indices shift as pads come
  // and go, instance ids do not.
  std::map<SDL_JoystickID, SDL_GameController*> pads;
  int virtualDevice = -1;         // device index of the virtual controller, -1: none
  SDL_JoystickID virtualId = -1;  // its instance id once opened

  void open(int deviceIndex);
  void close(SDL_JoystickID id);
  void releaseAll();
  // Null until the added event has been handled, and again after removal; no pad has the id -1.
  SDL_GameController* virtualPad() const {
    auto it = pads.find(virtualId);
    return it == pads.end() ? nullptr : it->second;
  }
};

void SdlGamepads::Impl::open(int deviceIndex) {
  SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
  if (!pad) {
    std::cerr << "tightspot: cannot open game controller " << deviceIndex << ": " << SDL_GetError() << "\n";
    return;
  }
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
  if (pads.count(id)) {
    // SDL counts the opens of one controller, so this gives back the extra one and leaves the
    // first in place.
    SDL_GameControllerClose(pad);  // already open: SDL reports pads present at start twice
    return;
  }
  pads[id] = pad;
  stage->setPadsAttached(static_cast<int>(pads.size()));
}

void SdlGamepads::Impl::close(SDL_JoystickID id) {
  auto it = pads.find(id);
  if (it == pads.end()) return;
  SDL_GameControllerClose(it->second);
  pads.erase(it);
  if (id == virtualId) virtualId = -1;
  // The last pad gone: nothing it held stays held.
  if (pads.empty()) releaseAll();
  stage->setPadsAttached(static_cast<int>(pads.size()));
}

void SdlGamepads::Impl::releaseAll() {
  // The names are copied first, since the calls below may change the very collection they come
  // from.
  const std::vector<std::string> held(stage->padButtonsHeld().begin(), stage->padButtonsHeld().end());
  for (const std::string& b : held) stage->padButtonChanged(b, false);
  std::vector<std::string> moved;
  for (const auto& [axis, value] : stage->padAxes())
    if (value != 0) moved.push_back(axis);
  for (const std::string& a : moved) stage->padAxisMoved(a, 0);
}

SdlGamepads::SdlGamepads(Stage& stage) : impl_(std::make_unique<Impl>()) {
  impl_->stage = &stage;
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    std::cerr << "tightspot: no gamepads: " << SDL_GetError() << "\n";
    return;
  }
  impl_->started = true;
}

SdlGamepads::~SdlGamepads() {
  if (!impl_->started) return;
  for (auto& [id, pad] : impl_->pads) SDL_GameControllerClose(pad);
  if (impl_->virtualDevice >= 0) SDL_JoystickDetachVirtual(impl_->virtualDevice);
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool SdlGamepads::handle(const SDL_Event& e) {
  Impl& p = *impl_;
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED:
      // An added event carries a device index, a removed one the instance id, which is why open
      // and close take different numbers.
      p.open(e.cdevice.which);
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      p.close(e.cdevice.which);
      return true;
    case SDL_CONTROLLERAXISMOTION: {
      const char* name = SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(e.caxis.axis));
      // The raw range is lopsided: -32768 / 32767 falls just below -1 and is clamped.
      if (name) p.stage->padAxisMoved(name, std::clamp(e.caxis.value / 32767.0, -1.0, 1.0));
      return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const char* name = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(e.cbutton.button));
      if (name) p.stage->padButtonChanged(name, e.type == SDL_CONTROLLERBUTTONDOWN);
      return true;
    }
    default:
      return false;
  }
}

void SdlGamepads::pump() {
  if (!impl_->started) return;
  // SDL_PeepEvents only sees what is queued already; pumping first also lets a virtual joystick's
  // new state turn into events.
  SDL_PumpEvents();
  // Only the controllers' events: a window's own stay queued for its loop.
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_CONTROLLERAXISMOTION, SDL_CONTROLLERSENSORUPDATE) > 0) handle(e);
  // What the joystick layer reports besides is the same again, unconverted.
  SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_JOYBATTERYUPDATED);
}

std::string SdlGamepads::attachVirtual() {
  Impl& p = *impl_;
  if (!p.started) return "no gamepad support";
  if (p.virtualDevice >= 0) return "";
  // It gets as many axes and buttons as the controller layer has, so the setters can use that
  // layer's numbers as the joystick's own.
  const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                               SDL_CONTROLLER_BUTTON_MAX, 0);
  if (device < 0) return std::string("cannot attach a virtual controller: ") + SDL_GetError();
  p.virtualDevice = device;
  p.virtualId = SDL_JoystickGetDeviceInstanceID(device);
  // Handles the added event, through which open puts the controller into the map; virtualId is set
  // by now, so virtualPad finds it.
  pump();
  SDL_GameController* pad = p.virtualPad();
  if (!pad) return "the virtual controller did not open";
  // Its triggers start released, not half way down.
  for (SDL_GameControllerAxis a : {SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT})
    SDL_JoystickSetVirtualAxis(SDL_GameControllerGetJoystick(pad), a, SDL_JOYSTICK_AXIS_MIN);
  pump();
  return "";
}

std::string SdlGamepads::detachVirtual() {
  Impl& p = *impl_;
  if (p.virtualDevice < 0) return "no virtual controller attached";
  SDL_JoystickDetachVirtual(p.virtualDevice);
  p.virtualDevice = -1;
  // The removed event reaches close, which drops the pad and resets virtualId.
  pump();
  return "";
}

std::string SdlGamepads::setVirtualAxis(const std::string& axis, double value) {
  SDL_GameController* pad = impl_->virtualPad();
  if (!pad) return "no virtual controller attached";
  const SDL_GameControllerAxis a = SDL_GameControllerGetAxisFromString(axis.c_str());
  if (a == SDL_CONTROLLER_AXIS_INVALID) return "unknown axis '" + axis + "'";
  const bool trigger = a == SDL_CONTROLLER_AXIS_TRIGGERLEFT || a == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
  // NaN would pass both comparisons, hence isfinite. In the conversion below a trigger's 0, 0.5
  // and 1 become -32768, 0 and 32767, while a stick's -1 becomes -32767.
  if (!std::isfinite(value) || value < (trigger ? 0 : -1) || value > 1)
    return axis + (trigger ? " takes 0 to 1" : " takes -1 to 1");
  // SDL takes a trigger's whole axis range for 0..1.
  const auto raw = static_cast<Sint16>(trigger ? std::lround(value * 65535) - 32768 : std::lround(value * 32767));
  if (SDL_JoystickSetVirtualAxis(SDL_GameControllerGetJoystick(pad), a, raw) != 0) return SDL_GetError();
  pump();
  return "";
}

std::string SdlGamepads::setVirtualButton(const std::string& button, bool down) {
  SDL_GameController* pad = impl_->virtualPad();
  if (!pad) return "no virtual controller attached";
  const SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(button.c_str());
  if (b == SDL_CONTROLLER_BUTTON_INVALID) return "unknown button '" + button + "'";
  if (SDL_JoystickSetVirtualButton(SDL_GameControllerGetJoystick(pad), b, down ? 1 : 0) != 0) return SDL_GetError();
  pump();
  return "";
}

// The virtual controller counts too, once opened.
int SdlGamepads::attached() const {
  return static_cast<int>(impl_->pads.size());
}

}  // namespace ts
