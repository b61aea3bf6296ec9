#include <gtest/gtest.h>

namespace {

// Makes a fatal failure end its test also where it is raised in a helper the test called (a window
// that never opened, a key that was not written): the steps after it would only act on a state that
// the failure already explains. GoogleTest catches the exception and has already reported the failure.
class TFatalFailureEndsTheTest final : public testing::EmptyTestEventListener
{
public:
    void OnTestPartResult(const testing::TestPartResult& result) override
    {
        if (result.type() == testing::TestPartResult::kFatalFailure)
            throw testing::AssertionException(result);
    }
};

} // namespace

// The layer is built with -municode, so the entry point is the wide one; GoogleTest takes its options
// (--gtest_filter=...) from the wide arguments as well.
int wmain(int argc, wchar_t** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Appended after the result printer, so that the failure is printed before the test is ended.
    testing::UnitTest::GetInstance()->listeners().Append(new TFatalFailureEndsTheTest);
    return RUN_ALL_TESTS();
}
