#pragma once

// The reading of number-like texts moved down to the window model, where the settings
// store reads them too; engine code includes it from here or from there alike.
#include "mainwindow/LeadingNumber.h"
