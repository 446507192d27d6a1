// The source dialogs of the nine source tabs: a chosen source not found or
// lost. Each tab has one dialog; showing it takes the failed unit's
// entries offline and words the question by what is left in the tab: this
// unit's own source, the one other unit serving the kind, any of several,
// or turning the kind off. A dialog shown is traced with its two lines.
#include <stdio.h>
#include <string.h>

#include <mutex>

#include "source/common/db_types.h"
#include "source/core/h_database.h"
#include "source/startup/t_startup.h"
#include "source/unitnet/t_ethernet.h"
#include "source/unitnet/t_ethernet_menu.h"
#include "source/unitnet/t_ethernet_sources.h"

namespace {

constexpr U32 ALL_ONES = 0xFFFFFFFFu;
constexpr U32 ID_MASK = 0x00FFFFFFu;
constexpr U32 NO_TAB = 9;

ETHERNET_TEXT(Net_Sonar_2D_Source_Not_Found, "2D Sonar Source not found.");
ETHERNET_TEXT(Net_Sonar_DI_Source_Not_Found, "Advanced Sonar Source not found.");
ETHERNET_TEXT(Net_Sonar_SI_Source_Not_Found, "Advanced Sonar Source not found.");
ETHERNET_TEXT(Net_Sonar_360_Source_Not_Found, "360 Sonar Source not found.");
ETHERNET_TEXT(Net_GPS_Source_Not_Found, "GPS Source not found.");
ETHERNET_TEXT(Net_Temp1_Source_Not_Found, "TEMP1 Source not found.");
ETHERNET_TEXT(Net_Temp2_Source_Not_Found, "TEMP2 Source not found.");
ETHERNET_TEXT(Net_Temp3_Source_Not_Found, "TEMP3 Source not found.");
ETHERNET_TEXT(Net_Temp4_Source_Not_Found, "TEMP4 Source not found.");
ETHERNET_TEXT(Net_Sonar_2D_Source_Lost, "2D Sonar Source lost.");
ETHERNET_TEXT(Net_Sonar_DI_Source_Lost, "Advanced Sonar Source lost.");
ETHERNET_TEXT(Net_Sonar_SI_Source_Lost, "Advanced Sonar Source lost.");
ETHERNET_TEXT(Net_Sonar_360_Source_Lost, "360 Sonar Source lost.");
ETHERNET_TEXT(Net_GPS_Source_Lost, "GPS Source lost.");
ETHERNET_TEXT(Net_Temp1_Source_Lost, "TEMP1 Source lost.");
ETHERNET_TEXT(Net_Temp2_Source_Lost, "TEMP2 Source lost.");
ETHERNET_TEXT(Net_Temp3_Source_Lost, "TEMP3 Source lost.");
ETHERNET_TEXT(Net_Temp4_Source_Lost, "TEMP4 Source lost.");
ETHERNET_TEXT(Net_Switch_To_Local, "Switch to Local?");
ETHERNET_TEXT(Net_Switch_To_Named_Unit, "Switch to #?");
ETHERNET_TEXT(Net_Switch_To_Different_Source, "Switch to a different source?");
ETHERNET_TEXT(Turn_Off, "Turn Off");

// Each dialog type's tab and message. The tab is named per type: the
// GPS dialogs (5 and 14) belong to the GPS tab (8), the temperature ones
// (6-9, 15-18) to tabs 4-7.
struct DIALOG_MSG_TYPE {
  U32 nIndex;
  DB_TEXT_RECORD psMsg;
};
const DIALOG_MSG_TYPE s_DialogMessageArray[DIA_TEMP4_SOURCE_LOST + 1] = {
    {NO_TAB, nullptr},
    {0, Net_Sonar_2D_Source_Not_Found},
    {1, Net_Sonar_DI_Source_Not_Found},
    {2, Net_Sonar_SI_Source_Not_Found},
    {3, Net_Sonar_360_Source_Not_Found},
    {8, Net_GPS_Source_Not_Found},
    {4, Net_Temp1_Source_Not_Found},
    {5, Net_Temp2_Source_Not_Found},
    {6, Net_Temp3_Source_Not_Found},
    {7, Net_Temp4_Source_Not_Found},
    {0, Net_Sonar_2D_Source_Lost},
    {1, Net_Sonar_DI_Source_Lost},
    {2, Net_Sonar_SI_Source_Lost},
    {3, Net_Sonar_360_Source_Lost},
    {8, Net_GPS_Source_Lost},
    {4, Net_Temp1_Source_Lost},
    {5, Net_Temp2_Source_Lost},
    {6, Net_Temp3_Source_Lost},
    {7, Net_Temp4_Source_Lost},
};

ETH_DIALOG_CTRL s_aDialog[9];
U32 s_aeType[9];  // the type last shown in each tab, for the trace
// A dialog told the user that no source of the tab's kind is available.
BOOLEAN s_bNoSourceActive[9];

U32 u32Language(void) { return T_ETHERNET_u32Language(); }

// The question with a unit's name in place of its "#".
void vNamedQuestion(char* pcOut, size_t size, const char* pcForm, const char* pcName) {
  const char* hash = strchr(pcForm, '#');
  if (hash == nullptr) {
    snprintf(pcOut, size, "%s", pcForm);
    return;
  }
  snprintf(pcOut, size, "%.*s%s%s", (int)(hash - pcForm), pcForm, pcName, hash + 1);
}

}  // namespace

U32 T_ETHERNET_u32DialogTab(U32 eDialogType) {
  return eDialogType >= DIA_SONAR_2D_SOURCE_NOT_FOUND && eDialogType <= DIA_TEMP4_SOURCE_LOST
             ? s_DialogMessageArray[eDialogType].nIndex
             : NO_TAB;
}

void T_ETHERNET_vShowDialog(U32 eDialogType, U32 u32FaultedMacAddress) {
  const U32 t = T_ETHERNET_u32DialogTab(eDialogType);
  if (t >= NO_TAB) return;
  U32 smac = ALL_ONES;
  BOOLEAN smacValid = FALSE;
  (void)H_DATABASE_bFetchU32(FCID("SMAC"), &smac, &smacValid);
  const bool transducer = T_STARTUP_bIsSonarTransducerDetected() != FALSE;
  std::lock_guard<std::recursive_mutex> hold(ETHERNET_NetDialogLock());
  const U32 lang = u32Language();
  ETH_DIALOG_CTRL& d = s_aDialog[t];
  snprintf(d.sText1, sizeof d.sText1, "%s", s_DialogMessageArray[eDialogType].psMsg[lang]);
  // The failed unit's sources go offline in every tab of their kind.
  if (u32FaultedMacAddress != ALL_ONES) {
    for (NETSOURCE_ITEM* e = T_ETHERNET_psListHead((U8)t); e != nullptr; e = e->pNextItem)
      if (!e->bGrayed && (e->id & ID_MASK) == (u32FaultedMacAddress & ID_MASK))
        T_ETHERNET_vDeleteNetSource(e->id, e->eCol3Val, (NET_SOURCE_TYPE)e->eType);
  }
  // What is left: this unit's own source, or how many other units.
  U32 others = 0;
  bool local = false;
  if (smacValid) {
    for (NETSOURCE_ITEM* e = T_ETHERNET_psListHead((U8)t); e != nullptr; e = e->pNextItem) {
      if (e->bGrayed) continue;
      d.u32UniqueID = e->id;
      d.u32Col3Value = e->eCol3Val;
      if ((e->id & ID_MASK) == (smac & ID_MASK)) {
        // This unit's sonar counts only with a transducer attached.
        if (t > 2 || transducer) {
          local = true;
          break;
        }
        continue;
      }
      ++others;
    }
    if (others != 1 && !local) {
      d.u32UniqueID = ALL_ONES;
      d.u32Col3Value = 0;
    }
  }
  if (local) {
    snprintf(d.sText2, sizeof d.sText2, "%s", Net_Switch_To_Local[lang]);
  } else if (others == 0) {
    snprintf(d.sText2, sizeof d.sText2, "%s", Turn_Off[lang]);
    s_bNoSourceActive[t] = TRUE;
  } else if (others == 1) {
    // The unit a yes chooses: not this unit's own sonar entry, which is
    // passed over without a transducer but may come first in the list.
    const NETSOURCE_ITEM* e = T_ETHERNET_psListHead((U8)t);
    while (e != nullptr && (e->bGrayed || (e->id & ID_MASK) != (d.u32UniqueID & ID_MASK))) e = e->pNextItem;
    vNamedQuestion(d.sText2, sizeof d.sText2, Net_Switch_To_Named_Unit[lang], e != nullptr ? e->sourceName : "");
  } else {
    snprintf(d.sText2, sizeof d.sText2, "%s", Net_Switch_To_Different_Source[lang]);
  }
  s_aeType[t] = eDialogType;
  if (d.bConfirmed || d.bShown) return;
  d.bShown = TRUE;
  log_me("ETHERNET: source dialog %u shown, unit %06X: \"%s\" \"%s\"", eDialogType, u32FaultedMacAddress & ID_MASK,
         d.sText1, d.sText2);
  ETHERNET_vDialogShown();
}

namespace {

// The lowest tab whose dialog is up; 9 for none.
U32 u32LowestShown(void) {
  for (U32 t = 0; t < NO_TAB; ++t)
    if (s_aDialog[t].bShown) return t;
  return NO_TAB;
}

}  // namespace

void T_ETHERNET_vHandleNetworkDialog(BOOLEAN bResp) {
  std::lock_guard<std::recursive_mutex> hold(ETHERNET_NetDialogLock());
  const U32 t = u32LowestShown();
  bool openTable = false;
  if (t < NO_TAB) {
    ETH_DIALOG_CTRL& d = s_aDialog[t];
    if (bResp) {
      if (d.u32UniqueID == ALL_ONES) {
        // No unit offered: the first source left, then the table to check.
        NETSOURCE_ITEM* e = T_ETHERNET_psListHead((U8)t);
        while (e != nullptr && e->bGrayed) e = e->pNextItem;
        if (e != nullptr) {
          (void)T_ETHERNET_bSelectNetSource((S32)t, e, FALSE);
          openTable = true;
        }
      } else {
        const bool sonar = t <= 3;
        NETSOURCE_ITEM* e = T_ETHERNET_psListHead((U8)t);
        while (e != nullptr && !((e->id & ID_MASK) == (d.u32UniqueID & ID_MASK) &&
                                 (sonar || e->eCol3Val == d.u32Col3Value)))
          e = e->pNextItem;
        if (e != nullptr) (void)T_ETHERNET_bSelectNetSource((S32)t, e, FALSE);
        else openTable = true;
      }
    }
    d.bConfirmed = TRUE;
    d.bShown = FALSE;
    log_me("ETHERNET: source dialog %u answered %s", s_aeType[t], bResp ? "yes" : "no");
  }
  if (u32LowestShown() >= NO_TAB) ETHERNET_vDialogsHidden();
  if (openTable) T_ETHERNET_vNetworkSourceSetup();
}

void T_ETHERNET_vDrawDialogMenu(BITMAP* b, const WINDOW_SPECIFICATION*) {
  std::lock_guard<std::recursive_mutex> hold(ETHERNET_NetDialogLock());
  const U32 t = u32LowestShown();
  if (t >= NO_TAB) {
    ETHERNET_vDialogsHidden();
    return;
  }
  ETHERNET_vDrawDialogBox(b, s_aDialog[t].sText1, s_aDialog[t].sText2);
}

void T_ETHERNET_vDismissDialogByMessage(U32 eDialogType) {
  const U32 t = T_ETHERNET_u32DialogTab(eDialogType);
  if (t < NO_TAB) ETHERNET_vClearDialog(t);
}

void ETHERNET_vClearDialog(U32 u32Tab) {
  if (u32Tab >= NO_TAB) return;
  std::lock_guard<std::recursive_mutex> hold(ETHERNET_NetDialogLock());
  ETH_DIALOG_CTRL& d = s_aDialog[u32Tab];
  if (d.bShown) log_me("ETHERNET: source dialog %u dismissed", s_aeType[u32Tab]);
  d.bShown = FALSE;
  d.bConfirmed = FALSE;
}

void ETHERNET_vResetDialogs(void) {
  std::lock_guard<std::recursive_mutex> hold(ETHERNET_NetDialogLock());
  for (U32 t = 0; t < NO_TAB; ++t) {
    s_aDialog[t] = ETH_DIALOG_CTRL{};
    s_aDialog[t].u32UniqueID = ALL_ONES;
    s_aeType[t] = 0;
    s_bNoSourceActive[t] = FALSE;
  }
}

void ETHERNET_vNoSourceReprompt(U32 u32Tab) {
  if (u32Tab >= NO_TAB) return;
  std::lock_guard<std::recursive_mutex> hold(ETHERNET_NetDialogLock());
  if (!s_bNoSourceActive[u32Tab]) return;
  // The not-found dialog again, now that a source of the kind has come.
  s_aDialog[u32Tab].bConfirmed = FALSE;
  static const DIALOG_TYPE_ENUM s_aeNotFound[9] = {
      DIA_SONAR_2D_SOURCE_NOT_FOUND, DIA_SONAR_DI_SOURCE_NOT_FOUND, DIA_SONAR_SI_SOURCE_NOT_FOUND,
      DIA_SONAR_360_SOURCE_NOT_FOUND, DIA_TEMP1_SOURCE_NOT_FOUND,   DIA_TEMP2_SOURCE_NOT_FOUND,
      DIA_TEMP3_SOURCE_NOT_FOUND,     DIA_TEMP4_SOURCE_NOT_FOUND,   DIA_GPS_SOURCE_NOT_FOUND};
  T_ETHERNET_vShowDialog(s_aeNotFound[u32Tab], ALL_ONES);
  s_bNoSourceActive[u32Tab] = FALSE;
}

U32 T_ETHERNET_u32ShownDialog(U32 u32Tab) {
  if (u32Tab >= NO_TAB) return 0;
  std::lock_guard<std::recursive_mutex> hold(ETHERNET_NetDialogLock());
  return s_aDialog[u32Tab].bShown ? s_aeType[u32Tab] : 0;
}

ETH_DIALOG_CTRL T_ETHERNET_sDialog(U32 u32Tab) {
  if (u32Tab >= NO_TAB) return ETH_DIALOG_CTRL{};
  std::lock_guard<std::recursive_mutex> hold(ETHERNET_NetDialogLock());
  return s_aDialog[u32Tab];
}
