// The chart engine's font bodies (written by tools/fontgen --chart; do not edit).
#pragma once

extern const unsigned char kChartFont06x09[1188];
extern const unsigned char kChartFont06x11[3176];
extern const unsigned char kChartFont09x15[6577];
