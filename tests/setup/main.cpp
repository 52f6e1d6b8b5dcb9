// Runs the Setup tests inside one QApplication, titled as Setup titles it.

#include <gtest/gtest.h>

#include <QApplication>

#include "SetupRoutines.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest's discovery at build time) needs no display.
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    QApplication app(argc, argv);
    setup::SetApplicationTitle();
    return RUN_ALL_TESTS();
}
