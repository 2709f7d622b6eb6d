// Property sets of a group: the ".prp" entry beside the group "app" (app : app_root) read on the
// first question, by name and as sets with the ancestor's pairs first; a group without the entry
// opens its library once; properties declared on a group are written when it is saved and read
// back; a damaged entry gives no properties.
#include "tests/groups/fixture.h"

#include "objects/types/types.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace grouptest {
namespace {

enum : unsigned short { kRoot = 0x8000, kApp = 0x8001 };

void put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put16(Bytes& b, uint16_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

// The stored form, written by hand from the entry's description.
struct PropEntry {
    qwlib::ConPool pool;
    Bytes body;
    void list(std::vector<std::pair<std::string, std::string>> pairs)
    {
        put32(body, static_cast<uint32_t>(pairs.size()));
        for (const auto& [name, value] : pairs) {
            put32(body, pool.text(name));
            put32(body, pool.text(value));
        }
    }
    Bytes bytes() const
    {
        Bytes b = pool.serialize();
        b.insert(b.end(), body.begin(), body.end());
        return b;
    }
};

// app: color = red, color = blue, Color = green; routine 2: hint = go, its argument 0: label = x;
// field 4: width = 10. app_root: base = 1.
Bytes sample_entry()
{
    PropEntry e;
    put32(e.body, 2);
    put16(e.body, kApp);
    e.list({{"color", "red"}, {"color", "blue"}, {"Color", "green"}});
    put32(e.body, 1);
    put16(e.body, 2);
    e.list({{"hint", "go"}});
    put32(e.body, 1);
    put32(e.body, 0);
    e.list({{"label", "x"}});
    put32(e.body, 1);
    put32(e.body, 4);
    e.list({{"width", "10"}});
    put16(e.body, kRoot);
    e.list({{"base", "1"}});
    put32(e.body, 0);
    put32(e.body, 0);
    return e.bytes();
}

// A receiver of a set: the pairs in the order handed over.
struct Receiver : public OB_PROP_RECEIVER {
    std::vector<std::pair<std::string, std::string>> pairs;
    HRESULT __stdcall QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG __stdcall AddRef() override { return 1; }
    ULONG __stdcall Release() override { return 1; }
    HRESULT __stdcall Reserved3() override { return S_OK; }
    HRESULT __stdcall Receive(StringValue* name, StringValue* value) override
    {
        const char* n = nullptr;
        const char* v = nullptr;
        name->GetText(&n);
        value->GetText(&v);
        pairs.emplace_back(n, v);
        return E_FAIL;  // not read
    }
};

class Properties : public GroupTest {
protected:
    // The library of "app.apl" and, unless null, its property entry.
    OB_GROUP* load(const Bytes* props, const std::string& file = "app.qwd")
    {
        qwlib::Group g("app");
        g.glbsyms.push_back({"app", 0xFFFF, 0, kApp, qwlib::kDeclClass});
        g.tail = main_class_tables("app");
        std::vector<std::pair<std::string, Bytes>> entries = {{"app.apl", g.serialize()}};
        if (props)
            entries.emplace_back("app.prp", *props);
        path = library(file, entries);
        const char* names[] = {path.c_str()};
        EXPECT_EQ(ob_set_liblist(session, names, 1), 1);
        return ob_loader_find_group(session, path.c_str(), "app.apl", OB_LOCK_NONE, 0);
    }
    unsigned long handle(OB_GROUP* g, unsigned short id) { return g->id | static_cast<unsigned long>(id) << 16; }
    std::string text(const char* t) { return t ? t : "(null)"; }

    std::string path;
};

TEST_F(Properties, ReadByNameTheFirstPairWinsAndCaseCounts)
{
    const Bytes entry = sample_entry();
    OB_GROUP* g = load(&entry);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->property_object, nullptr) << "read on the first question";
    session.trace({54});
    const unsigned long app = handle(g, kApp);
    EXPECT_EQ(text(ob_get_class_property(session, app, "color")), "red");
    EXPECT_EQ(text(ob_get_class_property(session, app, "Color")), "green");
    EXPECT_EQ(ob_get_class_property(session, app, "COLOR"), nullptr);
    EXPECT_EQ(text(ob_get_routine_property(session, app, 2, "hint")), "go");
    EXPECT_EQ(text(ob_get_routine_arg_property(session, app, 2, 0, "label")), "x");
    EXPECT_EQ(text(ob_get_field_property(session, app, 4, "width")), "10");
    EXPECT_EQ(ob_get_field_property(session, app, 5, "width"), nullptr) << "a field without properties";
    EXPECT_EQ(ob_get_routine_property(session, app, 3, "hint"), nullptr);
    EXPECT_EQ(text(ob_get_class_property(session, handle(g, kRoot), "base")), "1");
    EXPECT_EQ(ob_get_class_property(session, OB_NO_CLASS << 16 | g->id, "color"), nullptr);
    const std::string trace = session.trace_text();
    EXPECT_NE(trace.find("Read group properties (app) : 2 entries\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("Read property: 'color' = 'red'\n"), std::string::npos);
    EXPECT_NE(trace.find("Read routine properties (vtableID:2)\n"), std::string::npos);
    EXPECT_NE(trace.find("Read field properties (field id:4)\n"), std::string::npos);
}

TEST_F(Properties, SetsHandTheAncestorsPairsFirst)
{
    const Bytes entry = sample_entry();
    OB_GROUP* g = load(&entry);
    ASSERT_NE(g, nullptr);
    Receiver r;
    EXPECT_EQ(ob_get_class_property_set(session, handle(g, kApp), &r), 0);
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(r.pairs, (Pairs{{"base", "1"}, {"color", "red"}, {"color", "blue"}, {"Color", "green"}}));
    Receiver field;
    EXPECT_EQ(ob_get_field_property_set(session, handle(g, kApp), 4, &field), 0);
    EXPECT_EQ(field.pairs, (Pairs{{"width", "10"}}));
    Receiver arg;
    EXPECT_EQ(ob_get_routine_arg_property_set(session, handle(g, kApp), 2, 0, &arg), 0);
    EXPECT_EQ(arg.pairs, (Pairs{{"label", "x"}}));
    EXPECT_EQ(ob_get_class_property_set(session, handle(g, kApp), nullptr), static_cast<long>(E_FAIL));
    EXPECT_EQ(ob_get_routine_property_set(session, OB_NO_CLASS << 16 | g->id, 2, &r), static_cast<long>(E_FAIL));
}

TEST_F(Properties, AGroupWithoutTheEntryOpensItsLibraryOnce)
{
    OB_GROUP* g = load(nullptr);
    ASSERT_NE(g, nullptr);
    session.trace({21});
    EXPECT_EQ(ob_get_class_property(session, handle(g, kApp), "color"), nullptr);
    EXPECT_EQ(ob_get_field_property(session, handle(g, kApp), 4, "width"), nullptr);
    EXPECT_EQ(g->property_object, OB_NO_PROPERTIES);
    const std::string trace = session.trace_text();
    size_t opens = 0;
    for (size_t at = trace.find("Entering ob_open_lib_for_read"); at != std::string::npos;
         at = trace.find("Entering ob_open_lib_for_read", at + 1))
        ++opens;
    EXPECT_EQ(opens, 1u) << trace;
}

TEST_F(Properties, DeclaredPropertiesAreSavedAndReadBack)
{
    OB_GROUP* g = load(nullptr);
    ASSERT_NE(g, nullptr);
    OB_CLASS_PROPS* cls = ob_create_class_properties(session, g, kApp);
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->list.add("color", "red"), 0);
    EXPECT_EQ(ob_create_class_properties(session, g, kApp), cls) << "found, not made again";
    OB_FIELD_PROPS* field = ob_create_field_properties(session, g, kApp, 7);
    ASSERT_NE(field, nullptr);  // a field with an empty list
    session.trace({54});
    ASSERT_EQ(ob_save_group_to_library(session, path.c_str(), g->id, 0, nullptr), 0);
    EXPECT_NE(session.trace_text().find("Write property: 'color' = 'red'\n"), std::string::npos);

    // The class's pairs, no routines, one field whose list is a single u32 0.
    const Bytes stored = entry_bytes(path, "app.prp");
    Bytes tail;
    put32(tail, 1);
    put32(tail, 7);
    put32(tail, 0);
    ASSERT_GE(stored.size(), tail.size());
    EXPECT_EQ(Bytes(stored.end() - static_cast<long>(tail.size()), stored.end()), tail);

    ob_free_group_props(session, g);
    EXPECT_EQ(text(ob_get_class_property(session, handle(g, kApp), "color")), "red") << "read back";
}

TEST_F(Properties, ADamagedEntryGivesNoProperties)
{
    Bytes entry = sample_entry();
    // The last pair's value offset lies beyond the pool.
    const uint32_t beyond = 0x00FFFFFF;
    std::memcpy(&entry[entry.size() - 12], &beyond, 4);
    OB_GROUP* g = load(&entry);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(ob_get_class_property(session, handle(g, kApp), "color"), nullptr);
    Bytes cut = sample_entry();
    cut.resize(cut.size() - 3);
    OB_GROUP* h = load(&cut, "cut.qwd");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(ob_get_class_property(session, handle(h, kApp), "color"), nullptr);
}

}  // namespace
}  // namespace grouptest
