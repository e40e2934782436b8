/*
 * Binds the widget classes by calling each widget's own register function; only the car picker
 * receives carSpecsOf.
 */
#include "Widgets.h"

#include "BigAdContainerHolder.h"
#include "ScreenControl.h"
#include "carSelect.h"
#include "containerNivele.h"
#include "preloaderScreen.h"

void registerWidgets(CarSpecsOf carSpecsOf) {
  registerScreenControl();
  registercarSelect(carSpecsOf);
  registercontainerNivele();
  registerpreloaderScreen();
  registerPromoWidgets();
}
