#include "platform/high/High.h"
#include "platform/low/Low.h"
#include "platform/monitor/Monitor.h"
#include "platform/monitor/MonitorInterface.h"
