// The task-information slots (foundation/threads.h) read and written inline, for the roads that
// switch one at every routine run: once the slots are made, a slot among the thread block's first
// 64 is the thread block's word, as rt_get_current_task_info and rt_set_current_task_info read and
// write it (the read clearing the thread's last error, as TlsGetValue's does); otherwise those two.
// For code inside qwcore, whose foundation holds the slots' indexes.
#ifndef QW_FOUNDATION_TASK_SLOTS_H
#define QW_FOUNDATION_TASK_SLOTS_H

#include <windows.h>

#include "foundation/thread_records.h"
#include "foundation/threads.h"

namespace qw::foundation {

// The TLS indexes of the session slot and the four task slots (threads.cpp), and whether they are
// made; made once, freed only with the library.
constexpr int kTaskSlotIndexes = 1 + RT_TASK_INFO_SLOTS;
extern DWORD task_slot_indexes[kTaskSlotIndexes];
extern volatile LONG task_slots_ready;

inline void* task_info(int slot)
{
    const DWORD index = task_slot_indexes[1 + slot];
    if (!task_slots_ready || index >= kThreadBlockSlots) [[unlikely]]
        return rt_get_current_task_info(slot);
    asm volatile("movl $0, %%fs:0x34" : : : "memory");  // the thread's last error
    return thread_slot_value(index);
}

inline void set_task_info(int slot, void* value)
{
    const DWORD index = task_slot_indexes[1 + slot];
    if (!task_slots_ready || index >= kThreadBlockSlots) [[unlikely]] {
        rt_set_current_task_info(slot, value);
        return;
    }
    set_thread_slot_value(index, value);
}

}  // namespace qw::foundation

#endif
