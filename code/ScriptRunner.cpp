/*
 * Runs a text script against a host: run() reads the lines in order, and runLine() strips the
 * comment, splits the rest into words and looks the first one up in a table of handlers that the
 * constructor fills. A handler checks its arguments, acts on the host or its stage, and answers
 * with a string that decides the status: empty goes on, a leading '!' is a failed check, other
 * text a malformed line. The first status that is not OK ends the run.
 */
#include "ScriptRunner.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

#include "../platform/Stage.h"

namespace {

// The whole word has to be a decimal integer that fits an int: from_chars skips no blanks and
// takes no '+', and the end check refuses "12x". In that last case v already holds 12, so use v
// only after a true result.
bool parseInt(const std::string& s, int& v) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc{} && p == s.data() + s.size();
}

// How deep the arrays and objects of a JSON text nest (brackets in strings
// not counted); stops counting past `limit`.
int jsonDepth(const std::string& text, int limit) {
  int depth = 0, deepest = 0;
  bool inString = false;
  // Stops once `deepest` passes `limit`, so the result is exact up to the limit and otherwise just
  // limit + 1: "[[1],{}]" gives 2, and with a limit of 64 the 65th nested bracket ends the scan.
  for (std::size_t i = 0; i < text.size() && deepest <= limit; ++i) {
    const char c = text[i];
    if (inString) {
      // The character after a backslash is skipped, so that an escaped quote does not end the
      // string and bring the brackets behind it into the count.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

// A count of bytes: a whole number from 0 to 1e15 (whole values of a double).
bool parseByteCount(const std::string& s, double& v) {
  try {
    std::size_t used = 0;
    const double parsed = std::stod(s, &used);
    // The range test is a negation so that NaN, which fails both comparisons, is refused too.
    // "1e3" passes as 1000, "1.5" differs from its floor and "12x" leaves characters unused.
    if (used != s.size() || !(parsed >= 0 && parsed <= 1e15) || parsed != std::floor(parsed)) return false;
    v = parsed;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// JSON text of a value; bytes that are not UTF-8 (a script may hold any)
// are written as U+FFFD instead of stopping the run.
std::string shown(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

bool parseScriptFlag(const std::string& s, bool& v) {
  if (s == "true" || s == "1") return v = true, true;
  if (s == "false" || s == "0") return v = false, true;
  return false;
}

bool parseScriptNumber(const std::string& s, double& v) {
  try {
    std::size_t used = 0;
    const double parsed = std::stod(s, &used);
    // NaN needs the isfinite test, as it would slip past the comparison with the limit. v is
    // written only on success.
    if (used != s.size() || !std::isfinite(parsed) || std::abs(parsed) > SCRIPT_NUMBER_LIMIT) return false;
    v = parsed;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// `quoted` keeps blanks from ending a word. The quotes themselves stay in it, since the JSON
// parser in expect() needs them to read "12" as a string and not a number. A quote left open runs
// to the end of the line, and no word returned is empty.
std::vector<std::string> splitWords(const std::string& line) {
  std::vector<std::string> words;
  std::string cur;
  bool inWord = false, quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '\\' && i + 1 < line.size()) {
      cur += line[++i];
      inWord = true;
    } else if (c == '"') {
      quoted = !quoted;
      inWord = true;
      cur += c;
    } else if (!quoted && (c == ' ' || c == '\t' || c == '\r')) {
      if (inWord) words.push_back(cur), cur.clear(), inWord = false;
    } else {
      cur += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(cur);
  return words;
}

// The handlers capture `this`, so a copy of the runner would carry handlers that still act on the
// original. The host and both streams are held by reference and have to outlive the runner.
ScriptRunner::ScriptRunner(ScriptHost& host, std::ostream& out, std::ostream& err) : host_(host), out_(out), err_(err) {
  addCommand("tick", [this](const auto& a) -> std::string {
    // Without an argument one tick runs; 0 is accepted and passed on.
    int n = 1;
    if (a.size() > 1 || (a.size() == 1 && (!parseInt(a[0], n) || n < 0 || n > SCRIPT_NUMBER_LIMIT)))
      return "tick takes an optional count from 0 to 1e6";
    host_.runTicks(n);
    return "";
  });
  addCommand("key", [this](const auto& a) -> std::string {
    if (a.size() != 2 || (a[0] != "down" && a[0] != "up")) return "key down|up NAME";
    a[0] == "down" ? host_.keyDown(a[1]) : host_.keyUp(a[1]);
    return "";
  });
  addCommand("touch", [this](const auto& a) { return touch(a); });
  addCommand("swipe", [this](const auto& a) -> std::string {
    // Steps as (x, y), with up as -1 in y. The count() test below keeps at() from throwing on an
    // unknown word.
    static const std::map<std::string, std::pair<int, int>> dirs = {
        {"left", {-1, 0}}, {"right", {1, 0}}, {"up", {0, -1}}, {"down", {0, 1}}};
    if (a.size() != 1 || !dirs.count(a[0])) return "swipe left|right|up|down";
    host_.scriptStage().swipeGesture(dirs.at(a[0]).first, dirs.at(a[0]).second);
    return "";
  });
  addCommand("click", [this](const auto& a) { return click(a); });
  addCommand("activate", [this](const auto& a) -> std::string {
    if (!a.empty()) return "activate takes no arguments";
    host_.activate();
    return "";
  });
  addCommand("deactivate", [this](const auto& a) -> std::string {
    if (!a.empty()) return "deactivate takes no arguments";
    host_.deactivate();
    return "";
  });
  addCommand("progress", [this](const auto& a) -> std::string {
    double loaded = 0, total = 0;
    if (a.size() != 2 || !parseByteCount(a[0], loaded) || !parseByteCount(a[1], total))
      return "progress LOADED TOTAL (whole numbers of bytes, 0 to 1e15)";
    host_.loadProgress(loaded, total);
    return "";
  });
  addCommand("screenshot", [this](const auto& a) -> std::string {
    if (a.size() != 1) return "screenshot FILE.png";
    std::string error;
    // The '!' makes a picture that could not be written a failed check (status 1), as the line
    // itself was well formed.
    if (!host_.screenshot(a[0], error)) return "!screenshot failed: " + error;
    return "";
  });
  addCommand("dump", [this](const auto& a) -> std::string {
    if (!a.empty()) return "dump takes no arguments";
    out_ << shown(host_.dumpState()) << "\n";
    out_.flush();
    return "";
  });
  addCommand("expect", [this](const auto& a) { return expect(a); });
}

void ScriptRunner::addCommand(const std::string& name, Command command) {
  // A name that is already there gets the new handler, so a caller can replace a built-in command
  // after construction.
  commands_[name] = std::move(command);
}

int ScriptRunner::run(std::istream& in) {
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Blank and comment lines count too, so messages give the line's true place in the script,
    // from 1.
    ++number;
    int status = runLine(line, number);
    if (status != OK) return status;
    // Asked after the line has run: a command that makes the application exit ends the script with
    // OK, and the lines after it are not read.
    if (host_.finished()) break;
  }
  return OK;
}

int ScriptRunner::runLine(const std::string& rawLine, int lineNumber) {
  std::string line = rawLine;
  // A '#' outside quotes starts a comment.
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == '#' && !quoted) {
      line.resize(i);
      break;
    }
  }
  auto words = splitWords(line);
  // Blank and comment-only lines leave no words; returning here also keeps words[0] below valid.
  if (words.empty()) return OK;
  auto it = commands_.find(words[0]);
  if (it == commands_.end()) {
    err_ << "script line " << lineNumber << ": unknown command '" << words[0] << "'\n";
    return MALFORMED;
  }
  std::vector<std::string> args(words.begin() + 1, words.end());
  std::string problem = it->second(args);
  if (problem.empty()) return OK;
  if (problem[0] == '!') {
    err_ << "script line " << lineNumber << ": " << problem.substr(1) << "\n";
    return EXPECT_FAILED;
  }
  err_ << "script line " << lineNumber << ": malformed: " << problem << "\n  " << rawLine << "\n";
  return MALFORMED;
}

std::string ScriptRunner::touch(const std::vector<std::string>& a) {
  int id = 0;
  double x = 0, y = 0;
  // The numbers are checked before the phase word, so a line with a bad number sends no pointer
  // event to the stage.
  if (a.size() != 4 || !parseInt(a[1], id) || id < 1 || !parseScriptNumber(a[2], x) || !parseScriptNumber(a[3], y))
    return "touch begin|move|end ID X Y (ID 1 or more; X, Y screen pixels within 1e6)";
  ts::Stage& stage = host_.scriptStage();
  if (a[0] == "begin")
    stage.pointerDown(id, x, y);
  else if (a[0] == "move")
    stage.pointerMove(id, x, y);
  else if (a[0] == "end")
    stage.pointerUp(id, x, y);
  else
    return "touch begin|move|end ID X Y";
  return "";
}

std::string ScriptRunner::click(const std::vector<std::string>& a) {
  if (a.size() != 1) return "click PATH";
  // Every part names a graphic: no empty part, no leading or trailing '/'.
  if (a[0].empty() || a[0].front() == '/' || a[0].back() == '/' || a[0].find("//") != std::string::npos)
    return "click PATH (instance names joined by '/', none empty)";
  ts::Stage& stage = host_.scriptStage();
  // Paths start at Main's display list.
  ts::Graphic* main = stage.child("Main");
  // The path is tried below Main first and from the stage only when that finds nothing, so Main's
  // graphic wins when both have one.
  ts::Graphic* target = main ? main->find(a[0]) : nullptr;
  if (!target) target = stage.find(a[0]);
  if (!target) return "!click " + a[0] + ": no such graphic";
  ts::Rect b = target->getBounds(nullptr);
  // With x 10 and width 40 the tap goes to x 30. hitTarget and tap get the same point, so the spot
  // that is checked is the spot that is tapped.
  const double cx = b.x + b.width / 2, cy = b.y + b.height / 2;
  ts::Graphic* hit = stage.hitTarget(cx, cy);
  // Accepts a hit on a part inside the target or on a graphic that holds it; anything else means
  // another graphic lies at that point.
  if (!hit || !(target->contains(*hit) || hit->contains(*target))) {
    return "!click " + a[0] + ": not clickable at its centre (" + std::to_string(cx) + ", " + std::to_string(cy) +
           "): " + (hit ? "covered by '" + hit->name + "'" : "hidden or not a button");
  }
  stage.tap(cx, cy);
  return "";
}

bool ScriptRunner::compare(const nlohmann::json& actual, const std::string& op, const nlohmann::json& expected,
                           bool& validOp) {
  validOp = true;
  if (op == "==") return actual == expected;
  if (op == "!=") return actual != expected;
  const bool numbers = actual.is_number() && expected.is_number();
  const bool strings = actual.is_string() && expected.is_string();
  // The operator is checked before the types, so a misspelt one is reported even between values
  // that have no order. Mixed types, such as 5 < "6", give false with validOp still true, which
  // expect() turns into a failed check, not a malformed line.
  if (op != "<" && op != "<=" && op != ">" && op != ">=") {
    validOp = false;
    return false;
  }
  if (!numbers && !strings) return false;
  if (numbers) {
    double l = actual.get<double>(), r = expected.get<double>();
    return op == "<" ? l < r : op == "<=" ? l <= r : op == ">" ? l > r : l >= r;
  }
  const auto& l = actual.get_ref<const std::string&>();
  const auto& r = expected.get_ref<const std::string&>();
  return op == "<" ? l < r : op == "<=" ? l <= r : op == ">" ? l > r : l >= r;
}

std::string ScriptRunner::expect(const std::vector<std::string>& a) {
  if (a.size() < 3) return "expect JSONPOINTER OP VALUE";
  std::string valueText = a[2];
  // Words are joined again with single spaces, so `[1,   2]` arrives as `[1, 2]`; blanks inside
  // quotes were kept by splitWords.
  for (std::size_t i = 3; i < a.size(); ++i) valueText += " " + a[i];
  // Nesting is capped before parsing: a deep value would take as deep a
  // recursion to compare and to free.
  if (jsonDepth(valueText, SCRIPT_JSON_DEPTH) > SCRIPT_JSON_DEPTH)
    return "the value nests deeper than " + std::to_string(SCRIPT_JSON_DEPTH);
  nlohmann::json expected;
  try {
    // The whole text has to be one JSON value: `12` is a number, `"12"` a string, and `5 6` fails
    // to parse.
    expected = nlohmann::json::parse(valueText);
  } catch (const nlohmann::json::exception&) {
    expected = valueText;  // a bare word is a string
  }
  nlohmann::json::json_pointer ptr;
  try {
    ptr = nlohmann::json::json_pointer(a[0]);
  } catch (const nlohmann::json::exception& e) {
    return "bad JSON pointer '" + a[0] + "'";
  }
  // This object has to live to the end of the function, as `actual` below refers into it.
  nlohmann::json state = host_.dumpState();
  bool there = false;
  try {
    there = state.contains(ptr);  // throws on an array index past any size
  } catch (const nlohmann::json::exception&) {
    return "bad JSON pointer '" + a[0] + "' (an array index out of all range)";
  }
  // A missing value is a failed check whatever the operator, != included.
  if (!there) return "!expect " + a[0] + " " + a[1] + " " + shown(expected) + ": actual: nothing there";
  const nlohmann::json& actual = state.at(ptr);
  bool validOp = true;
  bool ok = compare(actual, a[1], expected, validOp);
  if (!validOp) return "unknown comparison '" + a[1] + "' (==, !=, <, <=, >, >=)";
  if (!ok) return "!expect " + a[0] + " " + a[1] + " " + shown(expected) + ": actual " + shown(actual);
  return "";
}
