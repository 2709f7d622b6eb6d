/* The texts the custom controls show, written once: the toolbar's bar titles and colour letters,
 * the colour well's tips and cell letters, the painter pages' styles, samples, descriptions and
 * stock names, and the titles and filters of the resource-name dialog. controls.rc makes them the controls' string table;
 * code loads them by id from the module instance. Not a front door. */
#ifndef QW_CONTROLS_MESSAGES_H
#define QW_CONTROLS_MESSAGES_H

/* The ids here and the numbers in the table below are written separately, so a changed id has to
   be changed in both places. */
#define QWC_STRING_COLOUR_LETTERS 307
#define QWC_STRING_FRAME_BAR 315
#define QWC_STRING_SHEET_BAR 316
/* The colour tips run without a gap from 600 to 650, with the text for custom colours inside the
   run at 620. An inserted tip would shift the meaning of the ids after it. */
#define QWC_STRING_FIRST_COLOUR_TIP 600
#define QWC_STRING_CUSTOM_TIP 620
/* After the blanks and the run of C, the letters follow the tips 621 to 650 in order: W stands
   with Window Background, the final N with Transparent. A tip added or moved there needs its
   letter at the same place. */
#define QWC_STRING_CELL_LETTERS 1022
/* The text ends in a blank, so that a name can be appended directly. */
#define QWC_STRING_PROPERTIES_FOR 1020
#define QWC_STRING_CLOSE 1021
/* The painter pages add an index from 0 to 3 to this id, and take 1 as italic, 2 as bold and 3 as
   both. The order of the four texts is therefore fixed. */
#define QWC_STRING_FIRST_STYLE 500 /* Regular, Italic, Bold, Bold Italic */
#define QWC_STRING_SAMPLE 510
/* The font page shows one of these three descriptions, by the kind of the current face; a face it
   cannot find gets the screen font text. */
#define QWC_STRING_TRUETYPE_FONT 511
#define QWC_STRING_SCREEN_FONT 512
#define QWC_STRING_PRINTER_FONT 513
/* The pointer page loads each id from here to the last one, both included, into its list: 520 to
   533 gives 14 rows. The texts must match the page's cursor table letter for letter, since they
   are compared with case. */
#define QWC_STRING_FIRST_POINTER 520
#define QWC_STRING_LAST_POINTER 533
/* The eight icon names are loaded the same way, but compared without regard to case.
   "Application!" has no row in the page's icon table and is resolved separately. */
#define QWC_STRING_FIRST_ICON 540
#define QWC_STRING_LAST_ICON 547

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
    X(500, "Regular") X(501, "Italic") X(502, "Bold") X(503, "Bold Italic") \
    X(510, "AaBbYyZz") \
    X(511, "This is a True Type font. This font will be used on both your screen and your printer.") \
    X(512, "This is a screen font. The closest matching printer font will be used for printing.") \
    X(513, "This is a scalable printer resident font. The image on screen may not match the printed output.") \
    X(514, "Select Pointer") X(515, "Pointer(.cur)|*.cur|") \
    X(516, "Select Drag Icon") X(517, "Drag Icon(.ico)|*.ico|") \
    X(520, "Arrow!") X(521, "IBeam!") X(522, "HourGlass!") X(523, "Cross!") X(524, "UpArrow!") \
    X(525, "Size!") X(526, "Icon!") X(527, "SizeNWSE!") X(528, "SizeNESW!") X(529, "SizeWE!") \
    X(530, "SizeNS!") X(531, "No!") X(532, "AppStarting!") X(533, "Help!") \
    X(540, "Application!") X(541, "None!") X(542, "Rectangle!") X(543, "Error!") \
    X(544, "Question!") X(545, "Warning!") X(546, "Information!") X(547, "WinLogo!") \
    X(550, "Select Icon") X(551, "Icon(.ico)|*.ico|") \
    X(552, "Select Picture") \
    X(553, "Bitmap(.bmp)|*.bmp|GIF(.gif)|*.gif|JPEG(.jpg;.jpeg)|*.jpg;*.jpeg|RunLengthEncode(.rle)|*.rle|Windows Metafile(.wmf)|*.wmf|") \
    X(555, "Select Rich Text Format File") X(556, "RichTextFormat(.rtf)|*.rtf|Text Files(.txt)|*.txt|") \
    X(557, "Select Image") \
    X(558, "Bitmap(.bmp)|*.bmp|GIF(.gif)|*.gif|JPEG(.jpg;.jpeg)|*.jpg;*.jpeg|RunLengthEncode(.rle)|*.rle|Windows Metafile(.wmf)|*.wmf|Pointer(.cur)|*.cur|Icon(.ico)|*.ico|") \
    X(560, "Select Library") X(561, "QW Libraries (*.qwl)|*.qwl|") \
    X(562, "Select Resource File") X(563, "Resource Files (*.qwr)|*.qwr|") \
    X(564, "Select File Template") X(565, "All Files (*.*)|*.*|") \
    X(566, "Select Image") \
    X(567, "Bitmap(.bmp)|*.bmp|GIF(.gif)|*.gif|JPEG(.jpg;.jpeg)|*.jpg;*.jpeg|Pointer(.cur)|*.cur|Icon(.ico)|*.ico|") \
    X(568, "Select Bitmap") X(569, "Bitmap(.bmp)|*.bmp|GIF(.gif)|*.gif|JPEG(.jpg;.jpeg)|*.jpg;*.jpeg|") \
    X(570, "QW ANSI Libraries (*.qwl)|*.qwl|") \
    X(571, "QW Libraries (*.qwl)|*.qwl|QW Dynamic Libraries (*.qwd)|*.qwd|") \
    X(1020, "Properties for ") \
    X(1021, "Close") \
    X(1022, "                    CCCCCCCCCCCCCCCCWTABSDTTMFTTBBHTBTTTBBBTTLLLLN")

#endif
