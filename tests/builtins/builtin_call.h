// The fixture of the built-in tests: a test session whose raised runtime errors are recorded (no
// exception object, no box), argument nodes of every kind made in the session's storage, and the
// call of a built-in the way the interpreter makes it.
#ifndef QW_TESTS_BUILTINS_BUILTIN_CALL_H
#define QW_TESTS_BUILTINS_BUILTIN_CALL_H

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "builtins/values/builtins.h"
#include "foundation/mbcs_internal.h"
#include "tests/support/pcode_asm.h"
#include "tests/support/box_answer.h"

namespace qwt {

using Builtin = long(QWAPI*)(obthis*, unsigned long);

// Calls a built-in as the interpreter does: on the object (null for a global function), with the
// arguments (count = their number unless given); answers the return slot, and the built-in's
// answer in *answer (1 expected when not asked for).
OT_RETURN_VAL call_builtin(obthis* s, Builtin builtin, std::vector<OT_DATA_NODE> args, OB_RTINST* object = nullptr,
                           long* answer = nullptr, long count = -1);

// While it lives: the runtime errors raised are recorded (no exception object, no box); made
// after the session, which installs the runtime's own rows.
class ErrorRecorder {
public:
    ErrorRecorder();
    ~ErrorRecorder();
    ErrorRecorder(const ErrorRecorder&) = delete;
    ErrorRecorder& operator=(const ErrorRecorder&) = delete;

    // The numbers of the errors raised since the last call (as scripts see them), then forgotten.
    std::vector<long> take_errors();
    // The text of the last error raised.
    std::string last_error_text() const;

private:
    RT_HOOKS saved_hooks_;
};

// Answers every message box while it lives.
using BoxHook = qwt::BoxAnswer;

class BuiltinTest : public ::testing::Test {
public:

    obthis* s() const { return session_.get(); }

    // Argument nodes; the data held apart is the session's, as the interpreter hands it over.
    OT_DATA_NODE null_of(unsigned short type) const;
    OT_DATA_NODE int_(long v) const { return {static_cast<unsigned short>(v), OT_FLAGS_INLINE16, OT_TYPE_INT}; }
    OT_DATA_NODE uint_(unsigned long v) const { return {static_cast<unsigned short>(v), OT_FLAGS_INLINE16, OT_TYPE_UINT}; }
    OT_DATA_NODE long_(long v) const { return {static_cast<unsigned long>(v), OT_FLAGS_INLINE32, OT_TYPE_LONG}; }
    OT_DATA_NODE ulong_(unsigned long v) const { return {v, OT_FLAGS_INLINE32, OT_TYPE_ULONG}; }
    OT_DATA_NODE bool_(bool v) const { return {v ? 1ul : 0ul, OT_FLAGS_INLINE16, OT_TYPE_BOOL}; }
    OT_DATA_NODE real_(float v) const;
    OT_DATA_NODE double_(double v) const;
    OT_DATA_NODE longlong_(long long v) const;
    OT_DATA_NODE dec_(const char* text) const;
    OT_DATA_NODE string_(const std::string& text) const;
    OT_DATA_NODE blob_(const std::string& bytes) const;
    OT_DATA_NODE time_(unsigned short type, int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                       long usec = 0) const;

    // Calls the built-in with the arguments (count = their number unless given) and answers its
    // return slot; the answer of the built-in goes to *answer (1 expected when not asked for).
    OT_RETURN_VAL call(Builtin builtin, std::vector<OT_DATA_NODE> args, long* answer = nullptr, long count = -1);

    // What a returned slot holds.
    static bool is_null(const OT_RETURN_VAL& r) { return (r.node.flags & OT_FLAG_NULL) != 0; }
    static std::string text(const OT_RETURN_VAL& r);
    static short as_int(const OT_RETURN_VAL& r) { return static_cast<short>(r.node.data & 0xFFFF); }
    static long as_long(const OT_RETURN_VAL& r) { return static_cast<long>(r.node.data); }
    static std::string blob(const OT_RETURN_VAL& r);  // the bytes behind the count
    static double as_double(const OT_RETURN_VAL& r);
    static long long as_longlong(const OT_RETURN_VAL& r);
    static float as_real(const OT_RETURN_VAL& r);
    static std::string dec_text(const OT_RETURN_VAL& r);
    static PSH_TIME as_time(const OT_RETURN_VAL& r);

    std::vector<long> take_errors() { return errors_.take_errors(); }
    std::string last_error_text() const { return errors_.last_error_text(); }

    BoxHook box_;  // before the session and after it
    TestSession session_;
    ErrorRecorder errors_;  // the session installs its own rows first
};

// A fixture run under the double-byte code page 932 (skipped where the process cannot run it),
// with the process's own code page put back afterwards.
template <typename Base>
class DoubleByte : public Base {
protected:
    void SetUp() override
    {
        qw::mbcs::set_codepage(932);
        if (!IsDBCS())
            GTEST_SKIP() << "code page 932 is not available";
    }
    void TearDown() override { qw::mbcs::set_codepage(0); }
};

}  // namespace qwt

#endif
