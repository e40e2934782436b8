/*
 * Shares out numbered pieces of work between waiting threads and the caller. run() posts a round
 * under the mutex, and every thread claims indices from one atomic counter until they run out;
 * run() then waits for all helpers to check in.
 */
#include "ComposeCrew.h"

#include <algorithm>
#include <system_error>

namespace ts::compose {

Crew::Crew(int helpers) {
  try {
    for (int i = 0; i < helpers; ++i) threads_.emplace_back([this] { serve(); });
  } catch (const std::system_error&) {
    // Fewer helpers than asked: the calling thread does the rest.
  }
}

Crew::~Crew() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

int Crew::helpersForThisMachine() {
  const int processors = static_cast<int>(std::thread::hardware_concurrency());
  // hardware_concurrency() may give 0, and the resulting -1 clamps to no helpers.
  return std::clamp(processors - 1, 0, 3);
}

void Crew::take() {
  for (int i = next_.fetch_add(1); i < count_; i = next_.fetch_add(1)) work_(context_, i);
}

void Crew::serve() {
  std::uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stop_ || round_ != seen; });
      if (stop_) return;
      seen = round_;
    }
    take();
    std::lock_guard<std::mutex> lock(mutex_);
    if (--busy_ == 0) done_.notify_one();
  }
}

void Crew::run(int count, Work work, void* context) {
  if (threads_.empty() || count < 2) {
    for (int i = 0; i < count; ++i) work(context, i);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    work_ = work;
    context_ = context;
    count_ = count;
    next_.store(0);
    // Every helper counts, even one that wakes too late to get an index, so none can still be
    // reading these fields when the next round rewrites them.
    busy_ = static_cast<int>(threads_.size());
    ++round_;
  }
  wake_.notify_all();
  take();
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] { return busy_ == 0; });
}

}  // namespace ts::compose
