#pragma once
// Exclusive access to files, shared by the file stand-ins: an advisory flock taken without
// waiting, as the original platform refuses at once a file that another program holds.

#include <sys/stat.h>

#include <string>

#include "eintr.h"

namespace plat::posix {

// The read-only attribute: a mode without any write bit. It binds root too.
inline bool HasNoWriteBit(mode_t mode) {
    return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// Opens an existing regular file with `flags` (O_RDONLY or O_WRONLY; never creating or
// truncating) and takes the flock `lockOp` (LOCK_SH or LOCK_EX) without waiting. Opening for
// writing also fails for a read-only file. Special files (folders, fifos, devices) are refused
// without blocking. Returns an empty descriptor on failure, with errno set.
UniqueFd OpenExistingLocked(const std::string& path, int flags, int lockOp);

// Takes the flock `lockOp` on fd without waiting; false when another open file of the same file
// holds a lock that conflicts with it. The lock lasts until fd is closed.
bool LockNow(int fd, int lockOp);

}  // namespace plat::posix
