// The toolkit's set-up at start: a 3 MiB load buffer, the largest photo
// decoded whole. (The 3D chart view brings its own routine with the tile
// caches; until then this one stands in its place.)
#include "source/imagery/imagery_install.h"

#include "source/core/core_upcalls.h"
#include "source/imagery/iit_toolkit.h"
#include "source/lsvc/lsvc.h"

namespace {

constexpr int LOAD_BUFFER_BYTES = 3145728;
alignas(8) U8 s_aLoadBuffer[LOAD_BUFFER_BYTES];

void vInitImageToolkit(void) {
  (void)L_MUTEX_LockWait(RES_IIT);
  const int st = iitInitToolkit(s_aLoadBuffer, LOAD_BUFFER_BYTES, 0, nullptr, nullptr, nullptr);
  (void)L_MUTEX_Unlock(RES_IIT);
  if (st != 0) log_me("PHOTO: image toolkit not set up (%d)", st);
}

}  // namespace

void IMAGERY_vInstall(void) { T_CHART_3D_vInitImageToolkit_Install(&vInitImageToolkit); }
