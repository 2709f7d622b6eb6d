// A recording graph engine for the presentation tests: installed in the grid's graph table, it
// logs every call as a line of text (the engine's name and its arguments; a data item as its two
// value nodes decoded), hands out handles from 0x1000 on, can be told to fail the creation, and
// fills the rectangle a graph is shown in with a fixture colour so that pixel probes see it.
//
//     qwt::GraphRecorder engine;              // installed until it goes out of scope
//     draw();
//     EXPECT_EQ(engine.calls()[1], "SetGraphType 0x1000 0");
//
// Value nodes read "n:5", "t:A", "d:2024-01-31", "h:10:30:00", with "null" after a set null bit.
#ifndef QW_TESTS_SUPPORT_GRAPH_RECORDER_H
#define QW_TESTS_SUPPORT_GRAPH_RECORDER_H

#include <windows.h>

#include <string>
#include <vector>

#include "grid/view/view.h"

namespace qwt {

class GraphRecorder {
public:
    static constexpr COLORREF kGraphInk = RGB(0, 160, 80);

    GraphRecorder();
    ~GraphRecorder();
    GraphRecorder(const GraphRecorder&) = delete;
    GraphRecorder& operator=(const GraphRecorder&) = delete;

    const std::vector<std::string>& calls() const { return calls_; }
    void clear() { calls_.clear(); }
    // The calls whose line starts with the prefix, in order.
    std::vector<std::string> starting(const std::string& prefix) const;
    void fail_create(bool fail) { fail_create_ = fail; }
    // The display-attribute records and font heights by element id (1 to 9) of the last call.
    BGR_DISPATTR dispattr[10]{};

    static GraphRecorder* current;
    void log(std::string line) { calls_.push_back(std::move(line)); }
    bool failing() const { return fail_create_; }
    uintptr_t next_handle = 0x1000;
    long next_series = 0;
    long next_item = 0;

private:
    std::vector<std::string> calls_;
    bool fail_create_ = false;
    RF_GRAPH_ENGINE saved_{};
};

// The text of one value node as the recorder logs it.
std::string DescribeValueNode(const RF_GRAPH_VALUE_NODE& node);

}  // namespace qwt

#endif
