#include "chartengine/chartengine_install.h"

// The card reader reads through the chart card access below it and makes
// no upward calls of its own.
void CHARTENGINE_vInstall(void) {}
