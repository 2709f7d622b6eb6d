// Shared fixture of the object-manager tests: a storage context with a session in it, an
// in-memory group with a constant pool and a global symbol table, an entry sink that catches
// what ob_write appends, and a read buffer loaded with given bytes.
#ifndef QW_TESTS_OBJECTS_FIXTURE_H
#define QW_TESTS_OBJECTS_FIXTURE_H

#include <string.h>

#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include "objects/objects.h"

namespace objtest {

using Bytes = std::vector<unsigned char>;

// Little-endian pieces of an expected stored form.
inline void put16(Bytes& b, unsigned v)
{
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}
inline void put32(Bytes& b, unsigned long v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
inline void put_text(Bytes& b, const char* t) { b.insert(b.end(), t, t + strlen(t) + 1); }

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        storage = qwstg_begin(0);
        ASSERT_NE(storage, nullptr);
        s = ob_mgr_init(nullptr, storage);
        ASSERT_NE(s, nullptr);
    }
    void TearDown() override
    {
        for (OB_GROUP* g : groups_) {
            ob_del_glbsym(s, g->glbsym);
            ob_del_conpool(s, g->conpool);
            qwstg_fee(storage, g);
        }
        ob_mgr_terminate(s);
        qwstg_end(storage);
    }

    // A group made in memory, as the declarers make one: pool of 200 items, 10 symbols.
    OB_GROUP* new_group(unsigned short id = 1)
    {
        auto* g = static_cast<OB_GROUP*>(qwstg_alc(storage, sizeof(OB_GROUP), nullptr));
        memset(g, 0, sizeof *g);
        g->id = id;
        g->conpool = ob_init_conpool(s, OB_CONPOOL_ITEMS_GROUP, nullptr);
        g->glbsym = ob_init_glbsym(s, 10, nullptr);
        groups_.push_back(g);
        return g;
    }

    // Everything ob_write appends goes to `written`.
    void catch_writes()
    {
        s->open_library = reinterpret_cast<LMI_LIBRARY*>(&written);
        s->entry_write = &sink;
    }
    static long QWAPI sink(LMI_LIBRARY* library, const void* data, long length)
    {
        auto* out = reinterpret_cast<Bytes*>(library);
        auto* p = static_cast<const unsigned char*>(data);
        out->insert(out->end(), p, p + length);
        return length;
    }

    // The entry the readers take their records from.
    void load_entry(const Bytes& bytes)
    {
        entry = bytes;
        s->read_buffer = entry.empty() ? nullptr : entry.data();
        s->read_len = static_cast<unsigned long>(entry.size());
        s->read_pos = 0;
    }

    qwstg_context* storage = nullptr;
    obthis* s = nullptr;
    Bytes written;
    Bytes entry;

private:
    std::vector<OB_GROUP*> groups_;
};

}  // namespace objtest

#endif
