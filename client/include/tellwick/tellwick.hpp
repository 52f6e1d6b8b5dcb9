#pragma once
// A thin C++ layer over the Tellwick client library (tellwick.h): the same operations with
// std::string_view texts and an enum class for the outcome.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "tellwick/tellwick.h"

namespace tellwick {

enum class Status : int {
#define TELLWICK_CPP_STATUS(name, value, text) k##name = value,
    TELLWICK_STATUS_MAP(TELLWICK_CPP_STATUS)
#undef TELLWICK_CPP_STATUS
};

inline Status ToStatus(tellwick_status s) {
    return static_cast<Status>(s);
}

// The fixed message of a status.
inline const char* Message(Status s) {
    return tellwick_strerror(static_cast<int>(s));
}
// The calling thread's last failure, in a sentence.
inline std::string LastError() {
    return tellwick_last_error();
}

inline void SetTimeout(std::chrono::milliseconds timeout) {
    tellwick_set_timeout(static_cast<int>(timeout.count()));
}
inline bool ViewerRunning() {
    return tellwick_viewer_running() != 0;
}

inline Status Print(std::string_view text) {
    return ToStatus(tellwick_print_n(text.data(), text.size()));
}
inline Status Load(const std::string& path) {
    return ToStatus(tellwick_load(path.c_str()));
}
inline Status Save(const std::string& path) {
    return ToStatus(tellwick_save(path.c_str()));
}
inline Status SetLog(const std::string& path) {
    return ToStatus(tellwick_setlog(path.c_str()));
}
inline Status Clear() {
    return ToStatus(tellwick_clear());
}
inline Status Close() {
    return ToStatus(tellwick_close());
}

// Sends (or posts) any message, with text written to the buffer first when given.
inline Status Send(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam,
                   const std::string* text = nullptr, bool post = false,
                   std::int64_t* result = nullptr) {
    return ToStatus(tellwick_send(message, wParam, lParam, text ? text->c_str() : nullptr,
                                  post ? 1 : 0, result));
}

}  // namespace tellwick
