// The status table's messages and names, and the thread's last error.

#include "status.h"

namespace tellwick_impl {
namespace {
// Being thread_local, each thread reads only its own last failure.
thread_local std::string lastError;
}

tellwick_status Fail(tellwick_status status, std::string detail) {
    lastError = std::move(detail);
    return status;
}

tellwick_status Succeed() {
    // After a successful delivery, tellwick_last_error gives an empty string.
    lastError.clear();
    return TELLWICK_OK;
}

const std::string& LastError() {
    return lastError;
}

}  // namespace tellwick_impl

// The cases come from TELLWICK_STATUS_MAP. A number outside that table falls through to the
// fallback text.
extern "C" const char* tellwick_strerror(int status) {
    switch (status) {
#define TELLWICK_STATUS_TEXT(name, value, text) \
    case value:                                 \
        return text;
        TELLWICK_STATUS_MAP(TELLWICK_STATUS_TEXT)
#undef TELLWICK_STATUS_TEXT
    }
    return "unknown status";
}

extern "C" const char* tellwick_status_name(int status) {
    switch (status) {
#define TELLWICK_STATUS_NAME(name, value, text) \
    case value:                                 \
        return #name;
        TELLWICK_STATUS_MAP(TELLWICK_STATUS_NAME)
#undef TELLWICK_STATUS_NAME
    }
    return "UNKNOWN";
}

// The pointer refers to this thread's string, which may change at the thread's next Fail or
// Succeed.
extern "C" const char* tellwick_last_error(void) {
    return tellwick_impl::LastError().c_str();
}
