#pragma once
// The game's random source: seeded for reproducible runs, random otherwise.
#include <cstdint>
#include <random>

namespace ts {

class Random {
 public:
  // Uniform in [0, 1).
  static double next01() { return std::uniform_real_distribution<double>(0.0, 1.0)(engine()); }
  static void seed(std::uint64_t s) { engine().seed(s); }
  static void seedFromDevice() {
    engine().seed((std::uint64_t{std::random_device{}()} << 32) ^ std::random_device{}());
  }

 private:
  static std::mt19937_64& engine() {
    static std::mt19937_64 e{0x71655f706f74u};
    return e;
  }
};

}  // namespace ts
