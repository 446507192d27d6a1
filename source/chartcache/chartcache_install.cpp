/*
 * Hands U_CHART_CACHE_vInitBlocks to the core's install hook at start-up.
 */
#include "source/chartcache/chartcache_install.h"

#include "source/core/core_upcalls.h"
#include "source/chartcache/u_chart_cache_int.h"

void CHARTCACHE_vInstall(void) { U_CHART_CACHE_vInit_Install(&U_CHART_CACHE_vInitBlocks); }
