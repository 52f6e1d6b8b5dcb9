#pragma once
// The calling thread's last failure, kept beside the status code that a function returns.

#include <string>

#include "tellwick/tellwick.h"

namespace tellwick_impl {

// Records detail as the thread's last error and returns status, so a failure is one statement:
// `return Fail(TELLWICK_TIMEOUT, "...")`.
tellwick_status Fail(tellwick_status status, std::string detail);
// Clears the thread's last error and returns TELLWICK_OK.
tellwick_status Succeed();
const std::string& LastError();

}  // namespace tellwick_impl
