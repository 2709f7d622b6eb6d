// The fuzz driver's view of a reader of outside input: its name, the valid inputs its mutations
// start from, and one call of its export over an input. The driver (driver.cpp) places each input
// at the end of a committed page followed by a no-access page, runs the call on a worker thread
// with a time limit, and counts the shared heap's blocks around a batch run twice.
#ifndef QW_TESTS_FUZZ_FUZZ_H
#define QW_TESTS_FUZZ_FUZZ_H

#include <stddef.h>

#include <string>
#include <vector>

namespace qwfuzz {

struct Reader {
    const char* name;
    // A text reader gets its input with a terminating zero as the last byte before the no-access
    // page; a binary reader gets the bytes alone, their last byte the last before that page.
    bool text;
    // Only run when named (the driver's own test: a fault planted on purpose).
    bool planted;
    // Made once, on the worker thread, before the first input; the seeds are valid inputs.
    std::vector<std::string> (*setup)();
    void (*read)(const unsigned char* bytes, size_t size);
    // On the worker thread after the last input.
    void (*teardown)();
    // Words the mutations insert beside random bytes.
    const char* const* words;
};

const std::vector<Reader>& readers();

}  // namespace qwfuzz

#endif
