// The main of the portable test programs.

#include "support/FatalFailure.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    quillbox::test::EndTestsAtFatalFailures();
    return RUN_ALL_TESTS();
}
