// The tests' main: a QApplication (offscreen under CTest) around GoogleTest. Listing the tests,
// as test discovery does at build time without a display, needs no application.

#include <cstring>
#include <memory>

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    bool listing = false;
    for (int i = 1; i < argc; ++i) listing |= std::strcmp(argv[i], "--gtest_list_tests") == 0;
    std::unique_ptr<QApplication> app;
    if (!listing) {
        app = std::make_unique<QApplication>(argc, argv);
        QApplication::setApplicationDisplayName(QStringLiteral("Quorix Tellwick"));
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
