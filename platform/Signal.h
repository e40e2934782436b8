#pragma once
// Signals and subscriptions.
//
// A Signal is a list of handlers. connect() returns a Subscription; destroying
// (or reset()-ing) it removes the handler. Dispatch is safe against changes made
// by the handlers themselves: a handler removed while the list runs does not run
// afterwards, and one added while it runs first runs at the next emit().
//
// Handlers are kept by value, each with an id its Subscription names it by, so
// neither connecting (once the lists have grown to their size) nor emitting
// takes memory from the heap, as long as the handler's captures fit
// std::function's own buffer (a pointer or two). While a dispatch runs the
// list is never moved: handlers connected meanwhile wait in a list of their
// own, and removed ones are only marked until the dispatch is over.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace ts {

class Subscription {
 public:
  // Removes the handler `id` from the signal's state `state`.
  using Disconnect = void (*)(void* state, std::uint64_t id);

  Subscription() = default;
  Subscription(std::weak_ptr<void> state, std::uint64_t id, Disconnect disconnect)
      : state_(std::move(state)), id_(id), disconnect_(disconnect) {}
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  Subscription(Subscription&& o) noexcept : state_(std::move(o.state_)), id_(o.id_), disconnect_(o.disconnect_) {
    o.disconnect_ = nullptr;
  }
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      reset();
      state_ = std::move(o.state_);
      id_ = o.id_;
      disconnect_ = o.disconnect_;
      o.disconnect_ = nullptr;
    }
    return *this;
  }
  ~Subscription() { reset(); }

  void reset() {
    if (!disconnect_) return;
    const Disconnect d = disconnect_;
    disconnect_ = nullptr;
    // A signal already gone has nothing left to remove.
    if (std::shared_ptr<void> state = std::exchange(state_, {}).lock()) d(state.get(), id_);
  }
  bool active() const { return disconnect_ != nullptr; }

 private:
  std::weak_ptr<void> state_;
  std::uint64_t id_ = 0;
  Disconnect disconnect_ = nullptr;
};

template <typename... Args>
class Signal {
  struct Slot {
    std::function<void(Args...)> fn;
    std::uint64_t id = 0;
    bool alive = true;
  };
  struct State {
    std::vector<Slot> slots;
    std::vector<Slot> added;  // connected during a dispatch
    std::uint64_t nextId = 1;
    int dispatching = 0;
    bool dirty = false;

    void remove(std::uint64_t id) {
      for (std::vector<Slot>* list : {&slots, &added})
        for (Slot& s : *list)
          if (s.id == id && s.alive) {
            s.alive = false;
            dirty = true;
            compact();
            return;
          }
    }
    void killAll() {
      for (std::vector<Slot>* list : {&slots, &added})
        for (Slot& s : *list) s.alive = false;
      dirty = true;
      compact();
    }
    // Outside a dispatch: the removed handlers go, the added ones join.
    void compact() {
      if (dispatching == 0 && (dirty || !added.empty())) compactNow();
    }
    void compactNow() {
      if (dirty) {
        std::erase_if(slots, [](const Slot& s) { return !s.alive; });
        dirty = false;
      }
      for (Slot& s : added)
        if (s.alive) slots.push_back(std::move(s));
      added.clear();
    }
  };

 public:
  Signal() : state_(std::make_shared<State>()) {}
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;
  ~Signal() { state_->killAll(); }

  [[nodiscard]] Subscription connect(std::function<void(Args...)> fn) {
    State& st = *state_;
    const std::uint64_t id = st.nextId++;
    (st.dispatching > 0 ? st.added : st.slots).push_back(Slot{std::move(fn), id, true});
    return Subscription(std::weak_ptr<void>(state_), id,
                        [](void* state, std::uint64_t slot) { static_cast<State*>(state)->remove(slot); });
  }

  // Room for `count` handlers, so that connecting them takes no memory then.
  // Not while a dispatch runs (its list must not move).
  void reserve(std::size_t count) {
    if (state_->dispatching > 0) return;
    state_->slots.reserve(count);
    state_->added.reserve(count);
  }

  // Removes every handler; their subscriptions then remove nothing.
  void disconnectAll() { state_->killAll(); }

  // Runs the handlers that were connected when the call began, in order of
  // connection, skipping any removed meanwhile.
  void emit(Args... args) {
    emitWhile([] { return true; }, args...);
  }

  // As emit(), stopping before the next handler once keepGoing() is false.
  template <typename Pred>
  void emitWhile(Pred keepGoing, Args... args) {
    std::shared_ptr<State> state = state_;  // keeps the list alive if the owner goes away in a handler
    ++state->dispatching;
    // Nothing moves the list while a dispatch runs: the handler running stays
    // where it is, whatever it connects or removes.
    const std::size_t count = state->slots.size();
    for (std::size_t i = 0; i < count && keepGoing(); ++i) {
      Slot& slot = state->slots[i];
      if (slot.alive) slot.fn(args...);
    }
    --state->dispatching;
    state->compact();
  }

  std::size_t size() const {
    std::size_t n = 0;
    for (const std::vector<Slot>* list : {&state_->slots, &state_->added})
      for (const Slot& s : *list) n += s.alive ? 1 : 0;
    return n;
  }
  bool empty() const { return size() == 0; }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace ts
