/* The main module reads its tables from the image. */
#include "main.h"
