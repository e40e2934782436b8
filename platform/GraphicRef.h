#pragma once
// A graphic held without owning it, that knows when the graphic has gone:
// get() is the graphic while it lives and nullptr once it has been destroyed
// (its parent, its screen or the stage let it go), so a screen, a focus or a
// body's picture kept here never dangles. It rests on the graphic's life
// token and costs one weak pointer.
#include <memory>

#include "Graphic.h"

namespace ts {

class GraphicRef {
 public:
  GraphicRef() = default;
  GraphicRef(Graphic* graphic)  // NOLINT: held like the pointer it stands for
      : graphic_(graphic), life_(graphic ? graphic->lifeToken() : std::weak_ptr<const int>{}) {}

  // The graphic while it lives, else nullptr (also when none was given).
  Graphic* get() const { return life_.expired() ? nullptr : graphic_; }
  Graphic* operator->() const { return get(); }
  Graphic& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }

  // A graphic was given and has been destroyed since.
  bool gone() const { return graphic_ && life_.expired(); }

  void reset() { *this = GraphicRef(); }

 private:
  Graphic* graphic_ = nullptr;  // non-owning; valid while life_ is
  std::weak_ptr<const int> life_;
};

}  // namespace ts
