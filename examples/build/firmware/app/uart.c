/* The serial port and its greeting, read from the image. */
#include "app/uart.h"

sfr RCAP2H = 0xCB;
sfr RCAP2L = 0xCA;

void uart_init(unsigned int reload)
{
	RCAP2H = reload >> 8;
	RCAP2L = reload;
}

unsigned char hello(unsigned char i)
{
	return g_abHello[i % sizeof g_abHello];
}
