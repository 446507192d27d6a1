// The least of the navigation operations not yet built out (see
// t_nav_pending.h).
#include "source/nav/t_nav_pending.h"


BOOLEAN T_NAV_KEELAR_bHoldsOffsetContour(void) { return FALSE; }
void T_NAV_KEELAR_vSendOffsetContour(void) {}

