/* A client in C on the shared library: prints COUNT lines "c<ID> n<I> <filler> end<I>" and
 * exits 0, or with 10 + the first failed status after saying why on standard error. */

#include <stdio.h>
#include <stdlib.h>

#include "tellwick/tellwick.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s ID COUNT\n", argv[0]);
        return 2;
    }
    int id = atoi(argv[1]);
    int count = atoi(argv[2]);
    for (int i = 0; i < count; ++i) {
        char line[128];
        snprintf(line, sizeof line, "c%d n%05d \xC3\x84\xC3\x96\xC3\x9C-abcdefghijklmnop end%05d",
                 id, i, i);
        tellwick_status s = tellwick_print(line);
        if (s != TELLWICK_OK) {
            fprintf(stderr, "%s: %s\n", tellwick_status_name(s), tellwick_last_error());
            return 10 + (int)s;
        }
    }
    return 0;
}
