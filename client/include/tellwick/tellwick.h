/*
 * Tellwick client library: prints trace texts into a running Tellwick viewer (`Debugger`) and
 * has it load, save or clear its pane, switch its log file, or close.
 *
 * How a text travels: the library finds the viewer's window (class "TfrmDebug", caption
 * "Quorix Tellwick") in the window station of the prefix ($TELLWICK_PREFIX), opens the viewer's
 * 4096-byte shared buffer "TellwickFileMap", writes the text from offset 1 followed by a zero
 * byte, and sends the window one of the WM_DEBUG_* messages, waiting for the viewer to handle it.
 *
 * Rules every function keeps:
 * - Writers are kept apart: threads of one process by a mutex, processes by an exclusive lock
 *   on <prefix>/TellwickFileMap.lock, held from writing the buffer until the send returns. So no
 *   text is lost, mixed with another or delivered twice, however many clients print at once.
 * - A message text longer than TELLWICK_MAX_TEXT (4094) bytes is delivered as several lines,
 *   in order and without another writer's line between them. Each cut falls on a UTF-8
 *   character boundary and never between CR and LF, so no character is split. A zero byte in a
 *   text given with its length (tellwick_print_n) ends one line and starts the next, since the
 *   buffer cannot carry zero bytes.
 * - A path (load, save, setlog) must fit into the buffer whole; a longer one is refused with
 *   TELLWICK_TOO_LONG. The viewer resolves a relative path against its own current folder.
 * - Every send waits at most the timeout (tellwick_set_timeout, default 10 s) and then returns
 *   TELLWICK_TIMEOUT. The viewer may still handle that message later, and then reads whatever
 *   the buffer holds by then, perhaps a later writer's text: a timed-out text may be lost or
 *   shown twice.
 * - When the viewer's "LogConnect" setting is "1", the first of the five client messages
 *   (print, load, save, setlog, clear) that a process sends is preceded by the line
 *   "Client connected: <program path> (pid <pid>)", once per process.
 * - Every function returns a tellwick_status; on failure tellwick_last_error() gives a
 *   sentence saying what failed and what to do, for the calling thread.
 *
 * All functions are thread-safe. Link the static `tellwick_client` or the shared
 * `libtellwick.so`.
 */
#ifndef TELLWICK_TELLWICK_H
#define TELLWICK_TELLWICK_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TELLWICK_API __attribute__((visibility("default")))

/* The longest text one message carries: the buffer's 4096 bytes less offset 0 and the ending
 * zero byte. */
#define TELLWICK_MAX_TEXT 4094

/* One table of outcomes: name, number, message. */
#define TELLWICK_STATUS_MAP(XX)                                                                \
    XX(OK, 0, "delivered")                                                                     \
    XX(NO_VIEWER, 1, "no Tellwick viewer is running; start Debugger first")                    \
    XX(TIMEOUT, 2, "the viewer did not answer in time; it may be busy or showing a dialog")    \
    XX(NO_BUFFER, 3, "the viewer runs but its shared buffer TellwickFileMap cannot be opened") \
    XX(TOO_LONG, 4, "the path is longer than the shared buffer carries (4094 bytes)")          \
    XX(INVALID, 5, "invalid argument")                                                         \
    XX(LOCK, 6, "the writers' lock file cannot be opened or locked")                           \
    XX(SEND_FAILED, 7, "sending the message to the viewer failed")

typedef enum tellwick_status {
#define TELLWICK_STATUS_ENUM(name, value, text) TELLWICK_##name = value,
    TELLWICK_STATUS_MAP(TELLWICK_STATUS_ENUM)
#undef TELLWICK_STATUS_ENUM
} tellwick_status;

/* The fixed message of a status ("no Tellwick viewer is running; start Debugger first"). */
TELLWICK_API const char* tellwick_strerror(int status);
/* The status's name without prefix ("NO_VIEWER"). */
TELLWICK_API const char* tellwick_status_name(int status);
/* A sentence about the calling thread's last failure, naming what failed; "" after success. */
TELLWICK_API const char* tellwick_last_error(void);

/* How long a send waits for the viewer, in milliseconds; negative: as long as the viewer
 * lives. Default 10000. Applies to every thread. */
TELLWICK_API void tellwick_set_timeout(int milliseconds);
TELLWICK_API int tellwick_timeout(void);

/* 1 when a viewer's window is found now, else 0. Sends nothing. */
TELLWICK_API int tellwick_viewer_running(void);

/* Appends text (zero-terminated) as a new line of the viewer's pane; longer texts become
 * several lines (see above). */
TELLWICK_API tellwick_status tellwick_print(const char* text);
/* The same for length bytes of text, which may hold zero bytes (each ends a line). */
TELLWICK_API tellwick_status tellwick_print_n(const char* text, size_t length);

/* Replaces the pane's text by the file's text, if the file exists. */
TELLWICK_API tellwick_status tellwick_load(const char* path);
/* Writes the pane's text to the file, replacing it. */
TELLWICK_API tellwick_status tellwick_save(const char* path);
/* Saves the pane to the present log file, then makes path the log file. */
TELLWICK_API tellwick_status tellwick_setlog(const char* path);
/* Empties the pane. */
TELLWICK_API tellwick_status tellwick_clear(void);
/* Asks the viewer to close (WM_CLOSE), as its close button does. */
TELLWICK_API tellwick_status tellwick_close(void);

/* Sends any message. text, when not null, is written to the buffer first (at most
 * TELLWICK_MAX_TEXT bytes, else TELLWICK_TOO_LONG). post != 0 queues the message without
 * waiting; then the viewer reads the buffer later and may see a later writer's text. result,
 * when not null, receives the handler's result of a send (0 for a post). */
TELLWICK_API tellwick_status tellwick_send(uint32_t message, uint64_t wparam, int64_t lparam,
                                           const char* text, int post, int64_t* result);

#ifdef __cplusplus
}
#endif

#endif /* TELLWICK_TELLWICK_H */
