/*
 * Turns the text of a level file into a LevelSource, and writes generated files only when their
 * text has changed. parseLevelSource cuts each line into positional words and options with split,
 * and readLine stores them by the first word, passing walls, themes and stubs to their own
 * readers. Errors throw SourceError: those in a line carry its number, while missing parts are
 * looked for once the whole text is read. Route legs are stored as given and joined into a rounded
 * path by stageWay, but arrows are rounded as they are read.
 */
#include "LevelSource.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

namespace levelgen {
namespace {

// One source line after split. It refers to the caller's origin string, so it must not outlive it.
struct Line {
  const std::string& origin;
  int number;
  std::vector<std::string> words;              // positional words, the command first
  std::map<std::string, std::string> options;  // key=value words

  // Being noreturn, it lets num and option end in a catch block without returning a value.
  [[noreturn]] void fail(const std::string& what) const {
    throw SourceError(origin + ":" + std::to_string(number) + ": " + what);
  }
  double num(std::size_t i) const {
    if (i >= words.size()) fail("'" + words[0] + "' needs more numbers");
    try {
      // stod stops at the first character it can't use, so the count of used characters is
      // compared too: "3m" fails here. The throw lands in the catch below and gives the same
      // message as plain nonsense.
      std::size_t used = 0;
      double v = std::stod(words[i], &used);
      if (used != words[i].size()) throw std::invalid_argument("trailing");
      return v;
    } catch (const std::exception&) {
      fail("'" + words[i] + "' is not a number");
    }
  }
  // Accepts 2 and 2.0, rejects 2.5.
  int whole(std::size_t i) const {
    double v = num(i);
    if (v != static_cast<int>(v)) fail("'" + words[i] + "' must be a whole number");
    return static_cast<int>(v);
  }
  // n leaves out the command itself. Options don't count either, since split has already moved
  // them out of words.
  void count(std::size_t n) const {
    if (words.size() != n + 1) fail("'" + words[0] + "' takes " + std::to_string(n) + " values");
  }
  // Reads all words from index `from` to the end as pairs, so points must be the last positional
  // values of a command.
  std::vector<Vec2> points(std::size_t from, std::size_t minPoints) const {
    if ((words.size() - from) % 2) fail("points come in x y pairs");
    std::vector<Vec2> pts;
    for (std::size_t i = from; i + 1 < words.size(); i += 2) pts.push_back({num(i), num(i + 1)});
    if (pts.size() < minPoints) fail("'" + words[0] + "' needs at least " + std::to_string(minPoints) + " points");
    return pts;
  }
  // The fallback stands in only for an absent option; one that is present but doesn't start with a
  // number is an error.
  double option(const std::string& key, double fallback) const {
    auto it = options.find(key);
    if (it == options.end()) return fallback;
    try {
      return std::stod(it->second);
    } catch (const std::exception&) {
      fail("option " + key + " must be a number");
    }
  }
  // Asks only whether the key is there, not what its value is.
  bool flag(const std::string& key) const { return options.count(key) != 0; }
};

// Words that act as options without a value. "par" and "open" count as such only after the
// command, so a line starting with par still gives the command par.
bool isFlagWord(const std::string& w) {
  return w == "closed" || w == "props" || w == "dashed" || w == "yellow" || w == "open" || w == "par";
}

// Splits a line into words; a quoted text is one word, spaces and all, and a
// '#' starts a comment.
Line split(const std::string& raw, const std::string& origin, int number) {
  Line line{origin, number, {}, {}};
  std::string cur;
  // quoted: inside quotes now; wasQuoted: the current word had quotes, so it stays positional even
  // if it holds '=' or equals a flag word; any: a word has begun, which lets "" count as an empty
  // word.
  bool quoted = false, wasQuoted = false, any = false;
  auto flush = [&] {
    if (!any) return;
    // Splits at the first '=', so step=2.6,0 becomes key step with value 2.6,0. A word starting
    // with '=' has no key and stays positional.
    const auto eq = cur.find('=');
    if (!wasQuoted && eq != std::string::npos && eq > 0 && !line.words.empty())
      line.options[cur.substr(0, eq)] = cur.substr(eq + 1);
    else if (!wasQuoted && !line.words.empty() && isFlagWord(cur))
      line.options[cur] = std::string(1, '1');  // not = "1": GCC 12 warns falsely (-Wrestrict) on that
    else
      line.words.push_back(cur);
    cur.clear();
    any = wasQuoted = false;
  };
  for (char c : raw) {
    if (c == '#' && !quoted) break;
    if (c == '"') {
      quoted = !quoted;
      wasQuoted = any = true;
    } else if (!quoted && (c == ' ' || c == '\t' || c == '\r')) {
      // Counting '\r' as a blank keeps Windows line ends from sticking to the last word.
      flush();
    } else {
      cur += c;
      any = true;
    }
  }
  if (quoted) line.fail("a quoted text is not closed");
  // The last word has no blank after it, so it is stored here.
  flush();
  return line;
}

// Expects one of the seven wall commands that readLine sends here; the last branch takes whatever
// is not named before it as a block.
void readWall(const Line& l, LevelSource& level) {
  const std::string& cmd = l.words[0];
  WallItem w;
  w.line = l.number;
  if (cmd == "wall" || cmd == "kerb") {
    w.kind = cmd == "wall" ? WallKind::Wall : WallKind::Kerb;
    w.points = l.points(1, 2);
    w.closed = l.flag("closed");
  } else if (cmd == "island") {
    w.kind = WallKind::Island;
    w.points = l.points(1, 3);
    w.closed = true;
  } else if (cmd == "arc") {
    // arc wall|kerb cx cy r from to
    if (l.words.size() != 7 || (l.words[1] != "wall" && l.words[1] != "kerb")) l.fail("arc wall|kerb cx cy r from to");
    w.kind = l.words[1] == "wall" ? WallKind::Wall : WallKind::Kerb;
    w.arc = true;
    w.points = {{l.num(2), l.num(3)}};
    w.radius = l.num(4);
    w.from = l.num(5);
    w.to = l.num(6);
    if (w.radius <= 0 || w.from == w.to) l.fail("an arc needs a radius and two different angles");
  } else if (cmd == "pillar") {
    l.count(3);
    w.kind = WallKind::Pillar;
    w.points = {{l.num(1), l.num(2)}};
    w.size = l.num(3);
    if (w.size <= 0) l.fail("a pillar needs a positive side");
  } else if (cmd == "parked") {
    // parked x y heading: a car of 4.4 x 1.8 m standing there
    l.count(3);
    w.kind = WallKind::Parked;
    const Vec2 c{l.num(1), l.num(2)};
    const double h = l.num(3) * 3.14159265358979323846 / 180;
    // f points from the middle to the car's front and s to its right side. Heading 0 looks toward
    // smaller y, and 90 toward larger x.
    const Vec2 f{std::sin(h) * 2.2, -std::cos(h) * 2.2}, s{std::cos(h) * 0.9, std::sin(h) * 0.9};
    // Corners go round the car: front left, front right, rear right, rear left. For parked 10 10 0
    // they are (9.1, 7.8), (10.9, 7.8), (10.9, 12.2) and (9.1, 12.2).
    w.points = {c + f - s, c + f + s, c - f + s, c - f - s};
    w.closed = true;
  } else {  // block
    l.count(4);
    w.kind = WallKind::Block;
    w.points = {{l.num(1), l.num(2)}};
    // The last two numbers are stored as they stand, without halving.
    w.half = {l.num(3), l.num(4)};
    w.boxes = 1;
  }
  w.round = l.option("round", 0);
  // Replaces the count only if the option is given, so a block otherwise keeps the 1 set above.
  // This must therefore stay after the branches.
  if (l.options.count("boxes")) w.boxes = static_cast<int>(l.option("boxes", 0));
  w.props = l.flag("props");
  if (l.options.count("showLast")) {
    const std::string& v = l.options.at("showLast");
    if (v != "true" && v != "false") l.fail("showLast is true or false");
    w.showLast = v == "true";
  }
  level.walls.push_back(w);
}

// Low walls along the side lines of a row of bays, from the wall behind the
// bays toward the lane, `length` metres long. In an angled row each side line
// reaches as far forward as the painted one (see the level art).
void addStubs(const Line& l, const BayRow& r, double length, LevelSource& level) {
  if (length <= 0 || length > 5.2) l.fail("stubs must be between 0 and 5.2 m");
  const double h = r.heading * 3.14159265358979323846 / 180;
  const Vec2 f{std::sin(h), -std::cos(h)};
  Vec2 s{std::cos(h), std::sin(h)};
  // Without the turn, a row with step -2.6,0 at heading 0 would get its lines on the wrong sides.
  // With it, sideways -1.3 is the side away from the next bay.
  if (r.step.x * s.x + r.step.y * s.y < 0) s = {-s.x, -s.y};  // across the bays, the way the row runs
  const double skew = -(r.step.x * f.x + r.step.y * f.y);
  // A row has one line more than it has bays: three bays give four kerbs.
  for (int i = 0; i <= r.count; ++i) {
    // Line i is the left side of bay i; the last is the right side of the last bay.
    const int bay = std::min(i, r.count - 1);
    const bool left = i < r.count;
    const double sideways = left ? -1.3 : 1.3;
    const double reach = 2.7 + (left ? std::max(skew, 0.0) : -std::min(skew, 0.0));
    const Vec2 base{r.first.x + r.step.x * bay + s.x * sideways, r.first.y + r.step.y * bay + s.y * sideways};
    const Vec2 a{base.x + f.x * reach, base.y + f.y * reach};
    WallItem w;
    w.kind = WallKind::Kerb;
    w.line = l.number;
    // Runs from the front end back against the heading. With the first bay at 10 10, heading 0,
    // step 2.6,0 and length 2, the first kerb goes from (8.7, 7.3) to (8.7, 9.3).
    w.points = {a, {a.x - f.x * length, a.y - f.y * length}};
    level.walls.push_back(w);
  }
}

// theme grey|slate|warm|dark|green|blue [pillars=plain|yellow|red]
//       [around=street|roofs|river|underground]
void readTheme(const Line& l, Theme& theme) {
  struct Tone {
    const char *name, *floor, *joint;
    double alpha;
  };
  static constexpr Tone TONES[] = {{"grey", "$concreteDark", "$inkSoft", 0.3}, {"slate", "$asphaltLight", "$ink", 0.4},
                                   {"warm", "$roof", "$roofEdge", 0.7},        {"dark", "$inkSoft", "$ink", 0.6},
                                   {"green", "$deckGreen", "$ink", 0.3},       {"blue", "$deckBlue", "$ink", 0.3}};
  const char* usage =
      "theme grey|slate|warm|dark|green|blue [pillars=plain|yellow|red] "
      "[around=street|roofs|river|underground]";
  if (l.words.size() != 2) l.fail(usage);
  bool known = false;
  for (const auto& t : TONES)
    if (l.words[1] == t.name) theme.floor = t.floor, theme.joint = t.joint, theme.jointAlpha = t.alpha, known = true;
  if (!known) l.fail(usage);
  // Every option must match a known key and value, so a misspelt one fails. What the line leaves
  // out keeps the value the theme already had.
  for (const auto& [key, value] : l.options) {
    if (key == "pillars" && (value == "plain" || value == "yellow" || value == "red"))
      theme.pillarBand = value == "yellow" ? "$accent" : value == "red" ? "$stop" : "";
    else if (key == "around" && value == "street")
      theme.around = Surround::Street;
    else if (key == "around" && value == "roofs")
      theme.around = Surround::Roofs;
    else if (key == "around" && value == "river")
      theme.around = Surround::River;
    else if (key == "around" && value == "underground")
      theme.around = Surround::Underground;
    else
      l.fail(usage);
  }
}

// Stores one line. A repeated command with a single value, such as title or size, replaces the
// earlier one, while walls, rows, legs, lines, texts and hatches add up.
void readLine(const Line& l, LevelSource& level) {
  const std::string& cmd = l.words[0];
  if (cmd == "level") {
    l.count(1);
    level.number = l.whole(1);
  } else if (cmd == "title") {
    if (l.words.size() != 2) l.fail("title takes one quoted text");
    level.title = l.words[1];
  } else if (cmd == "size") {
    l.count(2);
    level.size = {l.num(1), l.num(2)};
  } else if (cmd == "floor") {
    if (l.words.size() != 2 || (l.words[1] != "asphalt" && l.words[1] != "deck")) l.fail("floor asphalt|deck");
    level.deck = l.words[1] == "deck";
  } else if (cmd == "theme") {
    readTheme(l, level.theme);
  } else if (cmd == "records") {
    l.count(1);
    level.records = l.whole(1);
  } else if (cmd == "par") {
    l.count(1);
    const double seconds = l.num(1);
    // The negated form also rejects nan, which stod accepts and for which both comparisons are
    // false.
    if (!(seconds > 0 && seconds <= 3600)) l.fail("par SECONDS, more than 0 and at most 3600");
    level.parMs = static_cast<int>(std::lround(seconds * 1000));
  } else if (cmd == "start") {
    l.count(3);
    level.start = {{l.num(1), l.num(2)}, l.num(3)};
  } else if (cmd == "bay") {
    l.count(4);
    int n = l.whole(1);
    if (n != 1 && n != 2) l.fail("bays are numbered 1 and 2");
    level.bays[n - 1] = {{l.num(2), l.num(3)}, l.num(4)};
    // parseLevelSource checks these marks at the end, since the position alone can't tell whether
    // a bay was given.
    level.hasBay[n - 1] = true;
  } else if (cmd == "arrows") {
    int n = l.whole(1);
    if (n < 1 || n > 3) l.fail("arrow stages are 1, 2 and 3");
    // Each further line for the stage goes on from where the one before
    // ended, as the legs of a route do; corners are rounded only when asked.
    std::vector<Vec2>& way = level.arrows[n - 1];
    // A continuing line needs just one point, because the end of the way so far is put before it.
    // "arrows 1 0 0 0 5" and then "arrows 1 5 5" give (0,0), (0,5), (5,5).
    std::vector<Vec2> pts = way.empty() ? l.points(2, 2) : l.points(2, 1);
    if (!way.empty()) pts.insert(pts.begin(), way.back());
    // Rounding covers this line's points only, so the joint with the line before stays a sharp
    // corner.
    pts = roundedRoute(pts, l.option("round", 0));
    // pts starts with the point the way already ends in, so that one is skipped.
    way.insert(way.end(), way.empty() ? pts.begin() : pts.begin() + 1, pts.end());
  } else if (cmd == "finish") {
    l.count(4);
    level.finish = {{l.num(1), l.num(2)}, l.num(3), l.num(4)};
    level.hasFinish = true;
  } else if (cmd == "wall" || cmd == "kerb" || cmd == "island" || cmd == "pillar" || cmd == "block" || cmd == "arc" ||
             cmd == "parked") {
    readWall(l, level);
  } else if (cmd == "bays") {
    // bays x y heading count [step=dx,dy] [open]
    l.count(4);
    BayRow r;
    r.first = {l.num(1), l.num(2)};
    r.heading = l.num(3);
    r.count = l.whole(4);
    r.closed = !l.flag("open");
    const double rad = r.heading * 3.14159265358979323846 / 180;
    // By default bays lie side by side, 2.6 m apart: heading 0 gives (2.6, 0), heading 90 gives
    // (0, 2.6). It must be set before the step option replaces it and before addStubs uses it.
    r.step = {2.6 * std::cos(rad), 2.6 * std::sin(rad)};
    if (l.options.count("step")) {
      std::istringstream in(l.options.at("step"));
      char comma = 0;
      if (!(in >> r.step.x >> comma >> r.step.y) || comma != ',') l.fail("step is dx,dy");
    }
    level.rows.push_back(r);
    if (l.options.count("stubs")) addStubs(l, r, l.option("stubs", 0), level);
  } else if (cmd == "route") {
    // route STAGE forward|reverse x y x y ...
    if (l.words.size() < 4 || (l.words[2] != "forward" && l.words[2] != "reverse"))
      l.fail("route STAGE forward|reverse x y ...");
    // One point is enough for a leg, as stageWay adds where it starts. Legs flagged par go to
    // parRoute, which neither stageWay nor the final check for routes looks at.
    RouteLeg leg;
    leg.stage = l.whole(1);
    if (leg.stage < 1 || leg.stage > 3) l.fail("route stages are 1, 2 and 3");
    leg.reverse = l.words[2] == "reverse";
    leg.points = l.points(3, 1);
    leg.round = l.option("round", leg.round);
    leg.line = l.number;
    (l.flag("par") ? level.parRoute : level.route).push_back(leg);
  } else if (cmd == "line") {
    level.lines.push_back({l.points(1, 2), l.flag("dashed"), l.flag("yellow")});
  } else if (cmd == "text") {
    l.count(4);
    level.texts.push_back({{l.num(1), l.num(2)}, l.num(3), l.words[4]});
  } else if (cmd == "hatch") {
    l.count(4);
    level.hatches.push_back({{l.num(1), l.num(2)}, {l.num(3), l.num(4)}});
  } else {
    l.fail("unknown command '" + cmd + "'");
  }
}

}  // namespace

// Replaces each inner corner with points on an arc of radius r, or less where the straights are
// short. The first and last points stay exact, which callers rely on when they join pieces.
std::vector<Vec2> roundedRoute(const std::vector<Vec2>& p, double r) {
  constexpr double PI = 3.14159265358979323846;
  auto sub = [](Vec2 a, Vec2 b) { return Vec2{a.x - b.x, a.y - b.y}; };
  auto len = [](Vec2 a) { return std::hypot(a.x, a.y); };
  auto unit = [&](Vec2 a) {
    const double l = len(a);
    return l > 0 ? Vec2{a.x / l, a.y / l} : Vec2{};
  };
  if (p.size() < 3 || r <= 0) return p;
  std::vector<Vec2> out = {p.front()};
  for (std::size_t i = 1; i + 1 < p.size(); ++i) {
    const Vec2 d1 = unit(sub(p[i], p[i - 1])), d2 = unit(sub(p[i + 1], p[i]));
    // The turn at the corner: 0 is straight on, PI is straight back. The clamp keeps a rounding
    // error just past 1 from making acos return nan.
    const double phi = std::acos(std::clamp(d1.x * d2.x + d1.y * d2.y, -1.0, 1.0));
    // Nearly straight corners would divide by almost zero below, and a turn back on itself has no
    // usable arc, so the point is kept as it is.
    if (phi < 0.02 || phi > PI - 0.02) {
      out.push_back(p[i]);
      continue;
    }
    // A corner may use up to half of the shorter straight beside it; the
    // first and the last corner, next to the route's ends, up to 80%.
    const double room = std::min(len(sub(p[i], p[i - 1])), len(sub(p[i + 1], p[i])));
    // t is the distance from the corner to where the arc begins and ends. For a right angle with r
    // 6 between straights of 10 m, an inner corner gets min(6, 5) = 5, and the first or last one
    // min(6, 8) = 6.
    const double t = std::min(r * std::tan(phi / 2), room * (i == 1 || i + 2 == p.size() ? 0.8 : 0.5));
    // Worked out again from t, so that a shortened arc still meets both straights without a kink.
    const double radius = t / std::tan(phi / 2);
    const Vec2 a{p[i].x - d1.x * t, p[i].y - d1.y * t}, b{p[i].x + d2.x * t, p[i].y + d2.y * t};
    // Points to the inside of the turn, where the centre lies.
    const Vec2 bis = unit(sub(d2, d1));
    const double k = radius / std::cos(phi / 2);
    const Vec2 centre{p[i].x + bis.x * k, p[i].y + bis.y * k};
    const double a0 = std::atan2(a.y - centre.y, a.x - centre.x);
    // Brought into -PI to PI so the arc takes the short way round: from 170 to -170 degrees is
    // -340, which becomes 20.
    double sweep = std::atan2(b.y - centre.y, b.x - centre.x) - a0;
    while (sweep > PI) sweep -= 2 * PI;
    while (sweep < -PI) sweep += 2 * PI;
    // Pieces are at most 0.3 m long along the arc, and at least two. A quarter turn of radius 5 is
    // 7.85 m and gets 27.
    const int n = std::max(2, static_cast<int>(std::ceil(std::abs(sweep) * radius / 0.3)));
    for (int j = 0; j <= n; ++j) {
      const double ang = a0 + sweep * j / n;
      out.push_back({centre.x + radius * std::cos(ang), centre.y + radius * std::sin(ang)});
    }
  }
  out.push_back(p.back());
  return out;
}

// Joins the stage's legs in file order into one path beginning at `from`; it is empty if the stage
// has no legs. Each leg is rounded alone, so the points where legs meet stay sharp.
std::vector<Vec2> stageWay(const LevelSource& level, int stage, Vec2 from) {
  std::vector<Vec2> way;
  for (const auto& leg : level.route) {
    if (leg.stage != stage) continue;
    std::vector<Vec2> pts = {from};
    pts.insert(pts.end(), leg.points.begin(), leg.points.end());
    pts = roundedRoute(pts, leg.round);
    way.insert(way.end(), way.empty() ? pts.begin() : pts.begin() + 1, pts.end());
    // The next leg of the stage starts here. readLine has made sure that a leg has at least one
    // point.
    from = leg.points.back();
  }
  return way;
}

LevelSource parseLevelSource(const std::string& text, const std::string& origin) {
  LevelSource level;
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    // Counted before empty lines are skipped, so that messages show the real line number.
    ++number;
    Line l = split(raw, origin, number);
    if (l.words.empty()) continue;
    readLine(l, level);
  }
  // These errors concern the whole text and so name only the origin.
  auto need = [&](bool ok, const std::string& what) {
    if (!ok) throw SourceError(origin + ": " + what);
  };
  need(level.number >= 1 && level.number <= 20, "needs 'level N' with N from 1 to 20");
  need(level.size.x > 0 && level.size.y > 0, "needs 'size W H'");
  need(level.records > 0, "needs 'records N'");
  need(level.hasBay[0] && level.hasBay[1], "needs 'bay 1' and 'bay 2'");
  need(level.hasFinish, "needs 'finish'");
  // Each of the three stages needs arrows or a route leg. Stages count from 1 in the source, but
  // arrows is indexed from 0.
  for (int s = 0; s < 3; ++s) {
    bool routed = false;
    for (const auto& leg : level.route) routed |= leg.stage == s + 1;
    need(routed || !level.arrows[s].empty(),
         "needs 'arrows " + std::to_string(s + 1) + "' or a route for stage " + std::to_string(s + 1));
  }
  return level;
}

// Binary mode keeps the bytes as they are, so updateOutput's comparison sees line ends too. On
// failure `out` is left untouched.
bool readFile(const std::filesystem::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

OutputState updateOutput(const std::filesystem::path& path, const std::string& text, bool check) {
  std::string current;
  if (readFile(path, current) && current == text) return OutputState::Current;
  // Must come before the directories are made: a check reports a missing or differing file as
  // Stale and changes nothing on disk.
  if (check) return OutputState::Stale;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream o(path, std::ios::binary);
  o << text;
  return o ? OutputState::Written : OutputState::Failed;
}

}  // namespace levelgen
