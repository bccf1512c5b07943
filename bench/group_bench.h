#pragma once

#include <string>

// Photos with their RAWs and sidecars against the same photos alone: the
// load, a keystroke's preview and Apply with its reload, through the window.
void bench_groups(const std::string& work, int photos, int runs);
