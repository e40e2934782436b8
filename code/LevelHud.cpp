// The HUD ("Interfata") and the level clock: life, level number and running
// time of the level, refreshed once per level update. The clock counts real
// milliseconds spent driving: frozen time is dropped by re-basing
// `initialTime` (level start, resuming from the pause).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "../platform/TextCatalog.h"
#include "LevelRun.h"
#include "Main.h"

namespace {

// Room for a label in front of a figure; a longer one is not a label.
constexpr std::size_t MAX_PREFIX = 48;

// The field shows `prefix` and then what `write` puts after it. The text is
// built in place and set only when it differs from what the field shows.
template <typename Write>
void show(ts::Graphic* field, std::string_view prefix, Write write) {
  if (!field) return;
  char text[MAX_PREFIX + GameState::RACE_TIME_CHARS];
  prefix = prefix.substr(0, MAX_PREFIX);
  char* end = std::copy(prefix.begin(), prefix.end(), text);
  end = write(end);
  const std::string_view now(text, static_cast<std::size_t>(end - text));
  if (field->text() != now) field->setText(std::string(now));
}

// As show(), for a field whose text follows one number: nothing is written
// again while the number and the field's text stay as they were last shown.
template <typename Write>
void showFor(ts::Graphic* field, LevelRun::HudShown& shown, long long value, std::string_view prefix, Write write) {
  if (!field) return;
  if (shown.field.get() == field && shown.version == field->textVersion() && shown.value == value) return;
  show(field, prefix, write);
  shown.field = field;
  shown.version = field->textVersion();
  shown.value = value;
}

char* writeNumber(char* out, long long value) {
  return std::to_chars(out, out + 20, value).ptr;
}

// "Bay 1 of 2", or "Exit" once every bay is done, in the catalog's words,
// written at `out` (room for MAX_PREFIX + 40 characters); returns the end.
char* writeGoal(char* out, int stage, int bays) {
  if (stage > bays) {
    const std::string_view exit = std::string_view(ts::tr("hud.exit")).substr(0, MAX_PREFIX);
    return std::copy(exit.begin(), exit.end(), out);
  }
  // "Bay {1} of {2}": the marks stand for the bay and the number of bays.
  const std::string_view form = std::string_view(ts::tr("hud.bay")).substr(0, MAX_PREFIX);
  for (std::size_t i = 0; i < form.size(); ++i) {
    if (form[i] == '{' && i + 2 < form.size() && form[i + 2] == '}' && (form[i + 1] == '1' || form[i + 1] == '2')) {
      out = writeNumber(out, form[i + 1] == '1' ? stage : bays);
      i += 2;
    } else {
      *out++ = form[i];
    }
  }
  return out;
}

}  // namespace

void LevelRun::updateInterface() {
  ts::Graphic* info = hudInfo_.in(interfata);
  if (info) {
    // Below -0.5 the level is lost this very update; the last life shown stays.
    const double shownLife = roundHalfUp(life);
    if (shownLife >= 0) {
      const auto figure = static_cast<long long>(shownLife);
      showFor(hudLife_.in(info), hudShown_[0], figure, ts::tr("hud.life"),
              [&](char* out) { return writeNumber(out, figure); });
    }
    const int level = state_.currentLevel;
    showFor(hudLevel_.in(info), hudShown_[1], level, "", [&](char* out) { return writeNumber(out, level); });
  }

  const std::int64_t now = main_.platform().millis();
  gameTime += static_cast<double>(now - initialTime);
  initialTime = now;
  if (info) {
    show(hudTime_.in(info), ts::tr("hud.time"), [&](char* out) { return GameState::writeRaceTime(out, gameTime); });
  }

  if (ts::Graphic* goal = hudGoal_.in(hudGoalInfo_.in(interfata))) {
    const int bays = baysOf(state_.currentLevel);
    showFor(goal, hudShown_[2], parkingNumber * 1000LL + bays, "",
            [&](char* out) { return writeGoal(out, parkingNumber, bays); });
  }

  // The praise rests, hidden, on the first frame of its animation.
  if (ts::Graphic* praise = praise_.in(interfata))
    if (ts::Graphic* inside = praiseInside_.in(praise)) inside->visible = praise->currentFrame() != 1;
}

std::string LevelRun::goalText(int stage, int bays) {
  char text[MAX_PREFIX + 64];
  return std::string(text, writeGoal(text, stage, bays));
}
