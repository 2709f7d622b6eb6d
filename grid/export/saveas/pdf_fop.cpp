/* PDF export through XSL-FO and FOP (method 1 of the grid's PDF settings): the grid's XSL-FO
 * document is written to a temporary file and FOP's driver, running in the Java library's VM,
 * formats it into the PDF file (and prints it when the settings ask). Also a graph saved as PDF:
 * a hidden copy of the grid in which every other object is invisible is exported. Relies on the
 * Java library's service (java_service.h, through the runtime's QW_CreateJavaVM), the XSL-FO
 * renderer of the web floor (a hook row), and the distill path of pdf_distill.cpp. */
#include "grid/export/saveas/saveas.h"

#include <windows.h>
#include <mbstring.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "foundation/foundation.h"
#include "foundation/companions.h"
#include "grid/data/data.h"
#include "grid/export/export.h"
#include "grid/export/saveas/java_service.h"
#include "grid/model/model.h"
#include "grid/view/view.h"
#include "sessions/sessions.h"

namespace {

qw::foundation::HookTable<RF_SAVEAS_HOOKS> g_saveas_hooks;

constexpr char kSuppressLogVariable[] = "QW_FOP_SUPPRESSLOG";
constexpr char kJavaLibrary[] = "qwjvm90.dll";
constexpr char kUserConfiguration[] = "\\fop-0.20.4\\conf\\userconfig.xml";
constexpr char kLoggerSignature[] = "(Lorg/apache/avalon/framework/logger/Logger;)V";
constexpr char kStringArgument[] = "(Ljava/lang/String;)";
constexpr char kVoid[] = "()V";

/* The references one run makes, each deleted at the end by its kind. */
class JavaRun {
public:
    explicit JavaRun(QwJavaVM* vm) : vm_(vm) {}
    ~JavaRun()
    {
        for (auto it = refs_.rbegin(); it != refs_.rend(); ++it) {
            if (it->kind == Kind::string)
                vm_->DeleteString(it->ref);
            else if (it->kind == Kind::array)
                vm_->DeleteArray(it->ref);
            else
                vm_->DeleteReference(it->ref);
        }
    }
    JavaRun(const JavaRun&) = delete;
    JavaRun& operator=(const JavaRun&) = delete;

    enum class Kind { object, string, array };
    QW_JREF keep(QW_JREF ref, Kind kind = Kind::object)
    {
        if (ref)
            refs_.push_back({ref, kind});
        return ref;
    }
    /* Deletes a string reference now rather than at the end. */
    void dropString(QW_JREF ref)
    {
        for (auto it = refs_.begin(); it != refs_.end(); ++it)
            if (it->ref == ref) {
                refs_.erase(it);
                vm_->DeleteString(ref);
                return;
            }
    }
    QW_JREF findClass(bool* ok, const char* name)
    {
        QW_JREF cls = nullptr;
        if (*ok)
            *ok = vm_->FindClass(&cls, name) >= 0 && cls;
        return keep(*ok ? cls : nullptr);
    }
    QW_JREF newObject(bool* ok, QW_JREF cls)
    {
        QW_JREF object = nullptr;
        if (*ok)
            *ok = vm_->NewObject(&object, cls) >= 0 && object;
        return keep(*ok ? object : nullptr);
    }
    QW_JREF newObjectWith(bool* ok, QW_JREF cls, const char* signature, QW_JARG arg)
    {
        QW_JREF object = nullptr;
        if (*ok)
            *ok = vm_->NewObjectWith(&object, cls, signature, &arg) >= 0 && object;
        return keep(*ok ? object : nullptr);
    }
    QW_JREF newString(bool* ok, const char* text)
    {
        QW_JREF s = nullptr;
        if (*ok)
            *ok = vm_->NewString(&s, text) >= 0 && s;
        return keep(*ok ? s : nullptr, Kind::string);
    }
    void call(bool* ok, QW_JREF cls, QW_JREF object, const char* name, const char* signature,
              const QW_JARG* args = nullptr)
    {
        if (*ok)
            *ok = vm_->CallVoidMethod(cls, object, name, signature, args) >= 0;
    }
    QwJavaVM* vm() const { return vm_; }

private:
    struct Ref {
        QW_JREF ref;
        Kind kind;
    };
    QwJavaVM* vm_;
    std::vector<Ref> refs_;
};

/* FOP's logging is switched off when the variable's number is 1. */
bool suppressLogging()
{
    char value[32] = {};
    const DWORD n = GetEnvironmentVariableA(kSuppressLogVariable, value, sizeof value);
    return n > 0 && n < sizeof value && atoi(value) == 1;
}

/* Whether the ANSI code page is a double-byte one (its longest character two bytes). */
bool doubleByteCodePage()
{
    CPINFO info{};
    return GetCPInfo(rfPdfSpooler()->ansiCodePage(), &info) && info.MaxCharSize == 2;
}

/* The folder of the Java library, followed by FOP's user configuration. */
std::string userConfiguration()
{
    char path[MAX_PATH + 1] = {};
    HMODULE module = os_loaded_companion(kJavaLibrary);
    const DWORD n = module ? GetModuleFileNameA(module, path, MAX_PATH) : 0;
    if (n == 0 || n >= MAX_PATH)
        return kUserConfiguration + 1;
    if (char* slash = strrchr(path, '\\'))
        *slash = 0;
    return std::string(path) + kUserConfiguration;
}

/* Keeps the Java library's last error text in the grid, replacing the one before. */
void keepFailure(RF_INSTANCE* g, QwJavaVM* vm)
{
    StringValue* text = nullptr;
    const char* chars = nullptr;
    if (vm->GetLastErrorText(&text) < 0 || !text || FAILED(text->GetText(&chars)) || !chars)
        chars = "";
    if (g->pdf_failure_text)
        qwstg_fee(g->stg, g->pdf_failure_text);
    g->pdf_failure_text = qwstg_strdup(g->stg, chars, g->stg_pool);
    if (text)
        text->Release();
}

bool writeText(RF_INSTANCE* g, const char* path, const char* text, long length)
{
    OS_FILE file{};
    if (!osFileOpenNew(g->stg, g->stg_pool, &file, path, 0))
        return false;
    if (length > 0 && osFileWrite(&file, text, static_cast<unsigned long>(length)) != length) {
        osFileClose(&file, 0);
        return false;
    }
    return osFileClose(&file, 1) != 0;
}

/* FOP's command-line starter run on the XSL-FO file with "-print": the status of the last step. */
long fopPrint(JavaRun& run, QW_JREF fo_name)
{
    QwJavaVM* vm = run.vm();
    bool ok = true;
    QW_JREF array = nullptr;
    ok = vm->NewStringArray(&array, 2) >= 0 && array;
    run.keep(ok ? array : nullptr, JavaRun::Kind::array);
    QW_JREF print = run.newString(&ok, "-print");
    if (ok)
        ok = vm->SetStringArrayElement(array, 0, fo_name) >= 0 && vm->SetStringArrayElement(array, 1, print) >= 0;
    QW_JREF options_class = run.findClass(&ok, "org/apache/fop/apps/CommandLineOptions");
    QW_JARG arg;
    arg.ref = array;
    QW_JREF options = run.newObjectWith(&ok, options_class, "([Ljava/lang/String;)", arg);
    QW_JREF starter = nullptr;
    if (ok)
        ok = vm->CallObjectMethod(&starter, options_class, options, "getStarter", "()Lorg/apache/fop/apps/Starter;",
                                  nullptr) >= 0 &&
             starter;
    run.keep(ok ? starter : nullptr);
    QW_JREF starter_class = run.findClass(&ok, "org/apache/fop/apps/Starter");
    run.call(&ok, starter_class, starter, "run", kVoid);
    return ok ? 0 : -1;
}

/* FOP formats the XSL-FO file into the PDF file; false when a step failed (*fop_failed tells
 * whether it was a step of the formatting rather than the printing). */
bool format(JavaRun& run, const char* fo, const char* pdf, bool print, bool* fop_failed)
{
    bool ok = true;
    QW_JREF driver_class = run.findClass(&ok, "org/apache/fop/apps/Driver");
    QW_JREF driver = run.newObject(&ok, driver_class);
    if (ok && suppressLogging()) {
        /* without a null logger FOP logs as it likes: not a reason to give up */
        bool quiet = true;
        QW_JREF logger_class = run.findClass(&quiet, "org/apache/avalon/framework/logger/NullLogger");
        QW_JREF logger = run.newObject(&quiet, logger_class);
        QW_JARG arg;
        arg.ref = logger;
        run.call(&quiet, driver_class, driver, "setLogger", kLoggerSignature, &arg);
        QW_JREF handler = run.findClass(&quiet, "org/apache/fop/messaging/MessageHandler");
        if (quiet)
            run.vm()->CallStaticVoidMethod(handler, "setScreenLogger", kLoggerSignature, &arg);
    }
    long renderer = 0;
    if (ok)
        ok = run.vm()->GetStaticIntField(&renderer, driver_class, "RENDER_PDF") >= 0;
    QW_JARG arg;
    arg.i = renderer;
    run.call(&ok, driver_class, driver, "setRenderer", "(I)V", &arg);
    QW_JREF file_class = run.findClass(&ok, "java/io/File");
    QW_JREF fo_name = run.newString(&ok, fo);
    arg.ref = fo_name;
    QW_JREF fo_file = run.newObjectWith(&ok, file_class, kStringArgument, arg);
    QW_JREF handler_class = run.findClass(&ok, "org/apache/fop/apps/InputHandler");
    QW_JREF source = nullptr;
    arg.ref = fo_file;
    if (ok)
        ok = run.vm()->CallStaticObjectMethod(&source, handler_class, "fileInputSource",
                                              "(Ljava/io/File;)Lorg/xml/sax/InputSource;", &arg) >= 0 &&
             source;
    run.keep(ok ? source : nullptr);
    arg.ref = source;
    run.call(&ok, driver_class, driver, "setInputSource", "(Lorg/xml/sax/InputSource;)V", &arg);
    QW_JREF stream_class = run.findClass(&ok, "java/io/FileOutputStream");
    QW_JREF pdf_name = run.newString(&ok, pdf);
    arg.ref = pdf_name;
    QW_JREF stream = run.newObjectWith(&ok, stream_class, kStringArgument, arg);
    if (pdf_name)
        run.dropString(pdf_name);
    arg.ref = stream;
    run.call(&ok, driver_class, driver, "setOutputStream", "(Ljava/io/OutputStream;)V", &arg);
    if (ok && doubleByteCodePage()) {
        QW_JREF options_class = run.findClass(&ok, "org/apache/fop/apps/Options");
        QW_JREF options = run.newObject(&ok, options_class);
        QW_JREF configuration = run.newString(&ok, userConfiguration().c_str());
        arg.ref = configuration;
        run.call(&ok, options_class, options, "loadUserconfiguration", "(Ljava/lang/String;)V", &arg);
        if (configuration)
            run.dropString(configuration);
    }
    run.call(&ok, driver_class, driver, "run", kVoid);
    run.call(&ok, stream_class, stream, "close", kVoid);
    *fop_failed = !ok;
    if (ok && print)
        ok = fopPrint(run, fo_name) >= 0;
    return ok;
}

/* The grid's name comparison of a graph object: exact, multibyte-aware when the code page is. */
struct GraphChoice {
    const char* name;
};

int32_t hideAllBut(RF_INSTANCE* g, RF_GOB* o, void* data)
{
    const char* keep = static_cast<GraphChoice*>(data)->name;
    if (o->kind == RF_KIND_GRAPH && o->name && keep &&
        (IsDBCS() ? _mbscmp(reinterpret_cast<const unsigned char*>(o->name),
                            reinterpret_cast<const unsigned char*>(keep)) == 0
                  : strcmp(o->name, keep) == 0))
        return 0;
    auto* hidden = static_cast<RF_ATTR_VALUE*>(qwstg_alc(g->stg, sizeof(RF_ATTR_VALUE), g->stg_pool));
    if (!hidden)
        return 0;
    memset(hidden, 0, sizeof *hidden);
    hidden->code = o->visible ? o->visible->code : static_cast<uint16_t>(RF_ROOT_INTEGER);
    if (hidden->code != RF_ROOT_INTEGER && hidden->code != RF_ROOT_BOOLEAN)
        hidden->code = RF_ROOT_INTEGER;
    hidden->axis = o->visible ? o->visible->axis : 0;
    o->visible = hidden; /* the old record stays with the definition's other owners */
    return 0;
}

} // namespace

void rfSaveAsInstallHooks(const RF_SAVEAS_HOOKS& rows) { g_saveas_hooks.install(rows); }
RF_SAVEAS_HOOKS rfSaveAsExchangeHooks(const RF_SAVEAS_HOOKS& rows) { return g_saveas_hooks.exchange(rows); }
const RF_SAVEAS_HOOKS& rfSaveAsHooks() { return g_saveas_hooks.rows(); }

const char* rfPdfFailureText(RF_INSTANCE* g) { return g ? g->pdf_failure_text : nullptr; }

long rfPdfByXslFo(RF_INSTANCE* g, const char* file)
{
    const bool print = rfPdfSwitch(g, rfPdfSettings(g), RF_PDF_XSLFOP_PRINT) != 0;
    char* text = nullptr;
    long length = 0, capacity = 0;
    if (rfSaveAsHooks().render_xslfo)
        rfSaveAsHooks().render_xslfo(g, g->stg, g->stg_pool, &text, &length, &capacity);
    if (!text)
        return -1;
    if (length <= 0)
        length = static_cast<long>(strlen(text));
    char fo[MAX_PATH];
    if (!rfPdfTempName(fo, "fo") || !writeText(g, fo, text, length)) {
        qwstg_fee(g->stg, text);
        return -1;
    }
    long result = -1;
    bool fop_failed = false;
    QwJavaVM* vm = nullptr;
    if (QW_CreateJavaVM(&vm, nullptr) >= 0 && vm) {
        bool ok;
        {
            JavaRun run(vm);
            ok = format(run, fo, file ? file : "", print, &fop_failed);
            if (!ok)
                keepFailure(g, vm);
        }
        vm->Release();
        if (ok)
            result = rfBufferRowCount(g->definition, RF_PRIMARY);
    }
    if (!fop_failed)
        qwstg_remove_imp(fo); /* after a failure of FOP the file is left for inspection */
    qwstg_fee(g->stg, text);
    return result;
}

/* 0 when the PDF was written, -1 when it was not (no grid, no copy, a failed export): a script's
 * SaveAs answers what this answers, so a failure must not look like a save. */
QW_EXTERN_C long QWAPI rfGraphSaveAsPdf(RF_INSTANCE* grid, const char* graph, const char* file)
{
    long result = -1;
    try {
        if (!grid || !rfIsInstance(grid) || !grid->definition)
            return -1;
        HWND hidden = rfSaveAsHiddenCopy(grid);
        RF_INSTANCE* copy = hidden ? rfFromWindow(hidden) : nullptr;
        if (copy) {
            GraphChoice choice{graph};
            rfForEachObject(copy, &choice, hideAllBut, 0);
            result = rfSaveAsPdf(copy, file) >= 0 ? 0 : -1;
        }
        if (hidden)
            DestroyWindow(hidden);
    } catch (...) {
        result = -1;
    }
    return result;
}
