// Resource mutexes: 104 numbered locks that guard the program's shared data.
// The owner may lock a mutex again (the nesting is counted and reported as
// lsMUTEX_NESTED); only the owner can unlock it.
//
// Ownership is that of a thread, not merely of a task id: every thread
// outside the task table shares the id 70, and two such threads (the timer
// thread and a serial reader, say) must not both pass a lock as "nested".
// The owner's task id is kept for the state dump and L_MUTEX_GetOwnerTaskID.
//
// A mutex is a small record: its owner, taken and given back atomically,
// and for lockers that must wait a short-held pthread mutex with a condition
// on the monotonic clock; so timed locks follow the host clock (and the
// test clock).
#include <errno.h>

#include <atomic>

#include "source/lsvc/lsvc.h"
#include "source/platform/platform.h"

// Under the thread checker the resource mutexes are announced as locks, so
// that it sees their order (and reports two tasks taking two of them in
// opposite orders) as well as their hand-over.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define L_MUTEX_ANNOTATE 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define L_MUTEX_ANNOTATE 1
#endif
#ifdef L_MUTEX_ANNOTATE
#include <sanitizer/tsan_interface.h>
#define ANNOTATE(call) call
constexpr unsigned kTryFlag = __tsan_mutex_try_lock;
#else
#define ANNOTATE(call) ((void)0)
constexpr unsigned kTryFlag = 0;
#endif

namespace {

struct MUTEX_INFO {
  std::atomic<TASK> OwningTaskID{0};
  std::atomic<U32> NestLevel{0};
  pthread_mutex_t MutexStruct;  // held by a locker that waits, until it sleeps
  pthread_condattr_t MutexCondAttr;
  pthread_cond_t MutexCond;
  std::atomic<U64> OwningThread{0};  // 0 when free
  std::atomic<U32> Waiters{0};
};

struct MUTEX_TABLE {
  MUTEX_INFO res[nres + 1];  // index 0 unused
  MUTEX_TABLE() {
    for (auto& r : res) {
      pthread_mutex_init(&r.MutexStruct, nullptr);
      pthread_condattr_init(&r.MutexCondAttr);
      pthread_condattr_setclock(&r.MutexCondAttr, CLOCK_MONOTONIC);
      pthread_cond_init(&r.MutexCond, &r.MutexCondAttr);
    }
  }
};

// Created on the first use of any mutex operation.
MUTEX_TABLE& s_table() {
  static MUTEX_TABLE table;
  return table;
}

// A number that names the calling thread for as long as the process lives.
U64 s_u64MyThread() {
  static std::atomic<U64> s_next{1};
  thread_local U64 t_me = s_next.fetch_add(1, std::memory_order_relaxed);
  return t_me;
}

bool s_bValid(MUTEX m) { return m >= 1 && m <= nres; }

enum LOCK_MODE { LOCK_TRY, LOCK_WAIT, LOCK_UNTIL };

// Ownership is taken with one compare-and-swap of the owner from 0 to the
// calling thread, so a mutex nobody holds costs no more than that; the
// record's own mutex and condition serve only the lockers that must wait.
// A waiter counts itself before it tries again and the owner clears the
// owner before it reads the count (both in one total order), so either the
// waiter takes the mutex or the owner sees it and wakes it (under the
// record's mutex, which the waiter holds until it sleeps).
bool s_bTake(MUTEX_INFO* r, U64 me) {
  U64 free = 0;
  return r->OwningThread.compare_exchange_strong(free, me, std::memory_order_seq_cst);
}

S32 s_nLock(MUTEX m, LOCK_MODE mode, const struct timespec* deadline) {
  if (!s_bValid(m)) return -lsMUTEX_INVALID;
  MUTEX_INFO* r = &s_table().res[m];
  const U64 me = s_u64MyThread();
  if (r->OwningThread.load(std::memory_order_relaxed) == me) {
    // Only the owner itself touches the nesting while it holds the mutex.
    r->NestLevel.store(r->NestLevel.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return -lsMUTEX_NESTED;
  }
  const unsigned flags = mode == LOCK_WAIT ? 0u : kTryFlag;
  (void)flags;
  ANNOTATE(__tsan_mutex_pre_lock(r, flags));
  if (!s_bTake(r, me)) {
    if (mode == LOCK_TRY) {
      ANNOTATE(__tsan_mutex_post_lock(r, flags | __tsan_mutex_try_lock_failed, 0));
      return -lsMUTEX_BUSY;
    }
    pthread_mutex_lock(&r->MutexStruct);
    r->Waiters.fetch_add(1, std::memory_order_seq_cst);
    while (!s_bTake(r, me)) {
      L_TASK_Deactivate();
      const int rc = mode == LOCK_UNTIL ? PLATFORM_nCondTimedWait(&r->MutexCond, &r->MutexStruct, deadline)
                                        : pthread_cond_wait(&r->MutexCond, &r->MutexStruct);
      L_TASK_Activate();
      if (rc == ETIMEDOUT && !s_bTake(r, me)) {
        r->Waiters.fetch_sub(1, std::memory_order_seq_cst);
        pthread_mutex_unlock(&r->MutexStruct);
        ANNOTATE(__tsan_mutex_post_lock(r, flags | __tsan_mutex_try_lock_failed, 0));
        return -lsMUTEX_BUSY;
      }
      if (rc == ETIMEDOUT) break;
    }
    r->Waiters.fetch_sub(1, std::memory_order_seq_cst);
    pthread_mutex_unlock(&r->MutexStruct);
  }
  r->OwningTaskID.store(L_TASK_GetMyID(), std::memory_order_relaxed);
  r->NestLevel.store(1, std::memory_order_relaxed);
  ANNOTATE(__tsan_mutex_post_lock(r, flags, 0));
  return lsSUCCESS;
}

}  // namespace

const char* get_mutex_name(MUTEX m) {
  if (m < 0 || m > nres) return "INVALID";
  return str_mutexes[m];
}

S32 L_MUTEX_LockWait(MUTEX m) { return s_nLock(m, LOCK_WAIT, nullptr); }

S32 L_MUTEX_Lock(MUTEX m) { return s_nLock(m, LOCK_TRY, nullptr); }

S32 L_MUTEX_LockTime(MUTEX m, U32 ticks) {
  struct timespec deadline;
  L_CLOCK_PrepTimeoutTicks(&deadline, ticks);
  return s_nLock(m, LOCK_UNTIL, &deadline);
}

S32 L_MUTEX_Unlock(MUTEX m) {
  if (!s_bValid(m)) return -lsMUTEX_INVALID;
  MUTEX_INFO* r = &s_table().res[m];
  if (r->OwningThread.load(std::memory_order_relaxed) != s_u64MyThread()) return -lsMUTEX_BUSY;
  // Only the owner touches the nesting: a plain read and write, no locked
  // instruction, on the path of every unlock.
  const U32 nest = r->NestLevel.load(std::memory_order_relaxed);
  r->NestLevel.store(nest - 1, std::memory_order_relaxed);
  if (nest > 1) return -lsMUTEX_NESTED;
  ANNOTATE(__tsan_mutex_pre_unlock(r, 0));
  // The task id goes first: once the owner is cleared another thread may
  // take the mutex and write its own.
  r->OwningTaskID.store(0, std::memory_order_relaxed);
  r->OwningThread.store(0, std::memory_order_seq_cst);
  if (r->Waiters.load(std::memory_order_seq_cst) != 0) {
    pthread_mutex_lock(&r->MutexStruct);
    pthread_cond_signal(&r->MutexCond);
    pthread_mutex_unlock(&r->MutexStruct);
  }
  ANNOTATE(__tsan_mutex_post_unlock(r, 0));
  return lsSUCCESS;
}

TASK L_MUTEX_GetOwnerTaskID(MUTEX m) {
  if (!s_bValid(m)) return -lsMUTEX_INVALID;
  return s_table().res[m].OwningTaskID.load(std::memory_order_relaxed);
}

void L_MUTEX_Debug(void) {
  MUTEX_TABLE& table = s_table();
  log_me("mutex information (%d total)", nres);
  for (MUTEX m = 1; m <= nres; ++m) {
    MUTEX_INFO* r = &table.res[m];
    const TASK owner = r->OwningTaskID.load(std::memory_order_relaxed);
    const bool held = r->OwningThread.load(std::memory_order_relaxed) != 0;
    // Lock word as a plain mutex would show it: 0 free, 1 held, 2 held with waiters.
    const int lockword = !held ? 0 : (r->Waiters.load(std::memory_order_relaxed) ? 2 : 1);
    log_me("  %02d %s: task #%d (%s) nest %d mutex.lock %d", m, get_mutex_name(m), owner,
           get_task_name(owner), (int)r->NestLevel.load(std::memory_order_relaxed), lockword);
  }
}

// ---------------------------------------------------------------- BOOLEAN wrappers
BOOLEAN MUTEX_bLock(const MUTEX* m) { return (m && L_MUTEX_LockWait(*m) == lsSUCCESS) ? TRUE : FALSE; }

BOOLEAN MUTEX_bUnlock(const MUTEX* m) { return (m && L_MUTEX_Unlock(*m) == lsSUCCESS) ? TRUE : FALSE; }

// TRUE when the caller holds the mutex afterwards (outermost or nested).
BOOLEAN MUTEX_bTryLock(const MUTEX* m) {
  if (!m) return FALSE;
  S32 rc = L_MUTEX_Lock(*m);
  return (rc == lsSUCCESS || rc == -lsMUTEX_NESTED) ? TRUE : FALSE;
}

BOOLEAN MUTEX_bInit(MUTEX* m, BOOLEAN recursive) {
  (void)m;
  (void)recursive;
  return TRUE;
}

BOOLEAN MUTEX_bDestroy(MUTEX* m) {
  (void)m;
  return TRUE;
}
