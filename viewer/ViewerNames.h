#pragma once
// Names used only inside the viewer.

// The key under which the viewer records its shared buffer.
inline constexpr const char* kBufferKey = "MSG_PARAM";
// The log file's name beside the program, when no other is stored.
inline constexpr const char* kDefaultLogName = "DebugLog.txt";
