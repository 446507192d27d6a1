// Defaults of the waypoint manager's upward calls.
#include "source/wpmanager/wpmanager_upcalls.h"

#include <stdlib.h>

#include "source/common/db_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"


