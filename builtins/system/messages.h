/* The texts of the system and settings built-ins, each written once; the string table of
 * system.rc carries them under their fixed ids. */
#ifndef QW_BUILTINS_SYSTEM_MESSAGES_H
#define QW_BUILTINS_SYSTEM_MESSAGES_H

/* The name of the build's language, which GetEnvironment turns into a language code. */
#define FN_STRING_LANGUAGE 322
#define FN_TEXT_LANGUAGE "English"

/* XMLParse. */
#define FN_STRING_XML_SERVICE 1100
#define FN_TEXT_XML_SERVICE \
    "Error initializing XML Service.\nPlease check whether XML parser libraries can be located in the path."
#define FN_STRING_XML_CAPTION 1102
#define FN_TEXT_XML_CAPTION "XML Parsing Error"
#define FN_STRING_XML_POSITION 1103
#define FN_TEXT_XML_POSITION "Line: %d, Position: %d."
#define FN_STRING_XML_TITLE 1104
#define FN_TEXT_XML_TITLE "Error parsing XML document:"
#define FN_STRING_XML_UNKNOWN 1106
#define FN_TEXT_XML_UNKNOWN "Unknown error in XML parser."
#define FN_STRING_XML_SAX_HANDLER 1113
#define FN_TEXT_XML_SAX_HANDLER "Error setting SAX default import handler."

#endif
