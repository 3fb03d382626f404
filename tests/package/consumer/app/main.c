/* The main module reads its tables from the image. */
#include "app/main.h"
