#pragma once
// The messages that window_owner answers, shared by it and the tests.

#include <cstdint>

#include "platform/window_station.h"

constexpr std::uint32_t kAdd = plat::WM_USER + 1;         // answers wParam + lParam
constexpr std::uint32_t kOpenModal = plat::WM_USER + 2;   // runs a modal dialog until closed
constexpr std::uint32_t kModalOpen = plat::WM_USER + 3;   // answers how many dialogs run
constexpr std::uint32_t kCloseModal = plat::WM_USER + 4;  // closes the innermost dialog
constexpr std::uint32_t kRecord = plat::WM_USER + 5;      // appends the digit wParam
constexpr std::uint32_t kRecorded = plat::WM_USER + 6;    // answers the digits appended so far
constexpr std::uint32_t kSetCaption = plat::WM_USER + 7;  // caption becomes "renamed <wParam>"
constexpr std::uint32_t kBusy = plat::WM_USER + 8;        // blocks the GUI thread wParam ms
constexpr std::uint32_t kIsActive = plat::WM_USER + 9;    // answers 1 when the window is active
constexpr std::int64_t kModalClosed = 77;
