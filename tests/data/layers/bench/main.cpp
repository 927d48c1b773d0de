#include "shell/View.h"
#include "bench/Bench.h"
#include "fuzz/Fuzz.h"
