// Columns and positions of the dot.
#pragma once

#include "core/records.h"

int dot_column();   // display column of the dot
