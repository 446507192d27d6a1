// The defaults of the navigation task's upward calls.
#include "source/nav/nav_upcalls.h"
