// Where and for which date mivractl computes sun times: --location, else
// Latitude= and Longitude= of mivra.ini in the current folder (only read);
// --date, else today.
#pragma once

#include "ctl/command_line.h"
#include "sun/timer_text.h"

SunTimesFor ChooseSunTimes(const CtlArguments& arguments);
