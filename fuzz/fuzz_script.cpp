// The script runner on any text: every line runs or is refused with a status,
// never a crash, against a stage with one button on it.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "code/ScriptRunner.h"
#include "platform/Stage.h"

namespace {

class Host : public ScriptHost {
 public:
  Host() {
    auto main = std::make_unique<ts::Graphic>();
    main->name = "Main";
    stage_.addChild(std::move(main));
  }
  void runTicks(int count) override {
    for (int i = 0; i < count && i < 10; ++i) stage_.tick();
  }
  ts::Stage& scriptStage() override { return stage_; }
  nlohmann::json dumpState() override {
    return {{"main", {{"frameRate", stage_.frameRate}, {"list", {1, 2.5, "three", nullptr}}}}};
  }
  bool screenshot(const std::string&, std::string& error) override {
    error = "none here";
    return false;
  }
  void keyDown(const std::string& key) override { stage_.pressKey(key); }
  void keyUp(const std::string& key) override { stage_.releaseKey(key); }
  void activate() override {}
  void deactivate() override {}
  void loadProgress(double, double) override {}
  bool finished() const override { return false; }

 private:
  ts::Stage stage_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Host host;
  std::ostringstream out, err;
  ScriptRunner runner(host, out, err);
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  runner.run(in);
  return 0;
}
