// The identity tests draw on SDL's offscreen driver. With --lp-default the software
// renderer keeps its own thread count (LP_NUM_THREADS unset), else it runs on one thread.
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("LP_NUM_THREADS", "0", 1);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--lp-default") == 0) {
            unsetenv("LP_NUM_THREADS");
        }
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
