// Helpers of the edit-mask tests: a windowless context from a creation record, the value of a
// context as a text or a date record, and the storage context everything is allocated in.
#ifndef QW_TESTS_EDITMASK_FIXTURE_H
#define QW_TESTS_EDITMASK_FIXTURE_H

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/values/intl_profile.h"
#include "values/editmask.h"
#include "values/values.h"

namespace editmask_test {

class EditMask : public ::testing::Test {
protected:
    void SetUp() override { storage = qwstg_begin(0); }
    void TearDown() override {
        for (EMC* emc : made)
            QWE_DestroyEMC(emc);
        qwstg_end(storage);
    }

    QWE_CREATE_RECORD record(const char* mask, int kind, unsigned long options = 0) const {
        QWE_CREATE_RECORD r{};
        r.storage = storage;
        r.mask = mask;
        r.kind = kind;
        r.options = options;
        return r;
    }

    EMC* context(const char* mask, int kind) {
        QWE_CREATE_RECORD r = record(mask, kind);
        EMC* emc = QWE_CreateEMC_NoWinHandle(&r);
        if (emc)
            made.push_back(emc);
        return emc;
    }

    // The value as its text ("<null>" for none).
    std::string text_of(void* target) {
        void* block = QWE_FmtGetData(target);
        if (!block)
            return "<null>";
        std::string s = static_cast<const char*>(block);
        qwstg_fee(QWE_GetStorage(target), block);
        return s;
    }

    // A date record as "yyyy-mm-dd hh:mm:ss.usec" with "-" for a missing date or time.
    std::string time_of(void* target) {
        void* block = QWE_FmtGetData(target);
        if (!block)
            return "<null>";
        PSH_TIME r;
        std::memcpy(&r, block, sizeof r);
        qwstg_fee(QWE_GetStorage(target), block);
        char out[64];
        std::string date = "-", time = "-";
        if (r.year != PSH_TIME_NO_DATE) {
            std::snprintf(out, sizeof out, "%04d-%02d-%02d", r.year + 1900, r.month + 1, r.day);
            date = out;
        }
        if (r.hour != PSH_TIME_NO_TIME) {
            std::snprintf(out, sizeof out, "%02d:%02d:%02d.%06ld", r.hour, r.minute, r.second, static_cast<long>(r.usec));
            time = out;
        }
        return date + " " + time;
    }

    std::string format(EMC* emc, const void* value) {
        char* text = QWE_FmtFormatData_NoWinHandle(emc, value, nullptr);
        if (!text)
            return "<null>";
        std::string s = text;
        qwstg_fee(QWE_GetStorage(emc), text);
        return s;
    }

    qwstg_context* storage = nullptr;
    std::vector<EMC*> made;
};

}  // namespace editmask_test

#endif
