#pragma once
// Rows of premultiplied 32-bit pixels (alpha in the top byte, as cairo keeps
// them) composed over the pixels of a software screen.
#include <cstdint>

namespace ts::compose {

// dst = src * mod / 255 + dst * (1 - alpha(src) * mod / 255), per channel,
// rounded. `src` must be premultiplied (no channel above its alpha).
void blendRow(std::uint32_t* dst, const std::uint32_t* src, int count, std::uint8_t mod = 255);

// The same, one pixel at a time: the reference the vector paths are held to.
void blendRowScalar(std::uint32_t* dst, const std::uint32_t* src, int count, std::uint8_t mod = 255);

// blendRow by one given path (blendRow takes the fastest this processor has:
// AVX2 or SSE2 on x86, unless the build leaves them out
// (-DTIGHTSPOT_X86_SIMD=OFF), and pixman's "over" elsewhere (Portable: pixman
// has its own vector code for ARM's NEON and x86, the same sums). Resampling
// off x86 is written in the compiler's vector types (NEON on ARM).
// False, doing nothing, when the processor or the build has no such path.
enum class Path { Scalar, Sse2, Avx2, Portable };
bool blendRowWith(Path path, std::uint32_t* dst, const std::uint32_t* src, int count, std::uint8_t mod = 255);
// The path blendRow takes on this processor, in this build.
Path fastestPath();

// blendRow over `height` rows of `width` pixels (strides in pixels), as one
// piece of work: on the portable path one pixman call for the whole box.
void blendRect(std::uint32_t* dst, int dstStride, const std::uint32_t* src, int srcStride, int width, int height,
               std::uint8_t mod = 255);

// One row of a bilinear resampling of premultiplied pixels: out[i] takes the
// colour at the point (u, v) + i * (du, dv) of `src` (16.16 fixed point, in
// pixel-centre coordinates), mixing the four pixels round it; a point outside
// [0, limU) x [0, limV) (limits in 16.16: the last column and row are only
// ever mixed in) gives a clear pixel. Every pixel of `out` is written.
struct RowWalk {
  std::int64_t u, v, du, dv, limU, limV;
};
void resampleRow(std::uint32_t* out, int count, const std::uint32_t* src, int srcStride, RowWalk walk);
void resampleRowScalar(std::uint32_t* out, int count, const std::uint32_t* src, int srcStride, RowWalk walk);

}  // namespace ts::compose
