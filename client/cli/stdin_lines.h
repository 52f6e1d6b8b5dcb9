#pragma once
// Reads standard input line by line as it arrives, for `tellwick print` without TEXT.

#include <functional>
#include <string_view>

#include "tellwick/tellwick.h"

namespace tellwick_cli {

// Calls print for each line of the input on fd, without its LF (and a CR before it), as soon
// as the line is complete; the last line may lack its LF. A line longer than 64 KiB is passed
// on in pieces as it grows, each cut where the library would cut it, so memory stays bounded.
// Stops at the first status other than TELLWICK_OK and returns it.
tellwick_status ForEachLine(int fd, const std::function<tellwick_status(std::string_view)>& print);

}  // namespace tellwick_cli
