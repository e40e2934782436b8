// The `theme` line of a level source: every tone and band names a colour of
// the palette, and a line the tool cannot read is refused, naming its line.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "levelgen/LevelSource.h"

namespace {

// Exactly two lines, which puts the theme line third. The refusal test relies on this when it
// looks for ":3".
const std::string HEAD = "level 11\ntitle \"Test\"\n";
// The rest of a valid source, so that a refusal can only come from the theme line.
const std::string BODY =
    "size 30 20\nfloor deck\nrecords 10\nstart 25 10 270\nbay 1 14 3 0\nbay 2 9 17 0\nfinish 2 10 5 90\n"
    "arrows 1 25 10 14 10\narrows 2 14 10 9 10\narrows 3 9 10 2 10\n";

// An empty argument leaves a blank third line, which stands for a level without a theme.
levelgen::LevelSource parse(const std::string& themeLine) {
  return levelgen::parseLevelSource(HEAD + themeLine + "\n" + BODY, "test.txt");
}

nlohmann::json palette() {
  std::ifstream in(std::string(TIGHTSPOT_ASSETS_DIR) + "/art/palette.json");
  return nlohmann::json::parse(in).at("palette");
}

// References are written as "$name": "$stop" is looked up as "stop". The length check turns away
// an empty reference and a lone "$".
bool inPalette(const nlohmann::json& p, const std::string& ref) {
  return ref.size() > 1 && ref[0] == '$' && p.contains(ref.substr(1));
}

TEST(LevelTheme, EveryToneAndBandIsAColourOfThePalette) {
  const nlohmann::json p = palette();
  for (const char* tone : {"grey", "slate", "warm", "dark", "green", "blue"}) {
    SCOPED_TRACE(tone);
    const auto level = parse(std::string("theme ") + tone + " pillars=red");
    EXPECT_TRUE(inPalette(p, level.theme.floor)) << level.theme.floor;
    EXPECT_TRUE(inPalette(p, level.theme.joint)) << level.theme.joint;
    // With an alpha of 0 the joints would be invisible, however valid their colour.
    EXPECT_GT(level.theme.jointAlpha, 0);
    EXPECT_TRUE(inPalette(p, level.theme.pillarBand)) << level.theme.pillarBand;
  }
  EXPECT_TRUE(inPalette(p, parse("theme grey pillars=yellow").theme.pillarBand));
  for (const char* colour : {"water", "deckGreen", "deckBlue"}) EXPECT_TRUE(p.contains(colour)) << colour;
}

TEST(LevelTheme, OptionsChooseTheSurroundingsAndTheBands) {
  EXPECT_EQ(parse("").theme.around, levelgen::Surround::Street);
  // Without a theme line the floor colour stays empty and the surroundings are the street.
  EXPECT_TRUE(parse("").theme.floor.empty());
  const auto river = parse("theme slate pillars=red around=river");
  EXPECT_EQ(river.theme.around, levelgen::Surround::River);
  EXPECT_EQ(river.theme.pillarBand, "$stop");
  EXPECT_EQ(parse("theme dark around=underground").theme.around, levelgen::Surround::Underground);
  EXPECT_EQ(parse("theme warm around=roofs").theme.around, levelgen::Surround::Roofs);
  // "plain" is accepted and means no band, shown by an empty colour.
  EXPECT_TRUE(parse("theme warm pillars=plain").theme.pillarBand.empty());
}

TEST(LevelTheme, ALineItCannotReadIsRefusedByLine) {
  // In turn: no tone, an unknown tone, two tones, an unknown place, a tone that is no pillar
  // colour, an unknown option, and an option without a value.
  for (const char* bad : {"theme", "theme pink", "theme grey green", "theme grey around=moon",
                          "theme grey pillars=blue", "theme grey shade=2", "theme grey round"}) {
    SCOPED_TRACE(bad);
    try {
      parse(bad);
      ADD_FAILURE() << "accepted";
    } catch (const levelgen::SourceError& e) {
      EXPECT_NE(std::string(e.what()).find(":3"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
