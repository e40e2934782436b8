#pragma once
// A named child looked up once and then kept: for the parts the game touches
// at every tick (the car's lights, the HUD's fields, the finish line). The
// child found is used again while it lives and still stands under the same
// parent; otherwise (and while there is none of that name) it is looked up
// again. A new name starts over.
#include <memory>
#include <string>
#include <string_view>

#include "Graphic.h"

namespace ts {

class ChildRef {
 public:
  ChildRef() = default;
  explicit ChildRef(std::string name) : name_(std::move(name)) {}

  const std::string& name() const { return name_; }
  void rename(std::string name) {
    name_ = std::move(name);
    child_ = nullptr;
  }

  // The child of that name under the parent: the one found before while it
  // still lives there, else the parent's first one now; nullptr when there is
  // none (or no parent).
  Graphic* in(const Graphic* parent) {
    if (!parent) return nullptr;
    if (child_ && !life_.expired() && child_->parent() == parent) return child_;
    child_ = parent->child(name_);
    life_ = child_ ? child_->lifeToken() : std::weak_ptr<const int>{};
    return child_;
  }

 private:
  std::string name_;
  Graphic* child_ = nullptr;
  std::weak_ptr<const int> life_;
};

}  // namespace ts
