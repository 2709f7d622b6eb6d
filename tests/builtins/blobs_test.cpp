// Blob, BlobMid and BlobEdit, and the ANSI and Unicode conversions between texts and blobs.
#include "tests/builtins/builtin_call.h"

#include <clocale>
#include <functional>

#include "foundation/mbcs_internal.h"

namespace qwt {
namespace {

class Blobs : public BuiltinTest {
protected:
    // A blob variable and the by-reference argument that designates it.
    struct BlobVariable {
        OT_DATA_NODE node;
        OT_REFPAK* pack;
    };
    BlobVariable variable(const std::string& bytes)
    {
        BlobVariable v = {blob_(bytes), nullptr};
        v.pack = ot_build_simple_refpak(s(), &v.node, OB_NO_GROUP);
        return v;
    }
    OT_DATA_NODE by_ref(const BlobVariable& v)
    {
        return {reinterpret_cast<unsigned long>(v.pack), static_cast<unsigned short>(OT_FLAGS_APART | OT_PASS_BYREF),
                OT_TYPE_BLOB};
    }
    std::string bytes_of(const BlobVariable& v)
    {
        const qw::builtins::BlobView view = qw::builtins::blob_view(reinterpret_cast<const void*>(v.node.data));
        return std::string(reinterpret_cast<const char*>(view.bytes), view.size);
    }
};

TEST_F(Blobs, BlobAndBlobMid)
{
    EXPECT_EQ(blob(call(fnBlob, {string_("abc")})), "abc");
    const OT_RETURN_VAL null = call(fnBlob, {null_of(OT_TYPE_STRING)});
    EXPECT_TRUE(is_null(null));
    EXPECT_EQ(null.node.type, OT_TYPE_BLOB);
    const struct {
        const char* what;
        std::vector<OT_DATA_NODE> args;
        std::string expected;
    } cases[] = {
        {"from 0 for 2", {blob_("abcdef"), ulong_(0), ulong_(2)}, "ab"},
        {"from 3 to the end", {blob_("abcdef"), ulong_(3)}, "cdef"},
        {"a length past the end is cut", {blob_("abcdef"), ulong_(5), ulong_(10)}, "ef"},
        {"a start past the end", {blob_("abc"), ulong_(10)}, ""},
        {"length 0", {blob_("abc"), ulong_(1), ulong_(0)}, ""},
    };
    for (const auto& c : cases) {
        const OT_RETURN_VAL r = call(fnBlobMid, c.args);
        EXPECT_FALSE(is_null(r)) << c.what;
        EXPECT_EQ(blob(r), c.expected) << c.what;
    }
    EXPECT_TRUE(is_null(call(fnBlobMid, {blob_("abc"), null_of(OT_TYPE_ULONG)})));
    EXPECT_TRUE(is_null(call(fnBlobMid, {blob_("abc"), ulong_(1), null_of(OT_TYPE_ULONG)})));
    EXPECT_TRUE(is_null(call(fnBlobMid, {null_of(OT_TYPE_BLOB), ulong_(1)})));
}

TEST_F(Blobs, BlobEditWritesInPlaceOnlyWhatFits)
{
    const struct {
        const char* what;
        std::string before;
        unsigned long position;
        std::function<OT_DATA_NODE(Blobs&)> value;
        bool written;
        unsigned long answer;
        std::string after;
    } cases[] = {
        {"an integer at 1", "wxyz", 1, [](Blobs& f) { return f.int_(0x0201); }, true, 3, "\x01\x02yz"},
        {"a long at 4 does not fit", "wxyz", 4, [](Blobs& f) { return f.long_(7); }, false, 0, "wxyz"},
        {"a long filling the blob", "wxyz", 1, [](Blobs& f) { return f.long_(0x04030201); }, true, 5, "\x01\x02\x03\x04"},
        {"a string with its terminator", "wxyz", 2, [](Blobs& f) { return f.string_("ab"); }, true, 5,
         std::string("wab\0", 4)},
        {"a blob's bytes", "wxyz", 3, [](Blobs& f) { return f.blob_("QR"); }, true, 5, "wxQR"},
        {"a boolean as 32 bits", "wxyzwxyz", 5, [](Blobs& f) { return f.bool_(true); }, true, 9,
         std::string("wxyz\x01\0\0\0", 8)},
        {"position 0", "wxyz", 0, [](Blobs& f) { return f.int_(1); }, false, 0, "wxyz"},
        {"a null value", "wxyz", 1, [](Blobs& f) { return f.null_of(OT_TYPE_INT); }, false, 0, "wxyz"},
        {"an object", "wxyz", 1, [](Blobs&) { return OT_DATA_NODE{0, OT_FLAGS_APART, 0x4063}; }, false, 0, "wxyz"},
    };
    for (const auto& c : cases) {
        BlobVariable v = variable(c.before);
        const OT_RETURN_VAL r = call(fnBlobEdit, {by_ref(v), ulong_(c.position), c.value(*this)});
        EXPECT_EQ(r.node.type, OT_TYPE_ULONG) << c.what;
        EXPECT_EQ(is_null(r), !c.written) << c.what;
        if (c.written) {
            EXPECT_EQ(r.node.data, c.answer) << c.what;
        }
        EXPECT_EQ(bytes_of(v), c.after) << c.what;
        ot_free_refpak(s(), v.pack);
    }
}

TEST_F(Blobs, AnsiAndUnicode)
{
    EXPECT_EQ(blob(call(fnToAnsi, {string_("ab")})), "ab");
    const OT_RETURN_VAL wide = call(fnToUnicode, {string_("ab")});
    EXPECT_EQ(blob(wide), std::string("a\0b\0\0\0", 6));
    EXPECT_EQ(text(call(fnFromUnicode, {blob_(std::string("a\0b\0\0\0", 6))})), "ab");
    EXPECT_EQ(text(call(fnFromUnicode, {blob_(std::string("a\0b\0", 4))})), "ab") << "no terminating character";
    EXPECT_EQ(text(call(fnFromUnicode, {blob_(std::string("a\0b", 3))})), "a") << "an odd last byte is ignored";
    EXPECT_EQ(text(call(fnFromAnsi, {blob_("ab")})), "ab") << "no zero byte: up to the end";
    EXPECT_EQ(text(call(fnFromAnsi, {blob_(std::string("a\0b", 3))})), "a");
    EXPECT_EQ(blob(call(fnToUnicode, {string_("")})), std::string("\0\0", 2));
    for (Builtin b : {fnToAnsi, fnToUnicode})
        EXPECT_TRUE(is_null(call(b, {null_of(OT_TYPE_STRING)})));
    for (Builtin b : {fnFromAnsi, fnFromUnicode}) {
        const OT_RETURN_VAL r = call(b, {null_of(OT_TYPE_BLOB)});
        EXPECT_TRUE(is_null(r));
        EXPECT_EQ(r.node.type, OT_TYPE_STRING);
    }
}

TEST_F(Blobs, UnicodeUnderADoubleByteCodePage)
{
    // The process locale as a run start sets it on a system of that code page.
    qw::mbcs::set_codepage(932);
    const bool available = IsDBCS() && setlocale(LC_CTYPE, ".932");
    if (!available) {
        qw::mbcs::set_codepage(0);
        GTEST_SKIP() << "code page 932 is not available";
    }
    // "\x82\xA0" of code page 932 is U+3042.
    const OT_RETURN_VAL wide = call(fnToUnicode, {string_("a\x82\xA0")});
    const OT_RETURN_VAL back = call(fnFromUnicode, {blob_(std::string("a\0\x42\x30", 4))});
    setlocale(LC_CTYPE, "C");
    qw::mbcs::set_codepage(0);
    EXPECT_EQ(blob(wide), std::string("a\0\x42\x30\0\0", 6)) << "two characters and the terminator";
    EXPECT_EQ(text(back), "a\x82\xA0") << "up to twice as many bytes as characters";
}

}  // namespace
}  // namespace qwt
