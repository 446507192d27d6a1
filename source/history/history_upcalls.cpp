#include "source/history/history_upcalls.h"

#include "common/db_types.h"
#include "common/u_convert.h"
#include "source/core/h_database.h"
#include "source/navcalc/nv_calc.h"

L_UPCALL_DEFINE(void, T_NAV_vUpdateCursorDistAndBearing, (POINT boat, POINT cursor), (boat, cursor)) {
  POLAR polar{0.0, 0.0};
  if (nv_CalcRngBrg(&boat, &cursor, 0.0, &polar) != NV_SUCCESS) return;
  H_DATABASE_bUpdateEverythingFloat(FCID("ICBH"), (F32)polar.Bearing, P_NORMAL, D_HEADING, nullptr, DB_NO_TIMEOUT);
  H_DATABASE_bUpdateEverythingFloat(FCID("ICBD"), (F32)dConvertToInternal(polar.Range, D_DISTANCE, U_NAUT_MILES),
                                    P_NORMAL, D_DISTANCE, nullptr, DB_NO_TIMEOUT);
}
