#include "platform/low/Low.h"
#include "shell/View.h"
