/* Lookup tables the firmware reads from the image. */
#include "lib/tables.h"

unsigned char sine(unsigned char step)
{
	return g_abSine[step & 15];
}

unsigned char gamma(unsigned char level)
{
	return g_abGamma[level & 7];
}
