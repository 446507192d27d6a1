// The view-select menu: the quick menu of the virtual display view (VIEW
// held), whose groups Sonar, Chart, Radar, Data and System list every view
// that is visible in the settings and whose layer the view task has
// registered; choosing one makes it the current view.
#pragma once

#include "source/base/types.h"
#include "source/common/view_types.h"

class CViewSelectMenu {
 public:
  static CViewSelectMenu* pGetInstance();
  // Builds the menu from the settings and registrations as they are now
  // (keyboard and view tasks).
  void vRegisterMenuItem();
  // Removes every entry and group, registered or not (keyboard task).
  void vUnRegisterMenuItem();
  // The view task registered or removed a layer (view task).
  void vSetViewRegisteration(U32 u32Layer, BOOLEAN bRegistered);
  // Whether a layer with an entry is registered (tests).
  BOOLEAN bIsRegistered(U32 u32Layer) const;
};

// The C interface the keyboard and view tasks call.
void N2K_GUI_vRegisterSelectViewMenu(void);
void N2K_GUI_vUnRegisterSelectViewMenu(void);
// An entry's action: the switch to layer, its key written TRUE (menu task).
void N2K_VIEWSELECT_vSetView(LAYER_ID eLayer, FOURCHARID fcidKey);
