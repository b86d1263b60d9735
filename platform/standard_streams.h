#pragma once
// The three standard streams of a process started with some of them closed (as daemons and
// cron wrappers start programs).
#include "status.h"

namespace nimbrel {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that no file the
// program opens later gets one of them (a message written to stderr would land in it).
// Called first thing by both programs, before any other file is opened.
Status open_closed_standard_streams();

} // namespace nimbrel
