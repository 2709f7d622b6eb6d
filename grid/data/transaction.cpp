/* The grid's transactions: connecting with the grid's own settings or the application's session,
 * start, commit, roll back, execute, cancel and disconnect, describing result columns from the
 * grid's column types, the wait cursor, and the workers of the transaction settings, the last
 * database error, the SQL preview slot and DBCancel. Relies on the database interface
 * (database/dbi) and the grid's notifications. */
#include <string.h>
#include <string>
#include "grid/data/database.h"
#include "grid/data/error_frame.h"

using namespace qw::grid::data;

/* ---- wait cursor */

RF_WAIT_CURSOR::RF_WAIT_CURSOR(LPCSTR cursor) : previous_(nullptr), shown_(false)
{
    // When the cursor cannot be loaded, shown_ stays false and the destructor leaves the cursor
    // alone.
    HCURSOR handle = LoadCursorA(nullptr, cursor);
    if (!handle)
        return;
    previous_ = SetCursor(handle);
    ShowCursor(TRUE);
    shown_ = true;
}

RF_WAIT_CURSOR::~RF_WAIT_CURSOR()
{
    if (!shown_)
        return;
    // ShowCursor keeps a display count, so the constructor's TRUE needs exactly this one FALSE;
    // otherwise the count would drift with each wait.
    ShowCursor(FALSE);
    SetCursor(previous_);
}

/* ---- errors, notification words and the preview slot */

void rfSetNotifyWords(RF_INSTANCE* g, uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4, uint32_t w5)
{
    g->event_args[0] = w1;
    g->event_args[1] = w2;
    g->event_args[2] = w3;
    g->event_args[3] = w4;
    g->event_args[4] = w5;
}

// Replaces the text and code kept in the definition. The old text is freed before the new one is
// copied, so text must not point to the stored one. A null text clears it.
void rfSetDbError(RF_INSTANCE* g, int32_t code, const char* text)
{
    RF_DEFINITION* def = g->definition;
    if (def->db_error_text)
        qwstg_fee(g->stg, def->db_error_text);
    def->db_error_text = text ? qwstg_strdup(g->stg, text, g->stg_pool) : nullptr;
    def->db_error_code = code;
}

void rfShowGridMessage(RF_INSTANCE* g, const char* text, uint16_t caption_message)
{
    if (g->view_flags2 & RF_VIEW2_NO_DIALOGS)
        return;
    // Frame and window are read before the modal box runs its message loop, and the check after
    // the box gets these earlier values.
    void* saved = g->error_frame;
    HWND window = g->hwnd;
    // A caption is loaded only when the grid has no title of its own, and only that loaded text is
    // freed below. If loading gives nothing, the box has an empty caption.
    char* caption = g->message_title ? nullptr : rfLoadMessageText(g->stg, g->stg_pool, caption_message, nullptr);
    osMessageBox(text ? text : "",
                 g->message_title ? g->message_title
                 : caption        ? caption
                                  : "",
                 MB_ICONEXCLAMATION | MB_TASKMODAL | MB_OK);
    if (caption)
        qwstg_fee(g->stg, caption);
    rfGridAliveOrJump(g, window, saved, RFN_DBERROR);
}

// Frees the old preview first, so text must not be the current preview. Pointers to the old buffer
// end here.
char* rfSetPreviewText(RF_INSTANCE* g, const char* text)
{
    if (g->sql_preview)
        qwstg_fee(g->stg, g->sql_preview);
    g->sql_preview = text ? qwstg_strdup(g->stg, text, g->stg_pool) : nullptr;
    // The size counts the terminator, so a text of 8 characters gives 9; with a null text or a
    // failed copy it is 0.
    g->sql_preview_size = g->sql_preview ? static_cast<int32_t>(strlen(text) + 1) : 0;
    return g->sql_preview;
}

namespace {

bool hasSource(const RF_DEFINITION* def)
{
    // A range test: it relies on the order of the RF_SOURCE values, and a kind added between the
    // two ends would count as having a source.
    return def->source_kind >= RF_SOURCE_RETRIEVE && def->source_kind <= RF_SOURCE_UNBOUND;
}

/* The connection failure's report: the last error, notification 1536, the message box. */
void reportConnectFailure(RF_INSTANCE* g, const char* text)
{
    // Stored before the notification, because the notification passes the address of the stored
    // copy and not of the caller's text.
    rfSetDbError(g, -1, text);
    long answer = 0;
    if (rfNotifyWanted(g, RFN_DBERROR)) {
        rfSetNotifyWords(g, static_cast<uint32_t>(-1), reinterpret_cast<uint32_t>(g->definition->db_error_text), 0,
                         0, 0);
        answer = rfNotifyAfterEvent(g, RFN_DBERROR);
    }
    // A nonzero answer from the notification suppresses the box, as does the no-prompt flag. When
    // nobody wants the notification, answer stays 0 and the box is shown.
    if (answer == 0 && !(g->model_flags & RF_MODEL_NOUSERPROMPT))
        rfShowGridMessage(g, text, RF_MSG_CAPTION);
}

}  // namespace

/* ---- driver answers and bind buffers */

namespace {
constexpr int kIndicatorSize = 4;
} // namespace

// Asks the driver one question through the session's request and answer fields. The answer is
// preset to 0 and the status cleared afterwards, so a failed request leaves no error behind for
// the caller's next status test.
long rfDriverAttribute(DBI_SESSION* s, long request)
{
    s->request = request;
    s->answer = 0;
    DBI_AttrInfo(s);
    s->status = 0;
    return static_cast<long>(s->answer);
}

// typeFits in the SELECT check relies on this set: a driver type listed here fits any of the
// grid's five numeric column types.
bool rfNumericDriverType(int32_t type)
{
    switch (type) {
    case 3: case 4: case 5: case 6: case 11: case 16: case 17: case 19: case 20: case 21: case 22:
        return true;
    default:
        return false;
    }
}

// Makes one zeroed block for indicator and data: with size 30 it has 34 bytes, the indicator at
// offset 0 and the data at offset 4. If the allocation fails, the column is left unchanged.
// rfBindBuffersFree recognizes the block by this layout, so the two must change together.
bool rfBindBufferAttach(RF_INSTANCE* g, DBI_COLUMN* c, int32_t bind, int32_t size)
{
    auto* buffer = static_cast<char*>(qwstg_alc(g->stg, static_cast<size_t>(size) + kIndicatorSize, g->stg_pool));
    if (!buffer)
        return false;
    memset(buffer, 0, static_cast<size_t>(size) + kIndicatorSize);
    c->bind_type = bind;
    c->length = size;
    c->indicator = reinterpret_cast<int32_t*>(buffer);
    c->indicator_size = kIndicatorSize;
    c->data = buffer + kIndicatorSize;
    return true;
}

void rfBindBuffersFree(RF_INSTANCE* g, DBI_SESSION* s)
{
    // A null session or a session without a column list makes the loop run zero times.
    for (shlist_node* n = s && s->columns ? s->columns->first : nullptr; n; n = n->next) {
        auto* c = static_cast<DBI_COLUMN*>(n->data);
        char* buffer = reinterpret_cast<char*>(c->indicator);
        /* only the buffers the grid attached: the data follows the indicator */
        if (buffer && c->data == buffer + kIndicatorSize) {
            // The indicator is the start of the block, so this frees the data too. Both pointers
            // are cleared so that a second call finds nothing to free.
            qwstg_fee(g->stg, buffer);
            c->indicator = nullptr;
            c->data = nullptr;
        }
    }
}

std::string rfDelimitedName(DBI_SESSION* s, const char* name)
{
    if (s->no_delimit)
        return name;
    // Room for every character doubled, two delimiters and the terminator: a name of 2 characters
    // gets 7 bytes.
    std::string out(2 * strlen(name) + 3, '\0');
    DBI_DelimitReservedWord(s, name, &out[0]);
    // A failure to delimit is not passed on through the session; an empty result makes the
    // function answer with the plain name.
    s->status = 0;
    out.resize(strlen(out.c_str()));
    return out.empty() ? std::string(name) : out;
}

/* ---- the transaction record */

RF_TRANSACTION* rfTransConnect(RF_INSTANCE* g, RF_TRANSACTION* t)
{
    // Zeroing also sets own to 0, so a session is disconnected later only if the login below
    // succeeded and set own to 1.
    memset(t, 0, sizeof *t);
    RF_DEFINITION* def = g->definition;
    if (!hasSource(def))
        return nullptr;
    bool missing = false;
    // Every setting whose index is below RF_DB_PARM must be present; RF_DB_PARM itself may be null
    // and is then passed as an empty string. Only null counts as missing, an empty text does not.
    for (int i = 0; i < RF_DB_PARM; i++)
        missing = missing || !def->db_settings[i];
    if (missing) {
        // Gives the application a chance to supply its session during the notification, which is
        // why app_session is tested only after it. Such a session is borrowed: own stays 0.
        rfNotifyAfterEvent(g, RFN_TRANSACTION_REQUEST);
        if (def->app_session) {
            t->grid = g;
            t->session = def->app_session;
            return t;
        }
        char* text = rfLoadMessageText(g->stg, g->stg_pool, RF_MSG_NO_TRANSACTION, nullptr);
        reportConnectFailure(g, text);
        // The error is cleared again once reported, so in this case it can be read only while the
        // notification and the box are running. A failed connection below keeps its error.
        rfSetDbError(g, 0, nullptr);
        qwstg_fee(g->stg, text);
        return nullptr;
    }
    t->grid = g;
    char* const* s = def->db_settings;
    DBI_SESSION* session = nullptr;
    DBI_LogIn(g->stg, s[RF_DB_VENDOR], s[RF_DB_SERVER], s[RF_DB_LOGID], s[RF_DB_LOGPASS],
              s[RF_DB_PARM] ? s[RF_DB_PARM] : "", 0, &session);
    def->db_error_code = 0;
    // One byte longer than the session's message and zero-filled, so the copy is terminated even
    // if the message fills its whole field.
    char kept[DBI_MESSAGE_SIZE + 1] = "";
    if (session && session->status == 0) {
        DBI_Connect(session, s[RF_DB_DATABASE], s[RF_DB_USERID], s[RF_DB_DATABASEPASS], nullptr);
        if (session->status == 0) {
            t->session = session;
            t->own = 1;
            return t;
        }
        def->db_error_code = session->status;
        // Code and message are copied out before the session is ended, since they are needed for
        // the report after it.
        memcpy(kept, session->message, DBI_MESSAGE_SIZE);
        if (session->open_cursor || session->native_handle)
            DBI_Disconnect(session);
        else
            DBI_TerminateSQL(session);
    } else if (session) {
        def->db_error_code = session->status;
        memcpy(kept, session->message, DBI_MESSAGE_SIZE);
        DBI_TerminateSQL(session);
    }
    // Kept aside because reportConnectFailure stores -1 as the code; it is put back after the
    // report. A session status of 5 is thus -1 during the notification and 5 afterwards. Without
    // any session the code stays -1.
    int32_t code = def->db_error_code ? def->db_error_code : -1;
    char* text = rfLoadMessageText(g->stg, g->stg_pool, RF_MSG_CANNOT_CONNECT, nullptr, kept);
    reportConnectFailure(g, text);
    def->db_error_code = code;
    qwstg_fee(g->stg, text);
    memset(t, 0, sizeof *t);
    return nullptr;
}

// Prefers the application's session, borrowed with own at 0, and connects with the grid's settings
// only when there is none. Either way the caller ends with rfTransCancelDisconnect, which
// disconnects only what was opened here.
RF_TRANSACTION* rfTransReady(RF_INSTANCE* g, RF_TRANSACTION* t)
{
    if (g->definition->app_session) {
        memset(t, 0, sizeof *t);
        t->grid = g;
        t->session = g->definition->app_session;
        return t;
    }
    return rfTransConnect(g, t);
}

// Finds a session for one call: the application's, then the grid's own, then a new connection. The
// caller must hand opened back to rfCallSessionEnd, which needs it to know whether to disconnect.
DBI_SESSION* rfCallSessionBegin(RF_INSTANCE* g, int* opened)
{
    *opened = 0;
    RF_DEFINITION* def = g->definition;
    if (def->app_session)
        return def->app_session;
    if (def->own_session)
        return def->own_session;
    // With no setting at all the answer is null without a notification or message. A single
    // setting is enough to go on to rfTransReady, where an incomplete set is reported.
    bool settings = false;
    for (const char* setting : def->db_settings)
        settings = settings || setting;
    RF_TRANSACTION t;
    if (!settings || !rfTransReady(g, &t))
        return nullptr;
    *opened = t.own;
    return t.session;
}

void rfCallSessionEnd(RF_INSTANCE* g, DBI_SESSION* session, int opened)
{
    // Rebuilds the record that rfCallSessionBegin did not keep. It has no cursor, so only the
    // session opened for the call is disconnected.
    RF_TRANSACTION t{g, session, nullptr, opened};
    if (session && opened)
        rfTransCancelDisconnect(&t);
}

int rfTransStart(RF_TRANSACTION* t)
{
    DBI_StartTran(t->session);
    return t->session->status == 0 ? 1 : 0;
}

int rfTransCommit(RF_TRANSACTION* t)
{
    DBI_Commit(t->session);
    return t->session->status == 0 ? 1 : 0;
}

int rfTransRollBack(RF_TRANSACTION* t)
{
    DBI_RollBack(t->session);
    return t->session->status == 0 ? 1 : 0;
}

// Executes only when the preparation left status 0. A result of 0 means that one of the two steps
// failed, with the reason still in the session.
int rfTransExecute(RF_TRANSACTION* t, const char* text)
{
    DBI_Prepare(t->session, text, 1);
    if (t->session->status == 0)
        DBI_Execute(t->session, 0, text);
    return t->session->status == 0 ? 1 : 0;
}

// The cursor is cancelled and disconnected before the session. Pointers to what was ended are
// cleared, so a second call does nothing more; a borrowed session stays connected and stays in the
// record.
int rfTransCancelDisconnect(RF_TRANSACTION* t)
{
    if (t->cursor) {
        DBI_Cancel(t->cursor);
        DBI_Disconnect(t->cursor);
        t->cursor = nullptr;
    }
    if (t->session && t->own) {
        DBI_Disconnect(t->session);
        t->session = nullptr;
        t->own = 0;
    }
    return 1;
}

// Fills the session's column list either by asking the database or, if the driver's answer
// permits, from the grid's own column types for the columns from first up to but not including
// end.
void rfTransDescribeColumns(RF_INSTANCE* g, DBI_SESSION* s, int first, int end, int allowed)
{
    shlist* described = nullptr;
    if (g->presentation_style == RF_STYLE_CROSSTAB || !allowed) {
        DBI_Describe(s, 1, &described);
        return;
    }
    if (rfDriverAttribute(s, DBIREQ_275) == 0) {
        DBI_Describe(s, 1, &described);
        return;
    }
    DBI_CleanUpColumnList(s);
    shlist* list = shlist_new(s->storage, s->subpool);
    s->columns = list;
    bool unknown = false;
    const RF_DEFINITION* def = g->definition;
    for (int i = first; list && i < end; i++) {
        const RF_COLUMN& col = def->columns[i];
        // Computed, blob and destroyed columns get no entry, so a position in the list is not a
        // column number: if column 2 of 1 to 4 is computed, the list holds columns 1, 3 and 4.
        if (col.compute || col.coltype == RF_COLTYPE_BLOB || (col.flags & RF_COLF_DESTROYED))
            continue;
        auto* c = static_cast<DBI_COLUMN*>(qwstg_alc(s->storage, sizeof(DBI_COLUMN), s->subpool));
        if (!c)
            break;
        memset(c, 0, sizeof *c);
        c->word_112 = 4;
        switch (col.coltype) {
        case RF_COLTYPE_CHAR:
            c->type = DBI_TYPE_STRING;
            // One byte more for the terminator: a text column of length 20 is described with 21.
            c->length = col.length + 1;
            break;
        case RF_COLTYPE_NUMBER:
            c->type = DBI_TYPE_DOUBLE;
            c->length = 44;
            break;
        case RF_COLTYPE_DATETIME:
            c->type = DBI_TYPE_DATETIME;
            c->length = 30;
            break;
        case RF_COLTYPE_DATE:
            c->type = DBI_TYPE_DATE;
            c->length = 30;
            break;
        case RF_COLTYPE_TIME:
            c->type = DBI_TYPE_TIME;
            c->length = 30;
            break;
        case RF_COLTYPE_TIMESTAMP:
            c->type = DBI_TYPE_TIMESTAMP;
            c->length = 32;
            break;
        case RF_COLTYPE_DECIMAL:
            c->type = DBI_TYPE_DECIMAL;
            c->scale = col.scale;
            c->length = 88;
            break;
        case RF_COLTYPE_REAL:
            c->type = DBI_TYPE_REAL;
            c->length = 44;
            break;
        case RF_COLTYPE_LONG:
            c->type = DBI_TYPE_LONG2;
            c->length = 44;
            break;
        case RF_COLTYPE_ULONG:
            c->type = DBI_TYPE_ULONG;
            c->length = 44;
            break;
        default:
            // One column of an unlisted type is enough to drop the whole approach: after the loop
            // the database is asked to describe the result instead.
            unknown = true;
            break;
        }
        shlist_insert(list, c);
    }
    if (unknown || !list || shlist_get_count(list) == 0) {
        DBI_Describe(s, 1, &described);
        return;
    }
    s->status = 0;
}

/* ---- workers of the C entries and the routines */

namespace {

/* The grid a settings worker works on, bound when it is a nested child. */
struct SettingsScope {
    // The scope member holds the binding, so a worker keeps this object as a local for as long as
    // it uses the grid.
    explicit SettingsScope(RF_INSTANCE* g) : scope(g, false) {}
    RF_INSTANCE* grid() const
    {
        RF_INSTANCE* g = scope.instance;
        if (!g || !g->definition)
            return nullptr;
        // Only grids that retrieve by SELECT or procedure have settings here; for other kinds the
        // workers answer RF_E_NO_GRID, as they do without a grid.
        uint8_t kind = g->definition->source_kind;
        return kind == RF_SOURCE_RETRIEVE || kind == RF_SOURCE_PROCEDURE ? g : nullptr;
    }
    RF_GRID_SCOPE scope;
};

void copyOut(const char* text, char* buffer, long length)
{
    // A null text is copied as an empty one. With a null buffer or a length of 0 or less nothing
    // is written.
    if (buffer && length > 0)
        strncpy(buffer, text ? text : "", static_cast<size_t>(length));
}

}  // namespace

long rfGetDBSettingWorker(RF_INSTANCE* g, int setting, char* buffer, long length)
{
    SettingsScope scope(g);
    RF_INSTANCE* grid = scope.grid();
    if (!grid || setting < 0 || setting >= RF_DB_SETTING_COUNT)
        return RF_E_NO_GRID;
    copyOut(grid->definition->db_settings[setting], buffer, length);
    return 0;
}

long rfGetDBSettingLength(RF_INSTANCE* g, int setting)
{
    SettingsScope scope(g);
    RF_INSTANCE* grid = scope.grid();
    if (!grid || setting < 0 || setting >= RF_DB_SETTING_COUNT)
        return RF_E_NO_GRID;
    const char* text = grid->definition->db_settings[setting];
    // Counted without the terminator. An unset setting and an empty one both give 0.
    return text ? static_cast<long>(strlen(text)) : 0;
}

long rfSetDBSettingWorker(RF_INSTANCE* g, int setting, const char* text)
{
    SettingsScope scope(g);
    RF_INSTANCE* grid = scope.grid();
    if (!grid || setting < 0 || setting >= RF_DB_SETTING_COUNT)
        return RF_E_NO_GRID;
    // A reference to the slot, so the assignment below changes the definition itself. A null text
    // unsets the setting, which rfTransConnect then treats as missing, except for RF_DB_PARM.
    // Sessions already open are not touched; the settings are read at the next login.
    char*& slot = grid->definition->db_settings[setting];
    if (slot)
        qwstg_fee(grid->stg, slot);
    slot = text ? qwstg_strdup(grid->stg, text, grid->stg_pool) : nullptr;
    return 0;
}

long rfDBCancelWorker(RF_INSTANCE* g)
{
    RF_GRID_SCOPE scope(g, false);
    RF_INSTANCE* grid = scope.instance;
    if (!grid)
        return RF_E_NO_GRID;
    RF_DEFINITION* def = grid->definition;
    // An open retrieve cursor is cancelled first, and session_in_use is read only afterwards, so
    // the code below works with the session that is left.
    if (def->retrieve_flags & RF_RETRIEVE_CURSOR_OPEN)
        rfRetrieveCancel(grid);
    DBI_SESSION* s = def->session_in_use;
    if (!s)
        return RF_E_NO_CURRENT;
    DBI_Cancel(s);
    def->retrieve_flags |= RF_RETRIEVE_CANCEL;
    // Finding no more rows counts as a successful cancel, like return code 0. The cancel flag is
    // set whatever the result.
    return s->return_code != 0 && s->return_code != DBI_RC_NOT_FOUND ? RF_E_COMPILE : 1;
}

long rfSetTransWorker(RF_INSTANCE* g, DBI_SESSION* session)
{
    RF_GRID_SCOPE scope(g, false);
    if (!scope.instance)
        return RF_E_NO_GRID;
    // Only the pointer is stored, and the grid never disconnects this session as its own, so the
    // application must keep it alive until it is replaced or reset. Null makes rfTransReady
    // connect with the grid's settings again.
    scope.instance->definition->app_session = session;
    return 0;
}

long rfResetTransWorker(RF_INSTANCE* g)
{
    RF_GRID_SCOPE scope(g, false);
    RF_INSTANCE* grid = scope.instance;
    if (!grid)
        return RF_E_NO_GRID;
    RF_DEFINITION* def = grid->definition;
    // The cancel must come before the two pointers are cleared, because it reaches the running
    // statement through session_in_use. Its result is ignored, and the reset goes on even if it
    // fails.
    if (def->retrieve_flags & (RF_RETRIEVE_CURSOR_OPEN | RF_RETRIEVE_FETCHING))
        rfDBCancelWorker(grid);
    def->app_session = nullptr;
    def->session_in_use = nullptr;
    return 0;
}

/* ---- the C entries */

namespace {

// Common frame of the C entries: turns the window into its grid and runs the work inside
// atEntryEdge. The caller picks no_grid, so the settings entries answer 0 for a window without a
// grid, while their workers answer RF_E_NO_GRID for a grid they refuse.
template <class Work>
long entry(HWND window, long no_grid, Work&& work)
{
    RF_INSTANCE* g = rfInstanceFromWindow(window);
    if (!g)
        return no_grid;
    return atEntryEdge(g, no_grid, [&]() -> long { return work(g); });
}

}  // namespace

// Makes three entries per setting by pasting the name: vendor gives rfGetDBvendor,
// rfGetDBvendorLength and rfSetDBvendor. The names are exported as spelled in the list below, so
// changing one there renames three functions.
#define RF_DB_SETTING_ENTRIES(name, setting)                                                                      \
    long QWAPI rfGetDB##name(HWND w, char* buffer, short length)                                                  \
    {                                                                                                             \
        return entry(w, 0, [&](RF_INSTANCE* g) { return rfGetDBSettingWorker(g, setting, buffer, length); });     \
    }                                                                                                             \
    long QWAPI rfGetDB##name##Length(HWND w)                                                                      \
    {                                                                                                             \
        return entry(w, 0, [&](RF_INSTANCE* g) { return rfGetDBSettingLength(g, setting); });                     \
    }                                                                                                             \
    long QWAPI rfSetDB##name(HWND w, const char* text)                                                            \
    {                                                                                                             \
        return entry(w, 0, [&](RF_INSTANCE* g) { return rfSetDBSettingWorker(g, setting, text); });               \
    }
RF_DB_SETTING_ENTRIES(vendor, RF_DB_VENDOR)
RF_DB_SETTING_ENTRIES(logid, RF_DB_LOGID)
RF_DB_SETTING_ENTRIES(logpass, RF_DB_LOGPASS)
RF_DB_SETTING_ENTRIES(server, RF_DB_SERVER)
RF_DB_SETTING_ENTRIES(database, RF_DB_DATABASE)
RF_DB_SETTING_ENTRIES(userid, RF_DB_USERID)
RF_DB_SETTING_ENTRIES(databasepass, RF_DB_DATABASEPASS)
RF_DB_SETTING_ENTRIES(parm, RF_DB_PARM)
#undef RF_DB_SETTING_ENTRIES

long QWAPI rfDBCancel(HWND w)
{
    return entry(w, RF_E_NO_GRID, [](RF_INSTANCE* g) { return rfDBCancelWorker(g); });
}

long QWAPI rfResetTrans(HWND w)
{
    return entry(w, RF_E_NO_GRID, [](RF_INSTANCE* g) { return rfResetTransWorker(g); });
}

// The session comes in untyped and is cast without a check; it must be a DBI_SESSION pointer or
// null.
long QWAPI rfSetTrans(HWND w, void* session)
{
    return entry(w, 0, [&](RF_INSTANCE* g) { return rfSetTransWorker(g, static_cast<DBI_SESSION*>(session)); });
}

// The result is the error code, not the outcome of the copy. With no error text stored, the buffer
// receives an empty string.
long QWAPI rfGetDBError(HWND w, char* buffer, short length)
{
    return entry(w, 0, [&](RF_INSTANCE* g) -> long {
        RF_GRID_SCOPE scope(g, false);
        if (!scope.instance)
            return RF_E_NO_GRID;
        copyOut(scope.instance->definition->db_error_text, buffer, length);
        return scope.instance->definition->db_error_code;
    });
}

long QWAPI rfGetDBErrorLength(HWND w)
{
    return entry(w, 0, [](RF_INSTANCE* g) -> long {
        RF_GRID_SCOPE scope(g, false);
        if (!scope.instance)
            return RF_E_NO_GRID;
        const char* text = scope.instance->definition->db_error_text;
        return text ? static_cast<long>(strlen(text)) : 0;
    });
}

// Hands out the grid's own buffer, not a copy. The caller must not free it, and it ends when
// rfSetPreviewText next replaces the preview.
char* QWAPI rfSQLGetSyntax(HWND w)
{
    RF_INSTANCE* g = rfInstanceFromWindow(w);
    if (!g)
        return nullptr;
    RF_GRID_SCOPE scope(g, false);
    return scope.instance ? scope.instance->sql_preview : nullptr;
}

long rfSQLSetSyntaxWorker(RF_INSTANCE* g, const char* text)
{
    // Text can be set only while a preview exists; this never creates the first one.
    if (!g || rfIsNestedChild(g) || !g->sql_preview || !text)
        return RF_E_NO_GRID;
    size_t length = strlen(text);
    // The size includes the terminator: with 9, a text of up to 8 characters is written in place
    // and one of 9 gets a new buffer.
    if (length >= static_cast<size_t>(g->sql_preview_size)) {
        rfSetPreviewText(g, text);
        return 0;
    }
    // Writing in place keeps pointers from rfSQLGetSyntax valid. The size is left as it was, since
    // it tells the room in the buffer and not the length of the text.
    memcpy(g->sql_preview, text, length + 1);
    return 0;
}

long QWAPI rfSQLSetSyntax(HWND w, const char* text)
{
    return entry(w, 0, [&](RF_INSTANCE* g) { return rfSQLSetSyntaxWorker(g, text); });
}
