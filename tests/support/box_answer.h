// While an object of this class lives, every message box of the foundation's box hook is answered
// with OK at once, so that no test waits on one; the hook set before comes back when it goes. A
// fixture holds one as its first base or member: set before the session is made, restored after
// the session has ended.
#ifndef QW_TESTS_SUPPORT_BOX_ANSWER_H
#define QW_TESTS_SUPPORT_BOX_ANSWER_H

#include <windows.h>

#include "foundation/process.h"

namespace qwt {

class BoxAnswer {
public:
    BoxAnswer() : saved_(osSetMessageBoxHook(answer)) {}
    ~BoxAnswer() { osSetMessageBoxHook(saved_); }
    BoxAnswer(const BoxAnswer&) = delete;
    BoxAnswer& operator=(const BoxAnswer&) = delete;

private:
    static int QWAPI answer(const char*, const char*, unsigned int) { return IDOK; }
    OS_MESSAGEBOX_HOOK saved_;
};

}  // namespace qwt

#endif
