// Number of global operator new calls the test program has made so far.
#pragma once

long AllocationCount();
