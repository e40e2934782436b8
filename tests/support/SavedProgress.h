#pragma once
// The saved progress as the store holds it (each value a 4-byte big-endian
// integer, the per-level keys one value a level) and a game started in memory
// on a store that already holds some, for the tests of loading, saving and
// joining progress.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "code/Main.h"
#include "platform/HeadlessPlatform.h"
#include "platform/KeyValueStore.h"
#include "platform/Stage.h"

// `v` as the store keeps it.
inline ts::Bytes be(int v) {
  const auto u = static_cast<std::uint32_t>(v);
  return {static_cast<std::uint8_t>(u >> 24), static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 8),
          static_cast<std::uint8_t>(u)};
}

// A per-level key's value (best times, stars): a value for each of the game's
// levels, those not given 0.
inline ts::Bytes perLevel(std::initializer_list<std::pair<int, int>> values) {
  ts::Bytes out;
  for (int level = 1; level <= Main::totalLevels; ++level) {
    int v = 0;
    for (auto [l, x] : values)
      if (l == level) v = x;
    const ts::Bytes b = be(v);
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

// A game started on a store that already holds `saved`, its commits failing
// for `failWith` when that is set. The title is up when it is made.
struct Started {
  // What this copy read of the store as it started: all of it (no other copy
  // about), or nothing, so that each saved entry counts as stored meanwhile by
  // another copy and the start-up save joins it with the game's own value.
  enum class Seen { All, Nothing };

  ts::HeadlessPlatform platform;
  ts::Stage stage;
  Main* main = nullptr;                      // owned by the stage
  ts::MemoryKeyValueStore* store = nullptr;  // owned by main

  explicit Started(const ts::Entries& saved = {}, const std::string& failWith = {}, Seen seen = Seen::All) {
    auto m = std::make_unique<Main>(platform, stage);
    main = m.get();
    main->showPreloader = false;
    auto s = std::make_unique<ts::MemoryKeyValueStore>();
    s->entries = s->committed = saved;
    if (seen == Seen::All) s->seen = saved;
    s->failWith = failWith;
    store = s.get();
    main->setStore(std::move(s));
    stage.addChild(std::move(m));
    stage.resize(1280, 720);
  }
  ~Started() {
    while (stage.numChildren() > 0) stage.removeChildAt(stage.numChildren() - 1);
  }
  // Frames of virtual time, each ticking the stage.
  void tick(int count = 1) {
    for (int i = 0; i < count; ++i) {
      platform.advanceFrame();
      stage.tick();
    }
  }
};
