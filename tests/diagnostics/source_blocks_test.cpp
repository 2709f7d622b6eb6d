// Class sources cut into their blocks by the compiler library's scanner (the stand-in's rule: a
// block runs from its first non-blank line through its "end ..." line): the exact block texts, the
// lines and kinds, a last line without '\n', and a text that ends before its terminator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dlls/qwcore/wiring.h"
#include "diagnostics/diagnostics.h"

namespace diagtest {
namespace {

// Each test runs against its own storage context and session, made in SetUp and taken down in
// reverse. The tests go through scan, which copies the scanner's results into C++ containers and
// gives the raw memory back before returning.
class SourceBlocks : public ::testing::Test {
protected:
    void SetUp() override
    {
        qw::qwcore::install_wiring();
        storage = qwstg_begin(0);
        s = ob_mgr_init(sh_dbg_init(storage), storage);
    }
    void TearDown() override
    {
        ob_mgr_terminate(s);
        // Storage ends last because the session was built on it.
        qwstg_end(storage);
    }
    struct Cut {
        std::vector<std::string> texts;
        std::vector<CM_SRC_BLOCK> blocks;
        bool scanned = false;
    };
    Cut scan(const std::string& text, size_t length)
    {
        Cut cut;
        CM_SRC_BLOCK* blocks = nullptr;
        long count = -1;
        // The length travels apart from the text, so a caller can offer a prefix of a longer
        // string.
        char** texts = ob_scan_source_blocks(s, text.c_str(), static_cast<unsigned long>(length), &blocks, &count,
                                             s->temp_pool);
        cut.scanned = texts != nullptr;
        for (long i = 0; texts && i < count; ++i) {
            cut.texts.push_back(texts[i]);
            cut.blocks.push_back(blocks[i]);
            qwstg_fee(storage, texts[i]);
        }
        // The two arrays are blocks of their own, apart from the texts freed in the loop. This
        // point is also reached when the scan returned null and the loop was skipped.
        qwstg_fee(storage, texts);
        qwstg_fee(storage, blocks);
        return cut;
    }

    qwstg_context* storage = nullptr;
    obthis* s = nullptr;
};

TEST_F(SourceBlocks, TextIsCutAtTheBlocksLines)
{
    const std::string source = "global type w_main from window\r\nend type\r\n\r\n"
                               "forward prototypes\r\nfunction long f ()\r\nend prototypes\r\n"
                               "event open;x = 1\r\nend event";
    const Cut cut = scan(source, source.size());
    ASSERT_TRUE(cut.scanned);
    ASSERT_EQ(cut.texts.size(), 3u);
    EXPECT_EQ(cut.texts[0], "global type w_main from window\r\nend type\r\n") << "the first block starts at byte 0";
    EXPECT_EQ(cut.texts[1], "forward prototypes\r\nfunction long f ()\r\nend prototypes\r\n");
    EXPECT_EQ(cut.texts[2], "event open;x = 1\r\nend event") << "a last line without its '\\n' closes the block";
    const long expected[][3] = {{CM_BLOCK_TYPE, 1, 2}, {CM_BLOCK_PROTOTYPES, 4, 6}, {CM_BLOCK_EVENT, 7, 8}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(cut.blocks[i].kind, expected[i][0]) << i;
        EXPECT_EQ(cut.blocks[i].first_line, expected[i][1]) << i;
        EXPECT_EQ(cut.blocks[i].last_line, expected[i][2]) << i;
    }
}

TEST_F(SourceBlocks, ScannerStopsAtTheGivenLength)
{
    const std::string source = "\r\ntype a\r\nend type\r\nevent b\r\nend event\r\n";
    // The first "event" is at byte 20, just past the '\n' of "end type". The string itself runs on
    // with a complete event block, so a scanner that ignored the length would return two blocks.
    const size_t length = source.find("event");
    const Cut cut = scan(source, length);
    ASSERT_EQ(cut.texts.size(), 1u);
    EXPECT_EQ(cut.texts[0], "type a\r\nend type\r\n") << "from the line after the blank first line";
    EXPECT_EQ(cut.blocks[0].first_line, 2);
    EXPECT_FALSE(scan("", 0).scanned) << "no blocks";
    EXPECT_EQ(ob_source_getch(), 0) << "outside a scan the character source is at its end";
}

}  // namespace
}  // namespace diagtest
