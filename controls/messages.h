/* The texts the custom controls show, written once: the toolbar's bar titles and colour letters,
 * the colour well's tips and cell letters. controls.rc makes them the controls' string table;
 * code loads them by id from the module instance. Not a front door. */
#ifndef QW_CONTROLS_MESSAGES_H
#define QW_CONTROLS_MESSAGES_H

#define QWC_STRING_COLOUR_LETTERS 307
#define QWC_STRING_FRAME_BAR 315
#define QWC_STRING_SHEET_BAR 316
#define QWC_STRING_FIRST_COLOUR_TIP 600
#define QWC_STRING_CUSTOM_TIP 620
#define QWC_STRING_CELL_LETTERS 1022
#define QWC_STRING_PROPERTIES_FOR 1020
#define QWC_STRING_CLOSE 1021

/* X(id, text) */
#define QWC_MESSAGE_TABLE(X) \
    X(307, "ABCDFHLMNSTW") \
    X(315, "FrameBar") \
    X(316, "SheetBar") \
    X(600, "Black") X(601, "White") X(602, "Red") X(603, "Fuchsia") X(604, "Lime") \
    X(605, "Yellow") X(606, "Blue") X(607, "Aqua") X(608, "Maroon") X(609, "Purple") \
    X(610, "Green") X(611, "Olive") X(612, "Navy") X(613, "Teal") X(614, "Gray") \
    X(615, "Silver") X(616, "Mint") X(617, "Sky") X(618, "Cream") X(619, "Medium Gray") \
    X(620, "Custom") \
    X(621, "Window Background") X(622, "Window Text") X(623, "Application Workspace") \
    X(624, "Button Face") X(625, "Scroll Bar") X(626, "Desktop") X(627, "Active Title Bar") \
    X(628, "Inactive Title Bar") X(629, "Menu Bar") X(630, "Window Frame") X(631, "Menu Text") \
    X(632, "Active Title Bar Text") X(633, "Active Border") X(634, "Inactive Border") \
    X(635, "Highlight") X(636, "Highlight Text") X(637, "Button Shadow") X(638, "Disabled Text") \
    X(639, "Button Text") X(640, "Inactive Title Bar Text") X(641, "Button Highlight") \
    X(642, "Button Dark Shadow") X(643, "Button Light Shadow") X(644, "Tooltip Text") \
    X(645, "Tooltip") X(646, "Link") X(647, "Link Hover") X(648, "Link Active") \
    X(649, "Link Visited") X(650, "Transparent") \
    X(1020, "Properties for ") \
    X(1021, "Close") \
    X(1022, "                    CCCCCCCCCCCCCCCCWTABSDTTMFTTBBHTBTTTBBBTTLLLLN")

#endif
