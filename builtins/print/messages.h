/* The texts of the print built-ins and the Printer Setup dialog, each written once; print.rc
 * carries the strings under their fixed ids and the dialog under resource 1001. */
#ifndef QW_BUILTINS_PRINT_MESSAGES_H
#define QW_BUILTINS_PRINT_MESSAGES_H

/* The word between a printer and its port in the Printer Setup list. */
#define PRP_STRING_ON 900
#define PRP_TEXT_ON " on "
/* The profile's section of printers, and the section and key of the default printer. */
#define PRP_STRING_DEVICES 901
#define PRP_TEXT_DEVICES "devices"
#define PRP_STRING_WINDOWS 903
#define PRP_TEXT_WINDOWS "windows"
#define PRP_STRING_DEVICE 904
#define PRP_TEXT_DEVICE "device"

/* The Printer Setup dialog. */
#define PRP_DIALOG_SETUP 1001
#define PRP_TEXT_SETUP_CAPTION "Printer Setup"
#define PRP_TEXT_SETUP_FONT "MS Sans Serif"
#define PRP_TEXT_SETUP_LABEL "&Printer:"
#define PRP_TEXT_SETUP_OK "OK"
#define PRP_TEXT_SETUP_CANCEL "Cancel"
#define PRP_TEXT_SETUP_BUTTON "&Setup..."
#define PRP_SETUP_LIST 100   /* the list box of printers and ports */
#define PRP_SETUP_BUTTON 101 /* the driver's document properties of the selected entry */

/* The document name of a job opened without one. */
#define PRP_TEXT_DEFAULT_DOCUMENT "Quillenworks"

#endif
