// main of the test binaries of the layers without Qt: TMPDIR inside the build tree's test
// area, never the user's temporary folder.
#include "test_dir.h"

#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    nimbrel::test::use_test_area();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
