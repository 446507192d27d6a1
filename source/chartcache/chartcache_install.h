// Sets up chart card access: installs the block cache's set-up, which the
// platform core calls upward at start-up.
#pragma once

void CHARTCACHE_vInstall(void);
