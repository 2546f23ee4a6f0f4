/*
 * Runs the program with /? in a scratch folder, checking status and first output.
 */
#include <gtest/gtest.h>
#include "support/test_support.h"
using namespace pixform::test;
TEST(Smoke, HelpRuns)
{
    ScratchDir dir;
    RunResult r = run_pixform(dir.path(), {"/?"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, 7), "PIXFORM");
}
