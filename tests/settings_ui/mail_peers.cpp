// The mail tests' real peers (aiosmtpd), shared with this program.
#undef CORVANE_TEST_DATA
#define CORVANE_TEST_DATA CORVANE_SOURCE_DIR "/tests/actions/data"
#include "actions/smtp_test_peers.cpp"
