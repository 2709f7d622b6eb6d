// The fixture of the system built-in tests: a built-in test session with its window-layer record,
// a by-reference variable, and a top-level window of the test whose procedure records what it got.
#ifndef QW_TESTS_BUILTINS_SYSTEM_SYSTEM_FIXTURE_H
#define QW_TESTS_BUILTINS_SYSTEM_SYSTEM_FIXTURE_H

#include <memory>
#include <string>
#include <vector>

#include "builtins/system/system_builtins.h"
#include "tests/builtins/builtin_call.h"
#include "windows/windowlayer.h"

namespace qwt {

struct Variable {
    OT_DATA_NODE node;
    OT_REFPAK* pack;
};

class SystemBuiltins : public BuiltinTest {
protected:
    void SetUp() override;
    void TearDown() override;

    FN_RUNTIME_REC* rec() const { return s()->window_record; }
    std::unique_ptr<Variable> variable(OT_DATA_NODE node);
    OT_DATA_NODE by_ref(const Variable& v) const;
    // A control record of the class over the window, for the object, in the active list; the
    // fixture keeps the record.
    CTLDATA* control(unsigned short class_code, HWND window, OB_RTINST* object);

private:
    std::vector<std::unique_ptr<CTLDATA>> records_;
};

// A plain top-level window of the test; its procedure answers 42 to the registered message and
// keeps a copy of the text a message's long parameter points to.
class TestWindow {
public:
    TestWindow();
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    static UINT message();  // the registered message the procedure answers
    static std::string last_text;
    static int received;
    HWND hwnd = nullptr;
};

}  // namespace qwt

#endif
