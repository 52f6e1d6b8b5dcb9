#pragma once
// Shared text buffers: named page-file mappings recorded under a key, from which the viewer
// reads the zero-terminated text that a client wrote from offset 1.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/shared_memory.h"

// One recorded buffer.
class TRef final {
public:
    void* View = nullptr;
    plat::HANDLE MapHandle = nullptr;
    std::int32_t Size = 0;  // the size asked for
    // Bytes the view really spans: an existing mapping object may be smaller than Size, and
    // reading stops at its end too.
    std::size_t ViewSize = 0;
};

// The module's one list of buffers, unsorted, each entry owning its TRef.
class TSharedBufferList final {
public:
    TSharedBufferList() = default;
    // Destroying the list frees neither the TRef objects nor their views and handles: the
    // operating system releases them with the process.
    ~TSharedBufferList() = default;
    TSharedBufferList(const TSharedBufferList&) = delete;
    TSharedBufferList& operator=(const TSharedBufferList&) = delete;

    // The index of the first entry whose key equals key, letter case ignored; -1 when none.
    int IndexOf(const std::string& key) const;
    void Append(std::string key, TRef* ref) { entries_.emplace_back(std::move(key), ref); }
    TRef* RefAt(int index) const { return entries_[std::size_t(index)].second; }
    void Delete(int index) { entries_.erase(entries_.begin() + index); }
    int Count() const { return int(entries_.size()); }

private:
    std::vector<std::pair<std::string, TRef*>> entries_;
};

// Created empty at program start, before the main window (see main.cpp); never walked at exit.
extern TSharedBufferList* SharedBufferList;

// Maps the mapping object "TellwickFileMap" (created zero-filled with size bytes, or the existing
// one as it is) and records it under key. False, with nothing recorded, when no view can be made.
bool CreateSharedBuffer(const std::string& key, std::int32_t size);

// Replaces text by the buffer's text: the bytes from offset 1 up to the first zero byte, never
// past offset Size - 1. Leaves text as it is when no buffer is recorded under key.
void ReadSharedBuffer(const std::string& key, std::string& text);

// Unmaps and closes the buffer recorded under key and removes its entry; nothing when none.
void FreeSharedBuffer(const std::string& key);
