// A pipeline record of a session head of the test's own storage, with a callback that records
// each notification.
#ifndef QW_TESTS_PIPELINE_FIXTURE_H
#define QW_TESTS_PIPELINE_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/pipeline/pipeline.h"
#include "dlls/qwcore/wiring.h"
#include "objects/objects.h"
#include "windows/windowlayer.h"

namespace pipetest {

struct Notice {
    int kind;
    int phase;
    int read, written, in_error;
    int result;
};

/* An error grid as the engine holds it: the headings of its columns and each row's items
 * ("<null>" for a null item). */
struct GridView {
    std::vector<std::string> headings;
    std::vector<std::vector<std::string>> rows;
};
inline std::string grid_item(HWND window, long row, short column)
{
    const long length = FN_RFGetItemLength(window, row, column);
    std::string text(length > 0 ? static_cast<size_t>(length) + 1 : 1, '\0');
    if (FN_RFGetItemString(window, row, column, text.data(), static_cast<short>(text.size())) != 0)
        return "<null>";
    return text.c_str();
}
inline GridView read_grid(HWND window, int columns)
{
    GridView view;
    for (int k = 1; k <= columns; ++k) {
        const std::string request = "column_" + std::to_string(k) + "_t.text";
        char* heading = FN_RFDescribe(window, request.c_str());
        view.headings.push_back(heading ? heading : "<none>");
        FN_RFStgFree(window, heading);
    }
    const long count = static_cast<long>(SendMessageA(window, 0x528, 0, 0));
    for (long row = 1; row <= count; ++row) {
        std::vector<std::string> items;
        for (int k = 1; k <= columns; ++k)
            items.push_back(grid_item(window, row, static_cast<short>(k)));
        view.rows.push_back(items);
    }
    return view;
}

class PipelineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // the error grid and the default retrieval arguments come from the grid engine
        static const bool wired = (qw::qwcore::install_wiring(), true);
        (void)wired;
        storage = qwstg_begin(0);
        head.storage = storage;
        record = DP_RTCreatePipe(&head, &PipelineTest::notify);
        ASSERT_NE(record, nullptr);
        record->caller = this;
    }
    void TearDown() override
    {
        if (record != nullptr) {
            EXPECT_EQ(DP_RTClosePipe(record), 0);
        }
        qwstg_end(storage);
    }
    static void QWAPI notify(DPstatus* st, void* caller)
    {
        auto* self = static_cast<PipelineTest*>(caller);
        if (self == nullptr)
            return;
        self->notices.push_back({st->kind, st->phase, st->rows_read, st->rows_written, st->rows_in_error, st->result});
        if (self->on_notice)
            self->on_notice(self, st);
    }
    std::vector<int> kinds() const
    {
        std::vector<int> out;
        for (const Notice& n : notices) out.push_back(n.kind);
        return out;
    }

public:  // the callbacks of the tests reach the record
    qwstg_context* storage = nullptr;
    OB_THIS_HEAD head{};
    DPinfo* record = nullptr;
    std::vector<Notice> notices;
    void (*on_notice)(PipelineTest*, DPstatus*) = nullptr;
};

}  // namespace pipetest

#endif
