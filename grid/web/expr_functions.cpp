// The expression functions of a page: an expression (validation rule, message, computed field,
// format) compiled into a named client function for the client definitions, with the client
// library sections its code calls; an expression without a client form leaves a comment and no
// function.
// Relies on the expression compiler and the section registry of this folder.
#include "grid/web/web.h"

namespace qw::grid::web {

void CrfHTMLRenderer::EmitSections(RF_HTML_BUFFER* buffer, const std::vector<const char*>& names)
{
    args.Set(-1, -1, nullptr);
    for (const char* name : names)
        EmitSection(buffer, name);
}

void CrfHTMLRenderer::WriteExprFunction(RF_HTML_BUFFER* buffer, const char* objectName, const char* role,
                                        RF_EXPR_NODE* expression, int mode, std::string* out)
{
    *out = "null";
    if (!expression)
        return;
    RF_EXPR_SCRIPT_CTX compiler;
    rfExprScriptInit(&compiler, context && context->javaScript40 ? 1 : 0);
    std::vector<const char*> sections;
    if (const char* code = rfExprScriptCompile(&compiler, mode, expression, "result", &sections)) {
        const std::string body = code;
        if (recordClientColumns)
            clientColumns.insert(compiler.columns.begin(), compiler.columns.end());
        EmitSections(buffer, sections);
        const std::string name = std::string(context ? context->objectName : "htmlrf") + "_" + objectName + "_" +
                                 role;
        args.Set(-1, -1, nullptr);
        args.body = body.c_str();
        args.text = name.c_str();
        Expand("ExprFunction", buffer);
        args.Set(-1, -1, nullptr);
        *out = name;
    } else {
        std::string comment = std::string("// could not generate ") + role + " expression function for " +
                              objectName + "\r\n";
        rfExprScriptComment(&comment, expression);
        rfHtmlBufAppendStr(buffer, comment.c_str());
    }
    rfExprScriptFree(&compiler);
}

}  // namespace qw::grid::web
