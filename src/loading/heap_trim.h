#pragma once

// Hands the memory the allocator keeps free back to the system, on a thread
// of its own, so the window never waits for it: after a load of 20,000
// photos the loader threads' arenas held 313 MiB free of the process's 500.
// A trim already under way makes another call do nothing.
void trim_heap_later();
