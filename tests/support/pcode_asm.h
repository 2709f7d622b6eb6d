// Test support for the interpreter: a session fixture with an in-memory group, the p-code
// assembler that turns a short listing into a routine's p-code block, and the run harness that
// executes a block the way routine execution does and hands back its return value.
//
// The listing syntax and its checks are the test library builder's (tests/support/qwlib/
// assembler.h, the one listing parser): mnemonics and operand counts come from the runtime's
// opcode table, a mistake throws std::invalid_argument naming the line. Here, constants
// (double(2.5), string(abc), dec(12.50), longlong(-5)) go into the session's current group
// through ob_set_const, and the operand is the 32-bit index it answered.
//
// Relies on the builder's assembler, the interpreter's front door and the constant pools.
#ifndef QW_TESTS_SUPPORT_PCODE_ASM_H
#define QW_TESTS_SUPPORT_PCODE_ASM_H

#include <memory>
#include <string>
#include <vector>

#include "interpreter/interpreter.h"

namespace qwt {

// Entries added to the assembled stack depth (the builder's margin).
constexpr unsigned kDepthMargin = 2;
constexpr unsigned short kTestGroupId = 1;
constexpr const char* kTestLibrary = "qwtest.qwd";

// A session of its own: storage context, trace channel writing to a file, and a current group
// with a constant pool, registered as group kTestGroupId of library kTestLibrary. The channel
// starts inactive; enable levels with trace().
class TestSession {
public:
    TestSession();
    ~TestSession();
    TestSession(const TestSession&) = delete;
    TestSession& operator=(const TestSession&) = delete;

    obthis* get() const { return s_; }
    operator obthis*() const { return s_; }
    // The test group while the session still holds it; null once it went (a library list that
    // does not name kTestLibrary removes it and frees its record).
    OB_GROUP* group() const;

    // Turns the channel on with these levels (line headers off).
    void trace(std::initializer_list<int> levels);
    // Everything the channel wrote so far.
    std::string trace_text() const;

private:
    qwstg_context* storage_ = nullptr;
    sh_dbg_channel* channel_ = nullptr;
    obthis* s_ = nullptr;
    OB_GROUP* group_ = nullptr;
    std::string trace_file_;
};

// An assembled routine: its code, line table and p-code block (which points into them). The block
// lies in storage of the test support's own that outlives every session, as a library's blocks lie
// in their group's storage, so that the engine keeps its decoded form there; both go with the
// routine.
class Routine {
public:
    Routine();
    ~Routine();
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    OB_PCODE_BLK* block() { return block_; }
    size_t bytes() const { return code_.size() * 2; }
    const std::vector<unsigned short>& words() const { return code_; }
    // The largest running sum of the stack effects along the code, before the margin.
    long max_depth() const { return max_depth_; }

private:
    friend std::unique_ptr<Routine> assemble(obthis* s, const std::string& listing, unsigned margin);
    std::vector<unsigned short> code_;
    std::vector<OB_LINE_ENTRY> lines_;
    OB_PCODE_BLK* block_;
    long max_depth_ = 0;
};

// Assembles a listing; constants go into the session's current group.
std::unique_ptr<Routine> assemble(obthis* s, const std::string& listing, unsigned margin = kDepthMargin);

// What a run handed back: the engine's answer and a copy of the returned slot. in_buffer tells
// that the slot's data word addressed its own buffer (double, longlong and decimal results); the
// typed readers then read the copy's buffer.
struct RunResult {
    unsigned long code = 0;
    bool has_slot = false;
    bool in_buffer = false;
    OT_RETURN_VAL slot = {};
    unsigned short group_id = 0;

    const OT_DATA_NODE& node() const { return slot.node; }
    bool is_null() const { return (slot.node.flags & OT_FLAG_NULL) != 0; }
    long as_long() const { return static_cast<long>(slot.node.data); }
    short as_int() const { return static_cast<short>(slot.node.data & 0xFFFF); }
    double as_double() const;
    long long as_longlong() const;
    PSH_DEC as_dec() const;
    const char* as_text() const { return reinterpret_cast<const char*>(slot.node.data); }

private:
    const void* value() const { return in_buffer ? slot.buffer : reinterpret_cast<const void*>(slot.node.data); }
};

// A routine instance whose locals are the given value nodes (in a lookup table of the routine
// instance's form), made the session's running routine for the life of the object.
class Locals {
public:
    Locals(obthis* s, std::initializer_list<OT_DATA_NODE> nodes);
    ~Locals();
    Locals(const Locals&) = delete;
    Locals& operator=(const Locals&) = delete;
    OT_DATA_NODE& operator[](size_t i) { return *reinterpret_cast<OT_DATA_NODE*>(&entries_[i].data); }

private:
    obthis* s_;
    OB_ROUTINE_INST* saved_;
    std::vector<OB_LOOKUP_ENTRY> entries_;
    OB_LOOKUP lookup_ = {};
    OB_ROUTINE_INST inst_ = {};
};
constexpr OT_DATA_NODE kNullLongLocal = {0, OT_FLAGS_INLINE32 | OT_FLAG_NULL, OT_TYPE_LONG};

// The two loops the engine's speed is measured by, over locals 0 (s) and 1 (i), ending with s
// (the integer loop, s = s + i mod 7 for i = 1 to n) or len(s) (the string loop, s = s + "x",
// emptied whenever its length reaches 100) on the stack as the routine's value.
std::string integer_loop_listing(long n);
std::string string_loop_listing(long n);
// The same sum over int-typed values, with locals 0 (s) and 1 (i) long and local 2 (k) an int:
// k = k + 1, back to 0 past 6 (so k is i mod 7), added to s for i = 1 to n; s is the value.
std::string int_loop_listing(long n);

// Runs a block as routine execution does: a current-instance record around rt_execute_pcode, then
// the return value taken from the slot the call leaves.
RunResult run(obthis* s, OB_PCODE_BLK* block, OB_CLASS_ENTRY* class_entry = nullptr);

// Assembles and runs in one step.
RunResult run(obthis* s, const std::string& listing);
// The same through the engine's debug loop, which runs every instruction by its handler, where the
// fast loop runs the commonest ones from their inline bodies: a listing must give the same result
// both ways.
RunResult run_by_handlers(obthis* s, const std::string& listing);

}  // namespace qwt

#endif
