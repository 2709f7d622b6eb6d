/* Shared inside builtins/dde: the process-wide initiate state, the blocks and atoms, the lists of
 * a window's control record, the name comparison, and the frame helpers of the built-ins. */
#ifndef QW_BUILTINS_DDE_INTERNAL_H
#define QW_BUILTINS_DDE_INTERNAL_H

#include <windows.h>
#include <dde.h>

#include <string>

#include "builtins/dde/dde_builtins.h"
#include "builtins/values/builtins.h"
#include "interpreter/interpreter.h"

namespace qw::dde {

constexpr UINT kTextFormat = CF_TEXT;
constexpr UINT kBlockFlags = GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT;
constexpr WORD kAck = 0x8000;        // fAck of a status word
constexpr WORD kResponse = 0x1000;   // fResponse of a data block
constexpr WORD kRelease = 0x2000;    // fRelease
constexpr WORD kAckReq = 0x8000;     // fAckReq of a data or advise block
constexpr size_t kNameLength = 256;  // names read back from atoms: 255 characters
constexpr size_t kDataHeader = 4;    // flags and format words before a data block's text

static_assert(kBlockFlags == 0x2042, "block flags");

/* The process-wide initiate state. */
struct InitiateState {
    bool initiating = false;
    HWND answer = nullptr;
    bool conversation_existed = false;
};
InitiateState& initiate_state();

/* The server that answered a broadcast of the pair from the own window, or null. */
HWND initiate(HWND own, const char* application, const char* topic);

/* Case-insensitive name equality (multibyte-aware under a double-byte code page). */
bool same_name(const char* a, const char* b);
/* The atom's name, "" when it names nothing (*ok false). */
std::string atom_name(ATOM atom, bool* ok = nullptr);

/* A data block (flags word, format 1, the text) and an execute block; null when memory runs out. */
HGLOBAL data_block(const char* text, WORD flags);
HGLOBAL execute_block(const char* text);
/* The text of a block from the offset, at most to the block's end, stopping at the first zero. */
std::string block_text(HGLOBAL block, size_t offset);
/* The flags word of a data block; false when the block is too small or cannot be locked. */
bool block_flags(HGLOBAL block, WORD* flags, WORD* format = nullptr);

/* The window-layer record and control record of a window of this process. */
FN_RUNTIME_REC* record_of_window(HWND window);
/* A copy of the text in the session's storage. */
char* copy_name(obthis* s, const char* text);
/* Conversation and server entries freed (items, names, entry). */
void free_conversation(obthis* s, FN_DDE_CONVERSATION* c);
void free_server(obthis* s, FN_DDE_SERVER* e);
/* Adds a copy of the item to the list (made when absent) unless it is there. */
void add_item(obthis* s, shlist** items, const char* item);
bool has_item(shlist* items, const char* item);
/* Removes the entry the list's current position holds, deleting the list when empty. */
void remove_current(shlist** list);

/* Answers the WM_DDE_DATA or WM_DDE_POKE the exchange fields describe: the acknowledgement
 * (for data only when it asked for one), the block freed when it asked and the answer is
 * positive. */
void ack_data(FN_RUNTIME_REC* rec);

/* The built-ins' frame: integer and long results, the null result holding -9, the -10 refusal. */
long answer(obthis* s, long value);
long answer_long(obthis* s, long value);
long null_answer(obthis* s, bool long_result = false);
long no_record(obthis* s);

/* An argument read whole: null flag, text of a string (or its type), a long of a number. */
struct Arg {
    explicit Arg(obthis* s);
    bool null;
    bool is_string;
    std::string text;
    long number;
};

/* The window form's frame: the object's window made current for the call. */
long call_on_window(obthis* s, unsigned long argc, long(QWAPI* global)(obthis*, unsigned long));

}  // namespace qw::dde

#endif
