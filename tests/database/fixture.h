// The recording driver as the tests see it, and a storage context per test.
#ifndef QW_TESTS_DATABASE_FIXTURE_H
#define QW_TESTS_DATABASE_FIXTURE_H

#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>
#include "database/dbi/dbi.h"
#include "database/dbi/sqlcache.h"
#include "standins/db/recording_driver.h"

namespace dbtest {

template <class F>
F entry_of(HMODULE module, const char* name)
{
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

/* The recording driver's test entries. */
struct Recorder {
    HMODULE module = nullptr;
    decltype(&TST_Reset) reset = nullptr;
    decltype(&TST_RecordCount) count = nullptr;
    decltype(&TST_Record) record = nullptr;
    decltype(&TST_SetAnswer) answer = nullptr;
    decltype(&TST_SetHandler) handler = nullptr;

    bool load()
    {
        module = LoadLibraryA("qwTST90.dll");
        if (module == nullptr)
            return false;
        reset = entry_of<decltype(reset)>(module, "TST_Reset");
        count = entry_of<decltype(count)>(module, "TST_RecordCount");
        record = entry_of<decltype(record)>(module, "TST_Record");
        answer = entry_of<decltype(answer)>(module, "TST_SetAnswer");
        handler = entry_of<decltype(handler)>(module, "TST_SetHandler");
        return reset && count && record && answer && handler;
    }
    /* The request codes received, in order. */
    std::vector<long> requests() const
    {
        std::vector<long> codes;
        for (long i = 0; i < count(); ++i)
            codes.push_back(record(i)->block.request);
        return codes;
    }
    /* How many times a request code came. */
    long times(long request) const
    {
        long n = 0;
        for (long i = 0; i < count(); ++i)
            n += record(i)->block.request == request;
        return n;
    }
    /* The statement texts of a request code, in order ("(null)" where there was none). */
    std::vector<std::string> texts(long request) const
    {
        std::vector<std::string> out;
        for (long i = 0; i < count(); ++i)
            if (record(i)->block.request == request)
                out.push_back(record(i)->present[TST_ARG_TEXT] ? record(i)->text[TST_ARG_TEXT] : "(null)");
        return out;
    }
    /* The last record of a request code (null when none). */
    const TST_RECORD* last(long request) const
    {
        for (long i = count() - 1; i >= 0; --i)
            if (record(i)->block.request == request)
                return record(i);
        return nullptr;
    }
};

/* The DBParm item that hands our ODBC driver a connection string: ConnectString='...' with every
 * single quote doubled. */
inline std::string connect_string_parm(const std::string& connect)
{
    std::string out = "ConnectString='";
    for (char c : connect) {
        if (c == '\'')
            out += '\'';
        out += c;
    }
    return out + "'";
}

inline uint32_t u32_at(const void* block, size_t offset)
{
    uint32_t value;
    memcpy(&value, static_cast<const char*>(block) + offset, sizeof value);
    return value;
}

class DbiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tst.load()) << "qwTST90.dll beside the test";
        tst.reset();
        storage = qwstg_begin(0);
        ASSERT_NE(storage, nullptr);
    }
    void TearDown() override
    {
        tst.reset();
        qwstg_end(storage);
    }
    /* A logged-in session of the recording driver; the records start empty. */
    DBI_SESSION* login(const char* dbparm = "", const char* a = "server", const char* b = "logid",
                       const char* c = "logpass")
    {
        DBI_SESSION* s = nullptr;
        DBI_LogIn(storage, "TST", a, b, c, dbparm, 0, &s);
        return s;
    }
    Recorder tst;
    qwstg_context* storage = nullptr;
};

/* A session of the recording driver logged in and connected before each test (the records start
 * empty again after the connection) and disconnected after it. */
class ConnectedDbiTest : public DbiTest {
protected:
    void SetUp() override
    {
        DbiTest::SetUp();
        session = login();
        ASSERT_NE(session, nullptr);
        DBI_Connect(session, "", "", "", "");
        tst.reset();
    }
    void TearDown() override
    {
        if (session)
            DBI_Disconnect(session);
        DbiTest::TearDown();
    }
    DBI_SESSION* session = nullptr;
};

} // namespace dbtest

#endif
