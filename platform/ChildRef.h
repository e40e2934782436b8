#pragma once
// A named child looked up once and then kept: for the parts the game touches
// at every tick (the car's lights, the HUD's fields, the finish line). The
// child found is used again while it lives and still stands under the same
// parent; otherwise (and while there is none of that name) it is looked up
// again. A new name starts over.
#include <string>
#include <string_view>

#include "Graphic.h"
#include "GraphicRef.h"

namespace ts {

class ChildRef {
 public:
  ChildRef() = default;
  explicit ChildRef(std::string name) : name_(std::move(name)) {}

  const std::string& name() const { return name_; }
  void rename(std::string name) {
    name_ = std::move(name);
    child_.reset();
  }

  // The child of that name under the parent: the one found before while it
  // still lives there, else the parent's first one now; nullptr when there is
  // none (or no parent).
  Graphic* in(const Graphic* parent) {
    if (!parent) return nullptr;
    if (Graphic* kept = child_.get(); kept && kept->parent() == parent) return kept;
    child_ = parent->child(name_);
    return child_.get();
  }

 private:
  std::string name_;
  GraphicRef child_;
};

}  // namespace ts
