/*
 * Keeps rasterised bitmaps in three maps and decides when they are released. Art is found by key
 * and shared, while text and subtrees are found by a graphic's address, which a later graphic may
 * reuse, so subtree lookups also compare a life token. Art leaves through eraseArt, which keeps
 * the byte total in step with the map.
 */
#include "BitmapCache.h"

#include <climits>

#include "../Graphic.h"

namespace ts {

bool OwnBitmap::madeFor(const Graphic& g) const {
  const std::weak_ptr<const int> now = g.lifeToken();
  // Neither ordering before the other means both share one control block, a test that works even
  // after the token has expired.
  return !life.owner_before(now) && !now.owner_before(life);
}

Bitmap* BitmapCache::findArt(const ArtKey& key) {
  auto it = art_.find(key);
  return it == art_.end() ? nullptr : &it->second;
}

namespace {

std::size_t bytesOf(const Bitmap& b) {
  return b.empty() ? 0 : static_cast<std::size_t>(b.w) * static_cast<std::size_t>(b.h) * 4;
}

}  // namespace

Bitmap& BitmapCache::addArt(const ArtKey& key, Bitmap b) {
  auto [it, added] = art_.emplace(key, std::move(b));
  // An existing entry stays in place on a duplicate key, so its bytes must not be counted twice.
  if (added) artBytes_ += bytesOf(it->second);
  return it->second;
}

BitmapCache::ArtMap::iterator BitmapCache::eraseArt(ArtMap::iterator it) {
  // Subtract first, as erasing destroys the bitmap being measured.
  artBytes_ -= bytesOf(it->second);
  return art_.erase(it);
}

void BitmapCache::keepArtWithin(std::size_t bytes, std::uint64_t frameNo) {
  while (artBytes_ > bytes) {
    auto oldest = art_.end();
    // At frame 10, bitmaps last used in 8 or earlier may go.
    for (auto it = art_.begin(); it != art_.end(); ++it)
      if (it->second.lastUsed + 1 < frameNo && (oldest == art_.end() || it->second.lastUsed < oldest->second.lastUsed))
        oldest = it;
    // All that remain are in recent use, so the total may stay over budget.
    if (oldest == art_.end()) return;
    eraseArt(oldest);
  }
}

void BitmapCache::dropUnusedVariants(const ArtKey& key, std::uint64_t frameNo) {
  // Alpha and turn compare last, so INT_MIN in both sorts before the art's variants, which lie
  // side by side.
  const ArtKey from{key.art, key.frame, key.qx, key.qy, key.mirrored, INT_MIN, INT_MIN};
  std::size_t count = 0;
  for (auto it = art_.lower_bound(from); it != art_.end() && it->first.sameArt(key); ++it) ++count;
  while (count > KEEP_VARIANTS) {
    auto oldest = art_.end();
    for (auto it = art_.lower_bound(from); it != art_.end() && it->first.sameArt(key); ++it)
      if (it->second.lastUsed + 1 < frameNo && (oldest == art_.end() || it->second.lastUsed < oldest->second.lastUsed))
        oldest = it;
    if (oldest == art_.end()) return;
    eraseArt(oldest);
    --count;
  }
}

OwnBitmap* BitmapCache::findSubtree(const Graphic& g) {
  auto it = subtrees_.find(&g);
  return it != subtrees_.end() && it->second.madeFor(g) ? &it->second : nullptr;
}

void BitmapCache::dropGoneSubtrees() {
  std::erase_if(subtrees_, [](const auto& entry) { return entry.second.life.expired(); });
}

void BitmapCache::sweep(std::uint64_t frameNo) {
  // At frame 100, last use in frame 10 is kept and 9 is stale; adding avoids unsigned wraparound
  // in early frames.
  auto stale = [frameNo](const Bitmap& b) { return b.lastUsed + KEEP_UNUSED < frameNo; };
  for (auto it = art_.begin(); it != art_.end();) it = stale(it->second) ? eraseArt(it) : std::next(it);
  std::erase_if(text_, [&](const auto& entry) { return stale(entry.second.bitmap) || entry.second.life.expired(); });
  // A cached subtree is kept as long as its graphic lives.
  dropGoneSubtrees();
}

std::size_t BitmapCache::held() const {
  std::size_t n = 0;
  for (const auto& [k, b] : art_) n += b.empty() ? 0 : 1;
  for (const auto& [g, o] : text_) n += o.bitmap.empty() ? 0 : 1;
  for (const auto& [g, o] : subtrees_) n += o.bitmap.empty() ? 0 : 1;
  return n;
}

}  // namespace ts
