#pragma once
#include "mailstore/Store.h"
