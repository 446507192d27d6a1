// The link driver's message layer as the view task draws it: the
// reprogramming of the link accessory, its failure and its success, each in
// the message box across the screen. The running unit shows the first (the
// whole-program test's golden is the same picture); the outcome boxes are
// covered there by the poller's boxes for the accessory lost and found again
// at its reset, so they are held here.
#include <gtest/gtest.h>

#include "source/accessory/t_downrigger.h"
#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/ui/ui_install.h"
#include "source/unitlink/t_gateway.h"
#include "source/unitlink/t_gateway_state.h"
#include "tests/support/db_test_env.h"
#include "tests/support/golden.h"
#include "tests/support/graphics_canvas.h"

namespace {

[[maybe_unused]] dbtest::TempInstall& s_install = dbtest::Install();
const bool s_bInstalled = (GRAPHICS_vInstall(), UI_vInstall(), true);

TEST(GatewayMessages, ReprogrammingAndItsOutcomeInTheMessageBox) {
  (void)s_bInstalled;
  H_DATABASE_vInit();
  COLOR_vResetColorTable();
  (void)H_DATABASE_bUpdateEverythingU32(FCID("SLNG"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  const struct {
    U32 status;
    const char* golden;
  } cases[] = {
      {ACCESSORY_PROGRAMMING, "unitlink/program_reprogramming"},
      {ACCESSORY_PROGRAMMING_SUCCESSFUL, "unitlink/reprogramming_successful"},
      {ACCESSORY_FATAL_ERROR_REPROGRAMMING, "unitlink/reprogramming_failed"},
  };
  // Inside the message box (the screen's width less 30, centred).
  constexpr int kLeft = 17, kTop = 231, kWidth = 766, kHeight = 34;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    gateway::s_eAccesoryStatus = c.status;
    Canvas canvas(800, 600, 0xFFFF);
    T_GATEWAY_vDrawMessage(canvas.bmp(), nullptr);
    ExpectMatchesGolden(canvas.pixels.data() + kTop * canvas.pitch + kLeft, kWidth, kHeight, canvas.pitch, c.golden);
  }
  gateway::s_eAccesoryStatus = ACCESSORY_NOT_FOUND;
}

}  // namespace
