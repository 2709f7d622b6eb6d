// The statistics block that listeners and transports count into: fifteen counters under one lock.
#include <windows.h>

#include "remote/smi.h"

SMI_STATISTICS::SMI_STATISTICS() : counters{} { InitializeCriticalSection(&lock_); }
SMI_STATISTICS::~SMI_STATISTICS() { DeleteCriticalSection(&lock_); }
void SMI_STATISTICS::Lock() { EnterCriticalSection(&lock_); }
void SMI_STATISTICS::Unlock() { LeaveCriticalSection(&lock_); }

void SMI_STATISTICS::Add(int n, unsigned long amount)
{
    if (n < 1 || n > 15)
        return;
    Lock();
    counters[n - 1] += amount;
    Unlock();
}

unsigned long SMI_STATISTICS::Get(int n)
{
    if (n < 1 || n > 15)
        return 0;
    Lock();
    const unsigned long value = counters[n - 1];
    Unlock();
    return value;
}

bool SMI_STATISTICS::AddBelow(int n, unsigned long limit)
{
    if (n < 1 || n > 15)
        return false;
    Lock();
    const bool room = counters[n - 1] < limit;
    if (room)
        ++counters[n - 1];
    Unlock();
    return room;
}

void SMI_STATISTICS::Subtract(int n)
{
    if (n < 1 || n > 15)
        return;
    Lock();
    --counters[n - 1];
    Unlock();
}
