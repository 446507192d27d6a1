// What the sharing task's modules share around its runs: the two locks
// they take, the run's record, the local flag values, the advance that
// starts from the first slot, and the steps that the runs' reply tables
// name (all on the sharing task's thread).
#pragma once

#include "source/base/types.h"
#include "source/lsvc/lsvc.h"
#include "source/unitlink/t_gateway_nav_task.h"

namespace gwnav {

// The store's tables change under other tasks: searched and copied while
// one of these is held (RES_NAV_DATA).
class NavData {
 public:
  NavData() { (void)L_MUTEX_LockWait(RES_NAV_DATA); }
  ~NavData() { (void)L_MUTEX_Unlock(RES_NAV_DATA); }
  NavData(const NavData&) = delete;
  NavData& operator=(const NavData&) = delete;
};

// The sharing screens' state, menu lines and figures (RES_CONJUNX): set by
// the sharing task, read by the view task's drawing.
class Conjunx {
 public:
  Conjunx() { (void)L_MUTEX_LockWait(RES_CONJUNX); }
  ~Conjunx() { (void)L_MUTEX_Unlock(RES_CONJUNX); }
  Conjunx(const Conjunx&) = delete;
  Conjunx& operator=(const Conjunx&) = delete;
};

// The run under way (null between runs).
inline CONJUNX_SYNC_DATA* Run() { return s_ptConjunxSync; }

// An advance from this position starts at slot 0.
constexpr U16 NEXT_FROM_START = 0xFFFF;
// Local flag lists, by local slot.
constexpr U8 FLAG_NONE = 0, FLAG_WRITE = 1, FLAG_REMOVE = 2, FLAG_SETTLED = 4, FLAG_UNMATCHED = 8;

// A reply's follow-on in a timed mode: the next item on the next tick.
void T_GATEWAY_NAV_vSignalNextSync(U32);
// A reply's error step: the run fails.
void vSyncFailedStep(U32);
// The message of s_tRouteWrite in hand, written at u16Base plus its number
// with the reply code u32Code.
void vWriteRouteMessage(U16 u16Base, U32 u32Code);
// A route message answered: the next one, or after the trailer the next
// item on the next tick.
void vNextRouteMessage(U16 u16Base, U32 u32Code);

}  // namespace gwnav
