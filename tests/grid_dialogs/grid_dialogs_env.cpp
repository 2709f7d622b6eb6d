// The test environment of the dialog tests: qwrfeng's wiring and the engine's window classes,
// registered once for the program as the DLL does when it loads.
#include <gtest/gtest.h>
#include "dlls/qwrfeng/wiring.h"
#include "grid/view/view.h"

namespace {

class Environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        qw::qwrfeng::install_wiring();
        ASSERT_EQ(rfEngineInit(GetModuleHandleA(nullptr)), 1);
    }
    void TearDown() override { rfEngineTerm(); }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);

} // namespace
