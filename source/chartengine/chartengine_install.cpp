// The chart engine's functions over the upward calls of the lower libraries.
#include "source/chartengine/chartengine_install.h"

#include "source/chartengine/gf_text.h"
#include "source/chartengine/gr_context.h"
#include "source/chartengine/gr_fill.h"
#include "source/chartengine/pl_present.h"
#include "source/core/core_upcalls.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/graphics_upcalls.h"

namespace {

// The chart palette: the colour table from entry 148.
void vSetupChartPalette(void) { gr_SetColorPalette(gCOLOR_pcolColorTable + GR_PALETTE_FIRST); }

void vInstallPatternsAndBitmaps(void) {
  const U32 status = pl_InstallPatternsAndBitmaps();
  if (status != PL_OK) log_me("chart icons and patterns: status %08X", status);
}

}  // namespace

void CHARTENGINE_vInstall(void) {
  H_PLATFORM_vSetupChartPalette_Install(&vSetupChartPalette);
  H_PLATFORM_vSetupChartFonts_Install(&gr_InstallBuiltinFonts);
  gr_PolyFillAddVertices_Install(&gf_PolyFillAddVertices);
  plt_InstallPatternsAndBitmaps_Install(&vInstallPatternsAndBitmaps);
}
