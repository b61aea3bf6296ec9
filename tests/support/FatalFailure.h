#pragma once

#include <gtest/gtest.h>

namespace quillbox::test {

// Makes a fatal failure end its test also where it is raised in a helper the test called (a window
// that never opened, a key that was not written): the steps after it would only act on a state that
// the failure already explains. GoogleTest catches the exception and has already reported the failure.
// Every test program's main installs it, after InitGoogleTest.
class TFatalFailureEndsTheTest final : public testing::EmptyTestEventListener
{
public:
    void OnTestPartResult(const testing::TestPartResult& result) override
    {
        if (result.type() == testing::TestPartResult::kFatalFailure)
            throw testing::AssertionException(result);
    }
};

// Appended after the result printer, so that the failure is printed before the test is ended.
inline void EndTestsAtFatalFailures()
{
    testing::UnitTest::GetInstance()->listeners().Append(new TFatalFailureEndsTheTest);
}

} // namespace quillbox::test
