#pragma once
// Signals and subscriptions.
//
// A Signal is a list of handlers. connect() returns a Subscription; destroying
// (or reset()-ing) it removes the handler. Dispatch is safe against changes made
// by the handlers themselves: a handler removed while the list runs does not run
// afterwards, and one added while it runs first runs at the next emit().
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace ts {

class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> disconnect) : disconnect_(std::move(disconnect)) {}
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  Subscription(Subscription&& o) noexcept : disconnect_(std::move(o.disconnect_)) { o.disconnect_ = nullptr; }
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      reset();
      disconnect_ = std::move(o.disconnect_);
      o.disconnect_ = nullptr;
    }
    return *this;
  }
  ~Subscription() { reset(); }

  void reset() {
    if (disconnect_) {
      auto d = std::move(disconnect_);
      disconnect_ = nullptr;
      d();
    }
  }
  bool active() const { return static_cast<bool>(disconnect_); }

 private:
  std::function<void()> disconnect_;
};

template <typename... Args>
class Signal {
  struct Slot {
    std::function<void(Args...)> fn;
    bool alive = true;
  };
  struct State {
    std::vector<std::shared_ptr<Slot>> slots;
    int dispatching = 0;
    bool dirty = false;
    void compact() {
      if (dispatching == 0 && dirty) {
        std::erase_if(slots, [](const auto& s) { return !s->alive; });
        dirty = false;
      }
    }
  };

 public:
  Signal() : state_(std::make_shared<State>()) {}
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;
  ~Signal() {
    for (auto& s : state_->slots) s->alive = false;
  }

  [[nodiscard]] Subscription connect(std::function<void(Args...)> fn) {
    auto slot = std::make_shared<Slot>(Slot{std::move(fn), true});
    state_->slots.push_back(slot);
    std::weak_ptr<State> weakState = state_;
    std::weak_ptr<Slot> weakSlot = slot;
    return Subscription([weakState, weakSlot] {
      auto slot = weakSlot.lock();
      if (slot) slot->alive = false;
      if (auto state = weakState.lock()) {
        state->dirty = true;
        state->compact();
      }
    });
  }

  // Runs the handlers that were connected when the call began, in order of
  // connection, skipping any removed meanwhile.
  void emit(Args... args) {
    emitWhile([] { return true; }, args...);
  }

  // As emit(), stopping before the next handler once keepGoing() is false.
  template <typename Pred>
  void emitWhile(Pred keepGoing, Args... args) {
    auto state = state_;  // keeps the list alive if the owner goes away in a handler
    ++state->dispatching;
    const std::size_t count = state->slots.size();
    for (std::size_t i = 0; i < count && keepGoing(); ++i) {
      auto slot = state->slots[i];  // a handler may disconnect itself
      if (slot->alive) slot->fn(args...);
    }
    --state->dispatching;
    state->compact();
  }

  std::size_t size() const {
    std::size_t n = 0;
    for (auto& s : state_->slots) n += s->alive ? 1 : 0;
    return n;
  }
  bool empty() const { return size() == 0; }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace ts
