// A pipeline record of a session head of the test's own storage, with a callback that records
// each notification.
#ifndef QW_TESTS_PIPELINE_FIXTURE_H
#define QW_TESTS_PIPELINE_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/pipeline/pipeline.h"
#include "objects/objects.h"

namespace pipetest {

struct Notice {
    int kind;
    int phase;
    int read, written, in_error;
    int result;
};

class PipelineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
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
