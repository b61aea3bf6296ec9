#include "support/FatalFailure.h"

// The layer is built with -municode, so the entry point is the wide one; GoogleTest takes its options
// (--gtest_filter=...) from the wide arguments as well.
int wmain(int argc, wchar_t** argv)
{
    testing::InitGoogleTest(&argc, argv);
    quillbox::test::EndTestsAtFatalFailures();
    return RUN_ALL_TESTS();
}
