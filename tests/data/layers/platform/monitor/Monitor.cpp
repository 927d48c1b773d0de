#include "platform/monitor/Monitor.h"
#include "platform/low/Low.h"
