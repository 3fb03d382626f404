/* The calibration block at its fixed address, patched by the production
   tester. */
#include "lib/calib.h"

unsigned char calibration(unsigned char i)
{
	return g_abCalib[i & 3];
}
