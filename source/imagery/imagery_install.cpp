// The toolkit's set-up at start: a 3 MiB load buffer, the largest photo
// decoded whole, and tile caches of 256, 128 and 64 pixels with 64, 128
// and 256 tiles over static blocks. (The 3D chart view brings its own
// routine; until then this one stands in its place.)
#include "source/imagery/imagery_install.h"

#include "source/core/core_upcalls.h"
#include "source/imagery/iit_tiles.h"
#include "source/imagery/iit_toolkit.h"
#include "source/lsvc/lsvc.h"

namespace {

constexpr int LOAD_BUFFER_BYTES = 3145728;
alignas(8) U8 s_aLoadBuffer[LOAD_BUFFER_BYTES];

constexpr int TILE_SIZES[3] = {256, 128, 64};
constexpr int TILE_COUNTS[3] = {64, 128, 256};
alignas(8) U8 s_aCache256[TileCacheBytes(256, 64)];
alignas(8) U8 s_aCache128[TileCacheBytes(128, 128)];
alignas(8) U8 s_aCache64[TileCacheBytes(64, 256)];

void vInitImageToolkit(void) {
  void* memory[3] = {s_aCache256, s_aCache128, s_aCache64};
  (void)L_MUTEX_LockWait(RES_IIT);
  const int st = iitInitToolkit(s_aLoadBuffer, LOAD_BUFFER_BYTES, 3, TILE_SIZES, TILE_COUNTS, memory);
  (void)L_MUTEX_Unlock(RES_IIT);
  if (st != 0) log_me("PHOTO: image toolkit not set up (%d)", st);
}

}  // namespace

void IMAGERY_vInstall(void) { T_CHART_3D_vInitImageToolkit_Install(&vInitImageToolkit); }
