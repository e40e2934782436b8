/*
 * Places each dashboard part from the art's own figures, not from where it stands now, so repeated
 * calls do not add up.
 */
#include "DashboardLayout.h"

#include "../platform/ArtLibrary.h"
#include "../state/GameState.h"

void layOutDashboard(ts::Graphic& dashboard, bool leftHanded, double scale) {
  const ts::ArtLibrary& art = ts::ArtLibrary::shared();
  if (!art.has(dashboard.className())) return;
  const double width = GameState::STAGEWIDTH;
  for (const ts::ChildSpec& spec : art.get(dashboard.className()).children) {
    ts::Graphic* part = dashboard.child(spec.name);
    if (!part) continue;
    const double x = leftHanded ? width - spec.x : spec.x;
    const double corner = x < width / 2 ? 0 : width;
    // Scales the distance to the nearer corner: 100 in from the right at scale 1.5 becomes 150.
    part->x = corner + (x - corner) * scale;
    part->y = spec.y * scale;  // the bottom edge is y 0
    part->scaleX = spec.scaleX * scale;
    part->scaleY = spec.scaleY * scale;
  }
}
