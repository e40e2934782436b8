/*
 * Measures the level of planar sample buffers and carries them into and out of Ogg Vorbis.
 * Loudness runs a fresh pair of K-weighting filters over every channel, cuts the result into
 * overlapping blocks and averages those that pass two gates, while the peak, RMS and seam checks
 * read the raw samples. The logarithms have a floor, so silence gives a very low finite number.
 * Frame counts come from the first channel, so loudness and encoding need the other channels to be
 * at least as long.
 */
#include "Audio.h"

#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace soundgen {

namespace {

// One second-order filter section in transposed direct form II, its coefficients already divided
// by a0. z1 and z2 hold the signal's past, so an instance must serve a single channel from start
// to end.
struct Biquad {
  double b0, b1, b2, a1, a2;
  double z1 = 0, z2 = 0;
  double run(double x) {
    const double y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
  }
};

// The two stages of the K-weighting filter, for any sample rate.
Biquad kShelf(double fs) {
  // g is the shelf's gain in dB. It is divided by 40 rather than 20 because high frequencies gain
  // A * A, here 4 dB.
  const double g = 4.0, q = 1 / std::sqrt(2.0), fc = 1500.0;
  const double A = std::pow(10.0, g / 40), w0 = 2 * M_PI * fc / fs, alpha = std::sin(w0) / (2 * q);
  const double c = std::cos(w0), s = 2 * std::sqrt(A) * alpha;
  const double a0 = (A + 1) - (A - 1) * c + s;
  return {A * ((A + 1) + (A - 1) * c + s) / a0, -2 * A * ((A - 1) + (A + 1) * c) / a0,
          A * ((A + 1) + (A - 1) * c - s) / a0, 2 * ((A - 1) - (A + 1) * c) / a0, ((A + 1) - (A - 1) * c - s) / a0};
}

Biquad kHighPass(double fs) {
  const double q = 0.5, fc = 38.0;
  const double w0 = 2 * M_PI * fc / fs, alpha = std::sin(w0) / (2 * q), c = std::cos(w0);
  const double a0 = 1 + alpha;
  return {(1 + c) / 2 / a0, -(1 + c) / a0, (1 + c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0};
}

}  // namespace

double integratedLoudness(const Audio& a) {
  const std::size_t n = a.frames();
  // At 44100 Hz a block is 17640 frames and a hop 4410. Frames at the end that do not complete
  // another block are left out.
  const std::size_t block = RATE * 4 / 10, hop = block / 4;
  // Mean square of the K-weighted signal per block, summed over channels.
  std::vector<std::vector<double>> weighted;
  for (const auto& ch : a.channels) {
    Biquad s = kShelf(RATE), h = kHighPass(RATE);
    std::vector<double> w(std::max(n, block), 0.0);
    for (std::size_t i = 0; i < n; ++i) w[i] = h.run(s.run(ch[i]));
    weighted.push_back(std::move(w));
  }
  const std::size_t len = std::max(n, block);
  std::vector<double> blocks;
  for (std::size_t start = 0; start + block <= len; start += hop) {
    double z = 0;
    for (const auto& w : weighted) {
      double sum = 0;
      for (std::size_t i = start; i < start + block; ++i) sum += w[i] * w[i];
      z += sum / block;
    }
    blocks.push_back(z);
  }
  // A gate that no block passes yields a mean of 0, which the floor turns into about -200.7.
  auto loudness = [](double z) { return -0.691 + 10 * std::log10(std::max(z, 1e-20)); };
  auto gatedMean = [&](double gate) {
    double sum = 0;
    int count = 0;
    for (double z : blocks)
      if (loudness(z) > gate) sum += z, ++count;
    return count ? sum / count : 0.0;
  };
  // If the blocks above -70 average -20, the second gate lies at -30. For very quiet sounds the
  // max keeps it from sinking below -70.
  const double relative = loudness(gatedMean(-70)) - 10;
  return loudness(gatedMean(std::max(-70.0, relative)));
}

double peakDbfs(const Audio& a) {
  float peak = 0;
  for (const auto& ch : a.channels)
    for (float v : ch) peak = std::max(peak, std::fabs(v));
  return 20 * std::log10(std::max(peak, 1e-9f));
}

double rmsDbfs(const Audio& a) {
  double sum = 0;
  std::size_t count = 0;
  for (const auto& ch : a.channels) {
    for (float v : ch) sum += double(v) * v;
    count += ch.size();
  }
  // A mean of squares is a power, hence 10 and not 20 before the logarithm.
  return 10 * std::log10(std::max(sum / std::max<std::size_t>(count, 1), 1e-20));
}

double seamRoughness(const Audio& a, std::size_t from) {
  double worst = 0;
  std::vector<double> jumps;
  for (const auto& ch : a.channels) {
    // Two samples after `from` are the least that give one inner jump to compare the seam with.
    if (ch.size() < from + 2) return 0;
    worst = std::max(worst, double(std::fabs(ch[from] - ch.back())));
    for (std::size_t i = from + 1; i < ch.size(); ++i) jumps.push_back(std::fabs(ch[i] - ch[i - 1]));
  }
  if (jumps.empty()) return 0;
  // k stays below the size: 88200 jumps give 88111. nth_element puts that one rank in place
  // without sorting the rest.
  const std::size_t k = jumps.size() * 999 / 1000;
  std::nth_element(jumps.begin(), jumps.begin() + k, jumps.end());
  return jumps[k] > 0 ? worst / jumps[k] : 0;
}

std::string encodeVorbis(const Audio& a, float quality, int serial) {
  const int channels = static_cast<int>(a.channels.size());
  vorbis_info vi;
  vorbis_info_init(&vi);
  vorbis_encode_init_vbr(&vi, channels, RATE, quality);
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "TITLE", "Tight Spot");
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, serial);

  std::string out;
  ogg_page og;
  auto emit = [&out](const ogg_page& page) {
    out.append(reinterpret_cast<const char*>(page.header), page.header_len);
    out.append(reinterpret_cast<const char*>(page.body), page.body_len);
  };
  ogg_packet header, comment, code;
  vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
  // The three header packets are flushed before any samples go in, because Vorbis audio has to
  // begin on a fresh page.
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comment);
  ogg_stream_packetin(&os, &code);
  while (ogg_stream_flush(&os, &og)) emit(og);

  const std::size_t n = a.frames(), chunk = 4096;
  for (std::size_t pos = 0;; pos += chunk) {
    // Once the samples run out count is 0, and reporting 0 frames tells libvorbis that the stream
    // ends. The loop below then drains the blocks it still holds.
    const std::size_t count = pos < n ? std::min(chunk, n - pos) : 0;
    if (count > 0) {
      float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(count));
      for (int c = 0; c < channels; ++c) std::copy_n(a.channels[c].begin() + pos, count, buf[c]);
    }
    vorbis_analysis_wrote(&vd, static_cast<int>(count));
    ogg_packet op;
    bool eos = false;
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og)) {
          emit(og);
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
    if (count == 0 || eos) {
      while (ogg_stream_flush(&os, &og)) emit(og);
      break;
    }
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

Audio decodeVorbis(const std::filesystem::path& file) {
  Audio a;
  OggVorbis_File vf;
  if (ov_fopen(file.string().c_str(), &vf) != 0) return a;
  const int channels = ov_info(&vf, -1)->channels;
  a.channels.resize(channels);
  for (;;) {
    float** pcm = nullptr;
    int section = 0;
    const long got = ov_read_float(&vf, &pcm, 4096, &section);
    // 0 means the end of the file and a negative value an error; both keep what was decoded so
    // far.
    if (got <= 0) break;
    for (int c = 0; c < channels; ++c) a.channels[c].insert(a.channels[c].end(), pcm[c], pcm[c] + got);
  }
  ov_clear(&vf);
  return a;
}

}  // namespace soundgen
