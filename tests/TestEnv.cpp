// Linked into every test program: gives tests the source and build folders and the
// offscreen platform and the strict token rule, unless the caller's environment already says otherwise.
#include <cstdlib>

namespace {
struct TestEnvironmentDefaults {
    TestEnvironmentDefaults()
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        setenv("QOR_SOURCE_DIR", QOR_TEST_SOURCE_DIR, 0);
        setenv("QOR_BINARY_DIR", QOR_TEST_BINARY_DIR, 0);
        // A frame sent without the session token stops the test (and every program it
        // starts) with the call site.
        setenv("QOR_TOKEN_RULE", "abort", 0);
        // The audit lines of the services and panels tests start go to the build tree, never
        // to the user's own log (whatever XDG_STATE_HOME or systemd's STATE_DIRECTORY say).
        setenv("XDG_STATE_HOME", QOR_TEST_BINARY_DIR "/test-state", 1);
        unsetenv("STATE_DIRECTORY");
    }
} testEnvironmentDefaults;
}
