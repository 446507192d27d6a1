/*
 * Default for the cursor distance and bearing call: publishes nothing.
 */
#include "source/history/history_upcalls.h"

L_UPCALL_DEFINE(void, T_NAV_vUpdateCursorDistAndBearing, (const POINT* pptBoatMM, const POINT* pptCursorMM),
                (pptBoatMM, pptCursorMM)) {
  (void)pptBoatMM;
  (void)pptCursorMM;
}
