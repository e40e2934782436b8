/*
 * Calls the register function of each widget header included here, so a new widget type needs its
 * call added.
 */
#include "Widgets.h"

#include "BigAdContainerHolder.h"
#include "ScreenControl.h"
#include "carSelect.h"
#include "containerNivele.h"
#include "preloaderScreen.h"

void registerWidgets() {
  registerScreenControl();
  registercarSelect();
  registercontainerNivele();
  registerpreloaderScreen();
  registerPromoWidgets();
}
