// The player's settings: the file (where it lives, what a hand-edited or
// damaged one gives), the key bindings' rules, the text catalog, and the
// settings screen and Escape as a player meets them through scripts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "code/Settings.h"
#include "platform/TextCatalog.h"
#include "platform/store/ConfigFile.h"
#include "support/ScriptedGame.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// A file that can't be opened gives an empty string rather than an error, so a missing file shows
// up later, as a failed comparison or a JSON parse that throws.
std::string readAll(const fs::path& file) {
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The folders are made first because an ofstream creates none. The stream is a temporary, closed
// at the end of its statement, so the text is on file before the test goes on to load it.
void writeFile(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// A key pressed and let go, as script lines.
std::string press(const std::string& key) {
  // The text ends in a newline, so presses and further script lines can be joined directly.
  return "key down " + key + "\nkey up " + key + "\n";
}

// ---- where the file lives -------------------------------------------------------

TEST(ConfigFolder, FollowsXdgConfigHomeOnlyWhenAbsolute) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;
  };
  // An unset, empty or relative XDG value falls back to .config under the home folder. With a
  // relative or unset home as well there is nowhere to go, and the answer is an empty path. The
  // message swaps in "(unset)" because a null char pointer must not be streamed.
  for (const Case& c :
       {Case{"/x/conf", "/home/u", "/x/conf/tightspot"}, Case{nullptr, "/home/u", "/home/u/.config/tightspot"},
        Case{"", "/home/u", "/home/u/.config/tightspot"}, Case{"rel/conf", "/home/u", "/home/u/.config/tightspot"},
        Case{nullptr, "rel", ""}, Case{nullptr, nullptr, ""}})
    EXPECT_EQ(ts::configDirectoryFor(c.xdg, c.home), fs::path(c.expected)) << (c.xdg ? c.xdg : "(unset)");
}

// ---- the file's contents ------------------------------------------------------------

TEST(SettingsText, RoundTripsAndKeepsWhatItDoesNotKnow) {
  Settings s;
  std::vector<std::string> problems;
  // "future" is an unknown setting and "jump" an unknown action. Neither counts as a problem, and
  // both must come out again when the settings are written.
  ASSERT_TRUE(s.fromText(R"({"musicVolume": 30, "mute": true, "dashboard": "left", "dashboardSize": "large",
      "future": {"a": [1, 2]}, "bindings": {"left": ["J", ""], "jump": ["Q"]}})",
                         problems));
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(s.musicVolume, 30);
  EXPECT_TRUE(s.mute);
  EXPECT_EQ(s.dashboard, "left");
  EXPECT_DOUBLE_EQ(s.dashboardScale(), 1.2);
  EXPECT_EQ(s.bindings["left"][0], "J");
  EXPECT_EQ(s.bindings["left"][1], "");    // an empty slot stays empty
  EXPECT_EQ(s.bindings["right"][1], "D");  // an action left out has its defaults
  Settings again;
  ASSERT_TRUE(again.fromText(s.toText(), problems));
  // Compared as JSON values, so spacing and layout of the text don't matter.
  EXPECT_EQ(again.toJson(), s.toJson());
  const auto written = nlohmann::json::parse(s.toText());
  EXPECT_EQ(written["future"], nlohmann::json::parse(R"({"a": [1, 2]})"));
  EXPECT_EQ(written["bindings"]["jump"], nlohmann::json::parse(R"(["Q"])"));
}

TEST(SettingsText, BadValuesGoBackToTheirDefaultsOneLineEach) {
  struct Case {
    const char* json;
    const char* key;
  };
  // One wrong value per text: 55 is within 0 to 100 and still refused, 110 is past the end, 1 is
  // no boolean, and a language may not be a path. The return value stays true, since the text as a
  // whole was readable; the list of problems carries the complaint.
  for (const Case& c :
       {Case{R"({"musicVolume": 55})", "musicVolume"}, Case{R"({"musicVolume": 110})", "musicVolume"},
        Case{R"({"effectsVolume": "loud"})", "effectsVolume"}, Case{R"({"mute": 1})", "mute"},
        Case{R"({"dashboard": "middle"})", "dashboard"}, Case{R"({"dashboardSize": 2})", "dashboardSize"},
        Case{R"({"language": "../../etc"})", "language"}, Case{R"({"bindings": []})", "bindings"}}) {
    Settings s;
    std::vector<std::string> problems;
    ASSERT_TRUE(s.fromText(c.json, problems)) << c.json;
    ASSERT_EQ(problems.size(), 1u) << c.json;
    EXPECT_NE(problems[0].find(c.key), std::string::npos) << problems[0];
    // Comparing everything with fresh settings shows both that the bad value was replaced by its
    // default and that no other setting moved.
    EXPECT_EQ(s.toJson(), Settings().toJson()) << c.json;
  }
}

TEST(SettingsText, AKeyTwiceOrTheGamesOwnLeavesItsSlotEmpty) {
  Settings s;
  std::vector<std::string> problems;
  // Accelerate keeps W, and its second slot is emptied because Escape is the game's own: the first
  // problem. Reverse then asks for the taken W, so its first slot is emptied too: the second
  // problem. Neither slot is refilled with a default key.
  ASSERT_TRUE(s.fromText(R"({"bindings": {"accelerate": ["W", "Escape"], "reverse": ["W", "S"]}})", problems));
  EXPECT_EQ(problems.size(), 2u);
  EXPECT_EQ(s.bindings["accelerate"][1], "");
  EXPECT_EQ(s.bindings["reverse"][0], "");
  EXPECT_EQ(s.actionOf("W"), "accelerate");
  // The defaults of an action left out skip the keys already taken.
  EXPECT_EQ(s.bindings["left"][0], "Left");
}

TEST(SettingsText, TextThatIsNoObjectIsRefusedWhole) {
  // Nothing is salvaged from a cut-off text: the last one holds a complete musicVolume pair before
  // the missing brace and is refused all the same. Valid JSON that is a list or a string is
  // refused too.
  for (const char* text : {"", "{", "[1, 2]", "\"settings\"", "{\"musicVolume\": 40"}) {
    Settings s;
    s.musicVolume = 20;
    std::vector<std::string> problems;
    EXPECT_FALSE(s.fromText(text, problems)) << text;
  }
}

// bind answers with the reason for a refusal, or an empty string when the key is accepted. Slots
// count from 0 here, so slot 1 of left is its second key, A by default; the scripts further down
// count theirs from 1.
TEST(Bindings, ConflictsAndTheGamesOwnKeysAreRefusedWithAReason) {
  Settings s;
  EXPECT_EQ(s.bind("left", 1, "W"), "W is already accelerate");
  EXPECT_EQ(s.bind("left", 1, "Escape"), "Escape is the game's own");
  EXPECT_EQ(s.bind("left", 1, "F11"), "F11 is the game's own");
  EXPECT_EQ(s.bind("left", 1, "A"), "");  // its own key again: nothing changes
  EXPECT_EQ(s.bind("left", 1, "J"), "");
  EXPECT_EQ(s.actionOf("J"), "left");
  EXPECT_EQ(s.actionOf("A"), "");  // the old key drives nothing now
  EXPECT_EQ(s.bind("fly", 0, "K"), "no such action");
  s.resetBindings();
  EXPECT_EQ(s.actionOf("A"), "left");
}

// ---- the file itself ---------------------------------------------------------------

TEST(SettingsFile, WritesWholeAndReadsBack) {
  TempDir dir;
  // The folder "deeper" doesn't exist yet, so the save has to create it.
  SettingsKeeper keeper(std::make_unique<ts::ConfigFile>(dir.path / "deeper"));
  keeper.load();  // no file yet: the defaults, nothing said
  EXPECT_FALSE(keeper.damaged());
  keeper.values.effectsVolume = 40;
  ASSERT_TRUE(keeper.save());
  for (const auto& entry : fs::directory_iterator(dir.path / "deeper"))
    EXPECT_EQ(entry.path().filename(), "settings.json");  // no temporary file left
  // A second keeper shares nothing in memory with the first, so the 40 it finds can only have come
  // from the file.
  SettingsKeeper again(std::make_unique<ts::ConfigFile>(dir.path / "deeper"));
  again.load();
  EXPECT_EQ(again.values.effectsVolume, 40);
}

TEST(SettingsFile, ADamagedFileIsSetAsideAndTheDefaultsUsed) {
  TempDir dir;
  writeFile(dir.path / "settings.json", "{\"musicVolume\": 40,");
  SettingsKeeper keeper(std::make_unique<ts::ConfigFile>(dir.path));
  keeper.load();
  EXPECT_TRUE(keeper.damaged());
  EXPECT_EQ(keeper.values.musicVolume, 100);
  // The damaged text is kept byte for byte under a numbered name, so the player's hand edits can
  // still be recovered.
  EXPECT_EQ(readAll(dir.path / "settings.json.damaged-1"), "{\"musicVolume\": 40,");
  // With the original name free again, a later load finds no file, which counts as plain defaults
  // and not as damage.
  EXPECT_FALSE(fs::exists(dir.path / "settings.json"));
}

TEST(SettingsFile, AWriteThatCannotReachTheDiskSaysWhy) {
  TempDir dir;
  writeFile(dir.path / "file", "x");  // a file where the folder should be
  SettingsKeeper keeper(std::make_unique<ts::ConfigFile>(dir.path / "file"));
  // A regular file in the folder's place makes the write fail for every user, which a folder
  // without write permission would not do for root.
  EXPECT_FALSE(keeper.save());
  EXPECT_FALSE(keeper.lastWrite().ok);
  EXPECT_FALSE(keeper.lastWrite().reason.empty());
}

// ---- the text catalog ------------------------------------------------------------------

TEST(TextCatalog, LocalesPickALanguageWithACatalogElseEnglish) {
  const std::vector<std::string> available = {"de", "en"};
  struct Case {
    const char* chosen;
    std::vector<std::string> preferred;
    const char* expected;
  };
  // A chosen language wins if it has a catalog: "en" beats de_AT. Otherwise the preferred locales
  // are tried in order, so fr_FR is passed over for de, and the unknown "xx" gives way to de-CH.
  // "C" names no language, and an empty list offers none, so both end at English.
  for (const Case& c :
       {Case{"", {"de_DE.UTF-8"}, "de"}, Case{"", {"fr_FR.UTF-8", "de"}, "de"}, Case{"", {"C"}, "en"},
        Case{"", {}, "en"}, Case{"en", {"de_AT"}, "en"}, Case{"xx", {"de-CH"}, "de"}, Case{"de", {"en_GB"}, "de"}})
    EXPECT_EQ(ts::TextCatalog::pick(c.chosen, c.preferred, available), c.expected) << c.chosen;
  EXPECT_EQ(ts::TextCatalog::languageOfLocale("POSIX"), "");
  EXPECT_EQ(ts::TextCatalog::languageOfLocale("pt_BR@latin"), "pt");
}

TEST(TextCatalog, GermanLacksNoKeyOfEnglishAndEveryFormKeepsItsMarks) {
  std::map<std::string, std::string> en, de;
  ASSERT_TRUE(ts::TextCatalog::parse(readAll(fs::path(TIGHTSPOT_ASSETS_DIR) / "text/en.json"), "en", en));
  ASSERT_TRUE(ts::TextCatalog::parse(readAll(fs::path(TIGHTSPOT_ASSETS_DIR) / "text/de.json"), "de", de));
  for (const auto& [key, text] : en) {
    // This must stop the test before the lookup below: de[key] would insert an empty entry for a
    // missing key and so falsify the size comparison at the end.
    ASSERT_TRUE(de.count(key)) << key;
    for (const char* mark : {"{1}", "{2}"})
      EXPECT_EQ(text.find(mark) == std::string::npos, de[key].find(mark) == std::string::npos) << key;
  }
  // Every English key is known to be in the German map by now, so equal sizes mean that German has
  // no extra keys either.
  EXPECT_EQ(de.size(), en.size());
}

TEST(TextCatalog, ATextThatIsNoKeyShowsAsWritten) {
  // This catalog is one object for the whole program, so a language set here outlasts the test.
  // The refused "xx" at the end leaves it on English, not on the German used before.
  ts::TextCatalog& catalog = ts::TextCatalog::shared();
  ASSERT_TRUE(catalog.use("de"));
  EXPECT_EQ(catalog.text("pause.resume"), "WEITER");
  EXPECT_EQ(catalog.text("A new text"), "A new text");
  // The marks count from 1: {1} takes the first value of the list, {2} the second.
  EXPECT_EQ(catalog.format("hud.bay", {"1", "2"}), "Platz 1 von 2");
  EXPECT_FALSE(catalog.use("xx"));
  EXPECT_EQ(catalog.language(), "en");
  EXPECT_EQ(catalog.text("pause.resume"), "RESUME");
}

// ---- the game: the screen, the file across runs, Escape ---------------------------------------

// The game as ScriptedGame starts it, its settings file in `dir`.
struct WithConfig : ScriptedGame {
  // options runs while the base class is still being constructed, so it has to be static and touch
  // no member. It hides the function of the same name in ScriptedGame, hence the qualified call
  // inside it.
  explicit WithConfig(const fs::path& dir, int level = 0) : ScriptedGame(options(dir, level)) {}
  static AppOptions options(const fs::path& dir, int level) {
    AppOptions o = ScriptedGame::options(level, 3);
    o.configDir = dir.string();
    return o;
  }
};

TEST(SettingsGame, TheScreenChangesTheVolumesAtOnceAndTheyLastAcrossRuns) {
  TempDir dir;
  {
    // The block ends this game before the file is read and the second game starts, so only the
    // file links the two runs.
    WithConfig game(dir.path);
    // The 200 ticks carry the game past its preloader to the title. Each click down takes 10 off a
    // volume of 100: two give a music gain of 0.8, one an effects gain of 0.9.
    RUN_OK(game, R"(tick 200
click TitleScreen/settingsBtn
expect /settings/screen == settings
click SettingsScreen/musicDown
click SettingsScreen/musicDown
click SettingsScreen/effectsDown
expect /sound/musicGain == 0.8
expect /sound/effectsGain == 0.9
click SettingsScreen/muteBtn
expect /sound/musicGain == 0
expect /sound/effectsGain == 0
expect /settings/lastWrite/ok == true
click SettingsScreen/dashboardBtn
expect /settings/dashboard == left
key down Escape
key up Escape
expect /settings/screen == null
expect /flow/screens/0 == titleScreen
)");
  }
  const auto saved = nlohmann::json::parse(readAll(dir.path / "settings.json"));
  // Muting sets the gains to 0 but leaves the volumes alone. The file holds 80 beside the mute
  // flag, which is how the second run gets back to 0.8 once mute is switched off.
  EXPECT_EQ(saved["musicVolume"], 80);
  EXPECT_EQ(saved["mute"], true);
  WithConfig again(dir.path);
  RUN_OK(again, R"(tick 200
expect /settings/musicVolume == 80
expect /settings/effectsVolume == 90
expect /settings/dashboard == left
expect /sound/musicGain == 0
settings mute off
expect /sound/musicGain == 0.8
)");
}

TEST(SettingsGame, ADamagedFileIsToldToThePlayerOnTheTitle) {
  TempDir dir;
  writeFile(dir.path / "settings.json", "not json at all");
  WithConfig game(dir.path);
  RUN_OK(game, R"(tick 200
expect /settings/damaged == true
expect /settings/musicVolume == 100
)");
  const nlohmann::json display = game.app.dumpState()["display"];
  bool told = false;
  // Only the direct children of the display's root are searched, so the notice has to sit at the
  // top level to be found.
  for (const auto& node : display["children"]) told = told || node["name"] == "SettingsNotice";
  EXPECT_TRUE(told);
  EXPECT_TRUE(fs::exists(dir.path / "settings.json.damaged-1"));
}

TEST(SettingsGame, KeysAreSetByPressingThemAndConflictsAreRefused) {
  TempDir dir;
  WithConfig game(dir.path);
  // left2 is the second slot, shown as bindings/left/1. A refused key ends the waiting and leaves
  // A in place. Escape during the waiting cancels just that, and the keys screen stays; pressed
  // again with nothing waiting, it returns to the settings screen, which was hidden meanwhile and
  // not removed.
  RUN_OK(game, R"(tick 200
click TitleScreen/settingsBtn
click SettingsScreen/keysBtn
expect /display/children/2/name == SettingsScreen
expect /display/children/2/visible == false
click KeySettings/left2
expect /settings/waitingFor == left2
key down W
key up W
expect /settings/waitingFor == null
expect /settings/bindings/left/1 == A
click KeySettings/left2
key down J
key up J
expect /settings/bindings/left/1 == J
click KeySettings/right1
key down Escape
key up Escape
expect /settings/bindings/right/0 == Right
expect /settings/screen == keys
click KeySettings/resetBtn
expect /settings/bindings/left/1 == A
key down Escape
key up Escape
expect /settings/screen == settings
expect /display/children/2/visible == true
)");
  EXPECT_NE(game.app.game().dumpSettings()["message"].get<std::string>(), "");
}

TEST(SettingsGame, EscapeGoesBackOneScreenAndOpensTheExitPromptOnTheTitle) {
  ScriptedGame game;
  // Three clicks lead forward from the title to the level selection, so three Escapes are needed
  // to get back before the fourth opens the prompt.
  std::string script = R"(tick 200
click TitleScreen/playTitle
click Instructions/playInstr
click Garage/playGarage
expect /flow/screens/0 == selectLevelScreen
)";
  // What each Escape in turn leads to: one screen back at a time down to the
  // title, where it opens the exit prompt, and then closes it again.
  for (const char* then :
       {"/flow/screens/0 == garageScreen", "/flow/screens/0 == instructionScreen", "/flow/screens/0 == titleScreen",
        "/main/exitScreenPop == true", "/main/exitScreenPop == false"})
    script += press("Escape") + "expect " + then + "\n";
  RUN_OK(game, script + "expect /flow/screens/0 == titleScreen\n");
  // Escape closes the prompt it opened and doesn't count as a yes, so the game is still running.
  EXPECT_FALSE(game.app.finished());
}

TEST(SettingsGame, EscapeInALevelPausesAndResumesAndTheBackKeyKeepsItsRule) {
  ScriptedGame game(1);
  // Escape acts on the topmost thing: over the pause screen it closes the settings and the level
  // stays paused, and the next one resumes. Back opens the exit prompt without pausing.
  RUN_OK(game, R"(tick 2
key down Escape
key up Escape
expect /main/pauseGame == true
click PauseScreen/settingsBtn
expect /settings/screen == settings
key down Escape
key up Escape
expect /settings/screen == null
expect /main/pauseGame == true
key down Escape
key up Escape
expect /main/pauseGame == false
key down Back
key up Back
expect /main/exitScreenPop == true
expect /main/pauseGame == false
)");
}

TEST(SettingsGame, TheBackKeyOverTheSettingsAsksAndNoGivesThemBackToTheKeysAndThePad) {
  ScriptedGame game;
  // The prompt takes the modal place from the settings, and "no" has to return both that place and
  // the focus. A tick precedes each look at the focus. Return and the pad's a button then press
  // the same focused button, stepping the size to large and on to small.
  RUN_OK(game, R"(tick 200
click TitleScreen/settingsBtn
key down Back
key up Back
expect /main/exitScreenPop == true
expect /flow/modal == ExitPopup
click ExitPopup/noBtn
tick 1
expect /flow/modal == SettingsScreen
expect /flow/focus == SettingsScreen/backBtn
pad attach
pad button dpup down
pad button dpup up
tick 1
expect /flow/focus == SettingsScreen/ghostBtn
pad button dpup down
pad button dpup up
tick 1
expect /flow/focus == SettingsScreen/sizeBtn
key down Return
key up Return
expect /settings/dashboardSize == large
pad button a down
pad button a up
expect /settings/dashboardSize == small
click SettingsScreen/backBtn
expect /flow/modal == null
)");
}

TEST(SettingsGame, TheWindowsOwnFullScreenKeyIsKeptInTheSettings) {
  ScriptedGame game;
  RUN_OK(game, "tick 200\nexpect /settings/fullscreen == false\n");
  // The signal is emitted directly, as if the window had switched by itself; the setting has to
  // follow it and be written to the file.
  game.app.stage().fullscreenSwitched.emit(true);
  RUN_OK(game,
         "expect /settings/fullscreen == true\nexpect /window/fullscreen == true\nexpect /settings/lastWrite/ok == "
         "true\n");
}

TEST(SettingsGame, WasdDrivesByDefaultAndAReboundKeyDrivesInsteadOfItsOldOne) {
  ScriptedGame game(1);
  // Each step: what the keys do, one frame, and what the controls show then.
  const struct {
    const char* keys;
    const char* then;
  } steps[] = {
      {"key down W", "/main/isUp == true"},
      {"key down Up\nkey up W", "/main/isUp == true"},  // the other accelerate key, held on
      {"key up Up", "/main/isUp == false"},
      {"key down A", "/level/isLeft == true"},
      {"key up A\nsettings bindings.accelerate.2 J\nkey down W", "/main/isUp == false"},
      {"key up W\nkey down J", "/main/isUp == true"},
  };
  std::string script = "tick 2\n";
  // The tick comes before the check because the controls are looked at a frame after the keys
  // change. The first piece is made a std::string because two char pointers can't be added.
  for (const auto& s : steps) script += std::string(s.keys) + "\ntick 1\nexpect " + s.then + "\n";
  script +=
      "key up J\n" + press("P") + "expect /main/pauseGame == true\n" + press("P") + "expect /main/pauseGame == false\n";
  RUN_OK(game, script);
}

}  // namespace
