/* The hidden notify window of a request queue whose owner runs a message loop of its own: a
 * posted registered message reaches the queue through the window procedure, which drains it. */
#ifndef QW_SESSIONS_QUEUE_NOTIFY_WINDOW_H
#define QW_SESSIONS_QUEUE_NOTIFY_WINDOW_H

#include <windows.h>

struct OB_REQUEST_QUEUE;

namespace qw::sessions {

/* The registered message "Merrowtide - Unowned Notify" (registered with the class). */
UINT notify_message();
/* A never-shown window of the calling thread that serves the queue; null on failure. */
HWND create_notify_window(OB_REQUEST_QUEUE* queue);
/* Detaches the window from its queue and destroys it (by a posted close from another thread). */
void destroy_notify_window(HWND window);

}  // namespace qw::sessions

#endif
