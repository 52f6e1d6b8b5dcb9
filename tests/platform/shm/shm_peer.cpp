// A second process for the shared memory tests.
//   shm_peer hold NAME SIZE TEXT   creates or opens the mapping, writes TEXT from offset 1 with a
//                                  zero after it, prints "ready <size>", holds the mapping until
//                                  standard input ends, then closes it
//   shm_peer read NAME             prints "<size> <text from offset 1>", or "absent" (exit 1)

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/shared_memory.h"

int main(int argc, char** argv) {
    std::string mode = argc > 2 ? argv[1] : "";
    if (mode == "hold" && argc == 5) {
        plat::HANDLE h = plat::CreateFileMapping(argv[2], std::uint32_t(std::atoi(argv[3])));
        auto* view = static_cast<char*>(plat::MapViewOfFile(h));
        if (!view) return 3;
        std::size_t size = plat::MappingSize(h);
        std::snprintf(view + 1, size - 1, "%s", argv[4]);
        std::printf("ready %zu\n", size);
        std::fflush(stdout);
        char buf[256];
        while (read(0, buf, sizeof buf) > 0) {
        }
        plat::UnmapViewOfFile(view);
        plat::CloseHandle(h);
        return 0;
    }
    if (mode == "read" && argc == 3) {
        plat::HANDLE h = plat::OpenFileMapping(argv[2]);
        auto* view = static_cast<const char*>(plat::MapViewOfFile(h));
        if (!view) {
            std::printf("absent\n");
            return 1;
        }
        std::size_t size = plat::MappingSize(h);
        std::printf("%zu %s\n", size, std::string(view + 1, strnlen(view + 1, size - 1)).c_str());
        plat::UnmapViewOfFile(const_cast<char*>(view));
        plat::CloseHandle(h);
        return 0;
    }
    return 2;
}
