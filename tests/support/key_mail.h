// A key change as the keyboard task mails it to a task that registered
// for the key: a new H_MEMORY message, disposed of by its receiver.
#pragma once

#include "source/base/cmd_id.h"
#include "source/common/key_types.h"
#include "source/lsvc/lsvc.h"

inline MSG_KEY_CHANGE* TEST_pKeyChange(U32 key, KEY_STATE state, CURSOR_POSITION cursor = CURSOR_UP, U32 count = 1) {
  auto* m = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_KEY_CHANGE)));
  m->Header.Cmd = CMD_ID_KEY_CHANGE;
  m->key = key;
  m->state = state;
  m->count = count;
  m->cursor = cursor;
  return m;
}
