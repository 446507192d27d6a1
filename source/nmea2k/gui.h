// The C interface of the NMEA 2000 views: set-up and run start in the view
// task, settings changes, the once-a-second tick with its lost-source
// alarms, factory defaults, and the questions the registry and the menus
// ask.
#pragma once

#include "source/base/types.h"
#include "source/common/db_types.h"
#include "source/common/n2k_data_id.h"
#include "source/common/view_types.h"
#include "source/startup/t_alarm.h"

BOOLEAN N2K_GUI_bStart(void);
BOOLEAN N2K_GUI_bRunStart(void);
void N2K_GUI_vHandleNewData(const MESSAGE_NEW_DATA* pMsg);
void N2K_GUI_OnTick(void);
void N2K_GUI_vRestoreSlotsDefault(void);
void N2K_GUI_vSetRedrawStaticPart(void);
void N2K_GUI_vSetViewRegisteration(LAYER_ID layer, BOOLEAN bRegistered);
void N2K_GUI_vSaveN2KViewsVisibility(void);
BOOLEAN N2K_GUI_bIsSourceAvailable(FOURCHARID fcidSource);
U32 GUI_UpdateData(U32 u32Value);
BOOLEAN GUI_vSetUIError(DB_TEXT_RECORD pText, ALARM_PRIORITY ePriority);
// TRUE for the data ids that take the user's calibration offset when stored.
BOOLEAN GUI_bDataAdjustOffset(DATA_ID dataId);
// Writes 0.0 to the offsets the offset sliders set.
void GUI_vSetDataOffsetDefaultVal(void);
// The data id in a view's slot (DI_NULL when the view or slot is absent).
DATA_ID GUI_eSlotItem(LAYER_ID view, U32 u32Slot);
