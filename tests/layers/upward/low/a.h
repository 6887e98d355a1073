#pragma once
#include <vector>
#include "high/b.h"  // the upward include
