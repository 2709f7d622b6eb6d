// XMLParseString as qwcore.dll exports it, in a session of the DLL: the runtime's own XML service
// provider loads the XML wrapper library's stand-in from the runtime's folder (this program runs
// in bin/xmlstandin, beside the stand-in and a copy of qwcore.dll),
// the document is checked by the platform's SAX reader behind it, the error reaches the script's
// variable or one box, and the library is let go when the built-in ends.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "builtins/system/system_builtins.h"
#include "interpreter/interpreter.h"
#include "tests/sysclasses/dll_session.h"

namespace {

std::vector<std::string> g_boxes;
int QWAPI record_box(HWND, const char* text, const char* caption, UINT)
{
    g_boxes.push_back(std::string(caption) + ": " + text);
    return IDOK;
}

class XmlThroughTheRuntime : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(s, nullptr);
        saved_ = osSetMessageBoxOwnerHook(record_box);
        g_boxes.clear();
    }
    void TearDown() override
    {
        osSetMessageBoxOwnerHook(saved_);
    }
    // XMLParseString called as the interpreter calls it: its answer.
    long parse(const char* document, OT_DATA_NODE* errors)
    {
        std::vector<OT_DATA_NODE> args = {
            {reinterpret_cast<unsigned long>(document), OT_FLAGS_APART | OT_FLAG_BORROWED, OT_TYPE_STRING}};
        if (errors) {
            OT_REFPAK* pack = ot_build_simple_refpak(s, errors, OB_NO_GROUP);
            args.push_back({reinterpret_cast<unsigned long>(pack), OT_FLAGS_APART | OT_PASS_BYREF, OT_TYPE_STRING});
        }
        args.push_back({0, OT_FLAG_NULL, OT_TYPE_VOID});
        ob_set_curr_rtinst_and_return(s, nullptr);
        ot_set_arglist(s, args.data(), nullptr);
        EXPECT_EQ(fnXMLParseString(s, static_cast<unsigned long>(args.size() - 1)), 1);
        ob_unset_curr_rtinst_and_return(s);
        unsigned short group = 0;
        return static_cast<long>(ot_take_return_val(s, &group)->node.data);
    }
    OT_DATA_NODE variable(const char* text)
    {
        return {reinterpret_cast<unsigned long>(qwstg_strdup(s->storage, text, nullptr)), OT_FLAGS_APART, OT_TYPE_STRING};
    }
    static std::string text_of(const OT_DATA_NODE& v) { return reinterpret_cast<const char*>(v.data); }

    sctest::DllSession session{1};
    obthis* s = session;
    OS_MESSAGEBOX_OWNER_HOOK saved_ = nullptr;
};

TEST_F(XmlThroughTheRuntime, DocumentsAreCheckedAndTheLibraryIsLetGo)
{
    ASSERT_EQ(GetModuleHandleA("qwxerces90.dll"), nullptr);
    OT_DATA_NODE errors = variable("old");
    EXPECT_EQ(parse("<root><item a=\"1\"/></root>", &errors), 0);
    EXPECT_EQ(text_of(errors), "");
    EXPECT_EQ(GetModuleHandleA("qwxerces90.dll"), nullptr);

    // An element opened on line 3 and never closed: the error lies just behind its start tag.
    const char* unclosed = "<root>\n<item>one</item>\n<open>two";
    EXPECT_EQ(parse(unclosed, &errors), -1);
    const std::string text = text_of(errors);
    EXPECT_EQ(text.find("Error parsing XML document:\r\n"), 0u) << text;
    const std::string end = "\r\nLine: 3, Position: 7.";
    ASSERT_GT(text.size(), end.size());
    EXPECT_EQ(text.substr(text.size() - end.size()), end) << text;
    EXPECT_TRUE(g_boxes.empty());

    EXPECT_EQ(parse(unclosed, nullptr), -1);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].find("XML Parsing Error: Error parsing XML document:"), 0u) << g_boxes[0];
    EXPECT_EQ(GetModuleHandleA("qwxerces90.dll"), nullptr);
}

}  // namespace
