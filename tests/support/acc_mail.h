// The accessory tasks' mail as the bus link and the gateway would take it:
// tests and fuzzers that run an accessory task alone stand in for both.
#pragma once

#include "source/accessory/t_acc_comm.h"
#include "source/base/cmd_id.h"
#include "source/common/menu_types.h"
#include "source/core/h_database.h"
#include "source/startup/t_gateway.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// Takes every message waiting in `m` and frees it with the buffers it carries.
inline void TEST_vDrainAccessoryMail(MBOX m) {
  while (void* p = L_MBOX_Receive(m)) {
    const auto* g = static_cast<const GENERIC_MESSAGE*>(p);
    if (g->Cmd == CMD_ID_SEND_2_ACCESSORY) {
      auto* s = static_cast<MSG_SEND_2_ACCESSORY*>(p);
      H_MEMORY_vFree(s->pu8Receive);
      if (s->pu8Transmit != s->pu8Receive) H_MEMORY_vFree(s->pu8Transmit);
    } else if (g->Cmd == CMD_ID_GATEWAY_DATA) {
      H_MEMORY_vFree(static_cast<GATEWAY_DATA_MESSAGE*>(p)->gwdata);
    }
    H_MEMORY_vFree(p);
  }
}

// A fresh settings database whose alarm and bus-link mailboxes are `alarms`
// and `link`.
inline void TEST_vRouteAccessoryMail(MBOX link, MBOX alarms) {
  H_DATABASE_vInit();
  (void)H_DATABASE_bUpdateEverythingU32(FCID("TALR"), alarms, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingU32(FCID("TACC"), link, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
}

// One request a driver posted to the bus link, as "R start count" or
// "W start v0,v1,..", with the written values and the message itself.
struct TEST_ACC_REQUEST {
  std::string what;
  U16 start = 0, count = 0;
  std::vector<U16> values;
  MSG_SEND_2_ACCESSORY* m = nullptr;
};

// The next request waiting in `link`; FALSE when none.
inline bool TEST_bNextAccessoryRequest(MBOX link, TEST_ACC_REQUEST* r) {
  void* p = L_MBOX_Receive(link);
  if (p == nullptr) return false;
  auto* m = static_cast<MSG_SEND_2_ACCESSORY*>(p);
  const U8* t = m->pu8Transmit;
  r->start = (U16)(t[2] << 8 | t[3]);
  r->count = (U16)(t[4] << 8 | t[5]);
  r->values.clear();
  r->m = m;
  if (t[1] == 3) {
    r->what = "R " + std::to_string(r->start) + " " + std::to_string(r->count);
  } else {
    r->what = "W " + std::to_string(r->start) + " ";
    for (U16 i = 0; i < r->count; ++i) {
      r->values.push_back((U16)(t[7 + 2 * i] << 8 | t[8 + 2 * i]));
      r->what += (i ? "," : "") + std::to_string(r->values.back());
    }
  }
  return true;
}

// Fills the link's return in the request's buffer: the registers `read`
// gives for a read, the echo for a write, an exception code, or a link
// error. The caller hands the message to its driver.
inline void TEST_vFillAccessoryReply(TEST_ACC_REQUEST& r, U8 address, const std::function<U16(U16)>& read,
                                     U8 exception = 0, ACC_COMM_ERROR e = ERROR_NO_ERROR) {
  U8* b = r.m->pu8Receive;
  const U8 function = r.m->pu8Transmit[1];
  b[0] = address;
  b[1] = function;
  if (exception != 0) {
    b[1] = (U8)(function | 0x80);
    b[2] = exception;
  } else if (function == 3) {
    b[2] = (U8)(2 * r.count);
    for (U16 i = 0; i < r.count; ++i) {
      const U16 v = read((U16)(r.start + i));
      b[3 + 2 * i] = (U8)(v >> 8);
      b[4 + 2 * i] = (U8)v;
    }
  }
  r.m->error = e;
}

// Menu items sent to a stand-in of the menu task (its mailbox in key TMNU),
// taken and freed: "+name@view/side" for a quick-menu item, "+name>tab" for
// a main-menu item, "+name]sub" for a sub-menu item, "-..." for a removal.
// With pActions, an action item's function is kept by its name.
inline std::vector<std::string> TEST_MenuItems(MBOX menu, std::map<std::string, const ICON*>* pIcons = nullptr,
                                               std::map<std::string, MENU_ACTION_FUNC>* pActions = nullptr) {
  std::vector<std::string> out;
  while (void* p = L_MBOX_Receive(menu)) {
    const auto* g = (const GENERIC_MESSAGE*)p;
    if (g->Cmd == CMD_ID_REGISTER_MENU_ITEM) {
      const auto* m = (const MSG_ADD_MENU_ITEM*)p;
      if (pIcons) (*pIcons)[m->descriptor.pMenuName[0]] = m->pMenuIcon;
      if (pActions && m->descriptor.control == M_ACTION)
        (*pActions)[m->descriptor.pMenuName[0]] = m->descriptor.parameters.action.pt2Function;
      // The menus know a sub menu by its title record, not its text: an item
      // naming another record with the same text is marked.
      static std::map<std::string, DB_TEXT_RECORD> s_titles;
      if (m->pTabName) s_titles[m->descriptor.pMenuName[0]] = m->descriptor.pMenuName;
      std::string at = m->pTabName ? ">" + std::string(m->pTabName[0])
                       : m->pSubMenuName ? "]" + std::string(m->pSubMenuName[0])
                                         : "@" + std::to_string(m->view) + "/" + std::to_string(m->splitType);
      if (m->pSubMenuName) {
        const auto title = s_titles.find(m->pSubMenuName[0]);
        if (title != s_titles.end() && title->second != m->pSubMenuName) at += " (another record)";
      }
      out.push_back("+" + std::string(m->descriptor.pMenuName[0]) + at);
    } else if (g->Cmd == CMD_ID_UNREGISTER_MENU_ITEM) {
      const auto* m = (const MSG_REMOVE_MENU*)p;
      std::string at = m->pTabName ? ">" + std::string(m->pTabName[0])
                       : m->pSubMenuName ? "]" + std::string(m->pSubMenuName[0])
                                         : "@" + std::to_string(m->view) + "/" + std::to_string(m->splitType);
      out.push_back("-" + std::string(m->pMenuName[0]) + at);
    }
    H_MEMORY_vFree(p);
  }
  return out;
}
