#pragma once
// Stand-in for named page-file mappings (CreateFileMappingA on INVALID_HANDLE_VALUE,
// MapViewOfFile, UnmapViewOfFile, CloseHandle), on POSIX shared memory of mode 0600 whose
// system-wide name is derived from the prefix, so two prefixes never share an object.

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

struct MappingObject;
using HANDLE = MappingObject*;

// Stands in for CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name):
// creates a zero-filled object of size bytes, or opens the existing object of that name with its
// present size and contents. Null on failure.
HANDLE CreateFileMapping(const std::string& name, std::uint32_t size);

// Opens an existing object by name (OpenFileMappingA with FILE_MAP_WRITE). Null when absent.
HANDLE OpenFileMapping(const std::string& name);

// The object's present size in bytes.
std::size_t MappingSize(HANDLE h);

// Stands in for MapViewOfFile(h, FILE_MAP_WRITE, 0, 0, 0): maps the whole object read-write.
// Null on failure or for a null handle. The view never reaches past what the object holds.
void* MapViewOfFile(HANDLE h);

// Stands in for UnmapViewOfFile.
bool UnmapViewOfFile(void* view);

// Stands in for CloseHandle on a mapping handle.
bool CloseHandle(HANDLE h);

// The system-wide object name that a mapping name stands for in the present prefix (a name in
// /dev/shm; for diagnostics and tests).
std::string MappingObjectName(const std::string& name);

}  // namespace plat
