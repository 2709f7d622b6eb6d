/* The compiled image: its header bytes, the block and string writer, the round trip through
 * memory, a class-library entry and the other byte order, and the reader's gate against
 * truncated and damaged images. */
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <algorithm>
#include <windows.h>
#include <string>
#include <vector>
#include "grid/model/model.h"
#include "tabular_grid.h"
#include "objects/libfiles.h"

namespace {

const std::string kTabular = std::string(kTabularGrid) + "export.pdf(method=1)";
/* every setting the three blocks hold, two templates and expressions with a TAB among them */
const std::string kSettings =
    std::string(kTabularGrid) +
    "export.xml(useTemplate=\"t1\" headGroups=\"0~tif(1 > 0, 1, 0)\" includewhitespace=\"1\" metadatatype=2 "
    "savemetadata=1 template=(comment=\"first\" name=\"t1\" xml=\"<a/>\") "
    "template=(name=\"t2\" encoding=\"UTF-8\" options=\"o\"))\r\n"
    "import.xml(useTemplate=\"t2\" trace=yes tracefile=\"c:~\\log~\\imp.txt\")\r\n"
    "export.pdf(method=1 distill.customPostScript=\"1\" xslfop.print=\"0~tif(1 > 0, 1, 0)\")\r\n";

std::string written(RF_INSTANCE* inst)
{
    char* t = rfDescribeCore(inst, "rowframe.syntax");
    std::string s = t ? t : "<null>";
    rfPoolFree(inst, t);
    return s;
}

/* The image of a compiled grid as bytes, and a reader over its own storage. */
struct Image {
    explicit Image(const std::string& syntax = kTabular)
    {
        stg = qwstg_begin(0);
        inst = rfCompile(syntax.c_str(), nullptr, nullptr, 0);
        RF_IMAGE_WRITER w{};
        w.stg = stg;
        if (inst && rfImageWriteDefinition(&w, inst)) {
            size_t size = 0;
            auto* b = static_cast<const unsigned char*>(rfImageBytes(&w, &size));
            bytes.assign(b, b + size);
        }
        rfImageWriterFree(&w);
        reader.stg = stg;
    }
    ~Image()
    {
        rfImageReaderFree(&reader);
        rfFree(inst);
        qwstg_end(stg);
    }
    long blocks() const
    {
        qwstg_statistics s;
        qwstg_stat(stg, &s);
        return s.used_blocks;
    }
    qwstg_context* stg;
    RF_INSTANCE* inst;
    std::vector<unsigned char> bytes;
    RF_IMAGE_READER reader{};
};

uint32_t at32(const std::vector<unsigned char>& b, size_t at)
{
    uint32_t v;
    memcpy(&v, &b[at], 4);
    return v;
}

uint16_t at16(const std::vector<unsigned char>& b, size_t at)
{
    uint16_t v;
    memcpy(&v, &b[at], 2);
    return v;
}

/* Where each record starts (the header's count of them). */
std::vector<size_t> recordStarts(const std::vector<unsigned char>& b)
{
    std::vector<size_t> starts;
    for (size_t at = 16, n = 0; n < at32(b, 8); n++) {
        starts.push_back(at);
        at += 8 + ((at32(b, at) + 3) & ~3u);
    }
    return starts;
}

/* The sizes of the words of a record's payload, by its kind and length (strings have none): the
 * root; an attribute record; the XML export settings, XML import settings, PDF settings and
 * template records. */
std::vector<int> recordWords(uint16_t kind, uint32_t length)
{
    if (kind == 1)
        return std::vector<int>(length / 4, 4);
    if (kind == 3)
        return {2, 2, 4};
    if (kind == 4 && length == 24)
        return {4, 4, 4, 4, 2, 2, 4};
    if (kind == 4 && length == 18)
        return {4, 4, 2, 4, 4};
    if (kind == 4)
        return std::vector<int>(length / 4, 4);
    return {};
}

/* The text of the image's syntax record (the root's first word). */
std::string imageSyntax(const std::vector<unsigned char>& b)
{
    std::vector<size_t> starts = recordStarts(b);
    uint32_t text = at32(b, starts[at32(b, 12) - 1] + 8);
    return reinterpret_cast<const char*>(&b[starts[text - 1] + 8]);
}

TEST(Image, HeaderAndRoundTripThroughMemory)
{
    Image image;
    ASSERT_NE(image.inst, nullptr);
    ASSERT_GE(image.bytes.size(), 16u);
    const unsigned char head[] = {0x58, 0x52, 0x46, 0x00, 1, 0, 16, 0};
    EXPECT_EQ(memcmp(image.bytes.data(), head, sizeof head), 0);
    /* the root, the syntax text, the XML export, PDF and XML import settings */
    EXPECT_EQ(at32(image.bytes, 8), 5u);
    EXPECT_EQ(at32(image.bytes, 12), 1u); /* the root comes first */

    ASSERT_EQ(rfImageLoadMemory(&image.reader, image.bytes.data(), image.bytes.size()), 1);
    RF_INSTANCE* back = rfImageRead(&image.reader, 1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(written(back), written(image.inst));
    EXPECT_NE(written(back).find("export.pdf(method=1)"), std::string::npos);
    rfFree(back);

    EXPECT_EQ(rfImageLoadMemory(&image.reader, "ABCD", 4), 0);
    EXPECT_EQ(rfImageRead(&image.reader, 1), nullptr);
}

TEST(Image, BlocksAndStringsAreWrittenOnce)
{
    Image image;
    RF_IMAGE_WRITER w{};
    w.stg = image.stg;
    ASSERT_EQ(rfImageWriteDefinition(&w, image.inst), 1);
    const char* text = "once";
    uint32_t a = rfImageWriteString(&w, text);
    EXPECT_EQ(rfImageWriteString(&w, text), a);
    EXPECT_EQ(rfImagePointerToOffset(&w, text), a);
    EXPECT_EQ(rfImageWriteString(&w, nullptr), 0u);
    int block[3] = {1, 2, 3};
    RF_IMAGE_BLOCK b{};
    ASSERT_EQ(rfImageWriteBlock(&w, &b, block, sizeof block, RF_IMAGE_OPAQUE), 1);
    EXPECT_EQ(b.reference, a + 1);
    ASSERT_NE(b.pointer, nullptr);
    EXPECT_EQ(memcmp(b.pointer, block, sizeof block), 0);
    RF_IMAGE_BLOCK again{};
    ASSERT_EQ(rfImageWriteBlock(&w, &again, block, sizeof block, RF_IMAGE_OPAQUE), 1);
    EXPECT_EQ(again.reference, b.reference);
    EXPECT_EQ(again.pointer, nullptr) << "nothing to fill a second time";
    EXPECT_EQ(rfImagePointerToOffset(&w, block + 1), 0u);
    /* the pointer table of the grid's items: (columns + objects) x 21; no image holds more than
     * 16000 records */
    EXPECT_EQ(w.limit, (2u + 3u) * 21u);
    while (rfImageWriteBlock(&w, &b, nullptr, 4, RF_IMAGE_OPAQUE))
        ;
    EXPECT_EQ(w.count, 16000u);
    EXPECT_EQ(rfImageBytes(&w, nullptr), nullptr);
    rfImageWriterFree(&w);
}

TEST(Image, ClassLibraryEntry)
{
    Image image;
    char dir[MAX_PATH], library[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    snprintf(library, sizeof library, "%sqw_image_%lu.qwl", dir, GetCurrentProcessId());
    DeleteFileA(library);
    ASSERT_EQ(LMI_CreateLibrary(image.stg, library, "images"), 0);
    RF_IMAGE_WRITER w{};
    w.stg = image.stg;
    ASSERT_EQ(rfImageWriteDefinition(&w, image.inst), 1);
    EXPECT_EQ(rfImageWriteLibraryEntry(&w, library, "d_tabular.rfo"), 1);
    rfImageWriterFree(&w);

    const char* list[] = {"no_such_library.qwl", library};
    ASSERT_EQ(rfImageLoadBytes(&image.reader, list, 2, "d_tabular.rfo"), 1);
    RF_INSTANCE* back = rfImageRead(&image.reader, 1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(written(back), written(image.inst));
    rfFree(back);
    EXPECT_EQ(rfImageLoadBytes(&image.reader, list, 2, "d_other.rfo"), 0);
    DeleteFileA(library);
}

/* The settings travel as records of their own, not in the image's syntax text, and come back
 * whole: the grid read back writes the same syntax and describes the same settings. */
TEST(Image, SettingsTravelAsRecords)
{
    Image image(kSettings);
    ASSERT_NE(image.inst, nullptr);
    std::string syntax = imageSyntax(image.bytes);
    for (const char* block : {"export.xml(", "import.xml(", "export.pdf("})
        EXPECT_EQ(syntax.find(block), std::string::npos) << block;
    ASSERT_EQ(rfImageLoadMemory(&image.reader, image.bytes.data(), image.bytes.size()), 1);
    RF_INSTANCE* back = rfImageRead(&image.reader, 1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(written(back), written(image.inst));
    char* d = rfDescribeCore(back, "export.xml.templatecount export.xml.template[2].encoding export.xml.template[1].comment "
                                   "export.xml.usetemplate export.xml.headgroups export.xml.metadatatype "
                                   "export.xml.savemetadata import.xml.usetemplate import.xml.trace import.xml.tracefile "
                                   "export.pdf.method export.pdf.distill.custompostscript export.pdf.xslfop.print");
    EXPECT_STREQ(d, "2\nUTF-8\nfirst\nt1\n0\tif(1 > 0, 1, 0)\nXMLDTD!\nMetaDataExternal!\nt2\nyes\nc:\\log\\imp.txt\n1\n1\n"
                    "0\tif(1 > 0, 1, 0)");
    rfPoolFree(back, d);
    rfFree(back);
}

/* The setting records do not count against the pointer table of the grid's items: a grid of one
 * column and one object with six full templates still writes its image. */
TEST(Image, ManyTemplatesOnASmallGrid)
{
    std::string blocks = "export.xml(";
    for (int i = 1; i <= 6; i++)
        blocks += " template=(comment=\"c\" encoding=\"e\" internalsubset=\"i\" name=\"t" + std::to_string(i) +
                  "\" publicid=\"p\" systemid=\"s\" xml=\"<x/>\" options=\"o\")";
    Image image("release 9;\r\ntable(column=(type=long name=a))\r\n"
                "column(band=detail id=1 x=\"9\" y=\"4\" height=\"76\" width=\"200\" name=a)\r\n" +
                blocks + ")\r\n");
    ASSERT_NE(image.inst, nullptr);
    ASSERT_FALSE(image.bytes.empty()) << "the image was written";
    ASSERT_EQ(rfImageLoadMemory(&image.reader, image.bytes.data(), image.bytes.size()), 1);
    RF_INSTANCE* back = rfImageRead(&image.reader, 1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(written(back), written(image.inst));
    rfFree(back);
}

/* An image whose root has no setting records (written before the settings had records) carries
 * the blocks in its syntax text, and they set the settings. */
TEST(Image, ShortRootTakesTheSettingsFromItsSyntax)
{
    const std::string syntax = std::string(kTabularGrid) + "export.pdf(method=1)\r\n";
    std::vector<unsigned char> b(16);
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; i++)
            b.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    put32(12), put32(1), put32(2), put32(0), put32(0); /* the root: the text, no setting records */
    put32(static_cast<uint32_t>(syntax.size() + 1)), put32(2);
    b.insert(b.end(), syntax.begin(), syntax.end());
    b.resize(b.size() + 4 - syntax.size() % 4, 0);
    const unsigned char head[] = {0x58, 0x52, 0x46, 0, 1, 0, 16, 0, 2, 0, 0, 0, 1, 0, 0, 0};
    memcpy(b.data(), head, 16);
    Image image;
    ASSERT_EQ(rfImageLoadMemory(&image.reader, b.data(), b.size()), 1);
    RF_INSTANCE* back = rfImageRead(&image.reader, 1);
    ASSERT_NE(back, nullptr);
    char* d = rfDescribeCore(back, "export.pdf.method export.xml.templatecount");
    EXPECT_STREQ(d, "1\n0");
    rfPoolFree(back, d);
    rfFree(back);
}

TEST(Image, OtherByteOrderIsSwapped)
{
    Image image(kSettings);
    std::vector<unsigned char> b = image.bytes;
    auto swap = [&](size_t at, size_t n) { std::reverse(b.begin() + at, b.begin() + at + n); };
    b[3] = 1;
    swap(4, 2), swap(6, 2), swap(8, 4), swap(12, 4);
    for (size_t at : recordStarts(image.bytes)) {
        size_t word = at + 8;
        for (int n : recordWords(at16(image.bytes, at + 4), at32(image.bytes, at)))
            swap(word, static_cast<size_t>(n)), word += static_cast<size_t>(n);
        swap(at, 4), swap(at + 4, 2);
    }
    ASSERT_EQ(rfImageLoadMemory(&image.reader, b.data(), b.size()), 1);
    RF_INSTANCE* back = rfImageRead(&image.reader, 1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(written(back), written(image.inst));
    rfFree(back);
}

/* Outside bytes: every truncation at a record boundary, and every byte of the header and of the
 * record heads damaged, answer "no image" or a grid that describes itself; nothing is kept. */
TEST(Image, TruncatedAndDamagedImages)
{
    Image image(kSettings);
    DWORD heaps = GetProcessHeaps(0, nullptr);
    long blocks = image.blocks();
    std::vector<size_t> cuts = recordStarts(image.bytes);
    cuts.push_back(image.bytes.size() - 1);
    for (size_t cut : cuts)
        EXPECT_EQ(rfImageLoadMemory(&image.reader, image.bytes.data(), cut), 0) << cut;
    std::vector<size_t> fields;
    for (size_t i = 0; i < 16; i++)
        fields.push_back(i);
    for (size_t at : recordStarts(image.bytes))
        for (size_t i = 0; i < 8; i++)
            fields.push_back(at + i);
    /* every word of the root and of the setting records (references, numbers) */
    for (size_t at : recordStarts(image.bytes)) {
        size_t word = at + 8;
        for (int n : recordWords(at16(image.bytes, at + 4), at32(image.bytes, at)))
            fields.push_back(word), word += static_cast<size_t>(n);
    }
    for (size_t at : fields)
        for (unsigned char damage : {0x01, 0x80, 0xFF}) {
            std::vector<unsigned char> b = image.bytes;
            b[at] = static_cast<unsigned char>(b[at] ^ damage);
            if (!rfImageLoadMemory(&image.reader, b.data(), b.size()))
                continue;
            if (RF_INSTANCE* back = rfImageRead(&image.reader, 1)) {
                EXPECT_EQ(written(back).substr(0, 10), "release 9;") << at;
                rfFree(back);
            }
        }
    /* a template chain whose last record leads back to the first (a loop) */
    std::vector<size_t> starts = recordStarts(image.bytes);
    std::vector<size_t> templates;
    for (size_t at : starts)
        if (at16(image.bytes, at + 4) == 4 && at32(image.bytes, at) == 40)
            templates.push_back(at);
    ASSERT_EQ(templates.size(), 2u);
    std::vector<unsigned char> loop = image.bytes;
    uint32_t first = static_cast<uint32_t>(std::find(starts.begin(), starts.end(), templates[0]) - starts.begin() + 1);
    memcpy(&loop[templates[1] + 8], &first, 4);
    ASSERT_EQ(rfImageLoadMemory(&image.reader, loop.data(), loop.size()), 1);
    EXPECT_EQ(rfImageRead(&image.reader, 1), nullptr);
    rfImageReaderFree(&image.reader);
    EXPECT_EQ(image.blocks(), blocks);
    EXPECT_EQ(GetProcessHeaps(0, nullptr), heaps);
}

} // namespace
