#pragma once

#include "support/FatalFailure.h"

#include <gtest/gtest.h>

#include <Qt>

namespace quillbox::qt::test {

// The main of a Qt layer test program: the application object its code needs (Qt's platform plugin
// is chosen by QT_QPA_PLATFORM, which the test's CMake entry sets), then every test in it.
template <class TApplication>
int RunTests(int argc, char** argv)
{
    // GoogleTest takes its own flags out of argv first; the application takes Qt's.
    testing::InitGoogleTest(&argc, argv);
    quillbox::test::EndTestsAtFatalFailures();
    TApplication application(argc, argv);
    // Points are converted to pixels at 96 dpi whatever the display reports, so that measured sizes
    // are the same on every machine.
    TApplication::setAttribute(Qt::AA_Use96Dpi, true);
    return RUN_ALL_TESTS();
}

} // namespace quillbox::qt::test
