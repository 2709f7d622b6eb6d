/* The export and import setting chains: the factories and links, the XML templates and their
 * chain, the values and expressions the blocks split, the template check and the Describe item. */
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include "dlls/qwrfeng/wiring.h"
#include "grid/export/export.h"

namespace {

// Tests the export and import setting chains at two levels: as bare objects made by the factories,
// and as the result of compiling small grid texts. A Grid compiles one fixed table plus the blocks
// under test; the chains are then taken from the compiled definition, and settings are read
// through properties, Describe requests or the written syntax. A refused text leaves inst null, so
// inst has to be good before a chain is asked for. This constant exists for its initializer: the
// comma operator runs install_wiring during static initialization, ahead of the test bodies, and
// yields true.
const bool kWiring = (qw::qwrfeng::install_wiring(), true);

std::string text(StringValue* s)
{
    const char* t = nullptr;
    if (!s || FAILED(s->GetText(&t)) || !t)
        return "<none>";
    return t;
}

// The caller owns the result and has to Release it.
StringValue* str(const char* t)
{
    StringValue* s = nullptr;
    CreateString(t, &s);
    return s;
}

/* A grid compiled from a table and the given blocks. */
struct Grid {
    // The table goes in front so that expressions in the blocks can refer to column x. error is
    // declared after inst, yet rfCompile may fill it here: the array has no initializer that would
    // run later and wipe the message.
    explicit Grid(const std::string& blocks)
        : inst(rfCompile(("release 9;\ntable(column=(type=long name=x))\n" + blocks).c_str(), error, nullptr, 0))
    {
    }
    // Also runs with a null inst, after each text the compile refused.
    ~Grid() { rfFree(inst); }
    IRF_DataTemplateList* exports() const { return rfExportChain(inst->definition); }
    IRF_ExportDataXMLTemplateListProp* xml() const
    {
        // The cast is unchecked and rests on position: the head carries the XML properties, the
        // link with id 1 the PDF ones.
        return static_cast<IRF_ExportDataXMLTemplateListProp*>(exports()->GetProperties());
    }
    IRF_ExportDataPDFProperties* pdf() const
    {
        // Without a PDF block the chain has no link 1, so null is a regular answer here.
        IRF_DataTemplateList* link = exports()->FindById(1);
        return link ? static_cast<IRF_ExportDataPDFProperties*>(link->GetProperties()) : nullptr;
    }
    std::string describe(const char* request) const
    {
        // The text belongs to the instance's pool, so it is copied before rfPoolFree gives it
        // back.
        char* t = rfDescribeCore(inst, request);
        std::string s = t ? t : "<null>";
        rfPoolFree(inst, t);
        return s;
    }
    RF_INSTANCE* inst;
    char error[RF_COMPILE_ERROR_SIZE];
};

TEST(SettingChains, FactoriesAndReferenceCounts)
{
    IRF_DataTemplateList* head = CreateExportDataList();
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->FindById(0), head);
    IRF_DataTemplateList* pdf = head->FindById(1);
    ASSERT_NE(pdf, nullptr);
    EXPECT_EQ(head->GetNext(), pdf);
    EXPECT_EQ(pdf->GetPrevious(), head);
    EXPECT_EQ(pdf->FindById(0), nullptr); /* the walk goes forward from the link asked */
    auto* props = static_cast<IRF_ExportDataXMLTemplateListProp*>(head->GetProperties());
    // Head groups start at 1, the other settings read here at 0. An empty export.xml() block has
    // to show the same defaults.
    EXPECT_EQ(props->GetHeadGroups(), 1);
    EXPECT_EQ(props->GetIncludeWhitespace(), 0);
    EXPECT_EQ(props->GetMetadataType(), 0);
    EXPECT_EQ(static_cast<IRF_ExportDataPDFProperties*>(pdf->GetProperties())->GetMethod(), 0);
    /* the head's count holds the chain: AddRef and Release pass on */
    EXPECT_EQ(head->AddRef(), 2u);
    // Called on the PDF link, this lowers the count raised through the head: 1 at creation, 2
    // after head->AddRef, 1 here, 2 after pdf->AddRef, then 1 and 0 from the head. After the 0
    // neither pointer may be used.
    EXPECT_EQ(pdf->Release(), 1u);
    EXPECT_EQ(pdf->AddRef(), 2u);
    EXPECT_EQ(head->Release(), 1u);
    EXPECT_EQ(head->Release(), 0u);

    IRF_DataTemplateList* import = CreateImportDataList();
    ASSERT_NE(import, nullptr);
    // The import list has no properties and no second link, so the casts used on the export chain
    // do not apply to it.
    EXPECT_EQ(import->GetProperties(), nullptr);
    EXPECT_EQ(import->FindById(1), nullptr);
    EXPECT_EQ(import->Release(), 0u);
}

TEST(SettingChains, TemplateChain)
{
    IRF_ExportDataXMLTemplate* a = CreateXMLTemplate();
    IRF_ExportDataXMLTemplate* b = CreateXMLTemplate();
    IRF_ExportDataXMLTemplate* c = CreateXMLTemplate();
    ASSERT_TRUE(a && b && c);
    StringValue* name = str("Orders");
    b->SetName(name);
    // Released before the search, so b has to keep the name by itself.
    name->Release();
    // InsertAfter places a link directly behind a, so c goes in first and b then pushes it one
    // place back.
    a->InsertAfter(c);
    a->InsertAfter(b); /* a, b, c */
    EXPECT_EQ(rfTemplateListCount(a), 3);
    EXPECT_EQ(rfTemplateListCount(nullptr), 0);
    IRF_ExportDataXMLTemplate* found = nullptr;
    StringValue* wanted = str("Orders");
    a->FindByName(wanted, &found);
    EXPECT_EQ(found, b);
    wanted->Release();
    wanted = str("orders");
    // found still points to b from the first search; the null proves that a failed search clears
    // the output.
    a->FindByName(wanted, &found);
    EXPECT_EQ(found, nullptr) << "names compare with their case";
    wanted->Release();
    /* the import view walks the same chain */
    IRF_ImportDataXMLTemplate* view = nullptr;
    a->GetImportInterface()->GetNext(&view);
    EXPECT_EQ(view, b->GetImportInterface());
    EXPECT_EQ(text(view->GetName()), "Orders");
    /* removing the first leaves the second without a previous template */
    a->Remove();
    // Starts as b, not null, so the check shows that GetPrevious really writes a null.
    IRF_ExportDataXMLTemplate* previous = b;
    b->GetPrevious(&previous);
    EXPECT_EQ(previous, nullptr);
    EXPECT_EQ(rfTemplateListCount(b), 2);
    c->Remove();
    b->Remove();
}

TEST(SettingBlocks, ValuesAndExpressionsSplitFromTheirTexts)
{
    // A missing headGroups keeps the default 1, while "abc" reads as 0 and does not fail the
    // compile. In "1~tx * 2" the value 1 stands before the ~t and the expression x * 2 behind it.
    const struct {
        const char* block;
        long head_groups, whitespace;
        const char* whitespace_expression;
    } cases[] = {
        {"export.xml()", 1, 0, "<none>"},
        {"export.xml(headGroups=\"0\")", 0, 0, "<none>"},
        {"export.xml(headGroups=\"abc\")", 0, 0, "<none>"},
        {"export.xml(includewhitespace=\"1~tx * 2\" metadatatype=2 savemetadata=\"1\")", 1, 1, "x * 2"},
    };
    for (const auto& c : cases) {
        Grid g(c.block);
        ASSERT_NE(g.inst, nullptr) << c.block << ": " << g.error;
        EXPECT_EQ(g.xml()->GetHeadGroups(), c.head_groups) << c.block;
        EXPECT_EQ(g.xml()->GetIncludeWhitespace(), c.whitespace) << c.block;
        EXPECT_EQ(text(g.xml()->GetIncludeWhitespaceExpression()), c.whitespace_expression) << c.block;
    }
    Grid meta("export.xml(metadatatype=2 savemetadata=\"1\")");
    EXPECT_EQ(meta.xml()->GetMetadataType(), 2);
    EXPECT_EQ(meta.xml()->GetSaveMetadata(), 1);

    Grid pdf("export.pdf(method=7 distill.customPostScript=\"1\" xslfop.print=\"0~tx * 2\")");
    ASSERT_NE(pdf.inst, nullptr) << pdf.error;
    ASSERT_NE(pdf.pdf(), nullptr);
    EXPECT_EQ(pdf.pdf()->GetMethod(), 7);
    EXPECT_EQ(pdf.pdf()->GetDistillCustomPostScript(), 1);
    EXPECT_EQ(pdf.pdf()->GetDistillCustomPostScriptExpression(), nullptr);
    EXPECT_EQ(pdf.pdf()->GetXslfopPrint(), 0);
    EXPECT_EQ(text(pdf.pdf()->GetXslfopPrintExpression()), "x * 2");
    // One request can name several properties in either case and gets one line for each. A value
    // with an expression comes back as value, tab, expression.
    EXPECT_EQ(pdf.describe("EXPORT.PDF.XSLFOP.PRINT export.pdf.method"), "0\tx * 2\n7");
    std::string w = pdf.describe("rowframe.syntax");
    // Here the tab is written as the two characters ~t again.
    EXPECT_NE(w.find("export.pdf(method=7distill.customPostScript=\"1\" xslfop.print=\"0~tx * 2\" )\r\n"),
              std::string::npos)
        << w;
    EXPECT_EQ(Grid("").pdf(), nullptr) << "no PDF settings without a block";
}

/* metadatatype and savemetadata take a number, a quoted value or a keyword of their own family;
 * Describe names the values, the written syntax keeps the numbers. */
TEST(SettingBlocks, MetadataKeywords)
{
    // described holds the type first, then the save setting, in the order of the request. The
    // value 7 has no keyword, so Describe gives the number.
    const struct {
        const char* block;
        long type, save;
        const char* described;
    } cases[] = {
        {"export.xml(metadatatype=1)", 1, 0, "XMLSchema!\nMetaDataInternal!"},
        {"export.xml(metadatatype=XMLSchema! savemetadata=MetaDataExternal!)", 1, 1,
         "XMLSchema!\nMetaDataExternal!"},
        {"export.xml(metadatatype=\"2\")", 2, 0, "XMLDTD!\nMetaDataInternal!"},
        {"export.xml(savemetadata=MetaDataExternal! metadatatype=xmlnone!)", 0, 1, "XMLNone!\nMetaDataExternal!"},
        {"export.xml(metadatatype=7)", 7, 0, "7\nMetaDataInternal!"},
    };
    for (const auto& c : cases) {
        Grid g(c.block);
        ASSERT_NE(g.inst, nullptr) << c.block << ": " << g.error;
        EXPECT_EQ(g.xml()->GetMetadataType(), c.type) << c.block;
        EXPECT_EQ(g.xml()->GetSaveMetadata(), c.save) << c.block;
        EXPECT_EQ(g.describe("export.xml.metadatatype export.xml.savemetadata"), c.described) << c.block;
        const std::string written = g.describe("rowframe.syntax");
        // The type is written first even where the block gives savemetadata first. The closing
        // blank keeps a 1 from matching the start of a longer number.
        EXPECT_NE(written.find("metadatatype=" + std::to_string(c.type) +
                               " savemetadata=" + std::to_string(c.save) + " "),
                  std::string::npos)
            << written;
    }
    // Refused are a keyword of neither family, one of the other attribute's family, and a known
    // name without its exclamation mark.
    const struct {
        const char* block;
        const char* error;
    } refused[] = {
        {"export.xml(metadatatype=Nothing!)", "Unknown keyword 'Nothing!' in export.xml(...)."},
        {"export.xml(savemetadata=XMLSchema!)", "Unknown keyword 'XMLSchema!' in export.xml(...)."},
        {"export.xml(metadatatype=XMLSchema)", "Unknown keyword 'XMLSchema' in export.xml(...)."},
    };
    for (const auto& r : refused) {
        Grid g(r.block);
        EXPECT_EQ(g.inst, nullptr) << r.block;
        EXPECT_NE(std::string(g.error).find(r.error), std::string::npos) << r.block << ": " << g.error;
    }
}

TEST(SettingBlocks, UseTemplateIsCheckedAgainstTheTemplates)
{
    Grid g("export.xml(useTemplate=\"t1\" template=(name=\"t1\" xml=\"<a/>\") template=(comment=\"c\" name=\"t2\"))\n"
           "import.xml(useTemplate=\"t2\")");
    ASSERT_NE(g.inst, nullptr) << g.error;
    IRF_DataTemplateList* xml = g.exports();
    IRF_DataTemplateList* import = rfImportChain(g.inst->definition);
    EXPECT_EQ(text(xml->GetUseTemplate()), "t1");
    EXPECT_EQ(text(import->GetUseTemplate()), "t2");
    EXPECT_EQ(import->GetFirstTemplate(), xml->GetFirstTemplate()) << "both lists see the same templates";
    // Names match with their case, so T1 fails. Empty text passes, and so does the last row: x is
    // no template, but the tab makes the text carry an expression.
    struct {
        const char* text;
        long answer;
    } checks[] = {{"t1", 1}, {"t2", 1}, {"T1", 0}, {"none", 0}, {"", 1}, {"x\tif(1 > 0, 't1', 't2')", 1}};
    RF_ATTR_VALUE attr{};
    for (const auto& c : checks) {
        // The field is a plain char pointer, hence the cast; a literal must not be written through
        // it.
        attr.text = const_cast<char*>(c.text);
        EXPECT_EQ(xml->CheckUseTemplate(&attr), c.answer) << c.text;
        EXPECT_EQ(import->CheckUseTemplate(&attr), c.answer) << c.text;
    }
    EXPECT_EQ(xml->CheckUseTemplate(nullptr), 1);
    // Unlike the chain fresh from the factory, a compiled one has no PDF link unless a PDF block
    // asks for it.
    EXPECT_EQ(xml->FindById(1), nullptr);
    /* the describe item: index 0 is the first template too, an unset property is an empty line */
    EXPECT_EQ(g.describe("EXPORT.XML.TEMPLATE[0].name EXPORT.XML.TEMPLATE[1].comment EXPORT.XML.TEMPLATE[2].comment "
                         "EXPORT.XML.TEMPLATE[2].nosuch EXPORT.XML.TEMPLATE[x].name EXPORT.XML.USETEMPLATE"),
              "t1\n\nc\n!\n!\nt1");
    std::string w = g.describe("rowframe.syntax");
    EXPECT_NE(w.find("import.xml(useTemplate=\"t2\" )\r\n"), std::string::npos) << w;
    Grid none("export.xml(useTemplate=\"t1\")");
    attr.text = const_cast<char*>("t1");
    // The unknown name did not stop the compile; CheckUseTemplate is what turns it down.
    EXPECT_EQ(none.exports()->CheckUseTemplate(&attr), 0) << "no templates at all";
}

/* The import settings see the export templates as they are now, whichever block comes first. */
TEST(SettingBlocks, ImportSettingsSeeTemplatesReadAfterThem)
{
    Grid g("import.xml(useTemplate=\"t2\")\nexport.xml(template=(name=\"t1\") template=(name=\"t2\"))");
    ASSERT_NE(g.inst, nullptr) << g.error;
    IRF_DataTemplateList* import = rfImportChain(g.inst->definition);
    // Without this check two empty lists would also pass the comparison below.
    ASSERT_NE(g.exports()->GetFirstTemplate(), nullptr);
    EXPECT_EQ(import->GetFirstTemplate(), g.exports()->GetFirstTemplate());
    RF_ATTR_VALUE attr{};
    attr.text = const_cast<char*>("t2");
    EXPECT_EQ(import->CheckUseTemplate(&attr), 1);
    attr.text = const_cast<char*>("t3");
    EXPECT_EQ(import->CheckUseTemplate(&attr), 0);
}

TEST(SettingBlocks, MalformedBlocksFailTheCompile)
{
    // Each text is wrong in one way: unknown names, values of the wrong kind, an attribute without
    // a value, a missing closing bracket.
    const char* const bad[] = {
        "export.xml(nosuch=1)",
        "export.xml(template=(nosuch=\"x\"))",
        "export.xml(template=(name=x))",
        "import.xml(trace=maybe)",
        "import.xml(tracefile=1)",
        "export.pdf(method)",
        "export.pdf(method=1",
    };
    for (const char* b : bad) {
        Grid g(b);
        EXPECT_EQ(g.inst, nullptr) << b;
        // The array starts uninitialized, so this relies on a failed compile leaving a terminated
        // message in it.
        EXPECT_GT(strlen(g.error), 0u) << b;
    }
}

} // namespace
