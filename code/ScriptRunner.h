#pragma once
// Scripted runs: one command per line, '#' starts a comment. Used by tests,
// benchmarks and bug reports alike; the commands are listed in
// docs/SCRIPTING.md. A failed `expect` ends the run with status 1, a malformed
// line with status 2.
#include <functional>
#include <istream>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

namespace ts {
class Stage;
}

// What a script drives: the app in a window or headless.
class ScriptHost {
 public:
  virtual ~ScriptHost() = default;
  virtual void runTicks(int count) = 0;
  virtual ts::Stage& scriptStage() = 0;
  virtual nlohmann::json dumpState() = 0;
  virtual bool screenshot(const std::string& pngPath, std::string& error) = 0;
  virtual void keyDown(const std::string& key) = 0;  // applies the key's default action unless cancelled
  virtual void keyUp(const std::string& key) = 0;
  // Reports the application's load progress, as the loader does.
  virtual void loadProgress(double loaded, double total) = 0;
  virtual void activate() = 0;
  virtual void deactivate() = 0;
  virtual bool finished() const = 0;  // the application asked to exit
};

class ScriptRunner {
 public:
  enum Status { OK = 0, EXPECT_FAILED = 1, MALFORMED = 2 };
  // A command's handler gets the words after the command name. It returns an
  // empty string on success, or what was wrong with the line (status 2), or a
  // message starting with "!" for a failed check (status 1).
  using Command = std::function<std::string(const std::vector<std::string>& args)>;

  ScriptRunner(ScriptHost& host, std::ostream& out, std::ostream& err);
  void addCommand(const std::string& name, Command command);
  int run(std::istream& in);
  // One line; returns the status it ends the run with (OK to go on).
  int runLine(const std::string& line, int lineNumber);

  // Compares by JSON value; <, <=, >, >= on numbers or on strings.
  static bool compare(const nlohmann::json& actual, const std::string& op, const nlohmann::json& expected,
                      bool& validOp);

 private:
  std::string expect(const std::vector<std::string>& args);
  std::string touch(const std::vector<std::string>& args);
  std::string click(const std::vector<std::string>& args);

  ScriptHost& host_;
  std::ostream& out_;
  std::ostream& err_;
  std::map<std::string, Command> commands_;
};

// Splits a line into words; double quotes group words, backslash escapes.
std::vector<std::string> splitWords(const std::string& line);

// Every number a script command takes is finite and at most this in size, so
// that no conversion of it (to float, to an integer) can overflow.
constexpr double SCRIPT_NUMBER_LIMIT = 1e6;
// The number the whole word spells, within the limit.
bool parseScriptNumber(const std::string& word, double& value);
// A flag: true or 1, false or 0.
bool parseScriptFlag(const std::string& word, bool& value);
// JSON values in `expect` nest at most this deep.
constexpr int SCRIPT_JSON_DEPTH = 64;
