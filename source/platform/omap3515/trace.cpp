// The board's trace goes to its serial console, whose lines end in CR LF.
#include "source/platform/platform.h"

const char* PLATFORM_pcTraceLineEnd(void) { return "\r\n"; }
