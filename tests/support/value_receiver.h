// A value receiver of the native-extension interface that keeps what it was given: whether it
// was given a value at all, a null, or the bytes of the data.
#ifndef QW_TESTS_SUPPORT_VALUE_RECEIVER_H
#define QW_TESTS_SUPPORT_VALUE_RECEIVER_H

#include <vector>

#include "sessions/extensions/extensions.h"

namespace qwt {

struct ValueRecorder : IQW_ExtValueReceiver {
    bool null = false, given = false;
    std::vector<unsigned char> data;
    void QWAPI SetNull() override { null = given = true; }
    void QWAPI SetData(long length, const void* d) override
    {
        given = true;
        data.assign(static_cast<const unsigned char*>(d), static_cast<const unsigned char*>(d) + length);
    }
};

}  // namespace qwt

#endif
