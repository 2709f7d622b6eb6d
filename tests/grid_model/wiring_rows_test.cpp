// qwrfeng's wiring fills every required row of the object model's table of upward calls (a row an
// owner marks required but forgets to fill in the wiring file is caught here, not in a compile).
#include <gtest/gtest.h>

#include <string>

#include "dlls/qwrfeng/wiring.h"
#include "grid/model/hooks.h"

namespace {

TEST(QwrfengWiring, FillsEveryRequiredRowOfTheModelTable)
{
    const RF_MODEL_HOOKS saved = rfModelExchangeHooks({});
    qw::qwrfeng::install_wiring();
    std::string missing;
    RF_MODEL_HOOKS::each_row([&](const char* name, qw::foundation::HookNeed need, auto row) {
        if (need == qw::foundation::HookNeed::required && !(rfModelHooks().*row))
            missing += std::string(missing.empty() ? "" : " ") + name;
    });
    EXPECT_EQ(missing, "");
    rfModelExchangeHooks(saved);
}

}  // namespace
