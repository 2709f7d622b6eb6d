/* Inside the expression folder: the parser's work state, shared by the expression rules
 * (parser.cpp) and the function-call rules (calls.cpp). One state per parse, on the stack.
 * Relies on the tokenizer of the foundation services. */
#ifndef QW_GRID_EXPR_PARSER_H
#define QW_GRID_EXPR_PARSER_H

#include "grid/expr/nodes.h"

namespace rfexpr {

struct Parser {
    qwstg_context* stg;
    qwstg_subpool* pool;
    shtokenizer* tok;
    RF_EXPR_CONTEXT* ctx;
    unsigned error; /* first message id; 0 while there is none */
    bool oom;       /* memory ran out (reported as an invalid expression) */
    /* operator and operand stacks; each sub-expression works above its own base */
    RF_EXPR_NODE** ops;
    int op_top, op_cap;
    RF_EXPR_NODE** vals;
    int val_top, val_cap;
    int nesting; /* sub-expressions open (parseExpression) */
    /* every block allocated by this parse, freed again when the parse fails */
    void** log;
    int log_count, log_cap;
};

/* Bounds of a parse: sub-expressions open at once, and the depth of a finished tree. */
constexpr int kMaxNesting = 128;
constexpr int kMaxTreeDepth = 1000;

/* Records the first error and answers null, so that rules can "return fail(p, id)". */
RF_EXPR_NODE* fail(Parser& p, unsigned id);
inline bool failed(const Parser& p) { return p.error != 0; }

/* Tokens. take answers the next token of the kind or null; give pushes one back; drop releases. */
SH_TOKEN* take(Parser& p, int kind);
void give(Parser& p, SH_TOKEN* token, int kind);
void drop(Parser& p, SH_TOKEN* token);
/* Consumes the next name when it is word (without regard to case). */
bool takeWord(Parser& p, const char* word);
/* Consumes the next operator token when its text is op. */
bool takeOperatorText(Parser& p, const char* op);
/* Is the next token of the kind (nothing consumed)? */
bool next(Parser& p, int kind);

RF_EXPR_NODE* node(Parser& p, size_t size, unsigned code);
/* A zeroed block of the parse that is not a node (DISTINCT lists). */
void* block(Parser& p, size_t size);
/* The operand stack, used as scratch for lists being collected (callers pop what they push). */
bool pushValue(Parser& p, RF_EXPR_NODE* n);
/* A value list (IN list, WHEN list) of the operands pushed above base, all of the first one's
 * type (else error 8); they are popped. */
RF_EXPR_NODE* valueList(Parser& p, int base);
char* text(Parser& p, const char* s);

/* A complete expression: a frame of its own on both stacks. Null without an error when nothing
 * parses. */
RF_EXPR_NODE* parseExpression(Parser& p);
/* The column-reference rule alone (LOOKUPDISPLAY). */
RF_EXPR_NODE* parseColumnRef(Parser& p);
/* A call of a built-in or script function: the name is the next token and '(' follows it. */
RF_EXPR_NODE* parseCall(Parser& p);

/* Frees what a failed parse allocated and the stacks; keeps the nodes of a successful one. */
void finish(Parser& p, bool keep);

/* The value of a number literal written with '.' (whatever the locale's separator). */
double numberValue(const char* text);

/* The value of a date (15), time (16) or datetime (17) token text. */
void tokenDateTime(const char* text, int kind, PSH_TIME* value);

/* The error for an operand of the wrong type: the wanted type's message. */
unsigned typeMessage(RF_EXPR_TYPE wanted);

} // namespace rfexpr

#endif
