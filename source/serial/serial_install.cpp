/*
 * Installs the body of each serial task (UART, NMEA, PCC, wireless remote) and the UART channel
 * registration handler into their upcall hooks.
 */
#include "source/serial/serial_install.h"

#include "source/lsvc/lsvc_upcalls.h"
#include "source/serial/t_btremote.h"
#include "source/serial/t_nmea.h"
#include "source/serial/t_pcc.h"
#include "source/serial/t_uart.h"
#include "source/startup/startup_upcalls.h"

void SERIAL_vInstall(void) {
  T_UART_vMain_Install(&T_UART_vTask);
  U_UART_bRegisterForChannel_Install(&T_UART_bPostRegistration);
  T_NMEA_vMain_Install(&T_NMEA_vTask);
  T_PCC_vMain_Install(&T_PCC_vTask);
  T_BTREMOTE_vMain_Install(&T_BTREMOTE_vTask);
}
