/*
 * Converts a ghost track to its file bytes and back. write() appends header, poses and checksum in
 * that order, and read() checks length and marker, version, pose count, checksum and then the
 * values, each step relying on the ones before it. The first failure sets `why` and returns
 * nothing, so a caller gets a whole track or none; on success `why` is left as it was.
 */
#include "Ghost.h"

#include <cmath>
#include <cstring>

#include "Checksum.h"

namespace {

constexpr char MAGIC[4] = {'T', 'S', 'G', 'H'};
constexpr std::size_t HEADER_BYTES = 16, POSE_BYTES = 12, CRC_BYTES = 4;

// Lowest byte first whatever the machine's own order: 0x01020304 is appended as 04 03 02 01.
void put32(ts::Bytes& out, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

std::uint32_t get32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

std::uint32_t bitsOf(float f) {
  std::uint32_t v = 0;
  std::memcpy(&v, &f, sizeof v);
  return v;
}

float floatOf(std::uint32_t v) {
  float f = 0;
  std::memcpy(&f, &v, sizeof f);
  return f;
}

}  // namespace

ts::Bytes GhostTrack::write() const {
  ts::Bytes out(MAGIC, MAGIC + 4);
  out.push_back(FORMAT);
  out.push_back(static_cast<std::uint8_t>(level));
  out.push_back(static_cast<std::uint8_t>(car));
  out.push_back(0);
  put32(out, static_cast<std::uint32_t>(timeMs));
  put32(out, static_cast<std::uint32_t>(poses.size()));
  out.reserve(out.size() + poses.size() * POSE_BYTES + CRC_BYTES);
  for (const GhostPose& p : poses) {
    put32(out, bitsOf(p.x));
    put32(out, bitsOf(p.y));
    put32(out, bitsOf(p.angle));
  }
  // The checksum is computed before put32 appends to `out`, so it covers header and poses but not
  // itself.
  put32(out, crc32(out.data(), out.size()));
  return out;
}

std::optional<GhostTrack> GhostTrack::read(const ts::Bytes& bytes, std::string& why) {
  if (bytes.size() < HEADER_BYTES + CRC_BYTES || std::memcmp(bytes.data(), MAGIC, 4) != 0) {
    why = "not a ghost file";
    return std::nullopt;
  }
  const std::uint8_t* b = bytes.data();
  if (b[4] != FORMAT) {
    why = "ghost format " + std::to_string(b[4]) + ", this game reads " + std::to_string(FORMAT);
    return std::nullopt;
  }
  const std::uint32_t count = get32(b + 12);
  // The cap is tested before the product is formed; two poses need exactly 16 + 24 + 4 = 44 bytes.
  if (count == 0 || count > MAX_POSES || bytes.size() != HEADER_BYTES + count * POSE_BYTES + CRC_BYTES) {
    why = "damaged (its length does not fit its poses)";
    return std::nullopt;
  }
  if (crc32(b, bytes.size() - CRC_BYTES) != get32(b + bytes.size() - CRC_BYTES)) {
    why = "damaged (checksum)";
    return std::nullopt;
  }
  GhostTrack t;
  t.level = b[5];
  t.car = b[6];
  // Dropping the top bit keeps the time from turning negative as an int.
  t.timeMs = static_cast<int>(get32(b + 8) & 0x7FFFFFFFu);
  // Only the ranges are tested, as read() is not told which level is wanted.
  if (t.level < 1 || t.level > 20 || t.car < 1 || t.car > 4) {
    why = "damaged (level or car)";
    return std::nullopt;
  }
  t.poses.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* p = b + HEADER_BYTES + i * POSE_BYTES;
    t.poses[i] = {floatOf(get32(p)), floatOf(get32(p + 4)), floatOf(get32(p + 8))};
    // A NaN would pass the size comparisons, hence isfinite.
    if (!std::isfinite(t.poses[i].x) || !std::isfinite(t.poses[i].y) || !std::isfinite(t.poses[i].angle) ||
        std::abs(t.poses[i].x) > 1e5f || std::abs(t.poses[i].y) > 1e5f || std::abs(t.poses[i].angle) > 1e5f) {
      why = "damaged (a pose out of any level)";
      return std::nullopt;
    }
  }
  return t;
}
