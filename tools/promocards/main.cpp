// promocards: the sample promotion pictures of tests/fixtures/promo, drawn by
// the game's own renderer from the vector cards in tools/promocards/cards.json
// (imaginary games of the same maker, drawn with the game's palette and cars).
//
//   promocards --root <repository> [--check]
//
// --check only compares the committed pictures with what the cards give (to
// one step in a channel: see samePicture).
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/ArtLibrary.h"
#include "platform/Graphic.h"
#include "platform/Renderer.h"
#include "platform/Stage.h"

namespace fs = std::filesystem;

namespace {

struct Output {
  const char* className;
  const char* file;   // under tests/fixtures/promo/pictures
  int width, height;  // pixels; the card is scaled to fill them
};

// Big cards at twice the panel's 450 x 350, mini cards at twice the tile's 254 x 194.
constexpr Output OUTPUTS[] = {
    {"CardHarborHaul", "harbor-haul.jpg", 900, 700},      {"CardKartCanyon", "kart-canyon.png", 900, 700},
    {"CardMotoRidge", "moto-ridge.png", 900, 700},        {"CardTightSpot", "tight-spot.png", 900, 700},
    {"MiniHarborHaul", "mini-harbor-haul.png", 508, 388}, {"MiniKartCanyon", "mini-kart-canyon.png", 508, 388},
    {"MiniMotoRidge", "mini-moto-ridge.jpg", 508, 388},
};

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The same picture: the same bytes, or the same size with no channel of any
// pixel more than one step apart. The system's cairo is built for each
// processor on its own, and an arm64 build rounds the odd edge pixel's last
// bit the other way.
bool samePicture(const fs::path& a, const fs::path& b) {
  if (readFile(a) == readFile(b)) return true;
  auto load = [](const fs::path& p) -> SDL_Surface* {
    SDL_Surface* raw = IMG_Load(p.string().c_str());
    if (!raw) return nullptr;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    return argb;
  };
  SDL_Surface* x = load(a);
  SDL_Surface* y = load(b);
  bool same = x && y && x->w == y->w && x->h == y->h;
  for (int row = 0; same && row < x->h; ++row) {
    const auto* px = reinterpret_cast<const unsigned char*>(x->pixels) + row * x->pitch;
    const auto* py = reinterpret_cast<const unsigned char*>(y->pixels) + row * y->pitch;
    for (int i = 0; same && i < x->w * 4; ++i) same = std::abs(px[i] - py[i]) <= 1;
  }
  if (x) SDL_FreeSurface(x);
  if (y) SDL_FreeSurface(y);
  return same;
}

bool draw(const Output& o, const fs::path& file) {
  ts::Stage stage;
  auto card = ts::Graphic::create(o.className);
  // Cards are drawn on 450 x 350 (big) or 254 x 194 (mini) design pixels.
  const bool big = std::string(o.className).rfind("Card", 0) == 0;
  card->scaleX = o.width / (big ? 450.0 : 254.0);
  card->scaleY = o.height / (big ? 350.0 : 194.0);
  stage.addChild(std::move(card));
  auto renderer = ts::createOffscreenRenderer(o.width, o.height);
  const bool jpeg = file.extension() == ".jpg";
  const fs::path png = jpeg ? fs::path(file).replace_extension(".tmp.png") : file;
  std::string error;
  if (!renderer->screenshot(stage, png.string(), error)) {
    std::cerr << "promocards: " << error << "\n";
    return false;
  }
  if (!jpeg) return true;
  SDL_Surface* s = IMG_Load(png.string().c_str());
  const bool ok = s && IMG_SaveJPG(s, file.string().c_str(), 88) == 0;
  if (s) SDL_FreeSurface(s);
  fs::remove(png);
  if (!ok) std::cerr << "promocards: cannot write " << file << ": " << SDL_GetError() << "\n";
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Draws the sample promotion pictures"};
  std::string root = ".";
  bool check = false;
  app.add_option("--root", root, "the repository");
  app.add_flag("--check", check, "only compare the committed pictures with what the cards give");
  CLI11_PARSE(app, argc, argv);

  ts::ArtLibrary library;
  try {
    library.loadDirectory(fs::path(root) / "assets" / "art");
    library.loadText(readFile(fs::path(root) / "tools" / "promocards" / "cards.json"), "tools/promocards/cards.json");
  } catch (const ts::ArtError& e) {
    std::cerr << "promocards: " << e.what() << "\n";
    return 2;
  }
  ts::Graphic::setLibrary(&library);
  const fs::path outDir = fs::path(root) / "tests" / "fixtures" / "promo" / "pictures";
  const fs::path scratch = fs::temp_directory_path() / ("promocards-" + std::to_string(::getpid()));
  fs::create_directories(check ? scratch : outDir);
  int stale = 0;
  for (const Output& o : OUTPUTS) {
    const fs::path target = (check ? scratch : outDir) / o.file;
    if (!draw(o, target)) return 2;
    if (check && !samePicture(target, outDir / o.file)) {
      std::cerr << "promocards: " << (outDir / o.file).string() << " is not what the cards give; run promocards\n";
      ++stale;
    }
  }
  if (check) fs::remove_all(scratch);
  ts::Graphic::setLibrary(nullptr);
  return stale ? 1 : 0;
}
