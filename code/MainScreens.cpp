// Screen scaling and the screen factory: the screen is measured once, in
// landscape; every screen is created by class name and scaled by one rule.
#include <algorithm>

#include "../widgets/DashboardLayout.h"
#include "Main.h"

void Main::init() {
  initSub_.reset();  // once only
  // No automatic scaling, aligned top-left: the game scales its own art.
  resizeSub_ = stage_.resized.connect([this] { resize(); });
}

void Main::resize() {
  resizeSub_.reset();  // only the first notification counts
  int w = std::max(stage_.fullScreenWidth, stage_.fullScreenHeight);
  int h = std::min(stage_.fullScreenWidth, stage_.fullScreenHeight);
  if (TYPE_DEVICE == ANDROID_DEVICE && platform_.immersiveModeSupported()) {
    platform_.enterImmersiveMode();
    w = std::max(platform_.immersiveWidth(), platform_.immersiveHeight());
    h = std::min(platform_.immersiveWidth(), platform_.immersiveHeight());
  }
  STAGEWIDTHScale = w;
  STAGEHEIGHTScale = h;
  rescaleRatio = static_cast<double>(w) / STAGEWIDTH;
  rescaleRatioH = static_cast<double>(h) / STAGEHEIGHT;
  armStartUp();
}

ts::Graphic* Main::addStage(const std::string& className, bool withBackground) {
  std::unique_ptr<ts::Graphic> screen = ts::Graphic::create(className);
  screen->name = className;
  if (className.rfind("Level", 0) != 0) {
    if (className == "ScreenControl") {
      // The dashboard keeps its proportions and hangs from the bottom-left corner.
      screen->scaleX = screen->scaleY = rescaleRatio;
      screen->x = 0;
      screen->y = STAGEHEIGHTScale;
      // Its side and size are the player's (settings), set before it
      // measures where its wheel is.
      layOutDashboard(*screen, dashboardLeftHanded(), dashboardScale());
    } else {
      screen->scaleX = rescaleRatio;
      screen->scaleY = rescaleRatioH;
    }
  }
  if (withBackground) {
    std::unique_ptr<ts::Graphic> bg = ts::Graphic::create("Bginnterfete");
    bg->name = "Bginnterfete";
    bg->scaleX = bg->scaleY = rescaleRatio;
    addChild(std::move(bg));
  }
  ts::Graphic& added = addChild(std::move(screen));
  stage_.focus = true;
  showSaveNotice();
  return &added;
}

bool Main::removeAllChilds(ts::Graphic& group) {
  while (group.numChildren() > 0) group.removeChildAt(0);
  return true;
}

void Main::Adjust(ts::Graphic& g) const {
  ts::Rect b = g.getBounds(g.parent());
  g.x = (STAGEWIDTHScale - b.width) / 2;
  g.y = (STAGEHEIGHTScale - b.height) / 2;
}
