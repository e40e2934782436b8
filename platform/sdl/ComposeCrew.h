#pragma once
// A few threads that compose a large frame's bands of rows beside the
// renderer's own: from 1280 x 720 up, one thread alone spends most of a
// scrolling frame writing the screen's pixels. The bands cover rows of their own, and
// every pixel comes out as one thread would have made it. Private to
// platform/sdl.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace ts::compose {

class Crew {
 public:
  // Starts `helpers` threads (none for 0), which wait for work.
  explicit Crew(int helpers);
  ~Crew();
  Crew(const Crew&) = delete;
  Crew& operator=(const Crew&) = delete;

  int helpers() const { return static_cast<int>(threads_.size()); }

  // Calls work(context, i) once for every i from 0 to count - 1, on the
  // helpers and on the calling thread, each taking the next i as it comes
  // free; returns when every call has returned. Takes no memory.
  using Work = void (*)(void* context, int index);
  void run(int count, Work work, void* context);

  // The helpers a crew gets on this machine: one less than its processors,
  // at most three (the screen's memory, not arithmetic, is what they share).
  static int helpersForThisMachine();

 private:
  void serve();
  void take();

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::uint64_t round_ = 0;  // work handed out so far
  int busy_ = 0;             // helpers still in the current round
  bool stop_ = false;
  Work work_ = nullptr;
  void* context_ = nullptr;
  int count_ = 0;
  std::atomic<int> next_{0};
  std::vector<std::thread> threads_;
};

}  // namespace ts::compose
