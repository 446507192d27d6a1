// The block cache's set-up, installed as the platform core's start-up call.
#pragma once

void U_CHART_CACHE_vInitBlocks(void);
