#include "Compose.h"

#include <pixman.h>

#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && !defined(TIGHTSPOT_NO_X86_SIMD)
#include <immintrin.h>
#define TS_COMPOSE_X86 1
#endif

namespace ts::compose {

namespace {

// v / 255, rounded, for v up to 255 * 255.
inline std::uint32_t div255(std::uint32_t v) {
  v += 128;
  return (v + (v >> 8)) >> 8;
}

// w / 256 of b, the rest of a, per channel.
inline std::uint32_t mix(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
  const std::uint32_t v = 256 - w;
  const std::uint32_t rb = (((a & 0xff00ff) * v + (b & 0xff00ff) * w) >> 8) & 0xff00ff;
  const std::uint32_t ag = (((a >> 8) & 0xff00ff) * v + ((b >> 8) & 0xff00ff) * w) & 0xff00ff00;
  return rb | ag;
}

inline std::uint32_t blendPixel(std::uint32_t d, std::uint32_t s, std::uint32_t mod) {
  std::uint32_t sc[4], dc[4];
  for (int c = 0; c < 4; ++c) {
    sc[c] = (s >> (8 * c)) & 0xff;
    dc[c] = (d >> (8 * c)) & 0xff;
  }
  if (mod != 255)
    for (std::uint32_t& c : sc) c = div255(c * mod);
  const std::uint32_t keep = 255 - sc[3];
  std::uint32_t out = 0;
  for (int c = 0; c < 4; ++c) {
    const std::uint32_t v = sc[c] + div255(dc[c] * keep);
    out |= (v > 255 ? 255 : v) << (8 * c);
  }
  return out;
}

#if TS_COMPOSE_X86
// The vector paths widen each channel to 16 bits; v / 255 rounded is
// ((v + 128) * 257) >> 16, the same as div255 above.

int blendSse2(std::uint32_t* dst, const std::uint32_t* src, int count, std::uint8_t mod) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i c255 = _mm_set1_epi16(255), c128 = _mm_set1_epi16(128), c257 = _mm_set1_epi16(257);
  const __m128i vmod = _mm_set1_epi16(mod);
  const __m128i opaque = _mm_set1_epi32(255);
  auto div255v = [&](__m128i v) { return _mm_mulhi_epu16(_mm_add_epi16(v, c128), c257); };
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i a = _mm_srli_epi32(s, 24);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, zero)) == 0xffff) continue;  // all clear
    if (mod == 255 && _mm_movemask_epi8(_mm_cmpeq_epi32(a, opaque)) == 0xffff) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s);  // all opaque: the source itself
      continue;
    }
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    __m128i slo = _mm_unpacklo_epi8(s, zero), shi = _mm_unpackhi_epi8(s, zero);
    if (mod != 255) {
      slo = div255v(_mm_mullo_epi16(slo, vmod));
      shi = div255v(_mm_mullo_epi16(shi, vmod));
    }
    const __m128i klo = _mm_sub_epi16(c255, _mm_shufflehi_epi16(_mm_shufflelo_epi16(slo, 0xff), 0xff));
    const __m128i khi = _mm_sub_epi16(c255, _mm_shufflehi_epi16(_mm_shufflelo_epi16(shi, 0xff), 0xff));
    const __m128i dlo = div255v(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), klo));
    const __m128i dhi = div255v(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), khi));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                     _mm_packus_epi16(_mm_add_epi16(slo, dlo), _mm_add_epi16(shi, dhi)));
  }
  return i;
}

__attribute__((target("avx2"))) inline __m256i div255Avx2(__m256i v) {
  return _mm256_mulhi_epu16(_mm256_add_epi16(v, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

__attribute__((target("avx2"))) int blendAvx2(std::uint32_t* dst, const std::uint32_t* src, int count,
                                              std::uint8_t mod) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i c255 = _mm256_set1_epi16(255);
  const __m256i vmod = _mm256_set1_epi16(mod);
  const __m256i opaque = _mm256_set1_epi32(255);
  // Each pixel's alpha copied into its four 16-bit channels.
  const __m256i alphas = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15,  //
                                          6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    const __m256i a = _mm256_srli_epi32(s, 24);
    if (_mm256_testz_si256(a, a)) continue;  // all clear
    if (mod == 255 && _mm256_movemask_epi8(_mm256_cmpeq_epi32(a, opaque)) == -1) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), s);  // all opaque: the source itself
      continue;
    }
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
    __m256i slo = _mm256_unpacklo_epi8(s, zero), shi = _mm256_unpackhi_epi8(s, zero);
    if (mod != 255) {
      slo = div255Avx2(_mm256_mullo_epi16(slo, vmod));
      shi = div255Avx2(_mm256_mullo_epi16(shi, vmod));
    }
    const __m256i klo = _mm256_sub_epi16(c255, _mm256_shuffle_epi8(slo, alphas));
    const __m256i khi = _mm256_sub_epi16(c255, _mm256_shuffle_epi8(shi, alphas));
    const __m256i dlo = div255Avx2(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), klo));
    const __m256i dhi = div255Avx2(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), khi));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i),
                        _mm256_packus_epi16(_mm256_add_epi16(slo, dlo), _mm256_add_epi16(shi, dhi)));
  }
  return i;
}

// Weights (256 - t, t) for the two neighbours of a pair, four 16-bit lanes each.
__attribute__((target("avx2"))) inline __m256i pairWeights(__m256i t) {
  return _mm256_blend_epi16(_mm256_sub_epi16(_mm256_set1_epi16(256), t), t, 0xf0);
}

// Pairs of neighbours (16-bit channels) weighted and their halves added, then
// shifted down by 8: one mixed pixel in the low half of each 128-bit lane.
__attribute__((target("avx2"))) inline __m256i mixPairs(__m256i pairs, __m256i weights) {
  const __m256i m = _mm256_mullo_epi16(pairs, weights);
  return _mm256_srli_epi16(_mm256_add_epi16(m, _mm256_srli_si256(m, 8)), 8);
}

__attribute__((target("avx2"))) inline __m128i loadPair(const std::uint32_t* at) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
}

// Four pixels of a resampled row at a time, while all four points lie inside
// (the first and the last: the walk is a straight line, the inside a
// rectangle): each pixel's two pairs of neighbours loaded as in resampleRow,
// two pixels to a 128-bit lane, their weights picked from the fixed-point
// walk's bytes. The same sums as the scalar mix. Returns the pixels done.
__attribute__((target("avx2"))) int resampleAvx2(std::uint32_t* out, int count, const std::uint32_t* src, int srcStride,
                                                 RowWalk& w) {
  const __m256i zero = _mm256_setzero_si256();
  // Byte 1 of a 64-bit lane's walk is its weight ((u >> 8) & 0xff), copied
  // into eight 16-bit lanes: from the first walk of each 128-bit lane (lo)
  // or the second (hi).
  const __m256i weightLo = _mm256_setr_epi8(1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1,  //
                                            1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1);
  const __m256i weightHi = _mm256_setr_epi8(9, -1, 9, -1, 9, -1, 9, -1, 9, -1, 9, -1, 9, -1, 9, -1,  //
                                            9, -1, 9, -1, 9, -1, 9, -1, 9, -1, 9, -1, 9, -1, 9, -1);
  // Points 0 and 2 in the low halves of the lanes, 1 and 3 in the high ones.
  __m256i us = _mm256_setr_epi64x(w.u, w.u + w.du, w.u + 2 * w.du, w.u + 3 * w.du);
  __m256i vs = _mm256_setr_epi64x(w.v, w.v + w.dv, w.v + 2 * w.dv, w.v + 3 * w.dv);
  const __m256i du4 = _mm256_set1_epi64x(4 * w.du), dv4 = _mm256_set1_epi64x(4 * w.dv);
  auto inside = [&w](std::int64_t u, std::int64_t v) { return u >= 0 && v >= 0 && u < w.limU && v < w.limV; };
  int x = 0;
  for (; x + 4 <= count; x += 4) {
    if (!inside(w.u, w.v) || !inside(w.u + 3 * w.du, w.v + 3 * w.dv)) break;
    const std::uint32_t* p[4];
    for (int i = 0; i < 4; ++i) p[i] = src + ((w.v + i * w.dv) >> 16) * srcStride + ((w.u + i * w.du) >> 16);
    // Per lane: the pairs of points 0 and 1 (low lane), 2 and 3 (high lane).
    const __m256i top = _mm256_set_m128i(_mm_unpacklo_epi64(loadPair(p[2]), loadPair(p[3])),
                                         _mm_unpacklo_epi64(loadPair(p[0]), loadPair(p[1])));
    const __m256i bottom = _mm256_set_m128i(_mm_unpacklo_epi64(loadPair(p[2] + srcStride), loadPair(p[3] + srcStride)),
                                            _mm_unpacklo_epi64(loadPair(p[0] + srcStride), loadPair(p[1] + srcStride)));
    w.u += 4 * w.du, w.v += 4 * w.dv;
    const __m256i uNow = us, vNow = vs;
    us = _mm256_add_epi64(us, du4), vs = _mm256_add_epi64(vs, dv4);
    if (_mm256_testz_si256(_mm256_or_si256(top, bottom), _mm256_or_si256(top, bottom))) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_setzero_si128());
      continue;
    }
    // Points 0 and 2 (lo) and 1 and 3 (hi), each a 128-bit lane's worth.
    const __m256i wuLo = pairWeights(_mm256_shuffle_epi8(uNow, weightLo));
    const __m256i wuHi = pairWeights(_mm256_shuffle_epi8(uNow, weightHi));
    const __m256i wvLo = pairWeights(_mm256_shuffle_epi8(vNow, weightLo));
    const __m256i wvHi = pairWeights(_mm256_shuffle_epi8(vNow, weightHi));
    // uNow holds points 0, 1 | 2, 3 per lane; unpacking the pairs' bytes gives
    // points 0 | 2 (lo) and 1 | 3 (hi), matching the weights' order.
    const __m256i rowsLo = _mm256_unpacklo_epi64(mixPairs(_mm256_unpacklo_epi8(top, zero), wuLo),
                                                 mixPairs(_mm256_unpacklo_epi8(bottom, zero), wuLo));
    const __m256i rowsHi = _mm256_unpacklo_epi64(mixPairs(_mm256_unpackhi_epi8(top, zero), wuHi),
                                                 mixPairs(_mm256_unpackhi_epi8(bottom, zero), wuHi));
    const __m256i mixed = _mm256_unpacklo_epi64(mixPairs(rowsLo, wvLo), mixPairs(rowsHi, wvHi));  // 0, 1 | 2, 3
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(mixed, zero), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm256_castsi256_si128(packed));
  }
  return x;
}

bool hasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}
#endif

// pixman's "over" of a premultiplied box, faded by `mod`: per channel
// src * mod / 255 rounded, then src + dst * (255 - alpha) / 255 rounded and
// held at 255, the very sums of blendPixel (pixman's C, SSE2 and NEON code
// alike).
void blendPixman(std::uint32_t* dst, int dstStride, const std::uint32_t* src, int srcStride, int width, int height,
                 std::uint8_t mod) {
  if (width <= 0 || height <= 0 || mod == 0) return;
  pixman_image_t* d = pixman_image_create_bits_no_clear(PIXMAN_a8r8g8b8, width, height, dst, dstStride * 4);
  pixman_image_t* s =
      pixman_image_create_bits_no_clear(PIXMAN_a8r8g8b8, width, height, const_cast<std::uint32_t*>(src), srcStride * 4);
  pixman_image_t* m = nullptr;
  if (mod != 255) {
    const pixman_color_t fade{0, 0, 0, static_cast<std::uint16_t>(mod * 257)};
    m = pixman_image_create_solid_fill(&fade);
  }
  if (d && s && (mod == 255 || m)) {
    pixman_image_composite32(PIXMAN_OP_OVER, s, m, d, 0, 0, 0, 0, 0, 0, width, height);
  } else {
    for (int y = 0; y < height; ++y) blendRowScalar(dst + y * dstStride, src + y * srcStride, width, mod);
  }
  if (m) pixman_image_unref(m);
  if (s) pixman_image_unref(s);
  if (d) pixman_image_unref(d);
}

// Below this many pixels a row is blended pixel by pixel: pixman's set-up
// costs more than the blending.
constexpr int PIXMAN_ROW_MIN = 16;

}  // namespace

Path fastestPath() {
#if TS_COMPOSE_X86
  return hasAvx2() ? Path::Avx2 : Path::Sse2;
#else
  return Path::Portable;
#endif
}

void blendRect(std::uint32_t* dst, int dstStride, const std::uint32_t* src, int srcStride, int width, int height,
               std::uint8_t mod) {
#if TS_COMPOSE_X86
  for (int y = 0; y < height; ++y) blendRow(dst + y * dstStride, src + y * srcStride, width, mod);
#else
  if (width < PIXMAN_ROW_MIN) {
    for (int y = 0; y < height; ++y) blendRowScalar(dst + y * dstStride, src + y * srcStride, width, mod);
    return;
  }
  blendPixman(dst, dstStride, src, srcStride, width, height, mod);
#endif
}

void blendRowScalar(std::uint32_t* dst, const std::uint32_t* src, int count, std::uint8_t mod) {
  for (int i = 0; i < count; ++i)
    if (src[i] >> 24) dst[i] = blendPixel(dst[i], src[i], mod);
}

void blendRow(std::uint32_t* dst, const std::uint32_t* src, int count, std::uint8_t mod) {
#if TS_COMPOSE_X86
  blendRowWith(hasAvx2() ? Path::Avx2 : Path::Sse2, dst, src, count, mod);
#else
  if (count < PIXMAN_ROW_MIN)
    blendRowScalar(dst, src, count, mod);
  else
    blendPixman(dst, count, src, count, count, 1, mod);
#endif
}

void resampleRowScalar(std::uint32_t* out, int count, const std::uint32_t* src, int srcStride, RowWalk w) {
  for (int x = 0; x < count; ++x, w.u += w.du, w.v += w.dv) {
    out[x] = 0;
    if (w.u < 0 || w.v < 0 || w.u >= w.limU || w.v >= w.limV) continue;
    const std::uint32_t* p = src + (w.v >> 16) * srcStride + (w.u >> 16);
    const std::uint32_t p00 = p[0], p01 = p[1], p10 = p[srcStride], p11 = p[srcStride + 1];
    if ((p00 | p01 | p10 | p11) == 0) continue;
    const auto wu = static_cast<std::uint32_t>((w.u >> 8) & 0xff), wv = static_cast<std::uint32_t>((w.v >> 8) & 0xff);
    out[x] = mix(mix(p00, p01, wu), mix(p10, p11, wu), wv);
  }
}

void resampleRow(std::uint32_t* out, int count, const std::uint32_t* src, int srcStride, RowWalk w) {
#if TS_COMPOSE_X86
  // Four at a time where the processor can; then one pixel at a time, its
  // two pairs of neighbours side by side in 16-bit lanes: the same sums as
  // the scalar mix, in a handful of instructions.
  const __m128i zero = _mm_setzero_si128(), c256 = _mm_set1_epi16(256);
  for (int x = 0; x < count; ++x, w.u += w.du, w.v += w.dv) {
    if (count - x >= 4 && w.u >= 0 && w.v >= 0 && w.u < w.limU && w.v < w.limV && hasAvx2()) {
      const int done = resampleAvx2(out + x, count - x, src, srcStride, w);
      x += done;
      if (x >= count) break;
    }
    out[x] = 0;
    if (w.u < 0 || w.v < 0 || w.u >= w.limU || w.v >= w.limV) continue;
    const std::uint32_t* p = src + (w.v >> 16) * srcStride + (w.u >> 16);
    const __m128i top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    const __m128i bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + srcStride));
    const __m128i both = _mm_unpacklo_epi64(top, bottom);  // p00 p01 p10 p11
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(both, zero)) == 0xffff) continue;
    const auto wu = static_cast<short>((w.u >> 8) & 0xff), wv = static_cast<short>((w.v >> 8) & 0xff);
    // Across: [p00 p01] and [p10 p11] weighted (256 - wu, wu), halves added.
    const __m128i weightsU = _mm_unpacklo_epi64(_mm_sub_epi16(c256, _mm_set1_epi16(wu)), _mm_set1_epi16(wu));
    const __m128i t = _mm_mullo_epi16(_mm_unpacklo_epi8(top, zero), weightsU);
    const __m128i b = _mm_mullo_epi16(_mm_unpacklo_epi8(bottom, zero), weightsU);
    const __m128i rows = _mm_srli_epi16(
        _mm_unpacklo_epi64(_mm_add_epi16(t, _mm_srli_si128(t, 8)), _mm_add_epi16(b, _mm_srli_si128(b, 8))), 8);
    // Down: [top bottom] weighted (256 - wv, wv).
    const __m128i weightsV = _mm_unpacklo_epi64(_mm_sub_epi16(c256, _mm_set1_epi16(wv)), _mm_set1_epi16(wv));
    const __m128i m = _mm_mullo_epi16(rows, weightsV);
    const __m128i mixed = _mm_srli_epi16(_mm_add_epi16(m, _mm_srli_si128(m, 8)), 8);
    out[x] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(mixed, zero)));
  }
#else
  // One pixel at a time, its two pairs of neighbours side by side in 16-bit
  // lanes, as the SSE2 code above: written in the compiler's vector types,
  // which become NEON on ARM (and SSE2 on an x86 build without its own
  // paths). The same sums as the scalar mix.
  using U8x8 = std::uint8_t __attribute__((vector_size(8)));
  using U8x4 = std::uint8_t __attribute__((vector_size(4)));
  using U16x8 = std::uint16_t __attribute__((vector_size(16)));
  using U16x4 = std::uint16_t __attribute__((vector_size(8)));
  // Halves of 16-bit lanes weighted (256 - t, t) and added, shifted down by 8.
  auto mixHalves = [](U16x8 pair, std::uint16_t t) {
    const std::uint16_t k = static_cast<std::uint16_t>(256 - t);
    const U16x8 m = pair * U16x8{k, k, k, k, t, t, t, t};
    return static_cast<U16x4>((__builtin_shufflevector(m, m, 0, 1, 2, 3) + __builtin_shufflevector(m, m, 4, 5, 6, 7)) >>
                              8);
  };
  for (int x = 0; x < count; ++x, w.u += w.du, w.v += w.dv) {
    out[x] = 0;
    if (w.u < 0 || w.v < 0 || w.u >= w.limU || w.v >= w.limV) continue;
    const std::uint32_t* p = src + (w.v >> 16) * srcStride + (w.u >> 16);
    U8x8 top, bottom;
    std::memcpy(&top, p, sizeof top);
    std::memcpy(&bottom, p + srcStride, sizeof bottom);
    std::uint64_t any = 0, below = 0;
    std::memcpy(&any, &top, sizeof any);
    std::memcpy(&below, &bottom, sizeof below);
    if ((any | below) == 0) continue;
    const auto wu = static_cast<std::uint16_t>((w.u >> 8) & 0xff), wv = static_cast<std::uint16_t>((w.v >> 8) & 0xff);
    const U16x4 across = mixHalves(__builtin_convertvector(top, U16x8), wu);
    const U16x4 under = mixHalves(__builtin_convertvector(bottom, U16x8), wu);
    const U16x4 mixed = mixHalves(__builtin_shufflevector(across, under, 0, 1, 2, 3, 4, 5, 6, 7), wv);
    const U8x4 bytes = __builtin_convertvector(mixed, U8x4);
    std::memcpy(&out[x], &bytes, sizeof bytes);
  }
#endif
}

bool blendRowWith(Path path, std::uint32_t* dst, const std::uint32_t* src, int count, std::uint8_t mod) {
  int i = 0;
  switch (path) {
    case Path::Scalar:
      break;
    case Path::Portable:
      blendPixman(dst, count, src, count, count, 1, mod);
      return true;
#if TS_COMPOSE_X86
    case Path::Sse2:
      i = blendSse2(dst, src, count, mod);
      break;
    case Path::Avx2:
      if (!hasAvx2()) return false;
      i = blendAvx2(dst, src, count, mod);
      break;
#else
    default:
      return false;
#endif
  }
  blendRowScalar(dst + i, src + i, count - i, mod);
  return true;
}

}  // namespace ts::compose
