#include "platform/monitor/Monitor.h"
#include "platform/monitor/MonitorInterface.h"
#include "platform/low/Low.h"
