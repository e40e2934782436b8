#pragma once
// Sample buffers, loudness measurement and Ogg Vorbis files for soundgen.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace soundgen {

constexpr int RATE = 44100;

// Planar samples, nominally in [-1, 1].
struct Audio {
  std::vector<std::vector<float>> channels;
  std::size_t frames() const { return channels.empty() ? 0 : channels[0].size(); }
};

// Integrated loudness after ITU-R BS.1770-4 (K-weighting, 400 ms blocks with
// 75 % overlap, absolute gate -70 LUFS, relative gate -10 LU), in LUFS. A sound
// shorter than one block is measured as one block.
double integratedLoudness(const Audio& a);
double peakDbfs(const Audio& a);
double rmsDbfs(const Audio& a);
// Largest jump between the last and the first sample of [from, end) (the
// seam when that part loops), relative to the 99.9th percentile of the jumps
// inside it; below 1 the seam is no rougher than the sound itself.
double seamRoughness(const Audio& a, std::size_t from);

// Encodes as Ogg Vorbis (44.1 kHz, quality 0..1). The stream's serial number
// is `serial`, so the same samples always give the same bytes.
std::string encodeVorbis(const Audio& a, float quality, int serial);
// Decodes an Ogg Vorbis file; empty on failure.
Audio decodeVorbis(const std::filesystem::path& file);

}  // namespace soundgen
