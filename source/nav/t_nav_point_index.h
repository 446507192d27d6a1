// One entry of the point lists of the selection dialogs; the store's
// (source/navstore/t_nav_point_index.h), which builds and sorts the lists.
#pragma once

#include "source/navstore/t_nav_point_index.h"
