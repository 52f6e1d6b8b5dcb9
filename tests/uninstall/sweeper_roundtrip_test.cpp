// The round trip as a new user makes it: install with the distribution's Setup into a fresh
// prefix, then run the installed "Sweeper.exe".

#include <filesystem>

#include "sweeper_fixture.h"

namespace fs = std::filesystem;

TEST(SweeperRoundTrip, RemovesWhatSetupInstalled) {
    const std::string setup = std::string(TELLWICK_DIST_DIR) + "/Setup";
    if (!fs::exists(setup)) GTEST_SKIP() << "no distribution to install from: " << setup;
    GTEST_SKIP() << "pending";
}
