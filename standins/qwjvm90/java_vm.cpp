// qwjvm90.dll of the PDF export's tests: a stand-in for the platform's Java library with FOP. Its
// QW_CreateJavaVM hands out the service of grid/export/saveas/java_service.h, which keeps Java
// references as numbered records and plays the few FOP classes the export uses:
// - File and FileOutputStream keep their names; InputHandler.fileInputSource makes a source of a
//   File; Driver.run writes "%PDF-standin FOP" and the source file's bytes into the stream's file;
// - CommandLineOptions of a string array, getStarter and Starter.run record the print;
// - every call is appended to the log file named by QW_JVM_STANDIN_LOG as one line, references
//   shown by what they stand for, and the release adds "release live=<references not deleted>";
// - QW_JVM_STANDIN_FAIL names a method, field or class whose call answers -1 (the last error
//   text then says "stand-in: <name> failed"); QW_JVM_STANDIN_NOVM makes QW_CreateJavaVM fail.
// Built with QW_JVM_HOST_FOP it is the runtime folder's Java library: Driver.run then has the
// host's FOP (/usr/bin/fop, through the host's shell) format the source file into a real PDF in
// the stream's file, and a failure's text is what FOP said.
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "grid/export/saveas/java_service.h"
#ifdef QW_JVM_HOST_FOP
#include "standins/host/host_program.h"
#endif

namespace {

// An unset variable, an empty one and one too long for the buffer all give an empty string. When
// the value does not fit, GetEnvironmentVariableA returns the size it needs: 1023 characters
// return 1023 and pass, 1024 characters return 1025 and are dropped.
std::string env(const char* name)
{
    char value[1024] = {};
    const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    return n > 0 && n < sizeof value ? std::string(value) : std::string();
}

// The variable is read and the file opened and closed for each line, so a line is on disk before
// the call goes on, and a changed variable takes effect at the next call. With no variable set, or
// a file that cannot be opened, the line is dropped silently.
void log(const std::string& line)
{
    const std::string path = env("QW_JVM_STANDIN_LOG");
    if (path.empty())
        return;
    if (FILE* f = fopen(path.c_str(), "ab")) {
        fprintf(f, "%s\n", line.c_str());
        fclose(f);
    }
}

// The service's own string value for the last error text.
class Text final : public StringValue {
public:
    explicit Text(std::string text) : text_(std::move(text)) {}
    HRESULT __stdcall QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG __stdcall AddRef() override { return ++refs_; }
    ULONG __stdcall Release() override
    {
        // The count is copied to a local because refs_ no longer exists once the object has
        // deleted itself.
        const ULONG n = --refs_;
        if (!n)
            delete this;
        return n;
    }
    HRESULT __stdcall Compare(StringValue*, long*) override { return E_NOTIMPL; }
    HRESULT __stdcall CompareNoCase(StringValue*, long*) override { return E_NOTIMPL; }
    // The pointer stays owned by this object and is good only until its last Release.
    HRESULT __stdcall GetText(const char** text) override
    {
        *text = text_.c_str();
        return S_OK;
    }
    HRESULT __stdcall GetLength(long* length) override
    {
        *length = static_cast<long>(text_.size());
        return S_OK;
    }
    HRESULT __stdcall CharAt(long, char*) override { return E_NOTIMPL; }
    HRESULT __stdcall Substring(long, long, StringValue**) override { return E_NOTIMPL; }
    HRESULT __stdcall Concatenate(StringValue*, StringValue**) override { return E_NOTIMPL; }
    HRESULT __stdcall ToUpper(StringValue**) override { return E_NOTIMPL; }
    HRESULT __stdcall ToLower(StringValue**) override { return E_NOTIMPL; }
    HRESULT __stdcall Trim(char, long, StringValue**) override { return E_NOTIMPL; }
    HRESULT __stdcall Find(const char*, long, long*) override { return E_NOTIMPL; }

private:
    std::string text_;
    // The count starts at one for the receiver: GetLastErrorText hands the object over without
    // AddRef, so a single Release by the caller frees it.
    ULONG refs_ = 1;
};

// One Java reference: a class (its name), an object (its class's short name and what it holds),
// a string or a string array.
struct Ref {
    // The kind decides which delete call accepts the record and how describe shows it: strings in
    // quotes, everything else by its name.
    enum Kind { cls, object, string, array } kind;
    std::string name;     // class: full name; object: short class name; string: text
    std::string path;     // File, FileOutputStream, InputSource: the file
    // Ids of the strings set into an array's slots, 0 for a slot not set yet. An object built from
    // the array gets a copy of the ids, not of the strings.
    std::vector<long> elements;
};

// Each call follows one pattern: look up its references, log the call, ask fails whether it is the
// one chosen to fail, then act. An unknown reference answers -1 before anything is logged, while a
// chosen failure does appear in the log.
class Service final : public QwJavaVM {
public:
    HRESULT __stdcall QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG __stdcall AddRef() override { return ++refs_; }
    ULONG __stdcall Release() override
    {
        const ULONG n = --refs_;
        if (!n) {
            // The count is logged before the delete, while the records still exist; references the
            // caller has not deleted by now show up in it.
            log("release live=" + std::to_string(refs_live()));
            delete this;
        }
        return n;
    }
    long __stdcall Reserved3() override { return -1; }
    long __stdcall Reserved4() override { return -1; }
    // Gives the text of the latest failure. A later success does not clear it, and a call refused
    // for an unknown reference does not change it.
    long __stdcall GetLastErrorText(StringValue** text) override
    {
        log("error");
        *text = new Text(error_);
        return 0;
    }
    long __stdcall Reserved6() override { return -1; }
    long __stdcall Reserved7() override { return -1; }
    long __stdcall DeleteReference(QW_JREF object) override { return drop(object, "delete", false); }
    long __stdcall DeleteString(QW_JREF string) override { return drop(string, "delete string", true); }
    long __stdcall DeleteArray(QW_JREF array) override { return drop(array, "delete array", false); }
    long __stdcall Reserved11() override { return -1; }
    // The record keeps the full name, which the other calls shorten for their log lines and for
    // the objects they make.
    long __stdcall FindClass(QW_JREF* cls, const char* name) override
    {
        log(std::string("find ") + name);
        if (fails(name))
            return -1;
        *cls = make({Ref::cls, name, {}, {}});
        return 0;
    }
    long __stdcall Reserved13() override { return -1; }
    long __stdcall NewString(QW_JREF* string, const char* text) override
    {
        log(std::string("string \"") + text + "\"");
        *string = make({Ref::string, text, {}, {}});
        return 0;
    }
    long __stdcall Reserved15() override { return -1; }
    long __stdcall Reserved16() override { return -1; }
    long __stdcall Reserved17() override { return -1; }
    // The constructor's first argument must be present and be a reference, since it is read
    // whatever the signature says.
    long __stdcall NewObjectWith(QW_JREF* object, QW_JREF cls, const char* signature, const QW_JARG* args) override
    {
        Ref* c = at(cls);
        if (!c)
            return -1;
        const std::string name = shortName(c->name);
        log("new " + name + signature + " " + describe(signature, args));
        if (fails(name.c_str()))
            return -1;
        Ref made{Ref::object, name, {}, {}};
        // A string argument gives its text as the new object's path: a File made from the string
        // "a.fo" has the path "a.fo". An array argument passes on its slot ids. A null or unknown
        // reference leaves both empty.
        if (Ref* a = at(args[0].ref)) {
            made.path = a->name;
            made.elements = a->elements;
        }
        *object = make(made);
        return 0;
    }
    long __stdcall NewObject(QW_JREF* object, QW_JREF cls) override
    {
        Ref* c = at(cls);
        if (!c)
            return -1;
        const std::string name = shortName(c->name);
        log("new " + name);
        if (fails(name.c_str()))
            return -1;
        *object = make({Ref::object, name, {}, {}});
        return 0;
    }
    long __stdcall Reserved20() override { return -1; }
    long __stdcall Reserved21() override { return -1; }
    long __stdcall Reserved22() override { return -1; }
    long __stdcall Reserved23() override { return -1; }
    long __stdcall Reserved24() override { return -1; }
    long __stdcall Reserved25() override { return -1; }
    long __stdcall Reserved26() override { return -1; }
    long __stdcall Reserved27() override { return -1; }
    long __stdcall Reserved28() override { return -1; }
    long __stdcall Reserved29() override { return -1; }
    // The object's class name and the method name together choose the effect. Only three Driver
    // methods do anything; other calls are logged and answer 0.
    long __stdcall CallVoidMethod(QW_JREF cls, QW_JREF object, const char* name, const char* signature,
                                  const QW_JARG* args) override
    {
        Ref* c = at(cls);
        Ref* o = at(object);
        if (!c || !o || o->kind != Ref::object)
            return -1;
        log("call " + o->name + "." + name + signature + argumentsText(signature, args));
        // Tested before the dispatch, so a method chosen to fail leaves the source and output as
        // they were.
        if (fails(name))
            return -1;
        const std::string method = name;
        // The path is copied into the service, so the caller may delete the source or stream
        // reference before run. There is one source and one output for the whole service, shared
        // by its Driver objects, and a null reference clears the path.
        if (o->name == "Driver" && method == "setInputSource")
            input_ = at(args[0].ref) ? at(args[0].ref)->path : "";
        else if (o->name == "Driver" && method == "setOutputStream")
            output_ = at(args[0].ref) ? at(args[0].ref)->path : "";
        else if (o->name == "Driver" && method == "run")
            return render();
        return 0;
    }
    long __stdcall Reserved31() override { return -1; }
    // The result is a Starter whatever method is named, and it takes over the slot ids of the
    // object it was asked of.
    long __stdcall CallObjectMethod(QW_JREF* result, QW_JREF cls, QW_JREF object, const char* name,
                                    const char* signature, const QW_JARG* args) override
    {
        Ref* o = at(object);
        if (!at(cls) || !o)
            return -1;
        log("call " + o->name + "." + name + signature + argumentsText(signature, args));
        if (fails(name))
            return -1;
        Ref made{Ref::object, "Starter", {}, o->elements};
        *result = make(made);
        return 0;
    }
    long __stdcall Reserved33() override { return -1; }
    long __stdcall Reserved34() override { return -1; }
    long __stdcall Reserved35() override { return -1; }
    long __stdcall Reserved36() override { return -1; }
    // The result is an InputSource with the first argument's path. This is the middle of the
    // path's way: string "a.fo", File with path "a.fo", InputSource with the same path, then
    // input_ when setInputSource is called.
    long __stdcall CallStaticObjectMethod(QW_JREF* result, QW_JREF cls, const char* name, const char* signature,
                                          const QW_JARG* args) override
    {
        Ref* c = at(cls);
        if (!c)
            return -1;
        log("static " + shortName(c->name) + "." + name + signature + argumentsText(signature, args));
        if (fails(name))
            return -1;
        Ref made{Ref::object, "InputSource", at(args[0].ref) ? at(args[0].ref)->path : "", {}};
        *result = make(made);
        return 0;
    }
    long __stdcall CallStaticVoidMethod(QW_JREF cls, const char* name, const char* signature,
                                        const QW_JARG* args) override
    {
        Ref* c = at(cls);
        if (!c)
            return -1;
        log("static " + shortName(c->name) + "." + name + signature + argumentsText(signature, args));
        return fails(name) ? -1 : 0;
    }
    long __stdcall GetStaticIntField(long* value, QW_JREF cls, const char* name) override
    {
        Ref* c = at(cls);
        if (!c)
            return -1;
        log("field " + shortName(c->name) + "." + name);
        if (fails(name))
            return -1;
        *value = 1; /* FOP's RENDER_PDF */
        return 0;
    }
    long __stdcall Reserved40() override { return -1; }
    long __stdcall NewStringArray(QW_JREF* array, long length) override
    {
        log("array " + std::to_string(length));
        Ref made{Ref::array, "String[]", {}, std::vector<long>(static_cast<size_t>(length), 0)};
        *array = make(made);
        return 0;
    }
    long __stdcall SetStringArrayElement(QW_JREF array, long index, QW_JREF string) override
    {
        Ref* a = at(array);
        Ref* s = at(string);
        // Valid indexes run from 0 to the length less one: an array of 2 takes 0 and 1 and refuses
        // 2. A record without slots refuses every index.
        if (!a || !s || index < 0 || index >= static_cast<long>(a->elements.size()))
            return -1;
        log("element " + std::to_string(index) + " \"" + s->name + "\"");
        a->elements[static_cast<size_t>(index)] = id(string);
        return 0;
    }

private:
    // A reference is the record's number carried in a pointer type; it is never dereferenced.
    static long id(QW_JREF ref) { return static_cast<long>(reinterpret_cast<INT_PTR>(ref)); }
    // The part after the last slash, so "java/io/File" gives "File"; a name without a slash comes
    // back whole.
    static std::string shortName(const std::string& name)
    {
        const size_t slash = name.rfind('/');
        return slash == std::string::npos ? name : name.substr(slash + 1);
    }
    QW_JREF make(const Ref& ref)
    {
        // Numbers start at 1 and are not reused after a delete, so a null reference finds no
        // record and a deleted one cannot turn into a newer object.
        refs_by_id_[++next_] = ref;
        return reinterpret_cast<QW_JREF>(static_cast<INT_PTR>(next_));
    }
    // The pointer goes into the map and stays good while other records are added, until this
    // record itself is erased.
    Ref* at(QW_JREF ref)
    {
        auto it = refs_by_id_.find(id(ref));
        return it == refs_by_id_.end() ? nullptr : &it->second;
    }
    long drop(QW_JREF ref, const char* what, bool string)
    {
        Ref* r = at(ref);
        // The two sides must agree: DeleteString takes strings only, and the other two deletes
        // take anything but strings. A second delete of the same reference finds no record and
        // answers -1.
        if (!r || (string != (r->kind == Ref::string)))
            return -1;
        // Logged before the erase, because r points into the record being removed.
        log(std::string(what) + " " + (r->kind == Ref::cls ? shortName(r->name) : r->name));
        refs_by_id_.erase(id(ref));
        return 0;
    }
    long refs_live() const { return static_cast<long>(refs_by_id_.size()); }
    bool fails(const char* name)
    {
        const std::string failing = env("QW_JVM_STANDIN_FAIL");
        // The setting matches the whole name or its last part. With "File" set, both finding
        // "java/io/File" and creating a File fail; method and field names have no slash and so
        // match whole.
        if (failing.empty() || (failing != name && shortName(name) != failing))
            return false;
        error_ = "stand-in: " + failing + " failed";
        return true;
    }
    // What an argument list holds: ints as numbers, references as what they stand for.
    std::string describe(const char* signature, const QW_JARG* args)
    {
        std::string out;
        int n = 0;
        // Walks the signature between the parentheses, one argument per turn, with n as the index
        // into args. For "(Ljava/lang/String;I)V" with the string "a" and 5, the result is "a",5
        // with the quotes kept.
        for (const char* p = signature + 1; *p && *p != ')'; ++n) {
            if (!out.empty())
                out += ",";
            if (*p == 'I') {
                out += std::to_string(args[n].i);
                ++p;
                continue;
            }
            // Array brackets belong to the type that follows, so "[Ljava/lang/String;" counts as
            // one argument.
            while (*p == '[')
                ++p;
            if (*p == 'L')
                while (*p && *p != ';')
                    ++p;
            if (*p)
                ++p;
            Ref* r = at(args[n].ref);
            out += !r ? std::string("null") : r->kind == Ref::string ? "\"" + r->name + "\"" : r->name;
        }
        return out;
    }
    std::string argumentsText(const char* signature, const QW_JARG* args)
    {
        const std::string d = describe(signature, args);
        // The leading space comes only with arguments, so a call with "()V" ends its log line at
        // the signature.
        return d.empty() ? d : " " + d;
    }
#ifdef QW_JVM_HOST_FOP
    long render()
    {
        // Checked first, so that the host program is not started without both paths.
        if (input_.empty() || output_.empty()) {
            error_ = "FOP: the driver has no source or no output";
            return -1;
        }
        constexpr unsigned kFopTimeoutMs = 120000;
        std::string said;
        const int code = qwt::RunHostProgram(
            {"/usr/bin/fop", "-q", "-fo", qwt::HostPath(input_), "-pdf", qwt::HostPath(output_)}, &said,
            kFopTimeoutMs);
        if (code != 0) {
            // A failure with no output still needs a text, or the caller would see only the
            // prefix.
            error_ = "FOP: " + (said.empty() ? std::string("it could not be run") : said);
            return -1;
        }
        return 0;
    }
#else
    long render()
    {
        FILE* in = fopen(input_.c_str(), "rb");
        // Opening for writing empties an existing output file, even when the source turns out to
        // be missing.
        FILE* out = output_.empty() ? nullptr : fopen(output_.c_str(), "wb");
        if (!in || !out) {
            if (in)
                fclose(in);
            if (out)
                fclose(out);
            error_ = "stand-in: the driver could not open its files";
            return -1;
        }
        fputs("%PDF-standin FOP\n", out);
        char buffer[4096];
        size_t n;
        // Copies in blocks until a read gives nothing: 5000 bytes go over as 4096 and then 904.
        while ((n = fread(buffer, 1, sizeof buffer, in)) > 0)
            fwrite(buffer, 1, n, out);
        fclose(in);
        fclose(out);
        return 0;
    }
#endif

    ULONG refs_ = 1;
    long next_ = 0;
    std::map<long, Ref> refs_by_id_;
    std::string input_, output_, error_;
};

} // namespace

extern "C" long __stdcall QW_CreateJavaVM(void* first, void*)
{
    auto** out = static_cast<QwJavaVM**>(first);
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // Any non-empty value counts. The caller's pointer is already null here, so a failed creation
    // leaves no stale service behind.
    if (!env("QW_JVM_STANDIN_NOVM").empty()) {
        log("no vm");
        return E_FAIL;
    }
    log("vm");
    *out = new Service();
    return 0;
}
