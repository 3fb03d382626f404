/* The tables module reads its tables from the image. */
#include "lib/tables.h"
