// A service of the service manager for the remote tests and benchmarks: the interface query that
// finds nothing and the reference count whose last release deletes it, a service that tells its
// connection to close when notified, is always idle and takes no trace. A test's service adds its
// ProcessRequest (and whatever else it counts).
#ifndef QW_TESTS_SUPPORT_SMI_SERVICE_H
#define QW_TESTS_SUPPORT_SMI_SERVICE_H

#include <windows.h>

#include "remote/remote.h"

namespace qwt {

class CountedSmiService : public SMI_SERVICE {
public:
    explicit CountedSmiService(SMI_CONNECTION* c) : c_(c) {}
    long QueryInterface(const void*, void**) override { return SMI_E_NOINTERFACE; }
    unsigned long AddRef() override { return static_cast<unsigned long>(InterlockedIncrement(&refs_)); }
    unsigned long Release() override
    {
        const long n = InterlockedDecrement(&refs_);
        if (n == 0)
            delete this;
        return static_cast<unsigned long>(n);
    }
    long ConnectionLost(int) override { return 0; }
    long Notify(long) override { return c_->Disconnect(); }
    int IdleExpired(long) override { return 1; }
    long SetTrace(SMI_TRACE*) override { return 0; }

protected:
    SMI_CONNECTION* c_;

private:
    volatile long refs_ = 1;
};

}  // namespace qwt

#endif
