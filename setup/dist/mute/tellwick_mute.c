/*
 * The silent build of the Tellwick client library, shipped as "Mutewell.dcu": the same C API as
 * libtellwick.so, every call of which does nothing and reports success. A program loads or links
 * it instead of "Tellwick.dcu" to keep its trace calls in place while tracing nothing.
 */
#include "tellwick/tellwick.h"

#include <stdatomic.h>

static atomic_int g_timeout = 10000;

const char* tellwick_strerror(int status) {
    switch (status) {
#define TELLWICK_MUTE_TEXT(name, value, text) \
    case value:                               \
        return text;
        TELLWICK_STATUS_MAP(TELLWICK_MUTE_TEXT)
#undef TELLWICK_MUTE_TEXT
    }
    return "unknown status";
}

const char* tellwick_status_name(int status) {
    switch (status) {
#define TELLWICK_MUTE_NAME(name, value, text) \
    case value:                               \
        return #name;
        TELLWICK_STATUS_MAP(TELLWICK_MUTE_NAME)
#undef TELLWICK_MUTE_NAME
    }
    return "UNKNOWN";
}

const char* tellwick_last_error(void) {
    return "";
}

void tellwick_set_timeout(int milliseconds) {
    g_timeout = milliseconds;
}
int tellwick_timeout(void) {
    return g_timeout;
}

/* The silent build never looks for a viewer. */
int tellwick_viewer_running(void) {
    return 0;
}

tellwick_status tellwick_print(const char* text) {
    (void)text;
    return TELLWICK_OK;
}

tellwick_status tellwick_print_n(const char* text, size_t length) {
    (void)text;
    (void)length;
    return TELLWICK_OK;
}

tellwick_status tellwick_load(const char* path) {
    (void)path;
    return TELLWICK_OK;
}

tellwick_status tellwick_save(const char* path) {
    (void)path;
    return TELLWICK_OK;
}

tellwick_status tellwick_setlog(const char* path) {
    (void)path;
    return TELLWICK_OK;
}

tellwick_status tellwick_clear(void) {
    return TELLWICK_OK;
}
tellwick_status tellwick_close(void) {
    return TELLWICK_OK;
}

tellwick_status tellwick_send(uint32_t message, uint64_t wparam, int64_t lparam, const char* text,
                              int post, int64_t* result) {
    (void)message;
    (void)wparam;
    (void)lparam;
    (void)text;
    (void)post;
    if (result) *result = 0;
    return TELLWICK_OK;
}
