#pragma once
// The real program run headless on a script, with its data directory, and the
// display tree of a dump (the program's or an App's own).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

// Runs `tightspot --headless --seed 1 --data-dir dataDir <args>` on `script`
// and returns the last dump, taken after the script's last line (null when the
// program printed none). The script and its output are written beside
// `dataDir` and removed afterwards.
inline nlohmann::json runGame(const std::filesystem::path& dataDir, const std::string& args,
                              const std::string& script) {
  namespace fs = std::filesystem;
  const fs::path scriptFile = dataDir.parent_path() / (dataDir.filename().string() + ".script");
  std::ofstream(scriptFile) << script << (script.empty() || script.back() == '\n' ? "" : "\n") << "dump\n";
  const fs::path out = scriptFile.string() + ".out";
  const std::string command = "timeout 60 " + std::string(TIGHTSPOT_BINARY) + " --headless --seed 1 --data-dir " +
                              dataDir.string() + " " + args + " --script " + scriptFile.string() + " > " + out.string();
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(out);
  std::string line, last;
  while (std::getline(in, line))
    if (!line.empty() && line[0] == '{') last = line;
  in.close();
  fs::remove(scriptFile);
  fs::remove(out);
  return last.empty() ? nlohmann::json() : nlohmann::json::parse(last);
}

// The first graphic named `name` in a dump's display tree, `node` itself
// included; null when there is none.
inline const nlohmann::json* findNode(const nlohmann::json& node, const std::string& name) {
  if (node.value("name", "") == name) return &node;
  if (node.contains("children"))
    for (const auto& c : node["children"])
      if (const nlohmann::json* f = findNode(c, name)) return f;
  return nullptr;
}
