#pragma once
// Names that the three programs and the client library share, each defined once here.

#include <cstdint>

#include "platform/window_station.h"

namespace product {

// The product key in HKEY_LOCAL_MACHINE: installation record and viewer settings.
inline constexpr const char* kProductKey = "SOFTWARE\\Quorix Software\\Tellwick";
// Its parent, which the uninstaller leaves in place.
inline constexpr const char* kVendorKey = "SOFTWARE\\Quorix Software";
// The Windows uninstall entry that Setup writes.
inline constexpr const char* kUninstallKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tellwick";
// Delphi's installation keys: kDelphiKeyBase + version ("2.0" ...), and its per-user Tools menu
// below + "\\Transfer".
inline constexpr const char* kDelphiKeyBase = "SOFTWARE\\Borland\\Delphi\\";

// The application title, also the viewer's caption once it runs.
inline constexpr const char* kAppTitle = "Quorix Tellwick";
// The viewer's window identity: class name and caption.
inline constexpr const char* kViewerClass = "TfrmDebug";
inline constexpr const char* kViewerCaption = "Quorix Tellwick";

// The shared buffer through which clients hand texts to the viewer.
inline constexpr const char* kMappingName = "TellwickFileMap";
inline constexpr std::int32_t kBufferSize = 4096;

// The five client messages.
inline constexpr std::uint32_t WM_DEBUG_PRINT = plat::WM_USER + 1;
inline constexpr std::uint32_t WM_DEBUG_LOAD = plat::WM_USER + 2;
inline constexpr std::uint32_t WM_DEBUG_SAVE = plat::WM_USER + 3;
inline constexpr std::uint32_t WM_DEBUG_SETLOG = plat::WM_USER + 4;
inline constexpr std::uint32_t WM_DEBUG_CLEAR = plat::WM_USER + 5;

}  // namespace product
