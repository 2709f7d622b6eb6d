// The fixture of the print tests: a built-in test session with its window-layer record, the fake
// print device, printers written into the profile's "devices" section for the test's length, and
// the current printer and device mode cleared before and after.
#ifndef QW_TESTS_BUILTINS_PRINT_PRINT_FIXTURE_H
#define QW_TESTS_BUILTINS_PRINT_PRINT_FIXTURE_H

#include <string>
#include <vector>

#include "builtins/print/print_builtins.h"
#include "tests/builtins/builtin_call.h"
#include "tests/support/print_device_fake.h"
#include "windows/windowlayer.h"

namespace qwt {

class PrintTest : public BuiltinTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Lists the printer with the spooler and writes its "devices" entry (driver, ports).
    void add_printer(const std::string& name, const std::string& entry);
    // The current printer text as stored.
    static std::string current();

    FakePrintDevice device_;

private:
    std::vector<std::string> written_;
};

}  // namespace qwt

#endif
