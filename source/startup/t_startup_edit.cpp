// The network settings editor and its confirmation dialogs (see
// t_startup_edit.h). Keys arrive on the start-up task; the draw callbacks
// run on the view task. Both sides hold s_lock.
#include "source/startup/t_startup_edit.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <mutex>

#include "source/common/language.h"
#include "data/icons.h"
#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_bmp.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/g_icon.h"
#include "source/graphics/g_line.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/graphics/u_fonts.h"
#include "source/graphics/u_view.h"
#include "source/ui/t_keyboard.h"
#include "source/ui/u_dialog.h"
#include "source/ui/u_menu_controls.h"

namespace {

// At most this many wrapped lines of a dialog statement are kept per node; any further lines found
// by the wrapper are dropped.
constexpr U32 CONF_LINES = 10;
// Wrap width in pixels passed to U_DIALOG_u16ExtractTextIntoLines for a dialog statement.
constexpr U16 CONF_LINE_WIDTH = 533;

// One queued confirmation dialog in a first-in, first-out singly linked list headed by s_pConf.
// The node owns pStatement, its own copy of the text, and the lines were extracted from that copy.
// The copy is freed only together with the node in vResetConfState.
struct STARTUP_CONF_NODE {
  STARTUP_CONF_NODE* pNext;
  char* pStatement;
  U32 nLang;
  int nLines;
  LINEOFTEXT lines[CONF_LINES];
  void (*pYes)(void);
  void (*pNo)(void);
};

// Recursive because the locked key handlers call vEditSave and vEditCancel, which take the lock
// again on the same thread: through bEditSave in the action table, or through a dialog callback in
// vAnswer.
std::recursive_mutex s_lock;
// STARTUP_EDIT_NONE means the editor is closed. The draw and key code test this before touching
// s_IPAddressEdit.
STARTUP_EDIT_STATE s_eStartupEditState = STARTUP_EDIT_NONE;
IPA_EDIT s_IPAddressEdit{};
// Head of the dialog queue; only the head is drawn and answered.
STARTUP_CONF_NODE* s_pConf = nullptr;

// An action returns FALSE to get the bad key click instead of the good one.
typedef BOOLEAN (*EDIT_ACTION)(void);

// The entry is an index into gCOLOR_pcolColorTable.
COLOR colour(U32 entry) { return G_COLOR_Load(gCOLOR_pcolColorTable + entry); }

void vClick(BOOLEAN bGood) { (void)L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

// Shared by the editor and the dialog queue. Both are undone by the same
// U_KEYBOARD_bUnregisterKeys(M_STARTUP, 0xFFFE) call in vCloseEditor and vResetConfState.
void vRegisterDialogKeys(void) {
  (void)U_KEYBOARD_bRegisterKeys(M_STARTUP, 0xFFEF, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_DIALOG_BOX);
  (void)U_KEYBOARD_bRegisterKeys(M_STARTUP, KEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
}

// The text of the value row the state edits (null for the others).
char* pcValueText(IPA_EDIT_STATE state) {
  // A field state and its value state map to the same text, so the helpers work from either state.
  switch (state) {
    case IPA_EDIT_ADDR:
    case IPA_EDIT_ADDR_VALUE:
      return s_IPAddressEdit.sIPAddress;
    case IPA_EDIT_MASK:
    case IPA_EDIT_MASK_VALUE:
      return s_IPAddressEdit.sSubnetMask;
    case IPA_EDIT_GATE:
    case IPA_EDIT_GATE_VALUE:
      return s_IPAddressEdit.sDefaultGateway;
    default:
      return nullptr;
  }
}

// Adds delta (+1 or -1) to the three digits at the selected group, 255
// and 0 wrapping round.
BOOLEAN bStepGroup(int delta) {
  char* text = pcValueText(s_IPAddressEdit.eState);
  const S32 pos = s_IPAddressEdit.nPosition;
  // The three characters at pos must lie inside the text, whose length is bounded by IPA_TEXT-1 =
  // 16. Otherwise the key gets the bad click.
  if (text == nullptr || pos < 0 || pos + 3 > (S32)strnlen(text, IPA_TEXT - 1)) return FALSE;
  int value = 0;
  for (int i = 0; i < 3; ++i) {
    const char c = text[pos + i];
    // A non-digit in the group rejects the step and leaves the text unchanged.
    if (c < '0' || c > '9') return FALSE;
    value = value * 10 + (c - '0');
  }
  // The second modulo is needed because C++ % keeps the sign of the dividend: -1 % 256 is -1, and
  // adding 256 turns it into 255.
  value = ((value + delta) % 256 + 256) % 256;
  char digits[4];
  // The buffer of 4 holds three digits and the terminator. Only the three digits are copied, so
  // the dots and the later groups stay.
  snprintf(digits, sizeof digits, "%03d", value);
  memcpy(text + pos, digits, 3);
  s_IPAddressEdit.bDirty = TRUE;
  return TRUE;
}

BOOLEAN bUp(void) { return bStepGroup(+1); }
BOOLEAN bDown(void) { return bStepGroup(-1); }

// Moves to the next group start, four characters on. Past the last group start at 12 it jumps to
// the Save button. Example: 8 goes to 12, and 12 goes to 16, which leaves for IPA_EDIT_SAVE. A
// null text gives a length of 0 and also leaves for Save.
BOOLEAN bRight(void) {
  const char* text = pcValueText(s_IPAddressEdit.eState);
  const S32 len = text != nullptr ? (S32)strnlen(text, IPA_TEXT - 1) : 0;
  S32 pos = s_IPAddressEdit.nPosition + 4;
  while (pos < len && pos <= 12 && (text[pos] < '0' || text[pos] > '9')) pos++;
  if (pos >= len || pos > 12) {
    s_IPAddressEdit.eState = IPA_EDIT_SAVE;
    s_IPAddressEdit.nPosition = 0;
  } else {
    s_IPAddressEdit.nPosition = pos;
  }
  return TRUE;
}

// At group 0 it returns to the row's field state. This relies on each value state being its field
// state plus one in the enum. Otherwise it steps back one group, never below 0.
BOOLEAN bLeft(void) {
  const char* text = pcValueText(s_IPAddressEdit.eState);
  if (s_IPAddressEdit.nPosition <= 0 || text == nullptr || text[0] == '\0') {
    s_IPAddressEdit.eState = (IPA_EDIT_STATE)(s_IPAddressEdit.eState - 1);  // the field of the value
    s_IPAddressEdit.nPosition = 0;
  } else {
    s_IPAddressEdit.nPosition = std::max<S32>(0, s_IPAddressEdit.nPosition - 4);
  }
  return TRUE;
}

// In dynamic mode the address rows are not selectable, so Down from Mode skips straight to Save.
// In static mode it goes to Address.
BOOLEAN bEditModeDown(void) {
  s_IPAddressEdit.eState = s_IPAddressEdit.nMode != 0 ? IPA_EDIT_SAVE : IPA_EDIT_ADDR;
  s_IPAddressEdit.nPosition = 0;
  return TRUE;
}

// Mirror of bEditModeDown: Up from Save skips the address rows in dynamic mode.
BOOLEAN bEditSaveUp(void) {
  s_IPAddressEdit.eState = s_IPAddressEdit.nMode != 0 ? IPA_EDIT_MODE : IPA_EDIT_GATE;
  s_IPAddressEdit.nPosition = 0;
  return TRUE;
}

// Any toggle marks the record dirty, even one that returns to the loaded mode.
BOOLEAN bEditToggleMode(void) {
  s_IPAddressEdit.nMode = s_IPAddressEdit.nMode != 0 ? 0 : 1;
  s_IPAddressEdit.bDirty = TRUE;
  return TRUE;
}

// Declared ahead because bEditSave must exist before the action table. vEditSave itself uses
// helpers defined after the table.
void vEditSave(void);
BOOLEAN bEditSave(void) {
  vEditSave();
  return TRUE;
}

// Columns: up, right, down, left.
const IPA_EDIT_STATE s_aeNextState[IPA_EDIT_STATE_COUNT][4] = {
    {IPA_EDIT_NONE, IPA_EDIT_NONE, IPA_EDIT_NONE, IPA_EDIT_NONE},
    {IPA_EDIT_MODE, IPA_EDIT_MODE_VALUE, IPA_EDIT_NONE, IPA_EDIT_MODE},
    {IPA_EDIT_NONE, IPA_EDIT_NONE, IPA_EDIT_NONE, IPA_EDIT_MODE},
    {IPA_EDIT_MODE, IPA_EDIT_ADDR_VALUE, IPA_EDIT_MASK, IPA_EDIT_ADDR},
    {IPA_EDIT_NONE, IPA_EDIT_NONE, IPA_EDIT_NONE, IPA_EDIT_ADDR},
    {IPA_EDIT_ADDR, IPA_EDIT_MASK_VALUE, IPA_EDIT_GATE, IPA_EDIT_MASK},
    {IPA_EDIT_NONE, IPA_EDIT_NONE, IPA_EDIT_NONE, IPA_EDIT_MASK},
    {IPA_EDIT_MASK, IPA_EDIT_GATE_VALUE, IPA_EDIT_SAVE, IPA_EDIT_GATE},
    {IPA_EDIT_NONE, IPA_EDIT_NONE, IPA_EDIT_NONE, IPA_EDIT_GATE},
    {IPA_EDIT_NONE, IPA_EDIT_NONE, IPA_EDIT_SAVE, IPA_EDIT_NONE},
};
// Indexed [state][column] like s_aeNextState. A non-null action takes precedence over the
// next-state entry. When the action is null and the next state is IPA_EDIT_NONE, the key is
// ignored without a click. For example, in IPA_EDIT_MODE_VALUE, Up and Down toggle the mode and
// Left returns to Mode. On Save, Down stays on Save with a good click.
const EDIT_ACTION s_apAction[IPA_EDIT_STATE_COUNT][4] = {
    {nullptr, nullptr, nullptr, nullptr},
    {nullptr, nullptr, &bEditModeDown, nullptr},
    {&bEditToggleMode, nullptr, &bEditToggleMode, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
    {&bUp, &bRight, &bDown, &bLeft},
    {nullptr, nullptr, nullptr, nullptr},
    {&bUp, &bRight, &bDown, &bLeft},
    {nullptr, nullptr, nullptr, nullptr},
    {&bUp, &bRight, &bDown, &bLeft},
    {&bEditSaveUp, &bEditSave, nullptr, nullptr},
};

// The value states are the even values 2 to 8. EXIT uses this test to step back from a value to
// its field.
BOOLEAN bIsValueState(IPA_EDIT_STATE s) {
  return (s == IPA_EDIT_MODE_VALUE || s == IPA_EDIT_ADDR_VALUE || s == IPA_EDIT_MASK_VALUE ||
          s == IPA_EDIT_GATE_VALUE)
             ? TRUE
             : FALSE;
}

// Up to four numbers of a dotted text, the first in the most significant
// byte; a missing or bad number is 0, a number above 255 keeps its low byte.
U32 u32ParseDotted(const char* text) {
  U32 value = 0;
  const char* p = text;
  for (int i = 0; i < 4; ++i) {
    char* end = nullptr;
    const unsigned long n = (*p >= '0' && *p <= '9') ? strtoul(p, &end, 10) : 0;
    value = value << 8 | (U32)(n & 0xFF);
    const char* dot = strchr(p, '.');
    // The next group starts after the next dot. With no dot left, p rests on the terminator, so
    // the remaining groups read as 0.
    p = dot != nullptr ? dot + 1 : p + strlen(p);
  }
  return value;
}

void vFormatLinux(U32 v, char* out) {
  snprintf(out, IPA_TEXT, "%u.%u.%u.%u", (unsigned)(v >> 24 & 0xFF), (unsigned)(v >> 16 & 0xFF),
           (unsigned)(v >> 8 & 0xFF), (unsigned)(v & 0xFF));
}

// Returns early when already closed, so repeated calls do nothing. It never touches the dialog
// queue. Callers hold s_lock.
void vCloseEditor(void) {
  if (s_eStartupEditState == STARTUP_EDIT_NONE) return;
  s_eStartupEditState = STARTUP_EDIT_NONE;
  s_IPAddressEdit.eState = IPA_EDIT_NONE;
  (void)U_KEYBOARD_bUnregisterKeys(M_STARTUP, 0xFFFE);
  (void)U_VIEW_bUnRegisterLayer(STARTUP_EDIT_LAYER);
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// Reached from the Save button or from the Yes answer of "Save Changes?". The early return covers
// a dialog answered after the editor has already been closed, for example by a reset.
void vEditSave(void) {
  std::lock_guard<std::recursive_mutex> hold(s_lock);
  if (s_eStartupEditState == STARTUP_EDIT_NONE) return;
  auto* msg = static_cast<MSG_SAVE_IP_SETUP*>(H_MEMORY_pvMalloc(sizeof(MSG_SAVE_IP_SETUP)));
  // Zeroing leaves the three texts empty when the mode is dynamic, since only static mode fills
  // them.
  memset(msg, 0, sizeof *msg);
  msg->Header.Cmd = CMD_ID_SAVE_IP_SETUP;
  // The database is written only when something changed. A clean save still sends the message,
  // with bChanged FALSE.
  if (s_IPAddressEdit.bDirty) {
    (void)H_DATABASE_bUpdateValueBoolean(FCID("SIPD"), s_IPAddressEdit.nMode != 0 ? TRUE : FALSE, P_NORMAL);
  }
  if (s_IPAddressEdit.nMode == 0) {
    const struct {
      FOURCHARID key;
      const char* text;
      char* out;
    } rows[] = {{FCID("SIPA"), s_IPAddressEdit.sIPAddress, msg->sIPAddress},
                {FCID("SIPM"), s_IPAddressEdit.sSubnetMask, msg->sSubnetMask},
                {FCID("SIPG"), s_IPAddressEdit.sDefaultGateway, msg->sDefaultGateway}};
    for (const auto& row : rows) {
      if (s_IPAddressEdit.bDirty) (void)H_DATABASE_bUpdateValueU32(row.key, u32ParseDotted(row.text), P_NORMAL);
      T_STARTUP_EDIT_vFormatAddressLinux(row.key, row.out);
    }
  }
  msg->bChanged = s_IPAddressEdit.bDirty;
  msg->bDynamic = s_IPAddressEdit.nMode != 0 ? TRUE : FALSE;
  // The message is freed here only when the send fails; otherwise this code leaves it to the
  // receiver.
  if (L_MBOX_Send(M_ETHERNET, msg, 3, 0) != lsSUCCESS) {
    log_me("STARTUP: network settings not sent to the Ethernet task");
    H_MEMORY_vFree(msg);
  }
  log_me("STARTUP: network settings saved (%s)", s_IPAddressEdit.nMode != 0 ? "dynamic" : "static");
  vCloseEditor();
}

// Discards the edits. The record's texts are reloaded from the database when the editor next
// opens.
void vEditCancel(void) {
  std::lock_guard<std::recursive_mutex> hold(s_lock);
  vCloseEditor();
  vClick(TRUE);
}

// Removes and frees the head dialog; the last one takes the keys and the
// layer with it.
void vResetConfState(void) {
  STARTUP_CONF_NODE* head = s_pConf;
  if (head == nullptr) return;
  s_pConf = head->pNext;
  H_MEMORY_vFree(head->pStatement);
  H_MEMORY_vFree(head);
  // Keys and the layer stay registered while any dialog remains; the next head is drawn on the
  // next view update.
  if (s_pConf == nullptr) {
    (void)U_KEYBOARD_bUnregisterKeys(M_STARTUP, 0xFFFE);
    (void)U_VIEW_bUnRegisterLayer(STARTUP_CONF_LAYER);
  }
}

// Answers the head dialog: its callback runs first, then the node goes.
void vAnswer(BOOLEAN bYes) {
  // Precondition: s_pConf is not null, which T_STARTUP_EDIT_bHandleConfKeys checks. The callback
  // runs while the answered node is still the head. A dialog queued by the callback is appended
  // behind it, so the removal that follows still removes the answered node.
  STARTUP_CONF_NODE* head = s_pConf;
  void (*pAnswer)(void) = bYes ? head->pYes : head->pNo;
  if (pAnswer != nullptr) {
    pAnswer();
  } else {
    // Without a callback, only the good click is given. Callbacks such as vEditCancel click for
    // themselves.
    vClick(TRUE);
  }
  vResetConfState();
}

void vText(BITMAP* b, COLOR c, const FONT_DEF* f, S32 x, S32 y, const char* text) {
  POINT at = {(PIXEL)x, (PIXEL)y};
  G_STRING_vPut(b, c, &at, f, text);
}

}  // namespace

// ------------------------------------------------------------ formats

void T_STARTUP_EDIT_vFormatAddressLinux(FOURCHARID key, char* pcText) {
  U32 v = 0;
  if (!H_DATABASE_bFetchU32(key, &v)) v = 0;
  vFormatLinux(v, pcText);
}

void T_STARTUP_EDIT_vFormatAddress(FOURCHARID key, char* pcText) {
  U32 v = 0;
  if (!H_DATABASE_bFetchU32(key, &v)) v = 0;
  snprintf(pcText, IPA_TEXT, "%03u.%03u.%03u.%03u", (unsigned)(v >> 24 & 0xFF), (unsigned)(v >> 16 & 0xFF),
           (unsigned)(v >> 8 & 0xFF), (unsigned)(v & 0xFF));
}

// Only the low 24 bits of SMAC are used. For example, 0x00123456 ends in "12:34:56". The buffer of
// 18 holds 17 characters plus the terminator.
void T_STARTUP_EDIT_vFormatMACAddress(char* pcText) {
  U32 mac = 0;
  if (!H_DATABASE_bFetchU32(FCID("SMAC"), &mac)) mac = 0;
  snprintf(pcText, 18, "%02x:%02x:%02x:%02x:%02x:%02x", STARTUP_EDIT_MAC_PREFIX[0], STARTUP_EDIT_MAC_PREFIX[1],
           STARTUP_EDIT_MAC_PREFIX[2], (unsigned)(mac >> 16 & 0xFF), (unsigned)(mac >> 8 & 0xFF),
           (unsigned)(mac & 0xFF));
}

// ------------------------------------------------------------ the editor

void T_STARTUP_EDIT_vIPAddressSetup(void) {
  // Opening always starts on the Mode field with clean values reloaded from SIPD, SIPA, SIPM and
  // SIPG. The layer's callback then draws it on the view task.
  std::lock_guard<std::recursive_mutex> hold(s_lock);
  vClick(TRUE);
  s_eStartupEditState = STARTUP_EDIT_IPADDRESS;
  s_IPAddressEdit.eState = IPA_EDIT_MODE;
  s_IPAddressEdit.nPosition = 0;
  BOOLEAN bDynamic = FALSE;
  if (!H_DATABASE_bFetchBoolean(FCID("SIPD"), &bDynamic)) bDynamic = FALSE;
  s_IPAddressEdit.nMode = bDynamic ? 1 : 0;
  T_STARTUP_EDIT_vFormatAddress(FCID("SIPA"), s_IPAddressEdit.sIPAddress);
  T_STARTUP_EDIT_vFormatAddress(FCID("SIPM"), s_IPAddressEdit.sSubnetMask);
  T_STARTUP_EDIT_vFormatAddress(FCID("SIPG"), s_IPAddressEdit.sDefaultGateway);
  s_IPAddressEdit.bDirty = FALSE;
  vRegisterDialogKeys();
  (void)U_VIEW_bRegisterLayer(&T_STARTUP_EDIT_vRenderIPAddressSetup, STARTUP_EDIT_LAYER, USED_BY_ALL, 0, 0, TRUE,
                              nullptr, nullptr, nullptr);
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_STARTUP_EDIT_vResetState(void) {
  std::lock_guard<std::recursive_mutex> hold(s_lock);
  vCloseEditor();
}

// Returns FALSE when the editor is closed, for a key that is not going down, and for keys other
// than EXIT and the cursor, so the task can offer them elsewhere. Every handled key, including an
// ignored direction, returns TRUE.
BOOLEAN T_STARTUP_EDIT_bHandleKeys(const MSG_KEY_CHANGE* pKey) {
  std::lock_guard<std::recursive_mutex> hold(s_lock);
  if (s_eStartupEditState == STARTUP_EDIT_NONE || pKey == nullptr || pKey->state != KEY_DOWN) return FALSE;
  const IPA_EDIT_STATE state = s_IPAddressEdit.eState;
  if (pKey->key == KEY_MASK_EXIT) {
    // EXIT backs out one level. From a value it returns to the field. From a field or Save it
    // closes: with unsaved edits it first asks, and since the task offers keys to the dialog
    // first, the answer goes to the dialog.
    if (bIsValueState(state)) {
      s_IPAddressEdit.eState = (IPA_EDIT_STATE)(state - 1);
      s_IPAddressEdit.nPosition = 0;
      vClick(TRUE);
    } else if (state != IPA_EDIT_NONE) {
      if (s_IPAddressEdit.bDirty) {
        T_STARTUP_EDIT_vConfirmationSetup("Save Changes?", &vEditSave, &vEditCancel);
        vClick(TRUE);
      } else {
        vEditCancel();
      }
    } else {
      // EXIT in state NONE with the editor open closes it without a click.
      vCloseEditor();
    }
    (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
    return TRUE;
  }
  if (pKey->key != KEY_MASK_CURSOR) return FALSE;
  int column = -1;
  switch (pKey->cursor) {
    case CURSOR_NORTH:
      column = 0;
      break;
    case CURSOR_EAST:
      column = 1;
      break;
    case CURSOR_SOUTH:
      column = 2;
      break;
    case CURSOR_WEST:
      column = 3;
      break;
    default:
      break;
  }
  // The range check keeps the table index in bounds for any state.
  if (column >= 0 && state > IPA_EDIT_NONE && state < IPA_EDIT_STATE_COUNT) {
    if (EDIT_ACTION action = s_apAction[state][column]) {
      if (action()) {
        // A key whose count is above 1 steps silently; only a count of 0 or 1 clicks.
        if (pKey->count <= 1) vClick(TRUE);
      } else {
        vClick(FALSE);
      }
    } else if (s_aeNextState[state][column] != IPA_EDIT_NONE) {
      s_IPAddressEdit.eState = s_aeNextState[state][column];
      // A move through the table always restarts at group 0.
      s_IPAddressEdit.nPosition = 0;
      vClick(TRUE);
    }
  }
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
  return TRUE;
}

// ------------------------------------------------------------ confirmations

void T_STARTUP_EDIT_vConfirmationSetup(const char* pcStatement, void (*pYes)(void), void (*pNo)(void)) {
  // The statement is copied, so the caller's text may be temporary; a null statement becomes
  // empty. If the font is not loaded, no lines are kept, and the dialog shows only its title and
  // buttons.
  std::lock_guard<std::recursive_mutex> hold(s_lock);
  auto* node = static_cast<STARTUP_CONF_NODE*>(H_MEMORY_pvMalloc(sizeof(STARTUP_CONF_NODE)));
  memset(node, 0, sizeof *node);
  const char* text = pcStatement != nullptr ? pcStatement : "";
  const size_t n = strlen(text);
  node->pStatement = static_cast<char*>(H_MEMORY_pvMalloc(n + 1));
  memcpy(node->pStatement, text, n + 1);
  U32 lang = 0;
  if (!H_DATABASE_bFetchU32(FCID("SLNG"), &lang)) lang = 0;
  node->nLang = lang;
  node->pYes = pYes;
  node->pNo = pNo;
  LINEOFTEXT lines[U_DIALOG_MAX_LINES];
  const FONT_DEF* font = std_16x17_font_def_ptr.load();
  const U16 found = font != nullptr ? U_DIALOG_u16ExtractTextIntoLines(node->pStatement, lines, font, CONF_LINE_WIDTH) : 0;
  // Up to U_DIALOG_MAX_LINES lines are wrapped, but only CONF_LINES are stored.
  node->nLines = (int)std::min<U32>(found, CONF_LINES);
  for (int i = 0; i < node->nLines; ++i) node->lines[i] = lines[i];
  // Only the first dialog of an empty queue registers the keys and the layer; later ones are
  // appended at the tail.
  const BOOLEAN bWasEmpty = s_pConf == nullptr ? TRUE : FALSE;
  STARTUP_CONF_NODE** tail = &s_pConf;
  while (*tail != nullptr) tail = &(*tail)->pNext;
  *tail = node;
  if (bWasEmpty) {
    vRegisterDialogKeys();
    (void)U_VIEW_bRegisterLayer(&T_STARTUP_EDIT_vRenderConf, STARTUP_CONF_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                                nullptr, nullptr);
  }
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// EXIT and West answer No, and East answers Yes. Other directions get a bad click but are still
// consumed. Non-cursor keys other than EXIT return FALSE, so they pass on to the editor.
BOOLEAN T_STARTUP_EDIT_bHandleConfKeys(const MSG_KEY_CHANGE* pKey) {
  std::lock_guard<std::recursive_mutex> hold(s_lock);
  if (s_pConf == nullptr || pKey == nullptr || pKey->state != KEY_DOWN) return FALSE;
  if (pKey->key == KEY_MASK_EXIT) {
    vAnswer(FALSE);
  } else if (pKey->key == KEY_MASK_CURSOR) {
    if (pKey->cursor == CURSOR_EAST) {
      vAnswer(TRUE);
    } else if (pKey->cursor == CURSOR_WEST) {
      vAnswer(FALSE);
    } else {
      vClick(FALSE);
    }
  } else {
    return FALSE;
  }
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
  return TRUE;
}

BOOLEAN T_STARTUP_EDIT_bActive(void) {
  std::lock_guard<std::recursive_mutex> hold(s_lock);
  return (s_eStartupEditState != STARTUP_EDIT_NONE || s_pConf != nullptr) ? TRUE : FALSE;
}

STARTUP_EDIT_STATE T_STARTUP_EDIT_eState(void) {
  std::lock_guard<std::recursive_mutex> hold(s_lock);
  return s_eStartupEditState;
}

// Returns a copy taken under the lock, so callers on another task see one consistent record.
IPA_EDIT T_STARTUP_EDIT_Record(void) {
  std::lock_guard<std::recursive_mutex> hold(s_lock);
  return s_IPAddressEdit;
}

// ------------------------------------------------------------ drawing

void T_STARTUP_EDIT_vRenderConf(BITMAP* b, const WINDOW_SPECIFICATION*) {
  const FONT_DEF* font = std_16x17_font_def_ptr.load();
  if (b == nullptr || font == nullptr) return;
  std::lock_guard<std::recursive_mutex> hold(s_lock);
  const STARTUP_CONF_NODE* node = s_pConf;
  if (node == nullptr) return;
  U32 widest = 0;
  for (int i = 0; i < node->nLines; ++i) widest = std::max<U32>(widest, node->lines[i].u16WidthOfLine);
  const U32 title = G_STRING_u32GetWidth(font, "Confirm:");
  // The width is the larger of the widest line plus 20 and the title plus two icon widths plus 16.
  // Two lines give a height of 24*2+78 = 126.
  const U32 width = std::max<U32>(widest + 20, title + 2 * (U32)confirm_icon.nWidth + 16);
  const U32 height = 24 * (U32)node->nLines + 78;
  const S32 left = ((S32)b->pixels_wide - (S32)width) / 2;
  // y grows upward here: top is bottom plus height, and the box is centred on the bitmap.
  const S32 bottom = ((S32)b->pixels_high - (S32)height) / 2;
  const S32 top = bottom + (S32)height;
  G_BOX_vDrawRounded(b, colour(67), POINT{(PIXEL)left, (PIXEL)bottom}, width, height, 5);
  G_BOX_vDrawRounded(b, colour(67), POINT{(PIXEL)(left + 1), (PIXEL)(bottom + 1)}, width - 2, height - 2, 3);
  G_BOX_vDrawRoundedFilled(b, colour(71), POINT{(PIXEL)(left + 2), (PIXEL)(bottom + 2)}, width - 4, height - 4, 3);
  // The separator 36 pixels below the top divides the title band from the statement.
  G_LINE_vDraw(b, colour(67), POINT{(PIXEL)left, (PIXEL)(top - 36)},
               POINT{(PIXEL)(left + (S32)width - 1), (PIXEL)(top - 36)});
  const S32 titleX = left + ((S32)width - (S32)title) / 2;
  G_ICON_vPut(b, &confirm_icon, POINT{(PIXEL)(titleX - 6 - confirm_icon.nWidth), (PIXEL)(top - 34)});
  vText(b, colour(68), font, titleX, top - 28, "Confirm:");
  for (int i = 0; i < node->nLines; ++i) {
    char line[100];
    // A wrapped line is a start pointer and a count, not a terminated string. It is copied into a
    // terminated buffer and truncated at 99 characters.
    const size_t n = std::min<size_t>(node->lines[i].u8NumberOfCharsInLine, sizeof line - 1);
    memcpy(line, node->lines[i].pcStartOfText, n);
    line[n] = '\0';
    vText(b, colour(68), font, left + 10, top - 60 - 24 * i, line);
  }
  // No sits on the left under a left arrow and Yes on the right under a right arrow, matching the
  // West and East keys.
  U_MENU_vDrawArrowLeft(b, POINT{(PIXEL)(left + 23), (PIXEL)(bottom + 5)}, 26, colour(68));
  vText(b, colour(68), font, left + 23 + 26 + 8, bottom + 9, "No");
  U_MENU_vDrawArrowRight(b, POINT{(PIXEL)(left + (S32)width - 24 - 26), (PIXEL)(bottom + 5)}, 26, colour(68));
  const U32 yes = G_STRING_u32GetWidth(font, "Yes");
  vText(b, colour(68), font, left + (S32)width - 24 - 26 - 4 - (S32)yes, bottom + 9, "Yes");
}

void T_STARTUP_EDIT_vRenderIPAddressSetup(BITMAP* b, const WINDOW_SPECIFICATION*) {
  const FONT_DEF* font = std_16x17_font_def_ptr.load();
  if (b == nullptr || font == nullptr) return;
  std::lock_guard<std::recursive_mutex> hold(s_lock);
  if (s_eStartupEditState == STARTUP_EDIT_NONE) return;
  const IPA_EDIT& e = s_IPAddressEdit;
  const COLOR fill = colour(128), frame = colour(130), ink = colour(131);
  // Fixed layout with y upward. The rows' value boxes sit at boxY = 375 - 66*i, that is 375, 309,
  // 243 and 177, and the Save button sits at 96.
  constexpr S32 LEFT = 220, BOTTOM = 80, WIDTH = 362, HEIGHT = 402, TITLE = 50;
  constexpr S32 TOP = BOTTOM + HEIGHT;
  constexpr S32 VALUE_X = LEFT + WIDTH - 212 - 14, VALUE_W = 212, VALUE_H = 27;
  G_BOX_vDrawRoundedFilled(b, fill, POINT{LEFT, BOTTOM}, WIDTH, HEIGHT, 6);
  G_BOX_vDrawRounded(b, frame, POINT{LEFT, BOTTOM}, WIDTH, HEIGHT, 6);
  G_BOX_vDrawRounded(b, frame, POINT{LEFT + 4, TOP - TITLE}, WIDTH - 8, TITLE - 4, 4);
  const char* title = "IP Address Setup";
  vText(b, ink, font, LEFT + (WIDTH - (S32)G_STRING_u32GetWidth(font, title)) / 2, TOP - TITLE + 17, title);

  struct ROW {
    const char* label1;
    const char* label2;
    IPA_EDIT_STATE field;
    const char* value;
  };
  const ROW rows[] = {{"Mode", nullptr, IPA_EDIT_MODE, e.nMode != 0 ? "Dynamic" : "Static"},
                      {"Address", nullptr, IPA_EDIT_ADDR, e.sIPAddress},
                      {"Subnet", "Mask", IPA_EDIT_MASK, e.sSubnetMask},
                      {"Default", "Gateway", IPA_EDIT_GATE, e.sDefaultGateway}};
  for (int i = 0; i < 4; ++i) {
    const ROW& row = rows[i];
    const S32 boxY = TOP - TITLE - 30 - VALUE_H - 66 * i;
    const bool bAddressRow = i > 0;
    // In dynamic mode the address rows are drawn in the frame colour and never show a selection.
    const bool bSelectable = !bAddressRow || e.nMode == 0;
    const bool bField = bSelectable && e.eState == row.field;
    // The value state of a row is its field state plus one. It fills the value box and inverts the
    // text colour.
    const bool bValue = bSelectable && e.eState == row.field + 1;
    if (bField) {
      G_BOX_vDrawRounded(b, ink, POINT{LEFT + 8, boxY - 8}, 100, VALUE_H + 16, 4);
      U_MENU_vDrawArrowRight(b, POINT{LEFT + 112, boxY + 4}, 18, ink);
    }
    if (row.label2 == nullptr) {
      vText(b, ink, font, LEFT + 14, boxY + 8, row.label1);
    } else {
      vText(b, ink, font, LEFT + 14, boxY + 15, row.label1);
      vText(b, ink, font, LEFT + 14, boxY - 3, row.label2);
    }
    const COLOR valueInk = bValue ? fill : (bSelectable ? ink : frame);
    if (bValue) G_BOX_vDrawRoundedFilled(b, frame, POINT{VALUE_X, boxY}, VALUE_W, VALUE_H, 3);
    G_BOX_vDrawRounded(b, frame, POINT{VALUE_X, boxY}, VALUE_W, VALUE_H, 3);
    const S32 textX = VALUE_X + (VALUE_W - (S32)G_STRING_u32GetWidth(font, row.value)) / 2;
    vText(b, valueInk, font, textX, boxY + 8, row.value);
    if (bValue && bAddressRow && e.nPosition >= 0 && e.nPosition + 3 <= (S32)strlen(row.value)) {
      char prefix[IPA_TEXT] = {}, group[4] = {};
      memcpy(prefix, row.value, (size_t)e.nPosition);
      memcpy(group, row.value + e.nPosition, 3);
      const S32 groupX = textX + (S32)G_STRING_u32GetWidth(font, prefix);
      const S32 groupW = (S32)G_STRING_u32GetWidth(font, group);
      G_BOX_vDraw(b, fill, POINT{(PIXEL)(groupX - 2), (PIXEL)(boxY + 2)}, (U32)(groupW + 4), VALUE_H - 4);
      const S32 arrowX = groupX + (groupW - 13) / 2;
      U_MENU_vDrawArrowUp(b, POINT{(PIXEL)arrowX, (PIXEL)(boxY + VALUE_H + 2)}, 14, ink);
      U_MENU_vDrawArrowDown(b, POINT{(PIXEL)arrowX, (PIXEL)(boxY - 3)}, 14, ink);
    }
  }
  // The save button.
  const S32 saveY = BOTTOM + 16;
  // Selected Save is filled, with an arrow on its left and its label in the fill colour.
  const bool bSave = e.eState == IPA_EDIT_SAVE;
  if (bSave) G_BOX_vDrawRoundedFilled(b, frame, POINT{LEFT + (WIDTH - 120) / 2, saveY}, 120, 32, 4);
  G_BOX_vDrawRounded(b, ink, POINT{LEFT + (WIDTH - 120) / 2, saveY}, 120, 32, 4);
  if (bSave) U_MENU_vDrawArrowRight(b, POINT{LEFT + (WIDTH - 120) / 2 - 24, saveY + 6}, 18, ink);
  vText(b, bSave ? fill : ink, font, LEFT + (WIDTH - (S32)G_STRING_u32GetWidth(font, "Save")) / 2, saveY + 10, "Save");
}
