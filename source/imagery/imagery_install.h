// Installs the image toolkit's set-up into the platform's start.
#pragma once

void IMAGERY_vInstall(void);
