#pragma once
// The baseline: a raw request/reply over a Unix stream socket between two processes, a request
// of the message's size and a reply of 8 bytes, as a synchronous send has.

#include <cstddef>

namespace bench {

// Round trips per second over count requests of requestBytes each.
double RawSocketRoundTrips(int count, std::size_t requestBytes);

}  // namespace bench
