#pragma once
#include "fuzz/Fuzz.h"
#include "platform/high/High.h"
