// The test environment of the grid window tests (grid_window_env.h).
#include "tests/grid_window/grid_window_env.h"

#include "dlls/qwrfeng/wiring.h"
#include "foundation/foundation.h"
#include "grid/view/view.h"
#include "ole/ole.h"

namespace gw {
namespace {

int QWAPI answerBox(const char*, const char*, unsigned int) { return IDOK; }

class Environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        saved_ = osSetMessageBoxHook(answerBox);
        // The test thread's OLE record, which lives as long as the thread, is made before a grid
        // counts the heap blocks it leaves.
        QWROI_Init();
        qw::qwrfeng::install_wiring();
        ASSERT_EQ(rfEngineInit(GetModuleHandleA(nullptr)), 1);
        wired_ = rfViewHandlers();
    }
    void TearDown() override
    {
        rfEngineTerm();
        QWROI_Term();
        osSetMessageBoxHook(saved_);
    }
    static RF_VIEW_HANDLERS wired_;

private:
    OS_MESSAGEBOX_HOOK saved_ = nullptr;
};
RF_VIEW_HANDLERS Environment::wired_{};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);

} // namespace

RF_VIEW_HANDLERS WiredHandlers() { return Environment::wired_; }

} // namespace gw
