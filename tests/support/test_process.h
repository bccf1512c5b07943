#pragma once

// Makes a test process independent of the machine: fixed time zone and
// locale, and a ceiling on memory so that a decode ignoring its bound fails
// the test instead of making the kernel end the machine's work.
void prepare_test_process();
