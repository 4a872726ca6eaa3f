// reelwright-sync: the driver header FCEUX's fceu.cpp includes, standing in for its SDL
// front end's. Its globals are defined in sync/fceux/driver.cpp.
//
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "driver.h"

extern int pal_emulation;  // the video system chosen (0 NTSC, 1 PAL)
extern int dendy;          // the Dendy's timing, which no FM2 asks for
