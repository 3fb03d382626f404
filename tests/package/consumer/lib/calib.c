/* The calib module reads its tables from the image. */
#include "lib/calib.h"
