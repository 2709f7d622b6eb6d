// The fixture of the file built-in tests: a built-in test session with its window-layer record, a
// fresh folder made current for each test (removed afterwards), string and blob variables passed
// by reference, and the bytes of files.
#ifndef QW_TESTS_BUILTINS_FILES_FILE_FIXTURE_H
#define QW_TESTS_BUILTINS_FILES_FILE_FIXTURE_H

#include <memory>
#include <string>

#include "builtins/files/file_builtins.h"
#include "tests/builtins/builtin_call.h"
#include "windows/windowlayer.h"

namespace qwt {

// A script variable and the by-reference argument that designates it.
struct Variable {
    OT_DATA_NODE node;
    OT_REFPAK* pack;
};

class FileBuiltins : public BuiltinTest {
protected:
    void SetUp() override;
    void TearDown() override;

    FN_RUNTIME_REC* rec() const { return s()->window_record; }
    // A variable of the type (a string or blob holding the text), or an unbounded string array.
    std::unique_ptr<Variable> string_var(const std::string& text = "");
    std::unique_ptr<Variable> blob_var();
    std::unique_ptr<Variable> array_var();
    OT_DATA_NODE by_ref(const Variable& v) const;
    static std::string text_of(const Variable& v);
    static std::string blob_of(const Variable& v);
    std::vector<std::string> items_of(const Variable& v) const;

    // Files in the test's folder.
    static void write_file(const std::string& name, const std::string& bytes);
    static std::string read_file(const std::string& name);

    // FileOpen's answer for the arguments.
    long open(const std::string& name, std::vector<OT_DATA_NODE> more = {});

    // The folder the test's own folder is made in: the temporary folder.
    virtual std::string parent_folder() const;

    std::string folder_;
    std::string previous_folder_;
};

}  // namespace qwt

#endif
