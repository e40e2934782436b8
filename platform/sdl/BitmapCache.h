#pragma once
// The renderer's bitmaps, kept between frames:
//   - art: the shapes of an art class's frame per on-screen scale, angle and
//     mirroring, and with a baked alpha (ArtKey), shared by every graphic of
//     that class; a turning or fading graphic makes many variants of one art,
//     and beyond KEEP_VARIANTS of them those not drawn lately go;
//   - text: a text field's text, per graphic, until its text or scale changes;
//   - subtrees: a graphic with cacheAsBitmap and its whole subtree, as long as
//     the graphic lives.
// A bitmap owns its pixels and its texture; whatever still reads them (the
// compositor's queue) holds a share of the pixels. Art and text not drawn for
// KEEP_UNUSED frames go at the next sweep; art beyond a budget of bytes (the
// renderer's: a screen and a half of pixels) goes as soon as the last two
// frames did not draw it, least recently drawn first.
#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "../Geometry.h"
#include "Ink.h"
#include "Owners.h"

namespace ts {

class ArtClass;
class Graphic;

// A rasterised piece of art and where it sits in its graphic's local space.
// A software renderer keeps the premultiplied pixels and composes them into
// the screen itself; a texture is made from them only for a stretched or
// rotated copy. Otherwise the texture is what is drawn, and the pixels are
// kept only for upright art (to turn it from).
struct Bitmap {
  Texture texture;
  int w = 0, h = 0;
  Matrix toTexture;                                   // local coordinates to texture pixels
  std::vector<ink::Span> spans;                       // where the ink is
  std::uint64_t lastUsed = 0;                         // frame number
  std::uint64_t serial = 0;                           // its renderer's number for it, new for every bitmap made
  Image pixels;                                       // premultiplied
  bool empty() const { return !texture && !pixels; }  // nothing to draw
};

struct ArtKey {
  const ArtClass* art;
  int frame, qx, qy;
  bool mirrored;
  int alpha;  // 0 to 255, baked into the pixels
  int turn;   // turn step of the on-screen angle
  auto tied() const { return std::tie(art, frame, qx, qy, mirrored, alpha, turn); }
  bool operator<(const ArtKey& o) const { return tied() < o.tied(); }
  bool operator==(const ArtKey& o) const { return tied() == o.tied(); }
  bool sameArt(const ArtKey& o) const {
    return art == o.art && frame == o.frame && qx == o.qx && qy == o.qy && mirrored == o.mirrored;
  }
};

// A bitmap of one graphic: a text field's text or a cached subtree.
struct OwnBitmap {
  bool made = false;
  std::weak_ptr<const int> life;  // of the graphic it was made for
  std::uint64_t version = 0;
  int qx = 0, qy = 0;
  double view = 1;  // the view's scale it was made at (cached subtrees)
  Bitmap bitmap;
  // Whether it was made for this very graphic (not one since freed at the
  // same address).
  bool madeFor(const Graphic& g) const;
};

class BitmapCache {
 public:
  static constexpr std::uint64_t KEEP_UNUSED = 90;  // frames a bitmap may go unused before release
  static constexpr std::size_t KEEP_VARIANTS = 24;  // turned or faded bitmaps of one art kept when not in use

  Bitmap* findArt(const ArtKey& key);
  // Keeps the bitmap under the key (replacing none: the key must be new).
  Bitmap& addArt(const ArtKey& key, Bitmap b);
  // Beyond KEEP_VARIANTS bitmaps of the key's art (any alpha or turn), those
  // not drawn in frame `frameNo` or the one before go, least recently used
  // first.
  void dropUnusedVariants(const ArtKey& key, std::uint64_t frameNo);

  // The graphic's text bitmap, made or not.
  OwnBitmap& text(const Graphic& g) { return text_[&g]; }
  // The graphic's subtree bitmap when one was made for it, else nullptr.
  OwnBitmap* findSubtree(const Graphic& g);
  OwnBitmap& subtree(const Graphic& g) { return subtrees_[&g]; }

  // Releases art bitmaps, least recently drawn first, until those kept take
  // at most `bytes`; never one drawn in frame `frameNo` or the one before
  // (a graphic's turns and fades, a one-off animation's frames, art no longer
  // shown: what a high-resolution screen would otherwise pile up).
  void keepArtWithin(std::size_t bytes, std::uint64_t frameNo);
  // The bytes of the art bitmaps kept (four a pixel, whether as pixels or as
  // a texture).
  std::size_t artBytes() const { return artBytes_; }

  // Releases the cached subtrees of graphics that are gone (a level's
  // background, before the next level's is made).
  void dropGoneSubtrees();
  // Releases art and text unused since before frameNo - KEEP_UNUSED, and the
  // bitmaps of graphics that are gone.
  void sweep(std::uint64_t frameNo);
  // Bitmaps with something to draw.
  std::size_t held() const;

 private:
  using ArtMap = std::map<ArtKey, Bitmap>;
  ArtMap::iterator eraseArt(ArtMap::iterator it);
  ArtMap art_;
  std::size_t artBytes_ = 0;
  std::unordered_map<const Graphic*, OwnBitmap> text_;
  std::unordered_map<const Graphic*, OwnBitmap> subtrees_;
};

}  // namespace ts
