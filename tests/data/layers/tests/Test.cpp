#include "bench/Bench.h"
#include "shell/View.h"
