// The generation context: reads the grid's htmlgen and htmltable settings once per generation,
// recognises the browser from its identification text, decides between HTML 3.2, a style sheet and
// HTML 4.0, and makes the tag writer. Also the script-file inclusion and resource URLs of a page.
// Relies on the grid's settings records, attribute evaluation and the tag writers.
#include "grid/web/web.h"

#include "grid/data/data.h"
#include "grid/expr/eval/eval.h"
#include "grid/model/model.h"

#include <stdlib.h>
#include <string.h>

#include <new>

namespace qw::grid::web {

namespace {

// Returned by IncludeScriptFile for a null or empty name; a file that is already on the page gives
// 0 like a new one.
constexpr long kNoFile = static_cast<long>(0x80000000u);
// Returned by ResolveResourceURL when the caller's buffer is too short; nothing is written to the
// buffer then.
constexpr long kTooSmall = static_cast<long>(0x80004005u);
constexpr int kVersionMax = 15;

// A setting that was not given yields null, which callers must test for or pass on as "absent".
const char* text_of(RF_INSTANCE* grid, RF_ATTR_VALUE* attr)
{
    return attr ? rfEvalStringAttr(grid, attr) : nullptr;
}

// Leaves the field alone when the setting is absent, so the value the field already holds is the
// default. Set a default before the call, as the constructor does with pageSize.
void number_of(RF_INSTANCE* grid, RF_ATTR_VALUE* attr, long* field)
{
    if (attr)
        *field = rfEvalNumericAttr(grid, attr);
}

// The text from s up to the first of the stop characters or the end, at most 15 characters.
std::string version_text(const char* s, const char* stops)
{
    // With the stop " ", "4.0 (compatible" gives "4.0"; an empty text gives an empty string.
    size_t n = 0;
    while (s[n] && !strchr(stops, s[n]) && n < kVersionMax)
        ++n;
    return std::string(s, n);
}

// Only ASCII letters, digits, _ and $ pass, and no digit may come first: "grid_1" is taken,
// "1grid" and "a.b" are not. An empty name fails on its terminating null.
bool is_script_name(const char* name)
{
    auto first = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$'; };
    if (!first(*name))
        return false;
    for (const char* p = name; *p; ++p)
        if (!first(*p) && !(*p >= '0' && *p <= '9'))
            return false;
    return true;
}

// A path with "//" anywhere in it counts as a full URL and is used as it stands, as is any path
// when there is no base.
bool joins_with_base(const char* base, const char* path) { return base && !strstr(path, "//"); }

// Adds a slash only when neither side brings one: "js" and "a.js" give "js/a.js", and so do "js/"
// and "a.js".
std::string join_url(const char* base, const char* path)
{
    std::string url = base;
    size_t n = url.size();
    if (!(n && url[n - 1] == '/') && path[0] != '/')
        url += '/';
    return url + path;
}

}  // namespace

// Makes the grid's web state on first use, from the grid's own storage, and returns the same
// record afterwards. The result is null when the allocation fails, so callers must check it.
RF_HTMLGEN* rfWebState(RF_INSTANCE* grid)
{
    if (!grid->htmlgen) {
        auto* state = static_cast<RF_HTMLGEN*>(qwstg_alc(grid->stg, sizeof(RF_HTMLGEN), grid->stg_pool));
        if (!state)
            return nullptr;
        // Zeroed attribute pointers read as "not given" in text_of and number_of. The row and size
        // fields need -1 instead, because 0 is a valid value for them.
        memset(state, 0, sizeof *state);
        state->page_first_row = -1;
        state->page_size_value = -1;
        state->page_shown_first = -1;
        grid->htmlgen = state;
    }
    return grid->htmlgen;
}

CrfHTMLGenContext::CrfHTMLGenContext(RF_INSTANCE* g) : grid(g)
{
    RF_HTMLGEN* gen = rfWebState(grid);
    RF_HTMLTABLE* table = grid->htmltable;
    // Stands in when the state could not be allocated, so the code below needs no null checks;
    // what is written to it is lost when the constructor returns.
    RF_HTMLGEN none{};
    none.page_first_row = -1;
    none.page_size_value = -1;
    RF_HTMLGEN* settings = gen ? gen : &none;

    sequence = sh_get_next_sequence_number();
    settings->generation_sequence = sequence;
    settings->page_shown_first = -1;  // until the renderer takes the rows of this generation's page
    webGridMode = (grid->state_flags & RF_STATE_HTMLRF) ? 1 : 0;
    fourGLWeb = settings->fourgl_web;

    resourceBase = text_of(grid, settings->resource_base);
    commonJSFile = text_of(grid, settings->common_js_file);
    dateJSFile = text_of(grid, settings->date_js_file);
    numberJSFile = text_of(grid, settings->number_js_file);
    stringJSFile = text_of(grid, settings->string_js_file);
    userJSFile = text_of(grid, settings->user_js_file);
    number_of(grid, settings->netscape_layers, &netscapeLayers);
    number_of(grid, settings->tab_index_base, &tabIndexBase);

    gridStyle = (grid->presentation_style == 1 || grid->presentation_style == 4) ? 1 : 0;

    if (table) {
        noWrap = table->nowrap ? rfEvalNumericAttr(grid, table->nowrap) : 0;
        // Border is skipped only in web grid mode without gridStyle, so both flags must be set
        // before this point.
        if (!webGridMode || gridStyle)
            number_of(grid, table->border, &border);
        number_of(grid, table->cell_spacing, &cellSpacing);
        number_of(grid, table->cell_padding, &cellPadding);
        // The width is evaluated as text and atol keeps its leading number: "600px" gives 600.
        if (const char* w = text_of(grid, table->width))
            width = atol(w);
    }

    inputForm = (!(grid->view_flags & RF_VIEW_PRINT_PREVIEW) && rfHasDefinitionItems(grid)) ? 1 : 0;

    number_of(grid, settings->client_events, &clientEvents);
    number_of(grid, settings->client_validation, &clientValidation);
    number_of(grid, settings->client_computed_fields, &clientComputedFields);
    number_of(grid, settings->client_formatting, &clientFormatting);
    number_of(grid, settings->first_on_page, &firstOnPage);
    number_of(grid, settings->client_scriptable, &clientScriptable);

    // -1 means no page was chosen yet. The 0 goes into the grid's state as well, so the next
    // generation starts from it.
    if (settings->page_first_row == -1)
        settings->page_first_row = 0;
    firstRowOnPage = settings->page_first_row;
    // The page size attribute is evaluated only while the stored value is -1. After that the
    // stored size wins, even if the attribute would now give another number.
    if (settings->page_size_value == -1) {
        pageSize = 0;
        number_of(grid, settings->page_size, &pageSize);
        settings->page_size_value = pageSize;
    } else {
        pageSize = settings->page_size_value;
    }

    number_of(grid, settings->generate_javascript, &generateJavaScript);
    // The name is the page's script variable and a prefix of its field names: a text that is no
    // script identifier (it may come from a request) would be code in the page, so it is not taken.
    if (const char* name = text_of(grid, settings->object_name); name && is_script_name(name))
        objectName_ = name;
    else
        objectName_ = "htmlrf";
    // Points into the context's own string, and the tag writer is given this pointer, so
    // objectName_ must not change from here on.
    objectName = objectName_.c_str();
    selfLink = text_of(grid, settings->self_link);
    selfLinkArgs = text_of(grid, settings->self_link_args);
    number_of(grid, settings->encode_self_link_args, &encodeSelfLinkArgs);

    // generateJavaScript is not reset here: the setting read above stands when no browser is
    // recognised.
    html40 = javaScript40 = isMSIE = isNetscape = isOpera = 0;
    generateCSS = 0;
    if (table)
        number_of(grid, table->generate_css, &generateCSS);
    if (const char* b = text_of(grid, settings->browser)) {
        browser_ = b;
        browser = browser_.c_str();
    }

    // Has to run after the settings are read: it overwrites generateCSS and generateJavaScript,
    // and uses netscapeLayers for Navigator 4.
    DetectBrowser();

    // The html_version setting counts only for an unrecognised browser, and only the text "4.0"
    // changes anything.
    if (!isMSIE && !isNetscape && !isOpera) {
        const char* version = text_of(grid, settings->html_version);
        if (version && _stricmp(version, "4.0") == 0)
            javaScript40 = generateJavaScript = html40 = generateCSS = 1;
    }
    // Must follow the detection, which may have switched generateJavaScript on or off.
    if (webGridMode && !generateJavaScript)
        inputForm = 0;

    // html40 is tested first because generateCSS is usually set along with it. MSIE 5 gets
    // CrfHTML40, MSIE 3 the style sheet writer, and Opera plain CrfHTML32.
    if (html40)
        tagWriter = new (std::nothrow) CrfHTML40(grid, objectName, isMSIE, isNetscape, gridStyle);
    else if (generateCSS)
        tagWriter = new (std::nothrow) CrfHTML32WithStyleSheet(grid, objectName, isMSIE, isNetscape, gridStyle);
    else
        tagWriter = new (std::nothrow) CrfHTML32(isMSIE, isNetscape, gridStyle);
    // The constructors take no version, so it is set here, before any tag is written; the writer's
    // browser checks depend on it. A failed allocation leaves tagWriter null.
    if (tagWriter)
        tagWriter->version = browserVersion;
}

CrfHTMLGenContext::~CrfHTMLGenContext() { delete tagWriter; }

// For "Mozilla/4.0 (compatible; MSIE 5.5; Windows NT)" the text behind "(compatible; " starts with
// "MSIE", so ApplyIE gets "MSIE 5.5; Windows NT)". Without a parenthesis no browser flag is set.
void CrfHTMLGenContext::DetectBrowser()
{
    const char* b = browser;
    if (!b || strncmp(b, "Mozilla", 7) != 0 || strlen(b) < 8)
        return;
    std::string mozilla = version_text(b + 8, " ");
    const char* open = strchr(b, '(');
    if (!open)
        return;
    if (strncmp(open + 1, "compatible;", 11) == 0) {
        // Behind "compatible;" and its separator.
        const char* q = strlen(open) > 13 ? open + 13 : "";
        // Opera is looked for first and anywhere in the text, because it can present itself as
        // MSIE and add its own name later.
        if (strstr(q, "Opera"))
            ApplyOpera(q);
        else if (strncmp(q, "MSIE", 4) == 0)
            ApplyIE(q);
        return;
    }
    ApplyNetscape(mozilla.c_str());
}

void CrfHTMLGenContext::ApplyIE(const char* q)
{
    isMSIE = 1;
    // Skips "MSIE " and reads up to the semicolon: "MSIE 5.5; Windows NT)" gives "5.5" and
    // browserVersion 5.
    std::string version = strlen(q) > 5 ? version_text(q + 5, ";") : std::string();
    browserVersion = atol(version.c_str());
    char first = version.empty() ? 0 : version[0];
    if (first >= '0' && first <= '2')
        javaScript40 = generateCSS = html40 = generateJavaScript = 0;
    else if (first == '3') {
        javaScript40 = html40 = 0;
        generateCSS = generateJavaScript = 1;
    } else if (first >= '4' && first <= '9')
        javaScript40 = generateCSS = html40 = generateJavaScript = 1;
}

void CrfHTMLGenContext::ApplyNetscape(const char* mozillaVersion)
{
    isNetscape = 1;
    std::string version = mozillaVersion;
    // Above Mozilla 4 the leading number is not the product's version. "Netscape6/6.2" later in
    // the text gives "6.2"; with no such name the browser is treated as version 6.
    if (atol(mozillaVersion) > 4) {
        version = "6";
        if (const char* netscape = strstr(browser, "Netscape"))
            if (const char* slash = strchr(netscape, '/'))
                version = version_text(slash + 1, " ");
    }
    browserVersion = atol(version.c_str());
    char first = version.empty() ? 0 : version[0];
    if (first >= '1' && first <= '3') {
        javaScript40 = generateCSS = html40 = 0;
        generateJavaScript = 1;
    } else if (first == '4') {
        javaScript40 = generateCSS = generateJavaScript = 1;
        // Navigator 4 gets the HTML 4.0 writer only if the netscape_layers setting asks for it.
        html40 = netscapeLayers;
    } else if (first >= '5' && first <= '9')
        javaScript40 = generateCSS = html40 = generateJavaScript = 1;
}

void CrfHTMLGenContext::ApplyOpera(const char* q)
{
    isOpera = 1;
    // The caller has already found "Opera" in q, so strstr cannot return null here. One separator
    // is skipped, so "Opera 5.02" and "Opera/5.02" both give "5.02".
    const char* opera = strstr(q, "Opera") + 5;
    std::string version = *opera ? version_text(opera + 1, "; ") : std::string();
    browserVersion = atol(version.c_str());
    generateCSS = html40 = javaScript40 = 0;
    generateJavaScript = 1;
}

// Pass reopen as 1 when a script element is open: it is closed, the file's own element is written,
// and an inline one is opened again.
long CrfHTMLGenContext::IncludeScriptFile(const char* file, int reopen)
{
    if (!file || !*file)
        return kNoFile;
    std::string url = joins_with_base(resourceBase, file) ? join_url(resourceBase, file) : std::string(file);
    // Files are remembered by their joined URL, so each is written once per context. Without a tag
    // writer nothing is written or remembered, and the result is still 0.
    if (includedFiles_.count(url) || !tagWriter)
        return 0;
    if (reopen == 1)
        tagWriter->ScriptEnd();
    tagWriter->Script("JavaScript", url.c_str());
    tagWriter->ScriptEnd();
    if (reopen == 1)
        tagWriter->Script("JavaScript", nullptr);
    includedFiles_.emplace(url, 0);
    return 0;
}

long CrfHTMLGenContext::ResolveResourceURL(const char* path, char* out, size_t size) const
{
    if (joins_with_base(resourceBase, path)) {
        // The 10 covers the slash that may be added and the terminating null, with room to spare:
        // "js" and "a.js" ask for 16 bytes, though "js/a.js" needs 8.
        if (size < strlen(resourceBase) + strlen(path) + 10)
            return kTooSmall;
        strcpy(out, join_url(resourceBase, path).c_str());
        return 0;
    }
    if (size < strlen(path) + 1)
        return kTooSmall;
    strcpy(out, path);
    return 0;
}

}  // namespace qw::grid::web
